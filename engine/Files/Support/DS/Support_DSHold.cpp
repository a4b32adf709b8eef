/*
 * Keeps one shared entry for each held structure, with a count of its holds and whether it was
 * destroyed. A DsHold adds or joins the entry, DsHold_TakeDestroy marks it and empties the
 * structure, and the hold that brings the count to 0 removes the entry and deletes a marked
 * structure. Each step runs under the DsMutex.
 */
#include "Files/Support/DS/Support_DSHold.h"

#include <vector>

#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSGrid.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"

namespace {

struct HeldStructure {
    int32_t kind;
    void* structure;
    int32_t holds;
    bool destroyed;
};

// Guarded by the DsMutex; a few entries at most, as holds nest.
std::vector<HeldStructure> g_Held;

HeldStructure* Find(const void* structure)
{
    for (HeldStructure& held : g_Held) {
        if (held.structure == structure)
            return &held;
    }
    return nullptr;
}

void Empty(int32_t kind, void* structure)
{
    if (kind == DS_KIND_MAP)
        static_cast<CDS_Map*>(structure)->Clear();
    else if (kind == DS_KIND_LIST)
        static_cast<CDS_List*>(structure)->Clear();
    else
        static_cast<CDS_Grid*>(structure)->Reset(0, 0);
}

}  // namespace

DsHold::DsHold(int32_t kind, int32_t index)
{
    DsMutexGuard ds;
    m_structure = DsTable_Get(&g_DsTables[kind], index);
    if (!m_structure)
        return;
    // Two nested holds on one structure share an entry with holds at 2, so the inner one ending
    // frees nothing.
    if (HeldStructure* held = Find(m_structure))
        ++held->holds;
    else
        g_Held.push_back({kind, m_structure, 1, false});
}

DsHold::~DsHold()
{
    if (!m_structure)
        return;
    DsMutexGuard ds;
    HeldStructure* held = Find(m_structure);
    if (--held->holds > 0)
        return;
    // Copied out because the back entry overwrites its place. The entry is gone before the delete,
    // so a lookup from there finds no hold.
    const HeldStructure last = *held;
    *held = g_Held.back();
    g_Held.pop_back();
    if (last.destroyed)
        DS_DeleteStructure(last.kind, last.structure);
}

void* DsHold::Get() const
{
    DsMutexGuard ds;
    const HeldStructure* held = m_structure ? Find(m_structure) : nullptr;
    return held && !held->destroyed ? m_structure : nullptr;
}

DsMapKeys::DsMapKeys(const CDS_Map* map)
{
    m_keys.reserve(size_t(map->Size()));
    map->ForEach([this](const DsMapNode* node) {
        RValue key;
        RValue_SetUndefined(&key);
        RValue_Copy(&key, &node->key);
        m_keys.push_back(key);
    });
    m_held.emplace(m_keys.data(), int32_t(m_keys.size()));
}

DsMapKeys::~DsMapKeys()
{
    // The collector's hold was made over these keys, so it ends before they are freed.
    m_held.reset();
    for (RValue& key : m_keys)
        RValue_Free(&key);
}

bool DsHold_TakeDestroy(int32_t kind, void* structure)
{
    DsMutexGuard ds;
    HeldStructure* held = Find(structure);
    if (!held)
        return false;
    if (!held->destroyed) {
        // Marked before emptying, so a second destroy arriving meanwhile does not empty it again.
        held->destroyed = true;
        Empty(kind, structure);
    }
    return true;
}
