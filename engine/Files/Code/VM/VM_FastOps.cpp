// Which instructions the fast loop runs inline, decided once when a buffer
// is prepared from the checked bytes.
#include "Files/Code/VM/VM_FastOps.h"

bool g_VMFastPaths = true;

namespace {

bool IsVar(uint32_t type)
{
    return type == VT_VAR;
}

// The form of a two-operand instruction by its operand types, or FASTOP_NONE.
VMFastOp PairForm(uint32_t word, VMFastOp vv, VMFastOp dv, VMFastOp vd)
{
    const uint32_t right = VM_Type1(word);
    const uint32_t left = VM_Type2(word);
    if (IsVar(right) && IsVar(left))
        return vv;
    if (right == VT_DOUBLE && IsVar(left))
        return dv;
    if (IsVar(right) && left == VT_DOUBLE)
        return vd;
    return FASTOP_NONE;
}

// push.v of an argument of the running frame: scope -13 in the word, depth
// 0, no index and no write.
bool IsArgumentPush(uint32_t word, const uint8_t* operand)
{
    if (!VM_HasOperand(word) || VM_Short(word) != SCOPE_ARGUMENT_SCOPE)
        return false;
    const uint32_t reference = VM_Load<uint32_t>(operand);
    const uint32_t flags = REF_SCOPE_IN_WORD | REF_NO_INDEX | REF_INSTANCE_SCOPE | REF_FOR_WRITE;
    return (reference & flags) == (REF_SCOPE_IN_WORD | REF_NO_INDEX) && ((reference & REF_ID_MASK) >> 8) == 0;
}

VMFastOp PushForm(uint32_t word, const uint8_t* operand)
{
    const uint32_t type = VM_Type1(word);
    if (type == VT_SHORT)
        return FASTOP_PUSH_SHORT;
    if (!VM_HasOperand(word))
        return FASTOP_NONE;
    if (type == VT_DOUBLE || type == VT_LONG)
        return FASTOP_PUSH8;
    if (type == VT_INT || type == VT_FLOAT || type == VT_BOOL)
        return FASTOP_PUSH4;
    if (type == VT_VAR && IsArgumentPush(word, operand))
        return FASTOP_PUSH_ARGUMENT;
    return FASTOP_NONE;
}

VMFastOp ConvForm(uint32_t word)
{
    if (VM_Mode(word) != 0 || !IsVar(VM_Type2(word)))
        return FASTOP_NONE;
    if (VM_Type1(word) == VT_DOUBLE)
        return FASTOP_CONV_D_V;
    return VM_Type1(word) == VT_INT ? FASTOP_CONV_I_V : FASTOP_NONE;
}

// The local store the handler table binds to its fast form, without an index.
VMFastOp PopForm(uint32_t word, const uint8_t* operand)
{
    if (!VM_HasOperand(word) || VM_FastForm(word, operand) != VM_FastPopLocal)
        return FASTOP_NONE;
    return (VM_Load<uint32_t>(operand) & REF_NO_INDEX) ? FASTOP_POP_LOCAL : FASTOP_NONE;
}

VMFastOp FormOf(uint32_t word, const uint8_t* operand)
{
    switch (VM_Opcode(word)) {
    case OP_PUSH:
        return PushForm(word, operand);
    case OP_PUSHI:
        return FASTOP_PUSH_SHORT;
    case OP_PUSHLOC:
        return VM_HasOperand(word) ? FASTOP_PUSH_LOCAL : FASTOP_NONE;
    case OP_POP:
        return PopForm(word, operand);
    case OP_POPZ:
        return IsVar(VM_Type1(word)) ? FASTOP_POPZ_V : FASTOP_NONE;
    case OP_CONV:
        return ConvForm(word);
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
        return VM_Mode(word) == 0 ? PairForm(word, FASTOP_ARITH_VV, FASTOP_ARITH_DV, FASTOP_ARITH_VD) : FASTOP_NONE;
    case OP_SET:
        return VM_Mode(word) >= 1 && VM_Mode(word) <= 6 ? PairForm(word, FASTOP_SET_VV, FASTOP_SET_DV, FASTOP_SET_VD)
                                                        : FASTOP_NONE;
    case OP_B:
        return FASTOP_B;
    case OP_BT:
        return FASTOP_BT;
    case OP_BF:
        return FASTOP_BF;
    default:
        return FASTOP_NONE;
    }
}

}  // namespace

VMFastOp VM_FastOpOf(uint32_t word, const uint8_t* operand)
{
    // The loop steps by the form's own length.
    const VMFastOp form = FormOf(word, operand);
    return kVMFastOpLength[form] == VM_InstructionLength(word) ? form : FASTOP_NONE;
}
