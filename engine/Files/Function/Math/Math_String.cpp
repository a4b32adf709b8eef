// String builtins: measuring and searching, building and filtering. Texts
// are UTF-8; positions and lengths count code points from 1, except the
// byte builtins.
#include <cstring>

#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/String_Build.h"
#include "Files/Code/Value/String_Case.h"
#include "Files/Code/Value/String_Search.h"
#include "Files/Code/Value/String_Walk.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// Adapts the string helpers to the builtin calling form: each handler fetches its arguments, calls
// one helper and stores a number, bytes or a string record in result. Where a helper takes a
// string record, it must be that of the text being worked on, which is argument 0 in some builtins
// and argument 1 in others. The handlers ignore argc, so the counts in the row table must cover
// each argument they read. No state is kept between calls.
void F_StringLength(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    Result_SetReal(result, String_CountChars(text, Arg_StringRecord(args, 0)));
}

void F_StringByteLength(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Counts bytes where string_length counts code points: a text holding just é in its two-byte
    // form has byte length 2 and length 1.
    const char* text = Arg_GetString(args, 0);
    Result_SetReal(result, double(String_ByteCount(text, Arg_StringRecord(args, 0))));
}

void F_StringByteAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    Result_SetReal(result, String_ByteAt(text, Arg_StringRecord(args, 0), Arg_GetIndex(args, 1)));
}

void F_StringSetByteAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    // Widened to 64 bits so that it compares as a signed number with the cast strlen below.
    const int64_t position = Arg_GetIndex(args, 1);
    // Positions run from 1 to the byte length: "abc" accepts 1 to 3, while 0 and 4 print the
    // message and leave result untouched. Empty text accepts no position.
    if (position < 1 || position > int64_t(strlen(text))) {
        Error_Print("string_set_byte_at : index beyond end of string");
        return;
    }
    // Converted after the position check, so a rejected call does not read it. The low eight bits
    // are stored: 321 writes the byte 65.
    const int32_t value = Arg_GetInt32(args, 2);
    Result_SetText(result, String_SetByteAt(text, position, uint8_t(value & 0xFF)));
}

void F_StringCharAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    // Room for the longest UTF-8 character. The helper returns how many bytes it used, and that
    // length goes with them into result.
    char bytes[4];
    Result_SetBytes(result, bytes, String_CharAtBytes(text, Arg_StringRecord(args, 0), Arg_GetIndex(args, 1), bytes));
}

void F_StringOrdAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    Result_SetReal(result, double(String_OrdAt(text, Arg_StringRecord(args, 0), Arg_GetIndex(args, 1))));
}

void F_StringPos(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The text looked for comes first and the text searched second, the reverse of string_replace,
    // where the searched text is argument 0.
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    Result_SetReal(result, String_Pos(sub, text));
}

void F_StringPosExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    // The record is that of argument 1, the text searched; the record of argument 0 would describe
    // the wrong string.
    Result_SetReal(result, String_PosExt(sub, text, Arg_StringRecord(args, 1), Arg_GetIndex(args, 2)));
}

void F_StringLastPos(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    Result_SetReal(result, String_LastPos(sub, text, Arg_StringRecord(args, 1)));
}

void F_StringLastPosExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    // As in string_pos_ext, the record belongs to argument 1 and the position is argument 2.
    Result_SetReal(result, String_LastPosExt(sub, text, Arg_StringRecord(args, 1), Arg_GetIndex(args, 2)));
}

void F_StringCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    // Works from the two text pointers alone, without a string record.
    Result_SetReal(result, String_Count(sub, text));
}

void F_StringCopy(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    // Index and count are read in separate statements, so they are converted in this order.
    const int32_t index = Arg_GetIndex(args, 1);
    const int32_t count = Arg_GetIndex(args, 2);
    // A string_view does not own its bytes, so it must be used while the text it refers to is
    // still alive.
    const std::string_view span = String_CopySpan(text, Arg_StringRecord(args, 0), index, count);
    // Passed with its size, because a view need not end in a zero byte.
    Result_SetBytes(result, span.data(), span.size());
}

void F_StringDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const int32_t index = Arg_GetIndex(args, 1);
    const int32_t count = Arg_GetIndex(args, 2);
    // Takes the same arguments as string_copy, but stores the helper's string record instead of
    // bytes from a view.
    Result_SetRecord(result, String_Delete(text, Arg_StringRecord(args, 0), index, count));
}

void F_StringInsert(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    // The text inserted is argument 0 and the text receiving it is argument 1, so the record comes
    // from argument 1.
    Result_SetRecord(result, String_Insert(sub, text, Arg_StringRecord(args, 1), Arg_GetIndex(args, 2)));
}

void F_StringReplace(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const char* sub = Arg_GetString(args, 1);
    const char* replacement = Arg_GetString(args, 2);
    // This false flag is all that separates the handler from string_replace_all, which passes
    // true; a change to the argument handling belongs in both.
    Result_SetRecord(result, String_Replace(text, sub, replacement, false));
}

void F_StringReplaceAll(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const char* sub = Arg_GetString(args, 1);
    const char* replacement = Arg_GetString(args, 2);
    Result_SetRecord(result, String_Replace(text, sub, replacement, true));
}

void F_StringRepeat(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    // The repeat count is read with Arg_GetSize, not with the Arg_GetIndex used for positions
    // elsewhere in this table.
    Result_SetRecord(result, String_Repeat(text, Arg_GetSize(args, 1)));
}

void F_StringLower(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetRecord(result, String_Lower(Arg_GetString(args, 0)));
}

void F_StringUpper(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetRecord(result, String_Upper(Arg_GetString(args, 0)));
}

void F_StringLetters(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetRecord(result, String_Filter(Arg_GetString(args, 0), STRING_FILTER_LETTERS));
}

void F_StringDigits(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetRecord(result, String_Filter(Arg_GetString(args, 0), STRING_FILTER_DIGITS));
}

void F_StringLettersDigits(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The filter flags are bits and combine with OR, so one pass handles letters and digits
    // together.
    Result_SetRecord(result, String_Filter(Arg_GetString(args, 0), STRING_FILTER_LETTERS | STRING_FILTER_DIGITS));
}

void F_StringHashToNewline(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A string is read in place, without a temporary copy. A missing string record or a missing
    // text in it is treated as empty text.
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        Result_SetRecord(result, String_HashToNewline(args[0].str && args[0].str->text ? args[0].str->text : ""));
        return;
    }
    // Values of other kinds are turned into a new text first. The ScopedText holds it and must
    // stay in scope until the helper has read it.
    const ScopedText text(RValue_ToNewString(&args[0]));
    Result_SetRecord(result, String_HashToNewline(text.text));
}

// The count column is what the handlers depend on: string_pos_ext reads arguments 0 to 2, so its
// row says 3. Raise the count here if a handler starts to read another argument.
const BuiltinRow kMathStringRows[] = {
    {"string_length", F_StringLength, 1, 0},
    {"string_pos", F_StringPos, 2, 0},
    {"string_pos_ext", F_StringPosExt, 3, 0},
    {"string_last_pos", F_StringLastPos, 2, 0},
    {"string_last_pos_ext", F_StringLastPosExt, 3, 0},
    {"string_copy", F_StringCopy, 3, 0},
    {"string_char_at", F_StringCharAt, 2, 0},
    {"string_ord_at", F_StringOrdAt, 2, 0},
    {"string_byte_length", F_StringByteLength, 1, 0},
    {"string_byte_at", F_StringByteAt, 2, 0},
    {"string_set_byte_at", F_StringSetByteAt, 3, 0},
    {"string_delete", F_StringDelete, 3, 0},
    {"string_insert", F_StringInsert, 3, 0},
    {"string_lower", F_StringLower, 1, 0},
    {"string_upper", F_StringUpper, 1, 0},
    {"string_repeat", F_StringRepeat, 2, 0},
    {"string_letters", F_StringLetters, 1, 0},
    {"string_digits", F_StringDigits, 1, 0},
    {"string_lettersdigits", F_StringLettersDigits, 1, 0},
    {"string_replace", F_StringReplace, 3, 0},
    {"string_replace_all", F_StringReplaceAll, 3, 0},
    {"string_count", F_StringCount, 2, 0},
    {"string_hash_to_newline", F_StringHashToNewline, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MathStringRows = kMathStringRows;
