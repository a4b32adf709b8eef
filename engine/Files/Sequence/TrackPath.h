// TrackPath: the objects on the SequenceStack when a key is reached, which
// tell apart one key reached through different nesting paths; the key of a
// sequence instance's audio and instance-track maps.
#pragma once

#include <cstdint>
#include <cstring>

#include "Platform/Hash.h"

class CInstanceTrackKey;
class VXObjectBase;

struct TrackPath {
    int32_t count;
    // Owned by the map entry that holds the path.
    VXObjectBase** items;
};

// Each item's address, rotated by its position, folded into one word.
inline uint32_t TrackPath_Hash(TrackPath path)
{
    uint32_t h = 0;
    for (int32_t k = 0; k < path.count; ++k) {
        const auto d = uint32_t(reinterpret_cast<uintptr_t>(path.items[k]));
        const uint32_t e = uint32_t(k + 7) % 32u;
        h ^= (d << (31u - e)) | (d >> e);
    }
    return h;
}

// The maps place entries by the low bits of the hash, which the fold fills
// from the high bits of the addresses alone: paths of nearby objects would
// crowd into a few slots. Mixing is one-to-one, so the same paths collide.
struct TrackPathKey {
    static uint32_t Hash(TrackPath path)
    {
        uint32_t h = TrackPath_Hash(path);
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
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

// A copy for a map entry to own; count 0 when it could not be made.
inline TrackPath TrackPath_Copy(TrackPath path)
{
    auto* items = static_cast<VXObjectBase**>(LX_ALLOC(size_t(path.count) * sizeof(VXObjectBase*), false));
    if (!items)
        return TrackPath{0, nullptr};
    memcpy(items, path.items, size_t(path.count) * sizeof(VXObjectBase*));
    return TrackPath{path.count, items};
}

// The entry of the path takes the value, or a new entry under a copy of the
// path; false when the map could not take it.
template <typename Map, typename Value>
bool TrackPathMap_Put(Map& map, TrackPath path, const Value& value)
{
    if (auto* entry = map.Find(path)) {
        entry->value = value;
        return true;
    }
    const TrackPath copy = TrackPath_Copy(path);
    if (copy.items && map.Insert(copy, value))
        return true;
    MemoryManager_Free(copy.items);
    return false;
}

// Removes the path's entry and frees the path it owned.
template <typename Map>
void TrackPathMap_Remove(Map& map, TrackPath path)
{
    const auto* entry = map.Find(path);
    if (!entry)
        return;
    VXObjectBase** owned = entry->key.items;
    map.Remove(path);
    MemoryManager_Free(owned);
}

// Frees the paths the map's entries own and empties it.
template <typename Map>
void TrackPathMap_Clear(Map& map)
{
    for (auto& entry : map)
        MemoryManager_Free(entry.key.items);
    map.Clear();
}
