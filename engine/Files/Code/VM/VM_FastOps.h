// The fast loop's inline forms: the common instructions run in the loop
// itself, with pc and the stack pointer in registers, while their values
// are of kinds that own nothing. Any other value, and every other
// instruction, leaves the instruction to its handler, which does the same
// work in the general way.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"

enum VMFastOp : uint8_t {
    FASTOP_NONE,
    FASTOP_PUSH8,  // push of a double or int64 constant
    FASTOP_PUSH4,  // push of an int32, float or bool constant
    FASTOP_PUSH_SHORT,  // pushi, or push of a short: the short field as int32
    FASTOP_CONV_D_V,
    FASTOP_CONV_I_V,
    FASTOP_PUSH_LOCAL,  // pushl
    FASTOP_POP_LOCAL,  // pop.v.v into a local, without an index
    FASTOP_PUSH_ARGUMENT,  // push.v of an argument of the running frame
    FASTOP_POPZ_V,
    FASTOP_ARITH_VV,  // add, sub or mul, mode 0, of two variables
    FASTOP_ARITH_DV,  // the same with a double on top
    FASTOP_ARITH_VD,  // the same with a double below
    FASTOP_SET_VV,  // set of kinds 1-6 on two variables
    FASTOP_SET_DV,
    FASTOP_SET_VD,
    FASTOP_B,
    FASTOP_BT,
    FASTOP_BF,
};

// The inline form of the instruction (word and its operand), or FASTOP_NONE.
VMFastOp VM_FastOpOf(uint32_t word, const uint8_t* operand);

// Branches taken; every 4096th drains the window messages in the handler.
extern int32_t g_VMBranchCount;

// Kinds a value can have and still be copied and dropped as bytes: neither an
// owning kind nor a pointer that may own its object, nor unset.
inline bool VMFast_Plain(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return !RValue_KindOwns(kind) && kind != VALUE_PTR && kind != VALUE_UNSET;
}

inline bool VMFast_Real(const uint8_t* p, double* out)
{
    const RValue* v = reinterpret_cast<const RValue*>(p);
    if (RValue_Kind(v) != VALUE_REAL)
        return false;
    *out = v->real;
    return true;
}

// The local slot a reference names, when the locals object has it in its
// slot array; null otherwise.
inline RValue* VMFast_LocalSlot(const VMState* state, const uint8_t* operand)
{
    const VXObjectBase* locals = state->locals;
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & REF_ID_MASK);
    if (!locals || !locals->slots || id >= locals->slotCount)
        return nullptr;
    return &locals->slots[id];
}

inline double VMFast_Arith(uint32_t opcode, double a, double b)
{
    return opcode == OP_ADD ? a + b : opcode == OP_SUB ? a - b : a * b;
}

// The typed comparison of two reals; false when the difference is not a
// number, which the handler settles.
inline bool VMFast_Compare(uint32_t kind, double a, double b, bool* outcome)
{
    const double d = a - b;
    if (std::isnan(d))
        return false;
    const double e = g_MathEpsilon;
    switch (kind) {
    case 1:
        *outcome = d < -e;
        break;
    case 2:
        *outcome = d <= e;
        break;
    case 3:
        *outcome = d >= -e && d <= e;
        break;
    case 4:
        *outcome = d < -e || d > e;
        break;
    case 5:
        *outcome = d >= -e;
        break;
    default:
        *outcome = d > e;
        break;
    }
    return true;
}

// Bytes each inline form takes in the code: the forms with an operand are
// bound only where it is there, the others only where it is not.
inline constexpr uint8_t kVMFastOpLength[] = {0, 12, 8, 4, 4, 4, 8, 8, 8, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
static_assert(sizeof(kVMFastOpLength) == FASTOP_BF + 1);

// Runs the instructions from the state's pc while each has an inline form
// that applies to the values at hand; stops at the first that needs its
// handler (or at the end of the code, or when the stack needs room) with
// pc and the instruction index on it. Each form jumps straight to the next.
inline uint8_t* VMFast_Run(VMState* state, uint8_t* sp)
{
    static void* const kForms[] = {
        &&stop,     &&push8,        &&push4,  &&pushShort,  &&convDV,      &&convIV,  &&pushLocal,
        &&popLocal, &&pushArgument, &&popz,   &&arithVV,    &&arithDV,     &&arithVD, &&setVV,
        &&setDV,    &&setVD,        &&branch, &&branchTrue, &&branchFalse,
    };
    static_assert(sizeof(kForms) / sizeof(kForms[0]) == FASTOP_BF + 1);
    const uint8_t* ops = state->fastOps;
    if (!ops || !g_VMFastPaths)
        return sp;
    const uint8_t* code = state->bytecode;
    const int32_t size = state->codeSize;
    const uint8_t* limit = state->stackBase + VM_STACK_MARGIN;
    int32_t pc = state->pc;
    int32_t index = state->instructionIndex;
    uint32_t word;
    const uint8_t* operand;
    bool taken;
    double a;
    double b;
    bool outcome;

// Takes the instruction at pc to its form.
#define VMFAST_DISPATCH()                                                                                              \
    do {                                                                                                               \
        if (pc >= size || sp < limit)                                                                                  \
            goto stop;                                                                                                 \
        word = VM_Load<uint32_t>(code + pc);                                                                           \
        operand = code + pc + 4;                                                                                       \
        goto* kForms[ops[index]];                                                                                      \
    } while (0)
// Ends a form that goes on with the following instruction.
#define VMFAST_NEXT()                                                                                                  \
    do {                                                                                                               \
        pc += kVMFastOpLength[ops[index]];                                                                             \
        ++index;                                                                                                       \
        VMFAST_DISPATCH();                                                                                             \
    } while (0)

    VMFAST_DISPATCH();
push8:
    sp -= 8;
    memcpy(sp, operand, 8);
    VMFAST_NEXT();
push4:
    sp -= 4;
    memcpy(sp, operand, 4);
    VMFAST_NEXT();
pushShort:
    sp -= 4;
    VM_Store<int32_t>(sp, VM_Short(word));
    VMFAST_NEXT();
convDV:
    a = VM_Load<double>(sp);
    sp -= 8;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_NEXT();
convIV:
    a = double(VM_Load<int32_t>(sp));
    sp -= 12;
    RValue_SetReal(VM_Value(sp), a);
    VMFAST_NEXT();
pushLocal : {
    const RValue* slot = VMFast_LocalSlot(state, operand);
    if (!slot || !VMFast_Plain(slot))
        goto stop;
    sp -= 16;
    memcpy(sp, slot, 16);
    VMFAST_NEXT();
}
popLocal : {
    RValue* slot = VMFast_LocalSlot(state, operand);
    if (!slot || RValue_KindOwns(slot->kind) || !VMFast_Plain(VM_Value(sp)))
        goto stop;
    memcpy(slot, sp, 16);
    sp += 16;
    VMFAST_NEXT();
}
pushArgument : {
    const int32_t slot = int32_t(VM_Load<uint32_t>(operand) & 0xFF);
    if (slot >= state->argumentCount || !VMFast_Plain(&state->arguments[slot]))
        goto stop;
    g_VariableNotFound = false;
    g_ArrayIndexError.failed = false;
    sp -= 16;
    memcpy(sp, &state->arguments[slot], 16);
    VMFAST_NEXT();
}
popz:
    if (!VMFast_Plain(VM_Value(sp)))
        goto stop;
    sp += 16;
    VMFAST_NEXT();
arithVV:
    if (!VMFast_Real(sp + 16, &a) || !VMFast_Real(sp, &b))
        goto stop;
    sp += 16;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(word), a, b));
    VMFAST_NEXT();
arithDV:
    if (!VMFast_Real(sp + 8, &a))
        goto stop;
    b = VM_Load<double>(sp);
    sp += 8;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(word), a, b));
    VMFAST_NEXT();
arithVD:
    if (!VMFast_Real(sp, &b))
        goto stop;
    a = VM_Load<double>(sp + 16);
    sp += 8;
    RValue_SetReal(VM_Value(sp), VMFast_Arith(VM_Opcode(word), a, b));
    VMFAST_NEXT();
setVV:
    if (!VMFast_Real(sp + 16, &a) || !VMFast_Real(sp, &b) || !VMFast_Compare(VM_Mode(word), a, b, &outcome))
        goto stop;
    sp += 28;
    VM_Store<int32_t>(sp, outcome ? 1 : 0);
    VMFAST_NEXT();
setDV:
    if (!VMFast_Real(sp + 8, &a) || !VMFast_Compare(VM_Mode(word), a, VM_Load<double>(sp), &outcome))
        goto stop;
    sp += 20;
    VM_Store<int32_t>(sp, outcome ? 1 : 0);
    VMFAST_NEXT();
setVD:
    if (!VMFast_Real(sp, &b) || !VMFast_Compare(VM_Mode(word), VM_Load<double>(sp + 16), b, &outcome))
        goto stop;
    sp += 20;
    VM_Store<int32_t>(sp, outcome ? 1 : 0);
    VMFAST_NEXT();
branch:
    taken = true;
    goto countBranch;
branchTrue:
    taken = VM_Load<int32_t>(sp) != 0;
    goto countBranch;
branchFalse:
    taken = VM_Load<int32_t>(sp) == 0;
countBranch:
    // The handler takes the branch that drains the messages.
    if ((g_VMBranchCount & 0xFFF) == 0xFFF)
        goto stop;
    ++g_VMBranchCount;
    if (ops[index] != FASTOP_B)
        sp += 4;
    if (!taken)
        VMFAST_NEXT();
    pc += VM_BranchBytes(word);
    index = pc < size ? state->indexMap[pc / 4] : 0;
    VMFAST_DISPATCH();
stop:
    state->pc = pc;
    state->instructionIndex = index;
    return sp;
#undef VMFAST_NEXT
#undef VMFAST_DISPATCH
}
