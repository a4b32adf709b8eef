/*
 * Connects the text-building string builtins to the String_ routines that do the work. Each body
 * reads its arguments by index, passes them to one routine and hands the outcome to
 * Result_SetText. The bodies share no state and can be called in any order. Ranges and empty texts
 * are left to the routines, so a change in how a position or count is treated belongs there and
 * not here.
 */
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/String_Build.h"
#include "Files/Code/Value/String_Case.h"
#include "Files/Function/Function_String.h"

void F_StringCopy(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const int32_t index = Arg_GetInt32(args, 1);
    const int32_t count = Arg_GetInt32(args, 2);
    // Position and count are passed on as given, negative or too large ones included.
    Result_SetText(result, String_Copy(text, index, count));
}

void F_StringDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const int32_t index = Arg_GetInt32(args, 1);
    const int32_t count = Arg_GetInt32(args, 2);
    Result_SetText(result, String_Delete(text, index, count));
}

void F_StringInsert(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The script passes the inserted text first, and String_Insert expects the same order.
    const char* sub = Arg_GetString(args, 0);
    const char* text = Arg_GetString(args, 1);
    Result_SetText(result, String_Insert(sub, text, Arg_GetInt32(args, 2)));
}

void F_StringReplace(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const char* sub = Arg_GetString(args, 1);
    const char* replacement = Arg_GetString(args, 2);
    // The last argument chooses between one replacement and all of them: false here, true in
    // F_StringReplaceAll.
    Result_SetText(result, String_Replace(text, sub, replacement, false));
}

void F_StringReplaceAll(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    const char* sub = Arg_GetString(args, 1);
    const char* replacement = Arg_GetString(args, 2);
    Result_SetText(result, String_Replace(text, sub, replacement, true));
}

void F_StringRepeat(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    Result_SetText(result, String_Repeat(text, Arg_GetInt32(args, 1)));
}

void F_StringLower(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetText(result, String_Lower(Arg_GetString(args, 0)));
}

void F_StringUpper(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetText(result, String_Upper(Arg_GetString(args, 0)));
}

void F_StringLetters(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetText(result, String_Filter(Arg_GetString(args, 0), STRING_FILTER_LETTERS));
}

void F_StringDigits(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetText(result, String_Filter(Arg_GetString(args, 0), STRING_FILTER_DIGITS));
}

void F_StringLettersDigits(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The flags are combined with a bitwise or, so a character passes if either filter would keep
    // it.
    Result_SetText(result, String_Filter(Arg_GetString(args, 0), STRING_FILTER_LETTERS | STRING_FILTER_DIGITS));
}

void F_StringHashToNewline(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A string value is read in place, without a conversion. Both the string record and its text
    // may be null, and either case counts as an empty text.
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        Result_SetText(result, String_HashToNewline(args[0].str && args[0].str->text ? args[0].str->text : ""));
        return;
    }
    // Other kinds are first turned into a newly made text. The ScopedText holds it until the
    // function ends, so it is still there while the next line reads it.
    const ScopedText text(RValue_ToNewString(&args[0]));
    Result_SetText(result, String_HashToNewline(text.text));
}
