/*
 * Answers name lookups on the shared skeleton data and frees that data as a whole. The finders go
 * through one NameIndex per kind of item, whose answer is a position in the matching array, so
 * arrays and indexes must keep the same order. SkeletonData_Dispose works from the contents
 * outwards: what the items own, the items, the name indexes, the arrays and last the data itself.
 * Pointers between items, such as a bone's parent, are not followed, so each item is freed through
 * its own array.
 */
#include "Files/Animation/SkeletonData.h"

#include <initializer_list>

#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Animation/Skeleton_NameIndex.h"
#include "Files/Animation/Skin.h"

namespace {

// Turns the index's position into the item; a negative position means the name is unknown.
template <typename T>
T* Found(T** items, const NameIndex* index, const char* name)
{
    const int32_t at = NameIndex_Find(index, name);
    return at >= 0 ? items[at] : nullptr;
}

void FreeTimeline(AnimationTimeline& timeline)
{
    // What the keys own goes first, while the arrays that lead to it still exist. Which of the
    // three arrays a timeline has depends on its type, so each is tested.
    for (int32_t k = 0; k < timeline.keyCount; ++k) {
        if (timeline.names)
            MemoryManager_Free(timeline.names[k]);
        if (timeline.drawOrders)
            MemoryManager_Free(timeline.drawOrders[k]);
        if (timeline.events && timeline.events[k]) {
            // The keyed event owns its string, but its data pointer leads to an entry of
            // SkeletonData's events, which is freed there.
            MemoryManager_Free(timeline.events[k]->stringValue);
            MemoryManager_Free(timeline.events[k]);
        }
    }
    MemoryManager_Free(timeline.frames);
    MemoryManager_Free(timeline.names);
    MemoryManager_Free(timeline.drawOrders);
    MemoryManager_Free(timeline.events);
}

void FreeAnimation(Animation* animation)
{
    if (!animation)
        return;
    // The timelines lie by value in one array, so FreeTimeline empties each and the array is freed
    // once afterwards.
    for (int32_t i = 0; i < animation->timelineCount; ++i)
        FreeTimeline(animation->timelines[i]);
    MemoryManager_Free(animation->timelines);
    MemoryManager_Free(animation->name);
    MemoryManager_Free(animation);
}

}  // namespace

int32_t AnimationTimeline_Stride(AnimationTimelineType type)
{
    // Floats per key in `frames`, the time included. A translate key takes 3 (time, x, y), so key
    // 2 starts at frames[6]; types in the default case store only the time there.
    switch (type) {
    case TIMELINE_ROTATE:
        return 2;
    case TIMELINE_TRANSLATE:
    case TIMELINE_SCALE:
        return 3;
    case TIMELINE_COLOUR:
    case TIMELINE_DARK_COLOUR:
        return 5;
    default:
        return 1;
    }
}

BoneData* SkeletonData_FindBone(const SkeletonData* data, const char* name)
{
    return data ? Found(data->bones, data->boneNames, name) : nullptr;
}

int32_t SkeletonData_FindBoneIndex(const SkeletonData* data, const char* name)
{
    // Answers the position itself, with -1 for missing data just as for an unknown name.
    return data ? NameIndex_Find(data->boneNames, name) : -1;
}

SlotData* SkeletonData_FindSlot(const SkeletonData* data, const char* name)
{
    return data ? Found(data->slots, data->slotNames, name) : nullptr;
}

int32_t SkeletonData_FindSlotIndex(const SkeletonData* data, const char* name)
{
    return data ? NameIndex_Find(data->slotNames, name) : -1;
}

Skin* SkeletonData_FindSkin(const SkeletonData* data, const char* name)
{
    return data ? Found(data->skins, data->skinNames, name) : nullptr;
}

SkeletonEventData* SkeletonData_FindEvent(const SkeletonData* data, const char* name)
{
    return data ? Found(data->events, data->eventNames, name) : nullptr;
}

Animation* SkeletonData_FindAnimation(const SkeletonData* data, const char* name)
{
    return data ? Found(data->animations, data->animationNames, name) : nullptr;
}

void SkeletonData_Dispose(SkeletonData* data)
{
    if (!data)
        return;
    for (int32_t i = 0; i < data->animationCount; ++i)
        FreeAnimation(data->animations[i]);
    for (int32_t i = 0; i < data->skinCount; ++i)
        Skin_Dispose(data->skins[i]);
    for (int32_t i = 0; i < data->slotCount; ++i) {
        // Empty entries are passed over before their fields are read, so arrays that were not
        // filled completely can be disposed too.
        if (!data->slots[i])
            continue;
        MemoryManager_Free(data->slots[i]->name);
        MemoryManager_Free(data->slots[i]->attachmentName);
        MemoryManager_Free(data->slots[i]);
    }
    for (int32_t i = 0; i < data->boneCount; ++i) {
        if (data->bones[i])
            MemoryManager_Free(data->bones[i]->name);
        MemoryManager_Free(data->bones[i]);
    }
    for (int32_t i = 0; i < data->eventCount; ++i) {
        if (!data->events[i])
            continue;
        MemoryManager_Free(data->events[i]->name);
        MemoryManager_Free(data->events[i]->stringValue);
        MemoryManager_Free(data->events[i]);
    }
    // One index for each finder's kind of item.
    for (NameIndex* index : {data->boneNames, data->slotNames, data->skinNames, data->eventNames, data->animationNames})
        NameIndex_Dispose(index);
    MemoryManager_Free(data->animations);
    MemoryManager_Free(data->skins);
    MemoryManager_Free(data->slots);
    MemoryManager_Free(data->bones);
    MemoryManager_Free(data->events);
    MemoryManager_Free(data);
}
