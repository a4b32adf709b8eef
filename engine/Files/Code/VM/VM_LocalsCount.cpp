// The locals count of bytecode whose code entry carries none: read from the
// instructions that name its locals.
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"

namespace {

// Whether the instruction's operand is a reference word naming a local:
// pushl, or a push or pop of a variable of scope -7 given in the word.
bool NamesLocal(uint32_t word, uint32_t reference)
{
    const uint32_t opcode = VM_Opcode(word);
    if (opcode == OP_PUSHLOC)
        return true;
    if (opcode != OP_PUSH && opcode != OP_POP)
        return false;
    if (opcode == OP_PUSH && VM_Type1(word) != VT_VAR)
        return false;
    return VM_Short(word) == SCOPE_LOCAL && (reference & REF_SCOPE_IN_WORD);
}

}  // namespace

int32_t VM_LocalsUsed(const uint8_t* code, int32_t size)
{
    int32_t count = 0;
    for (int32_t at = 0; at + 4 <= size;) {
        const uint32_t word = VM_Load<uint32_t>(code + at);
        const int32_t length = VM_InstructionLength(word);
        if (length > size - at)
            break;
        if (length == 8 && NamesLocal(word, VM_Load<uint32_t>(code + at + 4))) {
            const auto id = int32_t(VM_Load<uint32_t>(code + at + 4) & REF_ID_MASK);
            if (id >= count)
                count = id + 1;
        }
        at += length;
    }
    return count <= VM_MAX_LOCAL_SLOTS ? count : 0;
}
