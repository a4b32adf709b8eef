// The 32 handler slots, the fast forms bound when a buffer is prepared, and
// the debug loop's fetch.
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"

// The index is the low five bits of the opcode byte, as VM_Slot takes them, so the order is fixed.
// Opcodes with equal low bits share a handler: 0x99 and 0xD9 both give 25, VM_DoCall.
const VMHandler g_VMSlotHandlers[32] = {
    VM_Push,  VM_DoPushLocal, VM_DoPushGlobal, VM_DoPushBuiltin, VM_DoPushI, VM_Pop,    VM_DoDup,     VM_DoConv,
    VM_DoMul, VM_DoDiv,       VM_DoRem,        VM_DoMod,         VM_DoAdd,   VM_DoSub,  VM_DoAnd,     VM_DoOr,
    VM_DoXor, VM_DoNeg,       VM_DoNot,        VM_DoShl,         VM_DoShr,   VM_DoSet,  VM_DoB,       VM_DoBt,
    VM_DoBf,  VM_DoCall,      VM_DoPushEnv,    VM_DoPopEnv,      VM_DoRet,   VM_DoExit, VM_DoPopNull, VM_DoPopNull,
};

// Picks a fast form from what the word and its operand fix in advance; null means the instruction
// has none.
VMHandler VM_FastForm(uint32_t word, const uint8_t* operand)
{
    const uint32_t opcode = VM_Opcode(word);
    if (opcode == OP_CONV && VM_Type1(word) == VT_INT && VM_Type2(word) == VT_VAR && VM_Mode(word) == 0)
        return VM_FastConvIntToVar;
    if (opcode == OP_ADD && VM_Type1(word) == VT_VAR && VM_Type2(word) == VT_VAR && VM_Mode(word) == 0)
        return VM_FastAddVars;
    if (opcode == OP_CALL && VM_Type1(word) == VT_INT) {
        const int32_t n = VM_Load<int32_t>(operand);
        // A call passing fewer arguments than the row declares takes the
        // generic handler, which fills the rest with undefined.
        if (n >= 0 && n < g_FunctionCount && int32_t(word & 0xFFFF) < g_Functions[n].argc)
            return nullptr;
        // The tests above returned for a builtin row that declares more arguments than the call
        // passes, so a negative argc never stops one here.
        if (n >= 0 && n < FUNCTION_ID_SCRIPT_BASE)
            return VM_FastCallBuiltin;
        if (n >= FUNCTION_ID_SCRIPT_BASE && n < FUNCTION_ID_EXTENSION_BASE - 1)
            return VM_FastCallScript;
    }
    if (opcode == OP_POP && VM_Type1(word) == VT_VAR && VM_Type2(word) == VT_VAR) {
        const uint32_t reference = VM_Load<uint32_t>(operand);
        // Both flags are tested first, since the word's short field counts as the scope only when
        // the reference says so.
        if ((reference & REF_SCOPE_IN_WORD) && !(reference & REF_INSTANCE_SCOPE) && VM_Short(word) == SCOPE_LOCAL)
            return VM_FastPopLocal;
    }
    return nullptr;
}

VMHandler VM_DebugHandler(VMState* state, uint32_t word)
{
    if (VM_Opcode(word) == OP_EXTENDED)
        return g_VMSlotHandlers[VM_Slot(word)];
    // The prepared handler is found by instruction number, so the frame's instructionIndex must
    // match the word passed in.
    return state->frame->buffer->handlers[state->frame->instructionIndex];
}
