// Maps, lists and grids a walk keeps while the script code it runs may
// destroy them. A destroy meanwhile takes the structure out of its table and empties
// it at once, as any destroy does, but frees it only when the last hold on it
// ends; so the walk reads no freed memory, and tells it from a structure made
// since in the same slot.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValue.h"

class CDS_Map;

class DsHold {
public:
    // Holds the map, list or grid in the slot (kind DS_KIND_MAP, DS_KIND_LIST
    // or DS_KIND_GRID); none when the slot is empty. A destroyed grid is
    // left without cells.
    DsHold(int32_t kind, int32_t index);
    ~DsHold();
    DsHold(const DsHold&) = delete;
    DsHold& operator=(const DsHold&) = delete;

    // The held structure while it is still in its slot; null once destroyed.
    void* Get() const;

private:
    void* m_structure;
};

// The keys a map has now, for a walk that runs script code between them:
// each a copy the walk owns, kept through collections.
class DsMapKeys {
public:
    explicit DsMapKeys(const CDS_Map* map);
    ~DsMapKeys();
    DsMapKeys(const DsMapKeys&) = delete;
    DsMapKeys& operator=(const DsMapKeys&) = delete;

    const std::vector<RValue>& Keys() const { return m_keys; }

private:
    std::vector<RValue> m_keys;
    std::optional<GCHeldValues> m_held;
};

// The destroy of a held structure: empties it and keeps its memory for the
// hold; false (nothing done) when no hold is on it.
bool DsHold_TakeDestroy(int32_t kind, void* structure);
