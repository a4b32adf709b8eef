// What a frame's operand stack holds at each instruction of a body, for the
// collector and for an error that drops the frame: the stack holds no types,
// so the values that own or name something are worked out from the
// instructions when the body is checked, once, and kept as chains that
// share their lower links.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Check.h"
#include "Files/Code/VM/VM_Layout.h"

// One value on a frame's operand stack. A chain runs from the top value
// down through below.
struct VMStackEntry {
    int32_t below;  // the next entry down, or -1
    int32_t offset;  // bytes from the frame's operand start down to the value
    UnitKind kind;  // UNIT_VAR, UNIT_ELEMENT, UNIT_STRING or UNIT_ENV
};

// The top of an instruction no check has reached.
constexpr int32_t VMSTACK_UNREACHED = -2;

// The chains of one body, shared like its index map: for each instruction
// the top entry of the values that lie below its operands while it runs,
// and of the whole stack before it starts, operands included; and for the
// code's end, numbered past the last instruction, what lies there.
struct VMStackMap {
    int32_t* top;  // by instruction number; -1 for none, or VMSTACK_UNREACHED
    int32_t* startTop;  // likewise
    int32_t instructionCount;
    VMStackEntry* entries;
    int32_t entryCount;
    int32_t entryCapacity;
};

VMStackMap* VMStackMap_Create(int32_t instructionCount);
void VMStackMap_Free(VMStackMap* map);

// The chains one check of a body finds, interned so that equal lower parts
// are one, until they go into the map whole.
class VMStackMapBuilder {
public:
    // Records the owned values of the lowest units of a layout, and of the
    // whole layout, as the chains of the instruction numbered n at pc.
    void Record(int32_t n, int32_t pc, const Layout& layout, size_t units);
    // Puts the chains into the map; false, with the pc, when an instruction
    // already has a chain of other values from another entry into the body.
    bool Commit(VMStackMap* map, int32_t* conflictPc) const;

private:
    int32_t Intern(int32_t below, int32_t offset, UnitKind kind);
    int32_t Chain(const Layout& layout, size_t units);

    struct Top {
        int32_t instruction;
        int32_t pc;
        int32_t entry;
        int32_t startEntry;
    };
    std::vector<VMStackEntry> m_entries;
    std::unordered_map<uint64_t, int32_t> m_interned;
    std::vector<Top> m_tops;
};

// Calls visit(kind, address) for each value below the operands of the
// instruction at pc of a frame of the buffer whose operand stack starts at
// operandStart, from the top down, its operands too when it has not started;
// at the code's end, each value the code leaves there; nothing for a pc no
// check reached.
template <typename Visit>
void VMStackMap_ForEach(const VMBuffer* buffer, int32_t pc, bool started, uint8_t* operandStart, Visit visit)
{
    const VMStackMap* map = buffer->stackMap;
    if (!map || pc < 0 || pc > buffer->size || (pc & 3) != 0)
        return;
    const int32_t n = buffer->indexMap[pc / 4];
    if (n < 0 || n > map->instructionCount)
        return;
    const int32_t top = started ? map->top[n] : map->startTop[n];
    for (int32_t at = top; at >= 0; at = map->entries[at].below)
        visit(map->entries[at].kind, operandStart - map->entries[at].offset);
}

// The instruction a frame of the state has in progress: the running frame's
// current one, a caller's call, which ends where it resumes.
inline int32_t VM_FramePc(const VMState* state, const VMFrame* frame)
{
    if (frame == state->frame && state->currentPc >= 0)
        return state->currentPc;
    return VMCheck_PreviousStart(frame->buffer, frame->pc);
}

// Whether that instruction has taken its operands: all but the running
// frame's while the debugger holds it before its instruction.
inline bool VM_FrameStarted(const VMState* state, const VMFrame* frame)
{
    return frame != state->frame || !state->heldBeforeInstruction;
}
