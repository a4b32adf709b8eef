// Bone values through ds_maps: the setup values of the skeleton data and the
// current values of the instance's skeleton, read into a map or set from
// the keys a map holds.
#include <cmath>

#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonQueries.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"

namespace {

// How near a given world position must be to the bone's own for the local
// keys to count instead.
constexpr float kWorldTolerance = 0.01f;

BoneData* DataBone(const SkeletonInstance* record, const char* name)
{
    return record->data && name ? SkeletonData_FindBone(record->data, name) : nullptr;
}

Bone* PosedBone(const SkeletonInstance* record, const char* name)
{
    return record->skeleton && name ? Skeleton_FindBone(record->skeleton, name) : nullptr;
}

void AddReal(CDS_Map* map, const char* key, float value)
{
    map->AddPair(key, double(value), nullptr);
}

// The map keys of SkeletonBoneKey, in its order.
constexpr const char* kBoneKeys[BONE_KEY_COUNT] = {"length", "x", "y", "angle", "xscale", "yscale", "worldX", "worldY"};

// The value of a key the map had into *out; *out kept otherwise.
void Take(const SkeletonBoneValues& values, SkeletonBoneKey key, float* out)
{
    if (values.found[key])
        *out = values.value[key];
}

void ReadLocalValues(const SkeletonBoneValues& values, Bone* bone)
{
    Take(values, BONE_KEY_ANGLE, &bone->rotation);
    Take(values, BONE_KEY_XSCALE, &bone->scaleX);
    Take(values, BONE_KEY_YSCALE, &bone->scaleY);
}

// A world position off the bone's own moves it there, in its parent's space.
void ReadPosition(const SkeletonBoneValues& values, Bone* bone)
{
    float worldX = bone->worldX;
    float worldY = bone->worldY;
    Take(values, BONE_KEY_WORLD_X, &worldX);
    Take(values, BONE_KEY_WORLD_Y, &worldY);
    if (std::fabs(worldX - bone->worldX) <= kWorldTolerance && std::fabs(worldY - bone->worldY) <= kWorldTolerance) {
        Take(values, BONE_KEY_X, &bone->x);
        Take(values, BONE_KEY_Y, &bone->y);
        return;
    }
    Bone_WorldToLocal(bone->parent ? bone->parent : bone, worldX, worldY, &bone->x, &bone->y);
}

}  // namespace

bool SkeletonInstance_GetBoneData(const SkeletonInstance* record, const char* name, int32_t index)
{
    DsMutexGuard lock;
    CDS_Map* map = DS_Map(index);
    const BoneData* bone = DataBone(record, name);
    if (!map || !bone)
        return false;
    map->Clear();
    AddReal(map, "length", bone->length);
    AddReal(map, "x", bone->x);
    AddReal(map, "y", bone->y);
    AddReal(map, "angle", bone->rotation);
    AddReal(map, "xscale", bone->scaleX);
    AddReal(map, "yscale", bone->scaleY);
    map->AddPair("parent", 0.0, bone->parent ? bone->parent->name : "");
    return true;
}

bool SkeletonBoneValues_Read(int32_t map, SkeletonBoneValues* values)
{
    return DsMap_ReadReals(map, kBoneKeys, BONE_KEY_COUNT, values->value, values->found);
}

bool SkeletonInstance_SetBoneData(SkeletonInstance* record, const char* name, const SkeletonBoneValues& values)
{
    BoneData* bone = DataBone(record, name);
    if (!bone)
        return false;
    Take(values, BONE_KEY_LENGTH, &bone->length);
    Take(values, BONE_KEY_X, &bone->x);
    Take(values, BONE_KEY_Y, &bone->y);
    Take(values, BONE_KEY_ANGLE, &bone->rotation);
    Take(values, BONE_KEY_XSCALE, &bone->scaleX);
    Take(values, BONE_KEY_YSCALE, &bone->scaleY);
    return true;
}

bool SkeletonInstance_GetBoneState(const SkeletonInstance* record, const char* name, int32_t index)
{
    DsMutexGuard lock;
    CDS_Map* map = DS_Map(index);
    const Bone* bone = PosedBone(record, name);
    if (!map || !bone)
        return false;
    map->Clear();
    AddReal(map, "x", bone->x);
    AddReal(map, "y", bone->y);
    AddReal(map, "angle", bone->rotation);
    AddReal(map, "xscale", bone->scaleX);
    AddReal(map, "yscale", bone->scaleY);
    AddReal(map, "worldX", bone->worldX);
    AddReal(map, "worldY", bone->worldY);
    AddReal(map, "worldAngleX", Bone_GetWorldRotationX(bone));
    AddReal(map, "worldAngleY", Bone_GetWorldRotationY(bone));
    AddReal(map, "worldScaleX", Bone_GetWorldScaleX(bone));
    AddReal(map, "worldScaleY", Bone_GetWorldScaleY(bone));
    AddReal(map, "appliedAngle", bone->appliedRotation);
    if (bone->parent)
        map->AddPair("parent", 0.0, bone->parent->data->name);
    return true;
}

bool SkeletonInstance_SetBoneState(SkeletonInstance* record, const char* name, const SkeletonBoneValues& values)
{
    Bone* bone = PosedBone(record, name);
    if (!bone)
        return false;
    ReadLocalValues(values, bone);
    ReadPosition(values, bone);
    return true;
}
