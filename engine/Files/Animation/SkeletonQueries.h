// What the skeleton builtins ask of a skeleton sprite or an instance's
// skeleton: names in data order, slot descriptions, bone values and slot
// colours. Lists and maps are ds structures by index, used under the DsMutex.
#pragma once

#include <cstdint>

struct SkeletonInstance;
struct SkeletonSprite;

// Append the names of the skeleton data's animations, bones, skins or slots
// to the list; nothing without list or data.
void SkeletonSprite_ListAnimations(const SkeletonSprite* sprite, int32_t list);
void SkeletonSprite_ListBones(const SkeletonSprite* sprite, int32_t list);
void SkeletonSprite_ListSkins(const SkeletonSprite* sprite, int32_t list);
void SkeletonSprite_ListSlots(const SkeletonSprite* sprite, int32_t list);
// Appends a new map per slot, owned by the list: "name", "bone" and
// "attachment", the setup attachment's name or "(none)".
void SkeletonSprite_ListSlotData(const SkeletonSprite* sprite, int32_t list);
// The same with the attachment each slot of the instance's skeleton shows.
void SkeletonInstance_ListSlotData(const SkeletonInstance* record, int32_t list);

// The numbers a map gives a bone's keys, read before any bone is looked up:
// a value's valueOf may destroy the map or take the skeleton away.
enum SkeletonBoneKey : int32_t {
    BONE_KEY_LENGTH,
    BONE_KEY_X,
    BONE_KEY_Y,
    BONE_KEY_ANGLE,
    BONE_KEY_XSCALE,
    BONE_KEY_YSCALE,
    BONE_KEY_WORLD_X,
    BONE_KEY_WORLD_Y,
    BONE_KEY_COUNT,
};
struct SkeletonBoneValues {
    float value[BONE_KEY_COUNT];
    bool found[BONE_KEY_COUNT];
};
// False when there is no map at the index.
bool SkeletonBoneValues_Read(int32_t map, SkeletonBoneValues* values);

// Bone values into a map (cleared first) and back from the keys a map had.
// False, changing nothing, when the bone or the map is missing.
bool SkeletonInstance_GetBoneData(const SkeletonInstance* record, const char* bone, int32_t map);
bool SkeletonInstance_SetBoneData(SkeletonInstance* record, const char* bone, const SkeletonBoneValues& values);
bool SkeletonInstance_GetBoneState(const SkeletonInstance* record, const char* bone, int32_t map);
// "worldX" and "worldY" away from the bone's world position move the bone
// there; else "x" and "y" are read as local values.
bool SkeletonInstance_SetBoneState(SkeletonInstance* record, const char* bone, const SkeletonBoneValues& values);

// Slot colours; a missing slot has alpha 1 and colour -1.
float SkeletonInstance_GetSlotAlpha(const SkeletonInstance* record, const char* slot);
void SkeletonInstance_SetSlotAlpha(SkeletonInstance* record, const char* slot, float alpha);
// 0xFF000000 | blue << 16 | green << 8 | red.
int32_t SkeletonInstance_GetSlotColour(const SkeletonInstance* record, const char* slot);
// Red from the low byte; the alpha stays.
void SkeletonInstance_SetSlotColour(SkeletonInstance* record, const char* slot, uint32_t colour);
