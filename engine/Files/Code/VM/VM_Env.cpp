// pushenv and popenv: the body of a with statement runs once for each
// instance or struct its target names. The frame on the stack is the with
// iterator itself: saved self and other, the visit list and its cursor.
#include <cstring>
#include <utility>

#include "Files/Code/VM/VM_Check.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/VM/WithIterator.h"
#include "Platform/ErrorPrint.h"

static_assert(sizeof(WithIterator) == 32);

namespace {

// Pushes the frame; a body that runs zero times skips to its popenv. The
// frame may sit at a 4-byte boundary, so it moves by bytes.
uint8_t* Open(uint32_t word, uint8_t* sp, VMState* state, const RValue* target)
{
    sp -= sizeof(WithIterator);
    WithIterator it;
    const int32_t count = WithIterator_Begin(&it, &state->frame->self, &state->frame->other, target);
    if (count <= 0) {
        it.list = nullptr;
        VM_Jump(state, state->currentPc + VM_BranchBytes(word));
    }
    // The iterator visits many instances from the last to the first; a
    // body over exactly two runs for the first, then the second.
    if (count == 2)
        std::swap(state->frame->self, it.list[1]);
    memcpy(sp, &it, sizeof(it));
    return sp;
}

void Close(uint8_t* sp, VMState* state)
{
    WithIterator it;
    memcpy(&it, sp, sizeof(it));
    if (it.list)
        WithIterator_End(&it, &state->frame->self, &state->frame->other);
    else {
        state->frame->self = it.savedSelf;
        state->frame->other = it.savedOther;
    }
}

}  // namespace

uint8_t* VM_DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    if (word & 0x800000) {
        RValue target = *VM_Value(sp);
        sp += 16;
        if (RValue_Kind(&target) != VALUE_OBJECT) {
            RValue_Free(&target);
            // Back here only while errors are held back, the run ended.
            VM_Error(state, "FOo");
            return sp;
        }
        return Open(word, sp, state, &target);
    }
    const int32_t number = VM_Load<int32_t>(sp);
    sp += 4;
    RValue target;
    if (number == SCOPE_STACKTOP && VMCheck_PushEnvTakesValue(state->frame->buffer, state->currentPc)) {
        target = *VM_Value(sp);
        sp += 16;
        if (RValue_Kind(&target) == VALUE_UNSET)
            RValue_SetUndefined(&target);
    } else if (number == SCOPE_GLOBAL || number == SCOPE_LOCAL) {
        VM_Error(state,
                 number == SCOPE_GLOBAL ? "Cannot use global in with statement" : "Cannot use local in with statement");
        return sp;
    } else {
        target.v64 = 0;
        target.v32 = number;
        target.flags = 0;
        target.kind = VALUE_INT32;
    }
    uint8_t* top = nullptr;
    try {
        top = Open(word, sp, state, &target);
    } catch (...) {
        RValue_Free(&target);
        throw;
    }
    RValue_Free(&target);
    return top;
}

uint8_t* VM_DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMState* state)
{
    WithIterator it;
    memcpy(&it, sp, sizeof(it));
    const bool breakForm = (word & 0xFF0000) == 0xF00000;
    if (!breakForm && it.list) {
        const bool more = WithIterator_Next(&it, &state->frame->self);
        memcpy(sp, &it, sizeof(it));
        if (more) {
            VM_Jump(state, state->currentPc + VM_BranchBytes(word));
            return sp;
        }
    }
    Close(sp, state);
    return sp + sizeof(WithIterator);
}
