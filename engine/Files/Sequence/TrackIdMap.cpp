/*
 * Files tracks by id in one shared map that is allocated on first use, with ids counted up from 0.
 * Adding a track creates the map if needed, while finding and removing do nothing when there is
 * none.
 */
#include "Files/Sequence/TrackIdMap.h"

namespace {

constexpr int32_t kTrackIdMapCapacity = 128;

TrackIdMap* g_TrackIdMap = nullptr;
int32_t g_NextTrackId = 0;

}  // namespace

TrackIdMap* TrackIdMap_Get()
{
    if (!g_TrackIdMap)
        g_TrackIdMap = new TrackIdMap(kTrackIdMapCapacity);
    return g_TrackIdMap;
}

int32_t TrackIdMap_Add(CSequenceBaseTrack* track)
{
    const int32_t id = g_NextTrackId++;
    TrackIdMap_Get()->Insert(id, track);
    return id;
}

int32_t TrackIdMap_Find(int32_t id)
{
    if (!g_TrackIdMap)
        return -1;
    const TrackIdMap::Entry* entry = g_TrackIdMap->Find(id);
    return entry ? int32_t(entry - g_TrackIdMap->entries) : -1;
}

void TrackIdMap_Remove(int32_t id)
{
    if (g_TrackIdMap)
        g_TrackIdMap->Remove(id);
}

void TrackIdMap_Free()
{
    delete g_TrackIdMap;
    // Nulled so that a later add makes a new map instead of using the freed one.
    g_TrackIdMap = nullptr;
}
