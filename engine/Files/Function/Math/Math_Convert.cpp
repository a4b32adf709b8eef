// Value conversions: text, number, truth value, integer, pointer, code
// points and fixed-point text.
#include "Files/Base/UTF8.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/String_Build.h"
#include "Files/Function/Math/Math_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// Turns one argument into another kind of value and stores it in result. The handlers ignore argc
// and rely on the counts in the row table to have their arguments present. Most of the work is
// done by the RValue and Arg helpers; what is decided here is the treatment of unset values, zero
// bytes, empty text and arguments that are already strings.
void F_String(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (RValue_Kind(&args[0]) == VALUE_UNSET) {
        Error_Print("STRING argument is unset");
        return;
    }
    Result_SetText(result, RValue_ToNewString(&args[0]));
}

void F_Real(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A value that is already a real is taken as it stands, without the general conversion.
    const double value = RValue_Kind(&args[0]) == VALUE_REAL ? args[0].real : RValue_GetReal(&args[0]);
    Result_SetReal(result, value);
}

void F_Bool(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetBool(result, RValue_GetBool(&args[0]));
}

void F_Int64(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetInt64(result, RValue_GetInt64(&args[0]));
}

void F_Ptr(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetPointer(result, RValue_GetPointer(&args[0]));
}

void F_Chr(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Four bytes hold the longest UTF-8 sequence. The encoder returns the length used, so no
    // ending zero is needed; code point 233 takes two bytes.
    char bytes[4];
    Result_SetBytes(result, bytes, String_EncodeCodePoint(Arg_GetInt32(args, 0), bytes));
}

void F_AnsiChar(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Keeps the low eight bits, so 321 becomes 65, the letter A.
    const char byte = char(Arg_GetInt32(args, 0) & 0xFF);
    // A zero byte gives an empty text, as with 0 or 256.
    Result_SetBytes(result, &byte, byte ? 1 : 0);
}

void F_Ord(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    // Reads the first code point, so "A" gives 65; empty text is caught before decoding and gives
    // 0.
    Result_SetReal(result, *text ? double(UTF8_GetChar(&text)) : 0.0);
}

void F_StringFormat(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A string passes through unchanged, and the width and decimals are not read.
    if (args[0].kind == VALUE_STRING) {
        RValue_Copy(&result, &args[0]);
        return;
    }
    const double value = Arg_GetReal(args, 0);
    const int32_t total = Arg_GetIndex(args, 1);
    const int32_t decimals = Arg_GetIndex(args, 2);
    Result_SetRecord(result, String_FormatFixed(value, total, decimals));
}

const BuiltinRow kMathConvertRows[] = {
    {"real", F_Real, 1, 0},     {"bool", F_Bool, 1, 0},
    {"string", F_String, 1, 0}, {"int64", F_Int64, 1, 0},
    {"ptr", F_Ptr, 1, 0},       {"string_format", F_StringFormat, 3, 0},
    {"chr", F_Chr, 1, 0},       {"ansi_char", F_AnsiChar, 1, 0},
    {"ord", F_Ord, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MathConvertRows = kMathConvertRows;
