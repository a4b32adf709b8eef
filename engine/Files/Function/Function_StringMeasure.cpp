/*
 * Answers script calls that measure a string, read or replace a single byte or character, and
 * search for a substring. Handlers fetch their arguments by index, pass them to a byte or UTF-8
 * helper and leave the answer in result; the unnamed parameters are ignored. Numbers are stored as
 * reals, while new text is built first and then handed over through Result_SetText. No state is
 * kept between calls.
 */
#include <cstring>

#include "Files/Base/UTF8.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/String_Build.h"
#include "Files/Code/Value/String_Search.h"
#include "Files/Code/Value/String_Text.h"
#include "Files/Function/Function_String.h"
#include "Platform/ErrorPrint.h"

void F_StringLength(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetReal(&result, UTF8_Length(Arg_GetString(args, 0)));
}

void F_StringByteLength(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Counts bytes up to the terminator, so a two-byte UTF-8 letter such as é gives 2 here and 1
    // in F_StringLength.
    RValue_SetReal(&result, double(strlen(Arg_GetString(args, 0))));
}

void F_StringByteAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    RValue_SetReal(&result, String_ByteAt(text, Arg_GetInt32(args, 1)));
}

void F_StringSetByteAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    // Script positions start at 1. Widening before the subtraction keeps the lowest 32-bit
    // argument from overflowing.
    const int64_t index = int64_t(Arg_GetInt32(args, 1)) - 1;
    const int32_t value = Arg_GetInt32(args, 2);
    const int64_t length = int64_t(strlen(text));
    // For "abc" positions 1 to 3 pass; 4 would hit the terminator and is refused, with result left
    // untouched.
    if (index < 0 || index >= length) {
        Error_Print("string_set_byte_at : index beyond end of string");
        return;
    }
    // The argument text is const, so the change goes into a copy.
    char* copy = String_CopyBytes(text, uint64_t(length));
    if (!copy)
        return;
    // Only the low eight bits are kept: 321 is stored as 65.
    copy[index] = char(value & 0xFF);
    Result_SetText(result, copy);
}

void F_StringCharAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const int64_t code = String_OrdAt(text, Arg_GetInt32(args, 1));
    // A negative code means no character was found, which becomes an empty string.
    if (code < 0) {
        Result_SetText(result, String_CopyBytes("", 0));
        return;
    }
    // Four bytes hold the longest UTF-8 sequence. No terminator is needed, as the length comes
    // from how far cursor moved.
    char bytes[4];
    char* cursor = bytes;
    UTF8_PutChar(&cursor, uint32_t(code));
    Result_SetText(result, String_CopyBytes(bytes, uint64_t(cursor - bytes)));
}

void F_StringOrdAt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    RValue_SetReal(&result, double(String_OrdAt(text, Arg_GetInt32(args, 1))));
}

void F_StringPos(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The substring is the first argument and the searched text the second.
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    RValue_SetReal(&result, String_Pos(sub, text));
}

void F_StringPosExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    RValue_SetReal(&result, String_PosExt(sub, text, Arg_GetInt32(args, 2)));
}

void F_StringLastPos(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    RValue_SetReal(&result, String_LastPos(sub, text));
}

void F_StringLastPosExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    RValue_SetReal(&result, String_LastPosExt(sub, text, Arg_GetInt32(args, 2)));
}

void F_StringCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    RValue_SetReal(&result, String_Count(sub, text));
}
