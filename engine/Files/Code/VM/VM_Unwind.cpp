// What an error leaves on the interpreter's stack. The stack holds no types,
// so the owned values of a frame (variables, strings, with frames) are found
// by walking the body's instructions from its entry to the one in progress.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/VM/VM_Check.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/VM/VM_Layout.h"
#include "Files/Code/VM/WithIterator.h"

namespace {

class LayoutWalker {
public:
    explicit LayoutWalker(const VMBuffer* buffer) : m_buffer(buffer), m_states(size_t(buffer->size / 4) + 1) { }

    // The layout before the instruction at pc runs; false when no path reaches it.
    bool Find(int32_t pc, Layout* out)
    {
        Reach(m_buffer->entry, Layout{});
        while (!m_work.empty()) {
            const int32_t at = m_work.back();
            m_work.pop_back();
            if (at == pc) {
                *out = m_states[size_t(at / 4)].layout;
                return true;
            }
            if (!Step(at))
                return false;
        }
        return false;
    }

private:
    struct Slot {
        bool reached = false;
        Layout layout;
    };

    void Reach(int32_t pc, const Layout& layout)
    {
        if (pc < 0 || pc >= m_buffer->size || (pc & 3) != 0)
            return;
        Slot& slot = m_states[size_t(pc / 4)];
        if (slot.reached)
            return;
        slot.reached = true;
        slot.layout = layout;
        m_work.push_back(pc);
    }

    bool Step(int32_t pc)
    {
        const uint32_t word = VM_Load<uint32_t>(m_buffer->code + pc);
        VMEffect e;
        if (!VMCheck_Effect(m_buffer, pc, &e))
            return false;
        Layout layout = m_states[size_t(pc / 4)].layout;
        const int32_t next = pc + VM_InstructionLength(word);
        const int32_t target = pc + VM_BranchBytes(word);
        if (e.envChange < 0) {
            if (e.branches)
                Reach(target, layout);
            if (layout.size() < size_t(VMLayout_UnitsOf(UNIT_ENV)))
                return false;
            layout.resize(layout.size() - size_t(VMLayout_UnitsOf(UNIT_ENV)));
            Reach(next, layout);
            return true;
        }
        if (!VMLayout_Step(word, e, layout, &m_lastId))
            return false;
        int32_t catchPc, finallyPc;
        if (VMCheck_TryHookTargets(m_buffer, pc, &catchPc, &finallyPc)) {
            Reach(catchPc, layout);
            Reach(finallyPc, layout);
        }
        if (e.branches)
            Reach(target, layout);
        if (e.fallsThrough)
            Reach(next, layout);
        return true;
    }

    const VMBuffer* m_buffer;
    std::vector<Slot> m_states;
    std::vector<int32_t> m_work;
    uint32_t m_lastId = 0;
};

void ReleaseAt(UnitKind kind, uint8_t* at)
{
    switch (kind) {
    case UNIT_VAR:
        RValue_Free(VM_Value(at));
        RValue_SetUndefined(VM_Value(at));
        return;
    case UNIT_STRING:
        if (auto* record = VM_Load<RefString*>(at))
            RefString_Release(record);
        VM_Store<RefString*>(at, nullptr);
        return;
    case UNIT_ENV: {
        WithIterator it;
        memcpy(&it, at, sizeof(it));
        VXObjectBase* self = nullptr;
        VXObjectBase* other = nullptr;
        if (it.list)
            WithIterator_End(&it, &self, &other);
        memcpy(at, &it, sizeof(it));
        return;
    }
    default:
        return;
    }
}

}  // namespace

void VMUnwind_ReleaseFrame(VMState* state, int32_t keepDepth)
{
    const VMBuffer* buffer = state->frame->buffer;
    if (!buffer || !buffer->indexMap || !state->frame)
        return;
    const int32_t pc = state->currentPc >= 0 ? state->currentPc : VMCheck_PreviousStart(buffer, state->frame->pc);
    if (pc < 0 || pc >= buffer->size || (pc & 3) != 0 || buffer->indexMap[pc / 4] < 0)
        return;
    Layout layout;
    VMEffect e;
    if (!LayoutWalker(buffer).Find(pc, &layout) || !VMCheck_Effect(buffer, pc, &e))
        return;
    // What the instruction in progress takes is its own to release.
    const size_t operands = size_t(e.pops / 4);
    if (operands > layout.size())
        return;
    layout.resize(layout.size() - operands);
    uint8_t* top = VM_OperandTop(state);
    std::vector<uint32_t> released;
    for (size_t i = layout.size(); i-- > 0;) {
        if (int64_t(i + 1) * 4 <= keepDepth)
            break;
        if (!VMLayout_IsWhole(layout, i) || std::find(released.begin(), released.end(), layout[i].id) != released.end())
            continue;
        released.push_back(layout[i].id);
        ReleaseAt(layout[i].kind, top - int64_t(i + 1) * 4);
    }
}
