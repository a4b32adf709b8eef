// The temporary surfaces filters draw into, reused across frames by size: a
// surface released in one step serves the next; one left unused longer is
// freed.
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Shader/EffectsManager.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Takes over the record. The capacity doubles from 1 through 2, 4 and 8, so few appends
// reallocate.
void Append(TempSurface* record)
{
    EffectsManagerState& m = g_EffectsManager;
    if (m.poolCount == m.poolCapacity) {
        m.poolCapacity = m.poolCapacity ? m.poolCapacity * 2 : 1;
        m.pool = static_cast<TempSurface**>(LX_REALLOC(m.pool, sizeof(TempSurface*) * uint64_t(m.poolCapacity)));
    }
    m.pool[m.poolCount++] = record;
}

// A surface released in step 10 is still kept in step 11, where the difference is 1, and dropped
// in step 12. A record whose surface no longer exists is not kept even when marked in use.
bool Keep(const TempSurface& record)
{
    const bool recent = record.inUse || g_EffectsManager.step - record.releaseStep <= 1;
    return recent && Surface_Exists(record.surface);
}

}  // namespace

int32_t EffectsManager_AcquireTempSurface(int32_t width, int32_t height)
{
    EffectsManagerState& m = g_EffectsManager;
    for (int32_t i = 0; i < m.poolCount; ++i) {
        TempSurface* record = m.pool[i];
        // The size must match exactly; a larger free surface is not used. The existence test keeps
        // a record whose surface was freed elsewhere from being handed out before
        // EffectsManager_TidyPool removes it.
        if (record->inUse || record->width != width || record->height != height || !Surface_Exists(record->surface))
            continue;
        record->inUse = true;
        return record->surface;
    }
    const int32_t surface = Surface_Create(width, height, -1);
    // A failed creation returns -1 before any record is made, so the pool is unchanged.
    if (surface < 0)
        return -1;
    auto* record = static_cast<TempSurface*>(LX_ALLOC(sizeof(TempSurface), true));
    *record = {width, height, surface, -1, true};
    Append(record);
    return surface;
}

void EffectsManager_ReleaseTempSurface(int32_t surface)
{
    EffectsManagerState& m = g_EffectsManager;
    for (int32_t i = 0; i < m.poolCount; ++i) {
        TempSurface* record = m.pool[i];
        if (record->surface != surface)
            continue;
        // A second release is reported and leaves releaseStep alone, so it does not lengthen the
        // surface's life.
        if (!record->inUse) {
            g_pDebugConsole->Output("Temporary surface %d released while not in use\n", surface);
            continue;
        }
        record->inUse = false;
        record->releaseStep = m.step;
    }
}

void EffectsManager_TidyPool()
{
    EffectsManagerState& m = g_EffectsManager;
    // The last record moves into the freed place, so the index advances only past kept records;
    // otherwise the moved one would be skipped. The order of the pool is not preserved.
    for (int32_t i = 0; i < m.poolCount;) {
        TempSurface* record = m.pool[i];
        if (Keep(*record)) {
            ++i;
            continue;
        }
        if (Surface_Exists(record->surface))
            Surface_Free(record->surface, false);
        MemoryManager_Free(record);
        m.pool[i] = m.pool[--m.poolCount];
    }
}

// Surfaces still in use are freed as well. The fields are reset so that the next Append starts
// again from an empty pool.
void EffectsManager_FreePool()
{
    EffectsManagerState& m = g_EffectsManager;
    for (int32_t i = 0; i < m.poolCount; ++i) {
        if (Surface_Exists(m.pool[i]->surface))
            Surface_Free(m.pool[i]->surface, false);
        MemoryManager_Free(m.pool[i]);
    }
    MemoryManager_Free(m.pool);
    m.pool = nullptr;
    m.poolCount = 0;
    m.poolCapacity = 0;
}
