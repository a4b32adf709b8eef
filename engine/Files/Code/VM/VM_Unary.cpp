// neg and not: in place on the top value.
#include <cstdlib>

#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_JSModes.h"
#include "Files/Code/VM/VM_Operand.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"

namespace {

// Reads the leading number of text with strtod, so "12abc" gives 12 and the rest is ignored. When
// nothing converts, as with "" or "abc", end still equals text: the failure is reported and false
// returned with *value at 0, and the callers then store undefined in place of a number.
bool ParseText(VMState* state, const char* name, const char* text, double* value)
{
    char* end = nullptr;
    *value = strtod(text, &end);
    if (end != text)
        return true;
    Error_Print("unable to convert string \"%s\" to float", text);
    VM_Error(state, "%s :: Execution Engine - Cannot operate on string type", name);
    return false;
}

// Reals outside the int64 range (and NaN) take INT64_MIN.
double NotDouble(double d)
{
    // The complement is taken as an int64 and widened back, so 5.0 gives -6.0. NaN ends as
    // ~INT64_MIN, which is INT64_MAX, and as a double that is 9223372036854775808.
    return double(~Real_ToInt64(d));
}

// A string on top becomes a variable holding the real; the record is released.
uint8_t* StringToReal(uint8_t* sp, double value, bool ok)
{
    VM_Discard(sp, VT_STRING);
    // The stack grows down and a string takes 8 bytes where a variable takes 16, so the new value
    // begins 8 bytes lower and covers the old place.
    sp -= 8;
    if (ok)
        RValue_SetReal(VM_Value(sp), value);
    else
        RValue_SetUndefined(VM_Value(sp));
    return sp;
}

// Gives ParseText a text to read in every case: a null record and a record without text both read
// as an empty string.
const char* StringText(const uint8_t* sp)
{
    const RefString* record = VM_Load<RefString*>(sp);
    return record && record->text ? record->text : "";
}

uint8_t* NegVariable(uint8_t* sp, VMState* state)
{
    RValue* v = VM_Value(sp);
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        // A bool keeps its number in real, so it is negated like one and stays a bool: true
        // becomes -1.0 under the bool kind.
        v->real = -v->real;
        return sp;
    case VALUE_INT32:
        // Subtracting as unsigned wraps instead of overflowing, so INT32_MIN stays INT32_MIN.
        v->v32 = int32_t(0u - uint32_t(v->v32));
        return sp;
    case VALUE_INT64:
        v->v64 = int64_t(0ull - uint64_t(v->v64));
        return sp;
    case VALUE_STRING: {
        double value;
        const bool ok = ParseText(state, "DoNeg", RValue_Text(v) ? RValue_Text(v) : "", &value);
        // The text belongs to v, so v is freed only after ParseText has read it, and before the
        // result overwrites it.
        RValue_Free(v);
        if (ok)
            RValue_SetReal(v, -value);
        else
            RValue_SetUndefined(v);
        return sp;
    }
    case VALUE_UNDEFINED:
        VM_Error(state, "DoNeg :1: undefined value");
        return sp;
    case VALUE_ARRAY:
        VM_Error(state, "DoNeg :1: illegal array use");
        return sp;
    case VALUE_PTR:
    case VALUE_OBJECT:
        VM_Error(state, "DoNeg :1: illegal pointer use");
        return sp;
    default:
        VM_Error(state, "DoNeg :1: Malformed variable");
        return sp;
    }
}

uint8_t* NotVariable(uint8_t* sp, VMState* state)
{
    RValue* v = VM_Value(sp);
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        v->real = NotDouble(v->real);
        return sp;
    case VALUE_INT32:
        v->v32 = ~v->v32;
        return sp;
    case VALUE_INT64:
        v->v64 = ~v->v64;
        return sp;
    case VALUE_STRING: {
        double value;
        const bool ok = ParseText(state, "DoNot", RValue_Text(v) ? RValue_Text(v) : "", &value);
        RValue_Free(v);
        if (ok)
            RValue_SetReal(v, NotDouble(value));
        else
            RValue_SetUndefined(v);
        return sp;
    }
    case VALUE_ARRAY:
        VM_Error(state, "DoNot :: illegal array use");
        return sp;
    default:
        VM_Error(state, "DoNot :: Malformed variable");
        return sp;
    }
}

}  // namespace

uint8_t* VM_DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    const uint32_t mode = VM_Mode(word);
    if (mode == 1 || mode == 2)
        return VM_JSUnary(word, sp, state, OP_NEG);
    // The operand is still on the stack while the switch runs, so its place and type are handed
    // over for the case that ParseText or NegVariable raises an error.
    return VM_ReleasingOnError(sp, VM_Type1(word), [&]() -> uint8_t* {
        switch (VM_Type1(word)) {
        case VT_DOUBLE:
            VM_Store<double>(sp, -VM_Load<double>(sp));
            return sp;
        case VT_FLOAT:
            VM_Store<float>(sp, -VM_Load<float>(sp));
            return sp;
        case VT_INT:
        case VT_BOOL:
            VM_Store<int32_t>(sp, int32_t(0u - VM_Load<uint32_t>(sp)));
            return sp;
        case VT_LONG:
            VM_Store<int64_t>(sp, int64_t(0ull - VM_Load<uint64_t>(sp)));
            return sp;
        case VT_STRING: {
            double value;
            const bool ok = ParseText(state, "DoNeg", StringText(sp), &value);
            return StringToReal(sp, -value, ok);
        }
        case VT_VAR:
            return NegVariable(sp, state);
        default:
            return sp;
        }
    });
}

uint8_t* VM_DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    const uint32_t mode = VM_Mode(word);
    if (mode == 1 || mode == 2)
        return VM_JSUnary(word, sp, state, OP_NOT);
    return VM_ReleasingOnError(sp, VM_Type1(word), [&]() -> uint8_t* {
        switch (VM_Type1(word)) {
        case VT_DOUBLE:
            VM_Store<double>(sp, NotDouble(VM_Load<double>(sp)));
            return sp;
        case VT_FLOAT:
            // A float goes through int32 where a double goes through int64: 5.0f gives -6.0f.
            VM_Store<float>(sp, float(~Real_ToInt32(VM_Load<float>(sp))));
            return sp;
        case VT_INT:
            VM_Store<int32_t>(sp, ~VM_Load<int32_t>(sp));
            return sp;
        case VT_LONG:
            VM_Store<int64_t>(sp, ~VM_Load<int64_t>(sp));
            return sp;
        case VT_BOOL:
            // The bool type is negated logically, to 0 or 1, while the other integers have their
            // bits flipped: 1 gives 0 here but -2 as an int.
            VM_Store<int32_t>(sp, VM_Load<int32_t>(sp) == 0 ? 1 : 0);
            return sp;
        case VT_STRING: {
            double value;
            const bool ok = ParseText(state, "DoNot", StringText(sp), &value);
            return StringToReal(sp, NotDouble(value), ok);
        }
        case VT_VAR:
            return NotVariable(sp, state);
        default:
            return sp;
        }
    });
}
