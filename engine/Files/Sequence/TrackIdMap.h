// Every track by its id. Ids come from one counter that is never reset in a
// process, so an id names one track for the whole run, across restarts.
#pragma once

#include <cstdint>

#include "Platform/Hash.h"

class CSequenceBaseTrack;

using TrackIdMap = CHashMap<int32_t, CSequenceBaseTrack*>;

// Made with capacity 128 on first use.
TrackIdMap* TrackIdMap_Get();
// Takes the next id and files the track under it; returns the id.
int32_t TrackIdMap_Add(CSequenceBaseTrack* track);
// The slot of the id's entry, or -1.
int32_t TrackIdMap_Find(int32_t id);
// Nothing when the id is absent.
void TrackIdMap_Remove(int32_t id);
// At process exit.
void TrackIdMap_Free();
