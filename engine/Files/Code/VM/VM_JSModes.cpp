// The JS-style variants of the computing opcodes (mode field not 0): the
// operands are loaded as values and go through the runtime's conversions.
#include "Files/Code/VM/VM_JSModes.h"

#include <cmath>
#include <cstring>

#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Platform/ErrorPrint.h"

namespace {

// The texts of one operator: the unset pair goes into reference errors, the fail pair is printed
// when a conversion fails. A null marks a text that is not used from that set.
struct Messages {
    const char* unsetLeft;
    const char* unsetRight;
    const char* failLeft;
    const char* failRight;
};

// Reads the number out of an already converted value. The integer kinds keep it in other fields
// than real does, and a 64-bit integer beyond 2^53 loses its low bits in the double.
double VMJSModes_NumberOf(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_INT32:
        return value->v32;
    case VALUE_INT64:
    case VALUE_REF:
        return double(value->v64);
    default:
        return value->real;
    }
}

// A loaded operand, released on every way out.
struct Loaded {
    RValue value;
    // Starting undefined lets the destructor run even if nothing was loaded, since undefined owns
    // nothing.
    Loaded() { RValue_SetUndefined(&value); }
    ~Loaded() { RValue_Free(&value); }
    // A copy would release the same reference a second time.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

// A conversion: 0 done, 1 failed (message printed), 2 an exception unwinds.
bool VMJSModes_Converted(int status, const char* message)
{
    if (status == 1)
        Error_Print("%s", message);
    return status == 0;
}

// Converts left, then right, and writes a and b only when both succeed.
bool ToNumbers(const RValue* left, const RValue* right, double* a, double* b, const Messages& m)
{
    Loaded l;
    Loaded r;
    // The order matters, as a conversion can run script: when left fails, right is not converted
    // at all and its message is not printed.
    if (!VMJSModes_Converted(JS_ToNumber(&l.value, left, false), m.failLeft) ||
        !VMJSModes_Converted(JS_ToNumber(&r.value, right, false), m.failRight))
        return false;
    *a = VMJSModes_NumberOf(&l.value);
    *b = VMJSModes_NumberOf(&r.value);
    return true;
}

// Gives both operands as 32-bit patterns; the signed flags choose the conversion for each side,
// and the caller reads the bits back as signed or unsigned.
bool ToInt32s(const RValue* left, const RValue* right, bool leftSigned, bool rightSigned, uint32_t* a, uint32_t* b,
              const Messages& m)
{
    Loaded l;
    Loaded r;
    // Left is converted and checked before right is touched, as in ToNumbers.
    const int ls = leftSigned ? JS_ToInt32(&l.value, left) : JS_ToUint32(&l.value, left);
    if (!VMJSModes_Converted(ls, m.failLeft))
        return false;
    const int rs = rightSigned ? JS_ToInt32(&r.value, right) : JS_ToUint32(&r.value, right);
    if (!VMJSModes_Converted(rs, m.failRight))
        return false;
    *a = uint32_t(int64_t(VMJSModes_NumberOf(&l.value)));
    *b = uint32_t(int64_t(VMJSModes_NumberOf(&r.value)));
    return true;
}

// The remainder takes the sign of a, so -7 and 3 give -1. A NaN operand, an infinite a or a zero b
// gives NaN.
double JSMod(double a, double b)
{
    if (std::isnan(a) || std::isnan(b) || std::isinf(a) || b == 0.0) {
        double nan;
        // Writes one fixed NaN pattern, so the result does not carry over the bits of an operand's
        // NaN.
        const int64_t bits = JS_NAN_BITS;
        memcpy(&nan, &bits, 8);
        return nan;
    }
    // An infinite divisor leaves a unchanged, and a zero keeps its sign.
    if (std::isinf(b) || a == 0.0)
        return a;
    return std::fmod(a, b);
}

// With primitive set, the operands are first reduced to primitives and joined as text if either is
// then a string; otherwise both are simply added as numbers. Returns false with no result in out
// when a step fails.
bool AddValues(const RValue* left, const RValue* right, RValue* out, bool primitive)
{
    if (!primitive) {
        // The unset texts are null because VM_JSBinary has turned unset operands away before the
        // work starts.
        static const Messages m = {nullptr, nullptr, "Could not convert left-hand-side of add operator to a number # 2",
                                   "Could not convert right-hand-side of add operator to a number # 2"};
        double a, b;
        if (!ToNumbers(left, right, &a, &b, m))
            return false;
        RValue_SetReal(out, a + b);
        return true;
    }
    // The primitives live in their own holders, so the caller's operands stay as they were and
    // each early return releases what was made.
    Loaded pl;
    Loaded pr;
    if (!VMJSModes_Converted(F_JS_ToPrimitive(&pl.value, left, VALUE_REAL),
                             "Could not convert left-hand-side of add operator to a primitive") ||
        !VMJSModes_Converted(F_JS_ToPrimitive(&pr.value, right, VALUE_REAL),
                             "Could not convert right-hand-side of add operator to a primitive"))
        return false;
    // One string is enough: a string and a real are joined, not added. The test comes after the
    // reduction, so an object that reduces to a string counts too.
    if (RValue_Kind(&pl.value) == VALUE_STRING || RValue_Kind(&pr.value) == VALUE_STRING) {
        Loaded sl;
        Loaded sr;
        // A failure here returns without printing a message, unlike the other conversions.
        if (JS_ToString(&sl.value, &pl.value) != 0 || JS_ToString(&sr.value, &pr.value) != 0)
            return false;
        // A null text is joined as an empty one.
        const char* a = RValue_Text(&sl.value);
        const char* b = RValue_Text(&sr.value);
        char* joined = String_Concat(a ? a : "", b ? b : "");
        // Past the string limit (reported) the result stays undefined.
        if (!joined)
            return false;
        RValue_SetUndefined(out);
        RValue_SetStringAdopt(out, joined);
        return true;
    }
    static const Messages m = {nullptr, nullptr, "Could not convert left-hand-side of add operator to a number",
                               "Could not convert right-hand-side of add operator to a number"};
    // Neither primitive is a string here, so the numbers are taken from the primitives; going back
    // to left and right could run their script again.
    double a, b;
    if (!ToNumbers(&pl.value, &pr.value, &a, &b, m))
        return false;
    RValue_SetReal(out, a + b);
    return true;
}

// VM_JSBinary takes the unset texts from here and Compute the fail texts, both with the same word,
// so the two agree on the operator.
const Messages& BinaryMessages(uint32_t opcode, uint32_t mode, uint32_t word)
{
    // The fail texts of add are null, as AddValues brings its own.
    static const Messages kAdd1 = {"could not find variable before '+' operator",
                                   "could not find variable after '+' operator", nullptr, nullptr};
    static const Messages kAdd2 = {"could not find variable before '+'", "could not find variable after '+'", nullptr,
                                   nullptr};
    static const Messages kSub = {"could not find variable before '-'", "could not find variable after '-'",
                                  "Could not convert left-hand-side of subtraction operator to a number",
                                  "Could not convert right-hand-side of subtraction operator to a number"};
    static const Messages kMul = {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
                                  "Could not convert left-hand-side of '*' operator to a number",
                                  "Could not convert right-hand-side of '*' operator to a number"};
    // Some sets borrow texts from an earlier one, so kMul, kOr and kShrU must stay above the sets
    // that read them.
    static const Messages kDiv = {"could not find lhs variable on div", "could not find lhs variable on div",
                                  kMul.failLeft, kMul.failRight};
    static const Messages kMod = {"could not find lhs variable on mod", "could not find lhs variable on mod",
                                  "Could not convert left-hand-side of '%' operator to a number",
                                  "Could not convert right-hand-side of '%' operator to a number"};
    static const Messages kAnd = {"could not find variable before '&'", "could not find variable after '&'",
                                  "DoAdd - could not convert lhs expr to a number",
                                  "DoAdd - could not convert rhs expr to a number"};
    static const Messages kOr = {"could not find variable before '|'", "could not find variable after '|'",
                                 "DoOr - could not convert lhs expr to a number",
                                 "DoOr - could not convert rhs expr to a number"};
    static const Messages kXor = {"could not find variable before '^'", "could not find variable after '^'",
                                  "DoXor - could not convert lhs expr to a number",
                                  "DoXor - could not convert rhs expr to a number"};
    static const Messages kShl = {"could not find variable before '<<'", "could not find variable after '<<'",
                                  kOr.failLeft, kOr.failRight};
    static const Messages kShrU = {"could not find variable before '>>'", "could not find variable after '>>'",
                                   "DoOr - could not convert lhs expr to a number #1",
                                   "DoOr - could not convert rhs expr to a number #1"};
    static const Messages kShrS = {kShrU.unsetLeft, kShrU.unsetRight,
                                   "DoOr - could not convert lhs expr to a number #2",
                                   "DoOr - could not convert rhs expr to a number #2"};
    switch (opcode) {
    case OP_ADD:
        return mode == 1 ? kAdd1 : kAdd2;
    case OP_SUB:
        return kSub;
    case OP_MUL:
        return kMul;
    case OP_DIV:
        return kDiv;
    case OP_MOD:
        return kMod;
    case OP_AND:
        return kAnd;
    case OP_OR:
        return kOr;
    case OP_XOR:
        return kXor;
    case OP_SHL:
        return kShl;
    default:
        // Bit 15 of the word tells the unsigned right shift from the signed one, the same test
        // Compute makes.
        return (word & 0x8000) ? kShrU : kShrS;
    }
}

// Handlers that list only mode 1 run their typed form for the other modes.
bool HasMode(uint32_t opcode, uint32_t mode)
{
    // The opcodes listed take any mode; the rest, sub and mul among them, take mode 1 alone.
    switch (opcode) {
    case OP_ADD:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_SHL:
    case OP_SHR:
        return true;
    default:
        return mode == 1;
    }
}

// Does the work of a binary operator on two operands that are not unset. On false, out holds no
// result and the caller must not use it.
bool Compute(uint32_t opcode, uint32_t word, const RValue* left, const RValue* right, RValue* out)
{
    const uint32_t mode = VM_Mode(word);
    const Messages& m = BinaryMessages(opcode, mode, word);
    // Only add looks at the mode's value here: mode 1 may join strings, another mode adds numbers.
    if (opcode == OP_ADD)
        return AddValues(left, right, out, mode == 1);
    if (opcode == OP_SUB || opcode == OP_MUL || opcode == OP_DIV || opcode == OP_MOD) {
        double a, b;
        if (!ToNumbers(left, right, &a, &b, m))
            return false;
        // Division by zero is no error: it follows floating point, so 1 / 0 gives infinity.
        const double value = opcode == OP_SUB ? a - b
            : opcode == OP_MUL                ? a * b
            : opcode == OP_DIV                ? a / b
                                              : JSMod(a, b);
        RValue_SetReal(out, value);
        return true;
    }
    // Only a right shift gives bit 15 this meaning; elsewhere it is ignored.
    const bool unsignedShift = opcode == OP_SHR && (word & 0x8000);
    uint32_t a = 0;
    uint32_t b = 0;
    // Left is read unsigned for the unsigned shift only, and the count of either right shift is
    // read unsigned.
    if (!ToInt32s(left, right, !unsignedShift, opcode != OP_SHR, &a, &b, m))
        return false;
    double value = 0.0;
    switch (opcode) {
    case OP_AND:
        // The cast to signed gives the result its sign: with the top bit set it is negative.
        value = int32_t(a & b);
        break;
    case OP_OR:
        value = int32_t(a | b);
        break;
    case OP_XOR:
        value = int32_t(a ^ b);
        break;
    case OP_SHL:
        // The count wraps at 32, so shifting 1 by 33 gives 2. Shifting the unsigned pattern keeps
        // an overflow defined: 0x40000000 by 1 becomes -2147483648.
        value = int32_t(a << (b & 31));
        break;
    default:
        // For -8 shifted by 1, the signed form gives -4 and the unsigned one 2147483644, which
        // goes to the double without passing through a signed integer.
        value = unsignedShift ? double(a >> (b & 31)) : double(int32_t(a) >> (b & 31));
        break;
    }
    RValue_SetReal(out, value);
    return true;
}

}  // namespace

bool VM_JSModeApplies(uint32_t opcode, uint32_t mode)
{
    // Rem is ruled out by name, as HasMode would accept it with mode 1.
    return mode != 0 && opcode != OP_REM && HasMode(opcode, mode);
}

// Takes both operands off the stack and leaves one 16-byte value in their place, returning its
// address. Two var operands take 32 bytes, so the pointer ends 16 above sp.
uint8_t* VM_JSBinary(uint32_t word, uint8_t* sp, VMState* state, uint32_t opcode)
{
    Loaded right;
    Loaded left;
    // The right operand was pushed last and lies on top, so it comes off first, with type1; left
    // follows with type2.
    uint8_t* p = VM_PopTyped(sp, VM_Type1(word), &right.value);
    p = VM_PopTyped(p, VM_Type2(word), &left.value);
    p -= 16;
    RValue* out = VM_Value(p);
    RValue result;
    RValue_SetUndefined(&result);
    const Messages& m = BinaryMessages(opcode, VM_Mode(word), word);
    // The place stays undefined when the operation stops, so the stack keeps its shape.
    RValue_SetUndefined(out);
    if (RValue_Kind(&left.value) == VALUE_UNSET) {
        // An unset left operand is reported before right is looked at, and neither has been
        // converted yet.
        Exception_ThrowReferenceError(m.unsetLeft);
        return p;
    }
    if (RValue_Kind(&right.value) == VALUE_UNSET) {
        Exception_ThrowReferenceError(m.unsetRight);
        return p;
    }
    // Off the stack, each operand is held by nothing else while the other's conversion runs script.
    const RValue held[2] = {left.value, right.value};
    // The held copies own nothing; left and right release the operands. Being declared after them,
    // hold is destroyed first, so the collector is not left with names of released values.
    VMHeldValues hold(state, held, 2);
    // The plain copy hands a joined string's reference to the stack, which is why result is not a
    // Loaded.
    if (Compute(opcode, word, &left.value, &right.value, &result))
        *out = result;
    return p;
}

// Replaces the operand on top with its result, whose width depends on the operation: 4 bytes for a
// truth value, 16 for a number.
uint8_t* VM_JSUnary(uint32_t word, uint8_t* sp, VMState*, uint32_t opcode)
{
    const uint32_t mode = VM_Mode(word);
    Loaded operand;
    uint8_t* p = VM_PopTyped(sp, VM_Type1(word), &operand.value);
    const bool logicalNot = opcode == OP_NOT && mode == 1;
    // Tests the mode field's lowest bit, not the whole mode.
    const bool convBool = opcode == OP_CONV && (word & 0x100);
    const bool boolResult = logicalNot || convBool;
    p -= boolResult ? 4 : 16;
    // A result of the right width is stored before any conversion, so each early return leaves a
    // readable value: 0 or undefined.
    if (boolResult)
        VM_Store<int32_t>(p, 0);
    else
        RValue_SetUndefined(VM_Value(p));
    const char* unset = opcode == OP_CONV ? "could not find lhs variable on conv"
        : logicalNot                      ? "could not find lhs variable in logical not"
        : opcode == OP_NOT                ? "could not find lhs variable in binary not"
        : mode == 1                       ? "could not find lhs variable in unary-"
                                          : "could not find lhs variable in unary - #2";
    if (RValue_Kind(&operand.value) == VALUE_UNSET) {
        Exception_ThrowReferenceError(unset);
        return p;
    }
    if (boolResult) {
        // The truth test has no failure path, so the place is simply overwritten with 0 or 1.
        const bool truth = JS_ToBoolean(&operand.value);
        VM_Store<int32_t>(p, (logicalNot ? !truth : truth) ? 1 : 0);
        return p;
    }
    Loaded converted;
    if (opcode == OP_NOT) {
        if (!VMJSModes_Converted(JS_ToInt32(&converted.value, &operand.value),
                                 "Unary ~ could not convert expr to a number"))
            return p;
        // The complement is taken on 32 signed bits and stored as a real, so 5 gives -6.
        RValue_SetReal(VM_Value(p), double(~int32_t(int64_t(VMJSModes_NumberOf(&converted.value)))));
        return p;
    }
    const char* fail = opcode == OP_CONV ? "DoConv - could not convert expr to a number"
                                         : "Unary - could not convert expr to a number";
    if (!VMJSModes_Converted(JS_ToNumber(&converted.value, &operand.value, false), fail))
        return p;
    double value = VMJSModes_NumberOf(&converted.value);
    if (opcode == OP_NEG && mode == 1) {
        // Negating a NaN would flip its sign bit, so the fixed pattern is stored instead.
        if (std::isnan(value)) {
            const int64_t bits = JS_NAN_BITS;
            memcpy(&value, &bits, 8);
        } else {
            value = -value;
        }
    }
    RValue_SetReal(VM_Value(p), value);
    return p;
}
