// Skeleton data: the shared, unposed description of a skeleton that the
// reader makes from JSON (docs/skeleton-formats.md): bones, slots, skins,
// events and animations, each found by name. Skeletons are made from it.
#pragma once

#include <cstdint>

#include "Files/Animation/SkeletonColour.h"

struct NameIndex;
struct Skin;

enum SkeletonBlendMode : int32_t {
    SKELETON_BLEND_NORMAL = 0,
    SKELETON_BLEND_ADDITIVE = 1,
    SKELETON_BLEND_MULTIPLY = 2,
    SKELETON_BLEND_SCREEN = 3,
};

struct BoneData {
    int32_t index;
    char* name;
    BoneData* parent;
    float length;
    float x;
    float y;
    float rotation;
    float scaleX;
    float scaleY;
};

struct SlotData {
    int32_t index;
    char* name;
    BoneData* boneData;
    char* attachmentName;
    SkeletonBlendMode blendMode;
    SkeletonColour colour;
    bool hasDarkColour;
    SkeletonColour darkColour;
};

struct SkeletonEventData {
    char* name;
    int32_t intValue;
    float floatValue;
    char* stringValue;
};

// An event keyed in an animation.
struct SkeletonEvent {
    SkeletonEventData* data;
    float time;
    int32_t intValue;
    float floatValue;
    char* stringValue;
};

enum AnimationTimelineType : int32_t {
    TIMELINE_ROTATE = 0,
    TIMELINE_TRANSLATE = 1,
    TIMELINE_SCALE = 2,
    TIMELINE_ATTACHMENT = 3,
    TIMELINE_COLOUR = 4,
    TIMELINE_DARK_COLOUR = 5,
    TIMELINE_DRAW_ORDER = 6,
    TIMELINE_EVENT = 7,
};

// Keys of one value of one bone or slot. `frames` holds, per key, its time
// and then its values: rotate 1, translate 2 (x, y), scale 2 (x, y), colour
// and dark colour 4 (r, g, b, a), the others none (AnimationTimeline_Stride).
struct AnimationTimeline {
    AnimationTimelineType type;
    // The bone or slot index; -1 for draw order and events.
    int32_t target;
    int32_t keyCount;
    float* frames;
    // Attachment keys: the name per key, null for none.
    char** names;
    // Draw order keys: the slot indices in draw order per key, null for the setup order.
    int32_t** drawOrders;
    // Event keys.
    SkeletonEvent** events;
};

struct Animation {
    char* name;
    // Seconds, up to the last key.
    float duration;
    int32_t timelineCount;
    AnimationTimeline* timelines;
};

struct SkeletonData {
    int32_t boneCount;
    BoneData** bones;
    int32_t slotCount;
    SlotData** slots;
    int32_t skinCount;
    Skin** skins;
    Skin* defaultSkin;
    int32_t eventCount;
    SkeletonEventData** events;
    int32_t animationCount;
    Animation** animations;
    NameIndex* boneNames;
    NameIndex* slotNames;
    NameIndex* skinNames;
    NameIndex* eventNames;
    NameIndex* animationNames;
};

int32_t AnimationTimeline_Stride(AnimationTimelineType type);

// Null (or -1) when nothing has that name.
BoneData* SkeletonData_FindBone(const SkeletonData* data, const char* name);
int32_t SkeletonData_FindBoneIndex(const SkeletonData* data, const char* name);
SlotData* SkeletonData_FindSlot(const SkeletonData* data, const char* name);
int32_t SkeletonData_FindSlotIndex(const SkeletonData* data, const char* name);
Skin* SkeletonData_FindSkin(const SkeletonData* data, const char* name);
SkeletonEventData* SkeletonData_FindEvent(const SkeletonData* data, const char* name);
Animation* SkeletonData_FindAnimation(const SkeletonData* data, const char* name);

// Frees the data with its skins, attachments and animations.
void SkeletonData_Dispose(SkeletonData* data);
