// conv: the top value converted to another declared type.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_JSModes.h"
#include "Files/Code/VM/VM_Operand.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"

namespace {

// The row of the table a value converts by.
enum Row { ROW_DOUBLE, ROW_FLOAT, ROW_INT, ROW_LONG, ROW_BOOL, ROW_STRING, ROW_NULLISH };

// Which field counts depends on row: d for ROW_DOUBLE and ROW_FLOAT, l for ROW_INT, ROW_LONG and
// ROW_BOOL, string for ROW_STRING, and none for ROW_NULLISH.
struct Source {
    Row row;
    double d;
    int64_t l;
    RValue* variable;  // a variable operand
    RefString* string;  // a string operand (owned by the stack slot)
};

int64_t Truncate64(double d)
{
    // The test is written as a negated range so that NaN, which fails both comparisons, also takes
    // the INT64_MIN path. The upper bound is exclusive because 2^63 is a valid double but one more
    // than the largest int64_t, and casting it would be undefined.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(d);
}

int32_t Truncate32(double d)
{
    // Keeps the low 32 bits of the 64-bit result, so it wraps instead of clamping: 4294967297.0
    // gives 1. NaN and values beyond 64 bits arrive as INT64_MIN, whose low half is 0.
    return int32_t(uint32_t(uint64_t(Truncate64(d))));
}

RefString* Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
RefString* Formatted(const char* format, ...)
{
    // Enough for the number formats used below: "%lld" needs at most 20 characters and "%g" fewer.
    // The caller owns the returned RefString.
    char text[64];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return new RefString(text);
}

const char* SourceText(const Source& source)
{
    // A string operand may be a null pointer or have null text; both read as "" so that the
    // parsers get a real pointer.
    return source.string && source.string->text ? source.string->text : "";
}

// Reads the operand; false (after its message) when it cannot be converted.
bool ReadSource(VMState* state, uint8_t* sp, uint32_t type, uint32_t target, Source* source)
{
    *source = Source{ROW_DOUBLE, 0.0, 0, nullptr, nullptr};
    switch (type) {
    case VT_DOUBLE:
        source->d = VM_Load<double>(sp);
        return true;
    case VT_FLOAT:
        source->row = ROW_FLOAT;
        source->d = VM_Load<float>(sp);
        return true;
    case VT_INT:
        source->row = ROW_INT;
        source->l = VM_Load<int32_t>(sp);
        return true;
    case VT_LONG:
        source->row = ROW_LONG;
        source->l = VM_Load<int64_t>(sp);
        return true;
    case VT_BOOL:
        source->row = ROW_BOOL;
        // Any nonzero stored value is normalised to 1 here, so a typed bool holding -1 still
        // counts as true in Convert's l > 0 test.
        source->l = VM_Load<int32_t>(sp) != 0;
        return true;
    case VT_STRING:
        source->row = ROW_STRING;
        source->string = VM_Load<RefString*>(sp);
        return true;
    default:
        break;
    }
    RValue* v = VM_Value(sp);
    source->variable = v;
    // The stack type only said "variable", so the kind stored in the value picks the row.
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    // A bool variable keeps the ROW_DOUBLE set at the top, so its true becomes the text "1", while
    // a typed VT_BOOL operand becomes "true".
    case VALUE_BOOL:
        source->d = v->real;
        return true;
    case VALUE_STRING:
        source->row = ROW_STRING;
        source->string = v->str;
        return true;
    case VALUE_INT32:
    case VALUE_REF:
        source->row = ROW_INT;
        source->l = v->v32;
        return true;
    case VALUE_INT64:
    case VALUE_PTR:
    case VALUE_OBJECT:
        source->row = ROW_LONG;
        source->l = v->v64;
        return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        // Bool is the one target that undefined and null convert to, and Convert leaves the result
        // false for them. No other target ever sees ROW_NULLISH.
        if (target == VT_BOOL) {
            source->row = ROW_NULLISH;
            return true;
        }
        VM_Error(state, "DoConv :1: illegal undefined/null use");
        return false;
    case VALUE_ARRAY:
        VM_Error(state, "DoConv :1: illegal array use");
        return false;
    case VALUE_UNSET:
        VM_Error(state, "DoConv :1: Could not find variable");
        return false;
    default:
        VM_Error(state, "DoConv :1: Malformed variable");
        return false;
    }
}

double ParseReal(const char* text)
{
    bool failed = false;
    return String_ParseReal(text, true, &failed);
}

int64_t ParseLong(const char* text)
{
    // The flag is required by the call but not looked at: the result is whatever String_ParseInt64
    // returns for the text.
    bool failed = false;
    return String_ParseInt64(text, true, &failed);
}

// Writes the converted value at out (the width of the target type).
void Convert(const Source& s, uint32_t target, uint8_t* out)
{
    const bool isString = s.row == ROW_STRING;
    const bool integral = s.row == ROW_INT || s.row == ROW_LONG || s.row == ROW_BOOL;
    const double asDouble = isString ? 0.0 : integral ? double(s.l) : s.d;
    switch (target) {
    case VT_DOUBLE:
        VM_Store<double>(out, isString ? ParseReal(SourceText(s)) : s.row == ROW_FLOAT ? std::trunc(s.d) : asDouble);
        return;
    case VT_FLOAT:
        VM_Store<float>(out, float(isString ? ParseReal(SourceText(s)) : asDouble));
        return;
    case VT_INT:
        // Text and integers pass through 64 bits and keep the low 32, so both "4294967298" and the
        // long 4294967298 become 2.
        VM_Store<int32_t>(out,
                          isString       ? int32_t(uint32_t(uint64_t(ParseLong(SourceText(s)))))
                              : integral ? int32_t(uint32_t(uint64_t(s.l)))
                                         : Truncate32(s.d));
        return;
    case VT_LONG:
        VM_Store<int64_t>(out, isString ? ParseLong(SourceText(s)) : integral ? s.l : Truncate64(s.d));
        return;
    case VT_BOOL: {
        bool value = false;
        if (isString) {
            bool failed = false;
            value = String_ParseBool(SourceText(s), true, &failed);
        } else if (s.row == ROW_DOUBLE || s.row == ROW_FLOAT) {
            // Reals need more than 0.5 to be true: 0.5, negative numbers and NaN are false.
            value = s.d > 0.5;
        } else if (s.row != ROW_NULLISH) {
            // Integers need to be positive, so an int of -1 is false.
            value = s.l > 0;
        }
        VM_Store<int32_t>(out, value ? 1 : 0);
        return;
    }
    case VT_VAR: {
        RValue* v = VM_Value(out);
        if (isString) {
            // The RefString pointer goes into the variable as it is, without a new reference;
            // VM_DoConv must therefore not release it.
            v->str = s.string;
            v->flags = 0;
            v->kind = VALUE_STRING;
        } else if (s.row == ROW_LONG) {
            // A long stays a 64-bit integer because a double can't hold every value above 2^53. An
            // int fits a double exactly and becomes a real in the last branch.
            v->v64 = s.l;
            v->flags = 0;
            v->kind = VALUE_INT64;
        } else if (s.row == ROW_BOOL) {
            v->real = double(s.l);
            v->flags = 0;
            v->kind = VALUE_BOOL;
        } else {
            RValue_SetReal(v, asDouble);
        }
        return;
    }
    // The string target. "%g" keeps six significant digits, so 1234567.0 turns into "1.23457e+06".
    default: {
        RefString* text = nullptr;
        if (isString)
            text = s.string;
        else if (s.row == ROW_INT)
            text = Formatted("%d", int32_t(s.l));
        else if (s.row == ROW_LONG)
            text = Formatted("%lld", static_cast<long long>(s.l));
        else if (s.row == ROW_BOOL)
            text = new RefString(s.l ? "true" : "false");
        else
            text = Formatted("%g", s.d);
        VM_Store<RefString*>(out, text);
        return;
    }
    }
}

}  // namespace

uint8_t* VM_DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    if (word & 0x300)
        return VM_JSUnary(word, sp, state, OP_CONV);
    const uint32_t from = VM_Type1(word);
    const uint32_t to = VM_Type2(word);
    // The operand and the result share their upper end, sp + width of from, so whatever lies above
    // stays in place. Going from a 4-byte operand to a 16-byte result gives sp - 12; the reverse
    // gives sp + 12.
    uint8_t* out = sp + VM_TypeWidth(from) - VM_TypeWidth(to);
    Source source;
    bool read = false;
    VM_ReleasingOnError(sp, from, [&]() {
        read = ReadSource(state, sp, from, to, &source);
        return sp;
    });
    if (!read) {
        // The place keeps the stack's shape after a reported failure.
        VM_Discard(sp, from);
        if (to == VT_VAR)
            RValue_SetUndefined(VM_Value(out));
        else
            memset(out, 0, size_t(VM_TypeWidth(to)));
        return out;
    }
    // For these two targets the result holds the operand's own RefString, so its reference moves
    // along and releasing it would leave the result dangling.
    const bool movesString = source.row == ROW_STRING && (to == VT_STRING || to == VT_VAR);
    // The result is built aside because out overlaps the operand, which has to stay intact while
    // the conversion can still fail. 16 bytes hold the widest target, a variable.
    uint8_t converted[16];
    VM_ReleasingOnError(sp, from, [&]() {
        Convert(source, to, converted);
        return sp;
    });
    // The operand's string has been parsed into a number or bool and is no longer needed. This
    // can't happen earlier, since Convert reads its text.
    if (source.row == ROW_STRING && !movesString && source.string)
        RefString_Release(source.string);
    memcpy(out, converted, size_t(VM_TypeWidth(to)));
    return out;
}
