// The two-operand computing opcodes in their typed form: add, sub, mul,
// div, rem, mod, and, or, xor, shl and shr.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_JSModes.h"
#include "Files/Code/VM/VM_Operand.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/RefStringRoom.h"
#include "Files/Code/Value/String_Build.h"
#include "Files/Code/Value/String_Text.h"
#include "Platform/ErrorPrint.h"

namespace {

// The two texts that a handler's error messages are built from.
struct OpNames {
    const char* name;  // "DoAdd"
    const char* execution;  // the unsupported-pair error
};

// The rows are found by opcode minus OP_MUL, so they must stay in the numeric order of the
// opcodes, and the caller may pass only an opcode that has a row here.
const OpNames& NamesOf(uint32_t opcode)
{
    static const OpNames kNames[] = {
        {"DoMul", "DoMul :: Execution Error"}, {"DoDiv", "DoDiv :: Execution Error"},
        {"DoRem", "DoRem :: Execution Error"}, {"DoMod", "DoMod :: Execution Error"},
        {"DoAdd", "DoAdd :: Execution Error"}, {"DoSub", "DoSub:: Execution Error"},
        {"DoAnd", "DoAnd :: Execution Error"}, {"DoOr", "DoOr :: Execution Error"},
        {"DoXor", "DoXor :: Execution Error"}, {"DoNeg", "DoNeg :: Execution Error"},
        {"DoNot", "DoNot :: Execution Error"}, {"DoShl", "DoShl :: Execution Error"},
        {"DoShr", "DoShr :: Execution Error"},
    };
    return kNames[opcode - OP_MUL];
}

// The error of a variable operand no computation takes; side 1 is the right.
void BadOperand(VMState* state, uint32_t opcode, int side, const RValue* variable)
{
    const char* text = VMOperand_BadText(variable);
    // Multiplication reports the bare text without its name or a side. An array on the left, which
    // is side 2, and the text "Malformed variable" both come out as "Variable is malformed".
    if (opcode == OP_MUL) {
        const bool malformed = side == 2 && RValue_Kind(variable) == VALUE_ARRAY;
        VM_Error(state, "%s", malformed || strcmp(text, "Malformed variable") == 0 ? "Variable is malformed" : text);
        return;
    }
    // Only the right operand of shl drops the side number: it reads "DoShl :: text", while the
    // left one keeps the common form "DoShl :2: text".
    if (opcode == OP_SHL && side == 1) {
        VM_Error(state, "DoShl :: %s", text);
        return;
    }
    VM_Error(state, "%s :%d: %s", NamesOf(opcode).name, side, text);
}

// Turns a string operand of a numeric handler into a double.
bool ParseOperand(VMState* state, uint32_t opcode, int side, VMOperand* operand)
{
    // Operands that are no string pass through untouched and count as success.
    if (operand->kind != RESOLVED_STRING)
        return true;
    char* end = nullptr;
    // strtod takes the longest numeric prefix, so "12abc" gives 12. It fails only when nothing at
    // the start is a number, which shows as an end pointer that has not moved.
    const double value = strtod(operand->text, &end);
    if (end == operand->text) {
        Error_Print("unable to convert string \"%s\" to float", operand->text);
        const bool variableRight = side == 1 && operand->variable && (opcode == OP_DIV || opcode == OP_REM);
        VM_Error(state, "%s %s Execution Engine - Cannot operate on string type", NamesOf(opcode).name,
                 variableRight ? ":1:" : "::");
        return false;
    }
    // The operand itself is rewritten, so the computation that follows treats it as a real: "7"
    // divided by the integer 2 gives 3.5, where the integer 7 gives 3.
    operand->kind = RESOLVED_DOUBLE;
    operand->d = value;
    return true;
}

// Every kind but a double is read through its integer field, so a string has to be parsed or
// turned away first. An int64 beyond 2^53 may lose its low bits here.
double AsDouble(const VMOperand& o)
{
    return o.kind == RESOLVED_DOUBLE ? o.d : double(o.l);
}

// A bool counts as an integer here. The add, sub and mul path therefore turns bools away before it
// relies on this test.
bool IsInteger(const VMOperand& o)
{
    return o.kind == RESOLVED_INT || o.kind == RESOLVED_LONG || o.kind == RESOLVED_BOOL;
}

// An int32 pair gives an int32; any int64 makes it int64.
ResolvedKind IntegerKind(const VMOperand& left, const VMOperand& right)
{
    return left.kind == RESOLVED_LONG || right.kind == RESOLVED_LONG ? RESOLVED_LONG : RESOLVED_INT;
}

// For an int32 result the low 32 bits are kept and sign-extended, so 2147483648 becomes
// -2147483648. An int64 passes unchanged.
int64_t Wrap(ResolvedKind kind, int64_t value)
{
    return kind == RESOLVED_INT ? int64_t(int32_t(uint32_t(uint64_t(value)))) : value;
}

void SetDouble(VMResult* r, double d)
{
    r->kind = RESOLVED_DOUBLE;
    r->d = d;
}

// Callers compute in 64 bits and leave the narrowing to this step, so an int32 overflow wraps
// around.
void SetInteger(VMResult* r, ResolvedKind kind, int64_t value)
{
    r->kind = kind;
    r->l = Wrap(kind, value);
}

// The a bytes of left and the b of right in a new record; null (reported)
// when the joined text would pass the string limit.
RefString* Join(const char* left, size_t a, const char* right, size_t b)
{
    RefString* joined = RefString::Make(uint64_t(a) + b);
    if (!joined)
        return nullptr;
    memcpy(joined->text, left, a);
    // The extra byte is the right text's terminating zero, so b must be that text's exact length.
    memcpy(joined->text + a, right, b + 1);
    return joined;
}

RefString* Concat(const char* left, const char* right)
{
    return Join(left, strlen(left), right, strlen(right));
}

// The text count times, with the limit and the report of string_repeat;
// null after the report.
RefString* Repeat(const char* text, double count)
{
    // Truncation comes first, so 2.9 repeats twice and 0.9 not at all. The range tests must
    // precede the cast, because converting a double outside the int64 range is undefined.
    const double whole = std::trunc(count);
    // A count past the int64 range stays past the limit; NaN repeats nothing.
    const int64_t times = whole >= 0x1p63 ? INT64_MAX : whole >= 1 ? int64_t(whole) : 0;
    return String_Repeat(text, times);
}

// The left string variable's own record with the right text appended in
// place, taken from the variable, where the record allows it; null
// otherwise.
RefString* AppendToLeft(const VMOperand& left, const VMOperand& right)
{
    RValue* variable = left.variable;
    if (!variable || RValue_Kind(variable) != VALUE_STRING || !variable->str)
        return nullptr;
    RefString* record = variable->str;
    // The pointer comparison makes sure that the operand's text is still that of the variable's
    // own record before the record is changed.
    if (record->text != left.text || !RefString_AppendInPlace(record, right.text, strlen(right.text)))
        return nullptr;
    // The reference moves to the result. The variable must let go of it, or the later release of
    // the operand and the result would both lay claim to one record.
    variable->str = nullptr;
    return record;
}

// Add with a string on either side; false for an unsupported pair.
bool AddStrings(const VMOperand& left, const VMOperand& right, VMResult* r)
{
    // Two strings are joined, in place when the left record allows it and otherwise in a new
    // record. A string on the left with anything else on the right is unsupported, while a number
    // on the left turns the right string into a number.
    if (left.kind == RESOLVED_STRING && right.kind == RESOLVED_STRING) {
        r->string = AppendToLeft(left, right);
        if (!r->string)
            r->string = Concat(left.text, right.text);
        // A failed join has already been reported. Marking the result bad and still returning true
        // keeps the caller from adding the unsupported-pair error.
        r->kind = r->string ? RESOLVED_STRING : RESOLVED_BAD;
        return true;
    }
    if (left.kind == RESOLVED_STRING)
        return false;
    bool failed = false;
    if (left.kind == RESOLVED_DOUBLE) {
        const double parsed = String_ParseReal(right.text, true, &failed);
        // The parsed text loses its fraction before the addition, the left operand does not: 1.5
        // plus a parsed 2.7 gives 3.5.
        SetDouble(r, left.d + std::trunc(parsed));
        return true;
    }
    const int64_t parsed = String_ParseInt64(right.text, true, &failed);
    // An int32 on the left keeps the result int32, with the parsed number cut to its low 32 bits.
    // The other branch, which a bool on the left also takes, gives an int64. Both add unsigned so
    // that overflow wraps.
    if (left.kind == RESOLVED_INT)
        SetInteger(r, RESOLVED_INT, int64_t(uint64_t(left.l) + uint64_t(int32_t(parsed))));
    else
        SetInteger(r, RESOLVED_LONG, int64_t(uint64_t(left.l) + uint64_t(parsed)));
    return true;
}

// The divisor must not be zero; callers test that first. Division by -1 is done as an unsigned
// negation because INT64_MIN / -1 overflows. For int32, -2147483648 by -1 wraps back to
// -2147483648.
int64_t IntDivide(int64_t a, int64_t b, ResolvedKind kind)
{
    if (b == -1)
        return Wrap(kind, int64_t(0 - uint64_t(a)));
    return a / b;
}

// Any number leaves 0 when divided by -1, and answering that directly avoids the overflow of
// INT64_MIN % -1. Otherwise the sign follows the dividend: -7 and 3 give -1. The divisor must not
// be zero.
int64_t IntRemainder(int64_t a, int64_t b)
{
    return b == -1 ? 0 : a % b;
}

// Computes div, rem and mod; false means that a zero divisor was reported and r holds no value.
// The rem opcode yields the whole quotient and mod the remainder: for 7 and 2 they give 3 and 1.
bool Divide(VMState* state, uint32_t opcode, const VMOperand& left, const VMOperand& right, VMResult* r)
{
    const bool integers = IsInteger(left) && IsInteger(right);
    const ResolvedKind kind = IntegerKind(left, right);
    if (opcode == OP_DIV) {
        // Reals have no zero test here: 1.0 by 0.0 gives infinity and 0.0 by 0.0 gives NaN.
        if (!integers) {
            SetDouble(r, AsDouble(left) / AsDouble(right));
            return true;
        }
        if (right.l == 0) {
            VM_Error(state, "DoDiv :: Divide by zero");
            return false;
        }
        SetInteger(r, kind, IntDivide(left.l, right.l, kind));
        return true;
    }
    if (opcode == OP_REM) {
        if (integers) {
            if (right.l == 0) {
                VM_Error(state, "DoRem :: Divide by zero");
                return false;
            }
            SetInteger(r, kind, IntDivide(left.l, right.l, kind));
            return true;
        }
        // The divisor's test as a 32-bit conversion makes it: zero only
        // below 1 either way; NaN and reals past the range are no zero.
        const double divisor = AsDouble(right);
        if (std::fabs(divisor) < 1.0) {
            VM_Error(state, "DoRem :: Divide by zero");
            return false;
        }
        // Truncated, with reals past the int64 range (and NaN) as INT64_MIN.
        const int64_t a = Real_ToInt64(AsDouble(left));
        const int64_t b = Real_ToInt64(divisor);
        // The quotient is whole in both branches, and only its type differs. A real over an int64
        // gives an int64; the other mixed pairs give a double, so 7.9 over an int32 2 gives 3.0.
        if (left.kind == RESOLVED_DOUBLE && right.kind == RESOLVED_LONG)
            SetInteger(r, RESOLVED_LONG, IntDivide(a, b, RESOLVED_LONG));
        else
            SetDouble(r, double(IntDivide(a, b, RESOLVED_LONG)));
        return true;
    }
    if (integers) {
        if (right.l == 0) {
            VM_Error(state, "DoMod :: Divide by zero");
            return false;
        }
        SetInteger(r, kind, IntRemainder(left.l, right.l));
        return true;
    }
    // A real divisor closer to zero than 1e-10 counts as zero. fmod keeps the sign of the left
    // operand, so -5.5 and 2 give -1.5.
    if (std::fabs(AsDouble(right)) < 1e-10) {
        VM_Error(state, "DoMod :: Divide by zero");
        return false;
    }
    SetDouble(r, std::fmod(AsDouble(left), AsDouble(right)));
    return true;
}

// The left operand alone picks the width: an int32 is shifted in 32 bits, anything else in 64.
// Bools must have been turned into integers before, as Bitwise does.
bool Shift(uint32_t opcode, uint32_t word, const VMOperand& left, const VMOperand& right, VMResult* r)
{
    const bool integers = IsInteger(left) && IsInteger(right);
    const bool narrow = left.kind == RESOLVED_INT;
    // This bit of the instruction word matters to shr only. It clears the top bit after the
    // sign-spreading shift, so an int32 -8 by 1 gives 2147483644 instead of -4.
    const bool clearTop = opcode == OP_SHR && (word & 0x8000);
    const int64_t count = integers ? right.l : Real_ToInt64(AsDouble(right));
    if (narrow) {
        const auto a = uint32_t(integers || left.kind != RESOLVED_DOUBLE ? left.l : Real_ToInt64(left.d));
        // The mask keeps the count within 0 to 31, since a shift by the full width or more is
        // undefined. A count of 33 acts as 1 and -1 acts as 31.
        const unsigned n = unsigned(count) & 31u;
        uint32_t bits = opcode == OP_SHL ? a << n : uint32_t(int32_t(a) >> n);
        if (clearTop)
            bits &= 0x7FFFFFFFu;
        // An int64 count widens the type of the result but not the shift: an int32 1 shifted left
        // by an int64 33 gives an int64 2. With a real count the result is a double, and shr reads
        // the bits as unsigned there.
        if (integers)
            SetInteger(r, IntegerKind(left, right), int64_t(int32_t(bits)));
        else
            SetDouble(r, opcode == OP_SHL ? double(int32_t(bits)) : double(bits));
        return true;
    }
    const auto a = uint64_t(integers ? left.l : Real_ToInt64(AsDouble(left)));
    // The same masking for 64 bits: a count of 65 acts as 1.
    const unsigned n = unsigned(count) & 63u;
    uint64_t bits = opcode == OP_SHL ? a << n : uint64_t(int64_t(a) >> n);
    if (clearTop)
        bits &= 0x7FFFFFFFFFFFFFFFull;
    if (integers)
        SetInteger(r, IntegerKind(left, right), int64_t(bits));
    else
        SetDouble(r, opcode == OP_SHL ? double(int64_t(bits)) : double(bits));
    return true;
}

// The operands come by value, so turning a bool into an integer below stays local to this call.
bool Bitwise(uint32_t opcode, uint32_t word, VMOperand left, VMOperand right, VMResult* r)
{
    if (left.kind == RESOLVED_BOOL && right.kind == RESOLVED_BOOL) {
        const bool a = left.l != 0;
        const bool b = right.l != 0;
        const bool value = opcode == OP_AND ? (a && b) : opcode == OP_OR ? (a || b) : (a != b);
        r->kind = RESOLVED_BOOL;
        r->l = value ? 1 : 0;
        return true;
    }
    // One bool beside another kind: xor refuses the pair, which ends in the execution error, while
    // the other opcodes go on with the bool as an int32. For or, only a stored 1 counts as 1.
    for (VMOperand* o : {&left, &right}) {
        if (o->kind != RESOLVED_BOOL)
            continue;
        if (opcode == OP_XOR)
            return false;
        o->kind = RESOLVED_INT;
        if (opcode == OP_OR)
            o->l = o->l == 1 ? 1 : 0;
    }
    const bool integers = IsInteger(left) && IsInteger(right);
    // Reals outside the int64 range (and NaN) take INT64_MIN.
    const int64_t a = integers ? left.l : Real_ToInt64(AsDouble(left));
    const int64_t b = integers ? right.l : Real_ToInt64(AsDouble(right));
    int64_t value = 0;
    switch (opcode) {
    case OP_AND:
        value = a & b;
        break;
    case OP_OR:
        value = a | b;
        break;
    case OP_XOR:
        value = a ^ b;
        break;
    default:
        // The shifts leave here, after the bool conversion, so a bool beside a number is shifted
        // as an int32.
        return Shift(opcode, word, left, right, r);
    }
    // One real makes the result a double although the bits were combined as integers: 5.7 and 3
    // under and give 1.0.
    if (integers)
        SetInteger(r, IntegerKind(left, right), value);
    else
        SetDouble(r, double(value));
    return true;
}

// False means that the pair is unsupported and nothing has been reported yet. True with a bad
// result kind means that the error is already out. A string operand may be rewritten as a double
// on the way.
bool VMArith_Compute(VMState* state, uint32_t opcode, uint32_t word, VMOperand& left, VMOperand& right, VMResult* r)
{
    const bool strings = left.kind == RESOLVED_STRING || right.kind == RESOLVED_STRING;
    if (opcode == OP_ADD && strings)
        return AddStrings(left, right, r);
    // A string can be multiplied only from the right, as a repetition: 3 times "ab" gives
    // "ababab". A string on the left is unsupported.
    if (opcode == OP_MUL && strings) {
        if (left.kind == RESOLVED_STRING || right.kind != RESOLVED_STRING)
            return false;
        r->string = Repeat(right.text, AsDouble(left));
        r->kind = r->string ? RESOLVED_STRING : RESOLVED_BAD;
        return true;
    }
    // The right operand is parsed first, so its error is the one reported when neither converts.
    // Past this point no string is left for the computations below.
    if (opcode != OP_ADD && opcode != OP_MUL &&
        (!ParseOperand(state, opcode, 1, &right) || !ParseOperand(state, opcode, 2, &left))) {
        r->kind = RESOLVED_BAD;
        return true;
    }
    switch (opcode) {
    case OP_DIV:
    case OP_REM:
    case OP_MOD:
        if (!Divide(state, opcode, left, right, r))
            r->kind = RESOLVED_BAD;
        return true;
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_SHL:
    case OP_SHR:
        return Bitwise(opcode, word, left, right, r);
    default:
        break;
    }
    // For add, sub and mul a bool beside a number or another bool is unsupported. The string cases
    // have already returned, so a bool plus a string does not get here.
    if (left.kind == RESOLVED_BOOL || right.kind == RESOLVED_BOOL)
        return false;
    if (!IsInteger(left) || !IsInteger(right)) {
        const double a = AsDouble(left);
        const double b = AsDouble(right);
        SetDouble(r, opcode == OP_ADD ? a + b : opcode == OP_SUB ? a - b : a * b);
        return true;
    }
    // Unsigned arithmetic makes overflow wrap. 2147483647 + 1 gives -2147483648 for an int32 pair,
    // and 2147483648 when either side is an int64.
    const auto a = uint64_t(left.l);
    const auto b = uint64_t(right.l);
    SetInteger(r, IntegerKind(left, right), int64_t(opcode == OP_ADD ? a + b : opcode == OP_SUB ? a - b : a * b));
    return true;
}

// The shared body of the handlers below. The right operand lies at sp and the left one at the
// higher address behind it; the result ends where the left operand ended, and its start is the new
// top. Two 16-byte values with a 16-byte result give sp + 16.
uint8_t* Binary(uint32_t word, uint8_t* sp, VMState* state, uint32_t opcode)
{
    // This test comes before any operand is read, so the other handler finds the stack untouched.
    if (VM_JSModeApplies(opcode, VM_Mode(word)))
        return VM_JSBinary(word, sp, state, opcode);
    VMOperand right;
    VMOperand left;
    VMOperand_Read(&right, sp, VM_Type1(word));
    uint8_t* p = sp + VM_TypeWidth(VM_Type1(word));
    VMOperand_Read(&left, p, VM_Type2(word));
    p += VM_TypeWidth(VM_Type2(word));
    const int32_t place = VM_BinaryPlace(opcode, word);
    uint8_t* out = p - place;
    VMResult r{};
    // Starting out as bad lets each path that only reports an error end in the neutral value
    // below.
    r.kind = RESOLVED_BAD;
    try {
        if (right.kind == RESOLVED_BAD)
            BadOperand(state, opcode, 1, right.variable);
        else if (left.kind == RESOLVED_BAD)
            BadOperand(state, opcode, 2, left.variable);
        else if (!VMArith_Compute(state, opcode, word, left, right, &r))
            VM_Error(state, "%s", NamesOf(opcode).execution);
    } catch (...) {
        // The operands are this instruction's to release, also on an error.
        VMOperand_Release(&right);
        VMOperand_Release(&left);
        throw;
    }
    // The release must come before the result is stored, because the result's place overlaps the
    // left operand's bytes.
    VMOperand_Release(&right);
    VMOperand_Release(&left);
    if (r.kind == RESOLVED_BAD) {
        // Nothing computed: the place holds a neutral value.
        memset(out, 0, size_t(place));
        if (place == 16)
            RValue_SetUndefined(VM_Value(out));
        return out;
    }
    VMResult_Store(&r, out, place);
    return out;
}

}  // namespace

// The handlers differ only in the opcode constant they hand on. Both operands come from the stack,
// so the inline operand pointer stays unused.
uint8_t* VM_DoMul(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_MUL);
}
uint8_t* VM_DoDiv(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_DIV);
}
uint8_t* VM_DoRem(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_REM);
}
uint8_t* VM_DoMod(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_MOD);
}
uint8_t* VM_DoAdd(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_ADD);
}

uint8_t* VM_DoSub(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_SUB);
}
uint8_t* VM_DoAnd(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_AND);
}
uint8_t* VM_DoOr(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_OR);
}
uint8_t* VM_DoXor(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_XOR);
}
uint8_t* VM_DoShl(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_SHL);
}
uint8_t* VM_DoShr(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    return Binary(word, sp, state, OP_SHR);
}

// Appends right to left, which becomes the result. On false neither value has changed, so the
// caller can still run the ordinary add.
bool VM_AppendString(RValue* left, const RValue* right)
{
    if (RValue_Kind(left) != VALUE_STRING || RValue_Kind(right) != VALUE_STRING)
        return false;
    // A string value without a record reads as empty text.
    const char* tail = right->str && right->str->text ? right->str->text : "";
    const size_t tailLength = strlen(tail);
    RefString* record = left->str;
    if (!record || !RefString_AppendInPlace(record, tail, tailLength)) {
        const char* head = record && record->text ? record->text : "";
        const size_t headLength = strlen(head);
        // A text past the limit is the add handler's to report, and its
        // result the add's; neither operand changes here.
        if (uint64_t(headLength) + tailLength > STRING_MAX_BYTES)
            return false;
        // The old record may be released only after the join, which still copies from its text.
        left->str = Join(head, headLength, tail, tailLength);
        if (record)
            RefString_Release(record);
    }
    left->flags = 0;
    left->kind = VALUE_STRING;
    return true;
}

// The right string is at sp and the left at sp + 16, whose slot takes the result; freeing the
// right one moves the top up by one value. A refused append leaves the stack as it was, so the
// full add can start over.
uint8_t* VM_FastAddVars(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state)
{
    if (!VM_AppendString(VM_Value(sp + 16), VM_Value(sp)))
        return VM_DoAdd(word, sp, operand, state);
    RValue_Free(VM_Value(sp));
    return sp + 16;
}
