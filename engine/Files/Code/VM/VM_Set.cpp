// set: the comparisons, typed (kinds 1-6) and JS-style (kinds 7-15).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/ErrorPrint.h"

namespace {

// C_FLOAT stands apart from C_DOUBLE because CompareNumbers treats a pair with a float as
// unrelated, and C_ARRAY apart from C_POINTER because CompareTyped refuses to order arrays.
enum Class { C_DOUBLE, C_FLOAT, C_INT, C_LONG, C_BOOL, C_STRING, C_POINTER, C_ARRAY, C_UNDEFINED, C_BAD };

// d is filled for C_DOUBLE and C_FLOAT, l for the integer, bool, pointer, array and undefined
// classes; text is borrowed from the stack slot, so it is usable only until the slot is discarded.
struct Side {
    Class c;
    double d;
    int64_t l;
    const char* text;
};

Side Resolve(uint8_t* p, uint32_t type)
{
    Side s{C_BAD, 0.0, 0, ""};
    switch (type) {
    case VT_DOUBLE:
        return {C_DOUBLE, VM_Load<double>(p), 0, ""};
    case VT_FLOAT:
        return {C_FLOAT, VM_Load<float>(p), 0, ""};
    case VT_INT:
        return {C_INT, 0.0, VM_Load<int32_t>(p), ""};
    case VT_LONG:
        return {C_LONG, 0.0, VM_Load<int64_t>(p), ""};
    case VT_BOOL:
        return {C_BOOL, 0.0, VM_Load<int32_t>(p), ""};
    case VT_STRING: {
        const RefString* record = VM_Load<RefString*>(p);
        return {C_STRING, 0.0, 0, record && record->text ? record->text : ""};
    }
    case VT_VAR:
        break;
    default:
        return s;
    }
    const RValue* v = VM_Value(p);
    switch (RValue_Kind(v)) {
    // A boolean variable becomes C_DOUBLE, so the C_BOOL rules of CompareNumbers reach declared
    // VT_BOOL operands only.
    case VALUE_REAL:
    case VALUE_BOOL:
        return {C_DOUBLE, v->real, 0, ""};
    case VALUE_STRING:
        return {C_STRING, 0.0, 0, RValue_Text(v) ? RValue_Text(v) : ""};
    case VALUE_INT32:
    case VALUE_REF:
        return {C_INT, 0.0, v->v32, ""};
    case VALUE_INT64:
        return {C_LONG, 0.0, v->v64, ""};
    case VALUE_PTR:
    case VALUE_OBJECT:
        return {C_POINTER, 0.0, v->v64, ""};
    case VALUE_ARRAY:
        return {C_ARRAY, 0.0, v->v64, ""};
    case VALUE_UNDEFINED:
        return {C_UNDEFINED, 0.0, int64_t(uint32_t(v->v32)), ""};
    default:
        return s;
    }
}

bool VMSet_IsInteger(Class c)
{
    return c == C_INT || c == C_LONG;
}

bool IsNumber(Class c)
{
    return c == C_DOUBLE || c == C_INT || c == C_LONG || c == C_BOOL || c == C_FLOAT;
}

// The outcome of a kind for a difference d.
bool Decide(int kind, double d)
{
    // Kinds 1 to 6 are <, <=, ==, !=, >= and > on left minus right, within a tolerance. Were the
    // epsilon 0.00001, a d of 0.000005 would pass 2, 3 and 5 and fail 1, 4 and 6.
    const double e = g_MathEpsilon;
    switch (kind) {
    case 1:
        return d < -e;
    case 2:
        return d <= e;
    case 3:
        return d >= -e && d <= e;
    case 4:
        return d < -e || d > e;
    case 5:
        return d >= -e;
    default:
        return d > e;
    }
}

// Other pairs: only "not equal" holds.
bool Unrelated(int kind)
{
    return kind == 4;
}

bool CompareNumbers(int kind, const Side& l, const Side& r)
{
    double d;
    const bool lInt = VMSet_IsInteger(l.c) || l.c == C_BOOL;
    const bool rInt = VMSet_IsInteger(r.c) || r.c == C_BOOL;
    // These pairs aren't compared by value: a bool 1 and an int64 1 satisfy only kind 4.
    if (l.c == C_FLOAT || r.c == C_FLOAT || (l.c == C_BOOL && r.c == C_LONG) || (l.c == C_LONG && r.c == C_BOOL))
        return Unrelated(kind);
    if (lInt && rInt) {
        // Subtracting as unsigned makes an overflow wrap, where signed overflow would be
        // undefined. 5 and 7 give -2.
        d = double(int64_t(uint64_t(l.l) - uint64_t(r.l)));
    } else {
        const double a = lInt ? double(l.l) : l.d;
        const double b = rInt ? double(r.l) : r.d;
        d = a - b;
        // Cut to 32 bits; a difference past the int64 range converts as the
        // processor converts it, to INT64_MIN.
        if (l.c == C_BOOL || r.c == C_BOOL)
            d = std::isfinite(d) ? double(int32_t(uint32_t(uint64_t(Real_ToInt64(d))))) : d;
        if (std::isnan(d)) {
            // Infinities of one sign subtract to NaN and count as equal. Two NaNs get a difference
            // just outside the tolerance, so kinds 4, 5 and 6 hold.
            if (std::isinf(a) && std::isinf(b))
                d = 0.0;
            else if (std::isnan(a) && std::isnan(b))
                d = 2 * g_MathEpsilon;
        }
    }
    // One NaN against a number fails every kind, even kind 4.
    if (std::isnan(d))
        return false;
    return Decide(kind, d);
}

// A string compared with a number: parsed as the number's type.
bool CompareWithText(int kind, Side number, const char* text, bool textOnLeft)
{
    bool failed = false;
    Side parsed{number.c, 0.0, 0, ""};
    const bool relational = kind != 3 && kind != 4;
    if (number.c == C_DOUBLE || number.c == C_FLOAT) {
        char* end = nullptr;
        parsed.d = strtod(text, &end);
        // strtod stops at the first character it can't use, so "12abc" reads as 12; only a text
        // with no leading number fails.
        failed = end == text;
        if (failed && relational)
            Error_Print("unable to convert string \"%s\" to float", text);
        parsed.c = C_DOUBLE;
        // CompareNumbers turns C_FLOAT away; the float already sits widened in d, so relabelling
        // it is enough.
        number.c = number.c == C_FLOAT ? C_DOUBLE : number.c;
    } else if (number.c == C_BOOL) {
        parsed.l = String_ParseBool(text, relational, &failed) ? 1 : 0;
    } else {
        parsed.l = String_ParseInt64(text, relational, &failed);
    }
    // Equality with unreadable text is settled here. Ordering kinds go on with the parsed value:
    // "abc" on the left of 5.0 in kind 1 compares strtod's 0 with 5 and holds.
    if (failed && !relational)
        return kind == 4;
    return textOnLeft ? CompareNumbers(kind, parsed, number) : CompareNumbers(kind, number, parsed);
}

bool CompareTyped(VMState* state, int kind, const Side& l, const Side& r)
{
    const bool relational = kind != 3 && kind != 4;
    // Equality of an array falls to the pointer and unrelated pairs below.
    if (relational && (l.c == C_ARRAY || r.c == C_ARRAY)) {
        // An array on the left of undefined is quietly false; the other array pairs raise the
        // error.
        if (!(l.c == C_ARRAY && r.c == C_UNDEFINED))
            VM_Error(state, "illegal array use");
        return false;
    }
    if (IsNumber(l.c) && IsNumber(r.c))
        return CompareNumbers(kind, l, r);
    if (l.c == C_STRING && r.c == C_STRING) {
        // Only the sign of strcmp's result means anything, so it becomes -1, 0 or 1 before Decide
        // applies its tolerance.
        const int order = strcmp(l.text, r.text);
        return Decide(kind, order < 0 ? -1.0 : order > 0 ? 1.0 : 0.0);
    }
    if (IsNumber(l.c) && r.c == C_STRING)
        return CompareWithText(kind, l, r.text, false);
    if (l.c == C_STRING && IsNumber(r.c))
        return CompareWithText(kind, r, l.text, true);
    // Arrays get here for kinds 3 and 4 alone; an array and a pointer with the same address are
    // equal.
    const bool lPointer = l.c == C_POINTER || l.c == C_ARRAY;
    const bool rPointer = r.c == C_POINTER || r.c == C_ARRAY;
    if (lPointer && rPointer) {
        const int64_t d = int64_t(uint64_t(l.l) - uint64_t(r.l));
        return Decide(kind, d < 0 ? -1.0 : d > 0 ? 1.0 : 0.0);
    }
    if (l.c == C_UNDEFINED && r.c == C_UNDEFINED)
        return Decide(kind, double(int32_t(uint32_t(l.l) - uint32_t(r.l))));
    return Unrelated(kind);
}

bool OutcomeOf(const RValue* outcome)
{
    // Reads real without converting, so the outcome must be undefined or a value held in real.
    return RValue_Kind(outcome) != VALUE_UNDEFINED && outcome->real != 0.0;
}

// Kinds 7-15; false also when the comparison stopped.
bool CompareJS(int kind, RValue* left, RValue* right)
{
    const bool leftUnset = RValue_Kind(left) == VALUE_UNSET;
    const bool rightUnset = RValue_Kind(right) == VALUE_UNSET;
    RValue outcome;
    RValue_SetUndefined(&outcome);
    if (kind <= 10) {
        if (leftUnset || rightUnset) {
            Exception_ThrowReferenceError("could not find lhs variable on assignment");
            return false;
        }
        // JS_LessThan serves all four orderings: 7 is left < right, 8 is right < left, 9 negates 8
        // and 10 negates 7. The flag passed last is true when the operands go in unswapped.
        const bool forward = kind == 7 || kind == 10;
        if (JS_LessThan(&outcome, forward ? left : right, forward ? right : left, forward) != 0)
            return false;
        // Undefined means the two have no order, as with NaN. It is caught before the negation,
        // which would make 9 and 10 true.
        if (RValue_Kind(&outcome) == VALUE_UNDEFINED)
            return false;
        return kind <= 8 ? OutcomeOf(&outcome) : !OutcomeOf(&outcome);
    }
    if (kind == 11) {
        if (leftUnset || rightUnset) {
            Exception_ThrowReferenceError(leftUnset ? "could not find variable before 'in'"
                                                    : "could not find variable after 'in'");
            return false;
        }
        if (RValue_Kind(right) != VALUE_OBJECT || !right->obj) {
            Error_Print("right-hand side of in operator must be an object");
            return false;
        }
        RValue name;
        RValue_SetUndefined(&name);
        if (JS_ToString(&name, left) != 0) {
            Error_Print("could not convert left-hand side of in operator to a string");
            return false;
        }
        RValue found;
        // Stays unset unless the lookup writes to it, so a found value of undefined still counts
        // as present.
        RValue_SetUnset(&found);
        JS_GetProperty(right->obj, &found, RValue_Text(&name) ? RValue_Text(&name) : "");
        RValue_Free(&name);
        const bool present = RValue_Kind(&found) != VALUE_UNSET;
        RValue_Free(&found);
        return present;
    }
    if (kind <= 13) {
        if (leftUnset || rightUnset) {
            Exception_ThrowReferenceError(leftUnset ? "could not find variable before comparison"
                                                    : "could not find variable after comparison");
            return false;
        }
        if (JS_LooseEquals(&outcome, left, right) != 0)
            return false;
        return kind == 12 ? OutcomeOf(&outcome) : !OutcomeOf(&outcome);
    }
    if (leftUnset || rightUnset) {
        Exception_ThrowReferenceError(leftUnset ? "could not find variable before '==='/'!=='"
                                                : "could not find variable after '==='/'!=='");
        return false;
    }
    const bool same = JS_StrictEquals(left, right);
    return kind == 14 ? same : !same;
}

}  // namespace

uint8_t* VM_DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    const int kind = int(VM_Mode(word));
    const uint32_t t1 = VM_Type1(word);
    const uint32_t t2 = VM_Type2(word);
    // The right operand is on top, the left above it in memory. Two variables at address 100 put
    // left at 116, end at 132 and the result at 128.
    uint8_t* leftAt = sp + VM_TypeWidth(t1);
    uint8_t* end = leftAt + VM_TypeWidth(t2);
    bool result = false;
    if (kind >= 7) {
        RValue right;
        RValue left;
        RValue_FromTypedValue(&right, int(t1), sp);
        RValue_FromTypedValue(&left, int(t2), leftAt);
        // The loaded values own what the stack slots held; each is held by
        // nothing else while the other's conversion runs script.
        const RValue held[2] = {left, right};
        // The held array repeats the two values without owning them, so only left and right are
        // freed.
        VMHeldValues hold(state, held, 2);
        try {
            result = CompareJS(kind, &left, &right);
        } catch (...) {
            RValue_Free(&left);
            RValue_Free(&right);
            throw;
        }
        RValue_Free(&left);
        RValue_Free(&right);
    } else {
        // These sides only borrow from the slots, so the slots are discarded after the comparison,
        // on the throwing path as well.
        const Side r = Resolve(sp, t1);
        const Side l = Resolve(leftAt, t2);
        try {
            if (r.c == C_BAD)
                VM_Error(state, "DoSet :1: Malformed variable");
            else if (l.c == C_BAD)
                VM_Error(state, "DoSet :2: Malformed variable");
            else
                result = CompareTyped(state, kind, l, r);
        } catch (...) {
            VM_Discard(sp, t1);
            VM_Discard(leftAt, t2);
            throw;
        }
        VM_Discard(sp, t1);
        VM_Discard(leftAt, t2);
    }
    // The result takes the last 4 bytes of the left operand's slot, so it is written only after
    // that slot was released.
    end -= 4;
    VM_Store<int32_t>(end, result ? 1 : 0);
    return end;
}
