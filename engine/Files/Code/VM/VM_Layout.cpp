/*
 * Works out, one instruction at a time, which 4-byte units of the stack belong to which value.
 * VMLayout_Step first checks that enough units are there, then shuffles units for the move forms,
 * copies them for dup, or pops and pushes by the byte counts of the effect. The end of a layout is
 * the top of the stack, so a value's part 0 has its highest index. Fresh values draw ids from the
 * caller's counter, which has to carry on from step to step. Moves keep ids, which lets
 * VMLayout_MoveFault compare the ids before and after.
 */
#include "Files/Code/VM/VM_Layout.h"

#include <algorithm>

#include "Files/Code/VM/VM_Instruction.h"
#include "Files/Code/VM/WithIterator.h"

namespace {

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

bool Pop(Layout& layout, int32_t bytes)
{
    const size_t units = size_t(bytes / 4);
    if (units > layout.size())
        return false;
    layout.resize(layout.size() - units);
    return true;
}

void Push(Layout& layout, UnitKind kind, int32_t bytes, uint32_t* lastId)
{
    if (kind == UNIT_PLAIN) {
        layout.insert(layout.end(), size_t(bytes / 4), Unit{UNIT_PLAIN, 0, 0});
        return;
    }
    const uint32_t id = ++*lastId;
    // Highest part first, so that part 0 ends up last, at the top: a variable appends parts 3, 2,
    // 1, 0, all with one id.
    for (int32_t part = VMLayout_UnitsOf(kind) - 1; part >= 0; --part)
        layout.push_back(Unit{kind, uint8_t(part), id});
}

// dup: copies of variables, strings and element references are values of
// their own, whatever the type copies them as (the checker lets a plain
// type copy only whole references); other bytes are plain.
void Duplicate(Layout& layout, uint32_t word, int32_t bytes, uint32_t* lastId)
{
    const uint32_t type = VM_Type1(word);
    const size_t units = size_t(bytes / 4);
    // A copy, since push_back may move the layout's storage while the source units are being read.
    const Layout top(layout.end() - ptrdiff_t(units), layout.end());
    const bool owned = type == VT_VAR || type == VT_STRING;
    uint32_t lastSource = 0;
    for (Unit unit : top) {
        if (unit.kind == UNIT_PLAIN || (!owned && unit.kind != UNIT_ELEMENT)) {
            layout.push_back(Unit{UNIT_PLAIN, 0, 0});
            continue;
        }
        // Neighbouring units with the same source id stay one value: variables 5 and 6, with the
        // counter at 6, are copied as 7 and 8.
        if (unit.id != lastSource) {
            lastSource = unit.id;
            ++*lastId;
        }
        unit.id = *lastId;
        layout.push_back(unit);
    }
}

// Byte moves near the top (dup's swap form, pop's move form), done on the
// units in address order as the handlers do them on bytes.
void Rearrange(Layout& layout, int32_t units, void (*move)(std::vector<Unit>& byAddress, uint32_t word), uint32_t word)
{
    // Reversed, so index 0 is the top of the stack; the layout must hold at least this many units.
    std::vector<Unit> byAddress(layout.rbegin(), layout.rbegin() + units);
    move(byAddress, word);
    std::copy(byAddress.begin(), byAddress.end(), layout.rbegin());
}

void SwapMove(std::vector<Unit>& a, uint32_t word)
{
    const int32_t w = VM_TypeWidth(VM_Type1(word)) / 4;
    // The top units go beneath the rest: with a 4-unit type, a count of 1 and 8 units in all,
    // units 4 to 7 come to 0 to 3 and the old top goes to 4 to 7.
    const int32_t top = int32_t(word & 0x7FF) * w;
    if (top <= int32_t(a.size()))
        std::rotate(a.begin(), a.begin() + top, a.end());
}

void ShortMove(std::vector<Unit>& a, uint32_t word)
{
    const uint32_t type = VM_Type2(word);
    const int32_t w = (type < 7 ? VM_TypeWidth(type) : 0) / 4;
    const int32_t k = int32_t(int8_t(word & 0xFF));
    // Both loops read this untouched copy because their ranges overlap: with w and k both 4, units
    // 4 to 7 move to 0 to 3 and the old 0 to 3 go to 4 to 7, a swap.
    const std::vector<Unit> old = a;
    // Units the handler moves below the top are gone with the pop.
    for (int32_t i = 0; i < k; ++i) {
        if (k - w + i >= 0)
            a[size_t(k - w + i)] = old[size_t(k + i)];
    }
    for (int32_t i = 0; i < w; ++i)
        a[size_t(k + i)] = old[size_t(i)];
}

}  // namespace

int32_t VMLayout_UnitsOf(UnitKind kind)
{
    switch (kind) {
    case UNIT_VAR:
    case UNIT_ELEMENT:
        return 4;
    case UNIT_STRING:
        return 2;
    case UNIT_ENV:
        return int32_t(sizeof(WithIterator)) / 4;
    default:
        return 1;
    }
}

bool VMLayout_IsWhole(const Layout& layout, size_t i)
{
    const Unit& head = layout[i];
    if (head.kind == UNIT_PLAIN || head.part != 0)
        return false;
    const int32_t units = VMLayout_UnitsOf(head.kind);
    if (int64_t(i) + 1 < units)
        return false;
    for (int32_t part = 1; part < units; ++part) {
        const Unit& unit = layout[i - size_t(part)];
        if (unit.kind != head.kind || unit.id != head.id || unit.part != part)
            return false;
    }
    return true;
}

bool VMLayout_AllWhole(const Layout& layout, size_t from)
{
    for (size_t i = layout.size(); i > from;) {
        const Unit& unit = layout[i - 1];
        if (unit.kind == UNIT_PLAIN) {
            --i;
            continue;
        }
        const size_t units = size_t(VMLayout_UnitsOf(unit.kind));
        // The whole test comes first: it proves that i is at least units, so the subtraction can't
        // wrap. A value that straddles from fails too.
        if (!VMLayout_IsWhole(layout, i - 1) || i - units < from)
            return false;
        i -= units;
    }
    return true;
}

std::vector<uint32_t> VMLayout_ValueIds(const Layout& layout)
{
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < layout.size(); ++i) {
        if (layout[i].kind != UNIT_PLAIN && VMLayout_IsWhole(layout, i))
            ids.push_back(layout[i].id);
    }
    // Sorted so that two lists can be compared directly and a repeated id sits next to its twin.
    std::sort(ids.begin(), ids.end());
    return ids;
}

const char* VMLayout_MoveFault(const std::vector<uint32_t>& idsBefore, const Layout& after)
{
    // Torn values have to be ruled out first, because VMLayout_ValueIds leaves them out.
    if (!VMLayout_AllWhole(after, 0))
        return "move splits a value";
    const std::vector<uint32_t> ids = VMLayout_ValueIds(after);
    // Each would be released, or taken, twice.
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        return "move leaves a value in two places";
    // Nothing would release it.
    if (ids != idsBefore)
        return "move drops a value";
    return nullptr;
}

bool VMLayout_Step(uint32_t word, const VMEffect& e, Layout& layout, uint32_t* lastId)
{
    const int32_t needs = (e.needs > e.pops ? e.needs : e.pops) / 4;
    if (int64_t(layout.size()) < needs)
        return false;
    const uint32_t opcode = VM_Opcode(word);
    const bool moveForm = (opcode == OP_POP || opcode == OP_POPV) && VM_Type1(word) == VT_SHORT;
    if (opcode == OP_DUP && (word & 0x8000)) {
        Rearrange(layout, needs, SwapMove, word);
        return true;
    }
    if (opcode == OP_DUP) {
        Duplicate(layout, word, e.pushes, lastId);
        return true;
    }
    if (moveForm) {
        Rearrange(layout, needs, ShortMove, word);
        if (!Pop(layout, e.pops))
            return false;
        Push(layout, UNIT_PLAIN, e.pushes, lastId);
        return true;
    }
    // pushaf and pushac put their result where their array was.
    const int32_t replaced = e.replacesBelow ? 16 : 0;
    // The check on needs doesn't count the replaced 16 bytes, so this pop can still fail. With 4
    // bytes popped and none pushed, 5 units go and 4 come back.
    if (!Pop(layout, e.pops + replaced))
        return false;
    const int32_t pushes = e.pushes + replaced;
    const UnitKind kind = e.element ? UNIT_ELEMENT : e.envChange > 0 ? UNIT_ENV : PushedKind(word, pushes);
    Push(layout, kind, pushes, lastId);
    return true;
}
