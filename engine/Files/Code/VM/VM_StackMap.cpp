/*
 * Stores, for each instruction of a body, which operand stack values need tracking, as linked
 * chains of entries in one array. During a check, Record turns each layout into two chains, built
 * from the bottom up by Chain and shared through Intern. Commit then compares them with what
 * earlier checks put in the map and appends the new ones. A builder's links index its own array
 * until Commit shifts them.
 */
#include "Files/Code/VM/VM_StackMap.h"

#include <algorithm>

#include "Platform/MemoryManager.h"

namespace {

bool IsTracked(UnitKind kind)
{
    return kind != UNIT_PLAIN;
}

// Whether chain at of the map and chain bt of a check hold the same values.
bool SameChain(const VMStackEntry* a, int32_t at, const VMStackEntry* b, int32_t bt)
{
    // The two chains index different arrays, so values are compared, not indices. They match only
    // if both end together.
    for (; at >= 0 && bt >= 0; at = a[at].below, bt = b[bt].below) {
        if (a[at].offset != b[bt].offset || a[at].kind != b[bt].kind)
            return false;
    }
    return at < 0 && bt < 0;
}

}  // namespace

VMStackMap* VMStackMap_Create(int32_t instructionCount)
{
    auto* map = static_cast<VMStackMap*>(LX_ALLOC(sizeof(VMStackMap), true));
    map->instructionCount = instructionCount;
    map->top = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * (uint64_t(instructionCount) + 1), false));
    // The fill cannot be -1, which already means a reached instruction with nothing tracked.
    std::fill(map->top, map->top + instructionCount + 1, VMSTACK_UNREACHED);
    map->startTop = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * (uint64_t(instructionCount) + 1), false));
    std::fill(map->startTop, map->startTop + instructionCount + 1, VMSTACK_UNREACHED);
    return map;
}

void VMStackMap_Free(VMStackMap* map)
{
    if (!map)
        return;
    MemoryManager_Free(map->top);
    MemoryManager_Free(map->startTop);
    MemoryManager_Free(map->entries);
    MemoryManager_Free(map);
}

int32_t VMStackMapBuilder::Intern(int32_t below, int32_t offset, UnitKind kind)
{
    // Adding 1 turns the bottom link -1 into 0. Offsets are multiples of 4, so the shift leaves
    // four low bits clear for the kind: offset 8 at the bottom gives 32 | kind.
    const uint64_t key = (uint64_t(uint32_t(below + 1)) << 32) | (uint64_t(uint32_t(offset)) << 2) | kind;
    // The size before the push is the index the new entry will get.
    const auto [found, added] = m_interned.try_emplace(key, int32_t(m_entries.size()));
    if (added)
        m_entries.push_back(VMStackEntry{below, offset, kind});
    return found->second;
}

void VMStackMapBuilder::Record(int32_t n, int32_t pc, const Layout& layout, size_t units)
{
    const int32_t below = Chain(layout, units);
    m_tops.push_back(Top{n, pc, below, Chain(layout, layout.size())});
}

int32_t VMStackMapBuilder::Chain(const Layout& layout, size_t units)
{
    // From the bottom up; the checker leaves each value in one place.
    int32_t chain = -1;
    for (size_t i = 0; i < units; ++i) {
        // A value gets one entry, at the unit that completes it: a 16-byte value at the bottom
        // fills units 0 to 3 and is entered at i = 3 with offset 16.
        if (IsTracked(layout[i].kind) && VMLayout_IsWhole(layout, i))
            chain = Intern(chain, int32_t(i + 1) * 4, layout[i].kind);
    }
    return chain;
}

bool VMStackMapBuilder::Commit(VMStackMap* map, int32_t* conflictPc) const
{
    bool adds = false;
    // Every chain is compared before anything is written, so a conflict leaves the map as it was.
    for (const Top& top : m_tops) {
        const int32_t had = map->top[top.instruction];
        if (had == VMSTACK_UNREACHED) {
            adds = true;
        } else if (!SameChain(map->entries, had, m_entries.data(), top.entry) ||
                   !SameChain(map->entries, map->startTop[top.instruction], m_entries.data(), top.startEntry)) {
            *conflictPc = top.pc;
            return false;
        }
    }
    if (!adds)
        return true;
    // This check's entries go after what earlier checks left, their links moved with them.
    const int32_t base = map->entryCount;
    const int64_t count = int64_t(base) + int64_t(m_entries.size());
    if (count > map->entryCapacity) {
        map->entries = static_cast<VMStackEntry*>(LX_REALLOC(map->entries, sizeof(VMStackEntry) * uint64_t(count)));
        map->entryCapacity = int32_t(count);
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        VMStackEntry entry = m_entries[i];
        // With base 10, entry 2 linking to 1 becomes entry 12 linking to 11; -1 still ends the
        // chain.
        if (entry.below >= 0)
            entry.below += base;
        map->entries[size_t(base) + i] = entry;
    }
    map->entryCount = int32_t(count);
    for (const Top& top : m_tops) {
        // Reached earlier with equal chains, so the old ones stay.
        if (map->top[top.instruction] != VMSTACK_UNREACHED)
            continue;
        map->top[top.instruction] = top.entry >= 0 ? top.entry + base : -1;
        map->startTop[top.instruction] = top.startEntry >= 0 ? top.startEntry + base : -1;
    }
    return true;
}
