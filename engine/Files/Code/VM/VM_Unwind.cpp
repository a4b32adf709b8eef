// What an error leaves on the interpreter's stack. The stack holds no types,
// so the owned values of a frame (variables, strings, with frames) are found
// by walking the body's instructions from its entry to the one in progress.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/VM/VM_Check.h"
#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/VM_Internal.h"
#include "Files/Code/VM/WithIterator.h"

namespace {

enum UnitKind : uint8_t { UNIT_PLAIN, UNIT_VAR, UNIT_STRING, UNIT_ENV };

// One 4-byte unit of a frame's stack, counted from the frame record down.
struct Unit {
    UnitKind kind;
    uint8_t part;  // 0 at the value's lowest address
    uint32_t id;  // the value the unit belongs to
};
using Layout = std::vector<Unit>;

int32_t UnitsOf(UnitKind kind)
{
    switch (kind) {
    case UNIT_VAR:
        return 4;
    case UNIT_STRING:
        return 2;
    case UNIT_ENV:
        return int32_t(sizeof(WithIterator)) / 4;
    default:
        return 1;
    }
}

// The kind of the value an instruction pushes in pushes bytes.
UnitKind PushedKind(uint32_t word, int32_t pushes)
{
    if (pushes == 16)
        return UNIT_VAR;
    if (pushes != 8)
        return UNIT_PLAIN;
    const uint32_t opcode = VM_Opcode(word);
    if (opcode == OP_PUSH)
        return VM_Type1(word) == VT_STRING || VM_Type1(word) == VT_DEBUG_STRING ? UNIT_STRING : UNIT_PLAIN;
    if (opcode == OP_CONV)
        return VM_Type2(word) == VT_STRING && !(word & 0x300) ? UNIT_STRING : UNIT_PLAIN;
    if (opcode == OP_ADD && VM_Mode(word) == 0 && VM_Type1(word) == VT_STRING && VM_Type2(word) == VT_STRING)
        return UNIT_STRING;
    return UNIT_PLAIN;
}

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

    static bool Pop(Layout& layout, int32_t bytes)
    {
        const size_t units = size_t(bytes / 4);
        if (units > layout.size())
            return false;
        layout.resize(layout.size() - units);
        return true;
    }

    void Push(Layout& layout, UnitKind kind, int32_t bytes)
    {
        if (kind == UNIT_PLAIN) {
            layout.insert(layout.end(), size_t(bytes / 4), Unit{UNIT_PLAIN, 0, 0});
            return;
        }
        const uint32_t id = ++m_lastId;
        for (int32_t part = UnitsOf(kind) - 1; part >= 0; --part)
            layout.push_back(Unit{kind, uint8_t(part), id});
    }

    // dup: copies of variables and strings are values of their own; other
    // types copy bytes only.
    void Duplicate(Layout& layout, uint32_t word, int32_t bytes)
    {
        const uint32_t type = VM_Type1(word);
        const size_t units = size_t(bytes / 4);
        const Layout top(layout.end() - ptrdiff_t(units), layout.end());
        const bool owned = type == VT_VAR || type == VT_STRING;
        uint32_t lastSource = 0;
        for (Unit unit : top) {
            if (!owned || unit.kind == UNIT_PLAIN) {
                layout.push_back(Unit{UNIT_PLAIN, 0, 0});
                continue;
            }
            if (unit.id != lastSource) {
                lastSource = unit.id;
                ++m_lastId;
            }
            unit.id = m_lastId;
            layout.push_back(unit);
        }
    }

    // Byte moves near the top (dup's swap form, pop's move form), done on
    // the units in address order as the handlers do them on bytes.
    static void Rearrange(Layout& layout, int32_t units, void (*move)(std::vector<Unit>& byAddress, uint32_t word),
                          uint32_t word)
    {
        std::vector<Unit> byAddress(layout.rbegin(), layout.rbegin() + units);
        move(byAddress, word);
        std::copy(byAddress.begin(), byAddress.end(), layout.rbegin());
    }

    static void SwapMove(std::vector<Unit>& a, uint32_t word)
    {
        const int32_t w = VM_TypeWidth(VM_Type1(word)) / 4;
        const int32_t top = int32_t(word & 0x7FF) * w;
        if (top <= int32_t(a.size()))
            std::rotate(a.begin(), a.begin() + top, a.end());
    }

    static void ShortMove(std::vector<Unit>& a, uint32_t word)
    {
        const uint32_t type = VM_Type2(word);
        const int32_t w = (type < 7 ? VM_TypeWidth(type) : 0) / 4;
        const int32_t k = int32_t(int8_t(word & 0xFF));
        const std::vector<Unit> old = a;
        // Units the handler moves below the top are gone with the pop.
        for (int32_t i = 0; i < k; ++i) {
            if (k - w + i >= 0)
                a[size_t(k - w + i)] = old[size_t(k + i)];
        }
        for (int32_t i = 0; i < w; ++i)
            a[size_t(k + i)] = old[size_t(i)];
    }

    bool Step(int32_t pc)
    {
        const uint32_t word = VM_Load<uint32_t>(m_buffer->code + pc);
        VMEffect e;
        if (!VMCheck_Effect(m_buffer, pc, &e))
            return false;
        Layout layout = m_states[size_t(pc / 4)].layout;
        const int32_t needs = (e.needs > e.pops ? e.needs : e.pops) / 4;
        if (int64_t(layout.size()) < needs)
            return false;
        const int32_t next = pc + VM_InstructionLength(word);
        const int32_t target = pc + VM_BranchBytes(word);
        const uint32_t opcode = VM_Opcode(word);
        const bool moveForm = (opcode == OP_POP || opcode == OP_POPV) && VM_Type1(word) == VT_SHORT;
        if (e.envChange < 0) {
            if (e.branches)
                Reach(target, layout);
            if (!Pop(layout, int32_t(sizeof(WithIterator))))
                return false;
            Reach(next, layout);
            return true;
        }
        if (opcode == OP_DUP && (word & 0x8000)) {
            Rearrange(layout, needs, SwapMove, word);
        } else if (opcode == OP_DUP) {
            Duplicate(layout, word, e.pushes);
        } else if (moveForm) {
            Rearrange(layout, needs, ShortMove, word);
            if (!Pop(layout, e.pops))
                return false;
            Push(layout, UNIT_PLAIN, e.pushes);
        } else {
            if (!Pop(layout, e.pops))
                return false;
            Push(layout, e.envChange > 0 ? UNIT_ENV : PushedKind(word, e.pushes), e.pushes);
        }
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

// A whole value whose lowest unit is at index i, or false for a torn one.
bool IsWhole(const Layout& layout, size_t i)
{
    const Unit& head = layout[i];
    if (head.kind == UNIT_PLAIN || head.part != 0)
        return false;
    const int32_t units = UnitsOf(head.kind);
    if (int64_t(i) + 1 < units)
        return false;
    for (int32_t part = 1; part < units; ++part) {
        const Unit& unit = layout[i - size_t(part)];
        if (unit.kind != head.kind || unit.id != head.id || unit.part != part)
            return false;
    }
    return true;
}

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
    const VMBuffer* buffer = state->buffer;
    if (!buffer || !buffer->indexMap || !state->frame)
        return;
    const int32_t pc = state->currentPc >= 0 ? state->currentPc : VMCheck_PreviousStart(buffer, state->pc);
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
        if (!IsWhole(layout, i) || std::find(released.begin(), released.end(), layout[i].id) != released.end())
            continue;
        released.push_back(layout[i].id);
        ReleaseAt(layout[i].kind, top - int64_t(i + 1) * 4);
    }
}
