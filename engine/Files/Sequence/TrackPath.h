// TrackPath: the objects on the SequenceStack when a key is reached, which
// tell apart one key reached through different nesting paths; the key of a
// sequence instance's audio and instance-track maps.
#pragma once

#include <cstdint>

#include "Platform/Hash.h"

class CInstanceTrackKey;
class VXObjectBase;

struct TrackPath {
    int32_t count;
    // Owned by the map entry that holds the path.
    VXObjectBase** items;
};

// Each item's address, rotated by its position, folded into one word.
struct TrackPathKey {
    static uint32_t Hash(TrackPath path)
    {
        uint32_t h = 0;
        for (int32_t k = 0; k < path.count; ++k) {
            const auto d = uint32_t(reinterpret_cast<uintptr_t>(path.items[k]));
            const uint32_t e = uint32_t(k + 7) % 32u;
            h ^= (d << (31u - e)) | (d >> e);
        }
        return h;
    }
    static bool Equal(TrackPath a, TrackPath b)
    {
        if (a.count != b.count)
            return false;
        for (int32_t k = 0; k < a.count; ++k) {
            if (a.items[k] != b.items[k])
                return false;
        }
        return true;
    }
};

// The sound an audio key plays for one sequence instance.
struct SequenceAudioEntry {
    int32_t soundId;  // -1: none playing
    int32_t direction;  // the head direction when the sound started
    int32_t emitterId;
};

// The instance an instance-track key drives for one sequence instance.
struct SequenceInstanceEntry {
    CInstanceTrackKey* key;
    int32_t objectOverride;  // -1: none
    int32_t instanceId;  // -1: none
    bool owned;  // made by the sequence instance, which destroys it
};

using SequenceAudioMap = CHashMap<TrackPath, SequenceAudioEntry, TrackPathKey>;
using SequenceInstanceMap = CHashMap<TrackPath, SequenceInstanceEntry, TrackPathKey>;

// Frees the paths the map's entries own and empties it.
template <typename Map>
void TrackPathMap_Clear(Map& map)
{
    for (auto& entry : map)
        MemoryManager_Free(entry.key.items);
    map.Clear();
}
