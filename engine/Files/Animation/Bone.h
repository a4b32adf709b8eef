// Bones: a local pose (position, rotation in degrees counter-clockwise,
// scales) and the world transform made from it and the parent's: world =
// a b / c d applied to a point, then worldX, worldY. With the y-down switch
// on, the whole skeleton is turned over for screens whose y grows downward.
#pragma once

#include <cstdint>

struct BoneData;
struct Skeleton;

struct Bone {
    BoneData* data;
    Skeleton* skeleton;
    Bone* parent;
    float x;
    float y;
    float rotation;
    float scaleX;
    float scaleY;
    // The rotation the last world transform was made with.
    float appliedRotation;
    float a;
    float b;
    float c;
    float d;
    float worldX;
    float worldY;
};

void Bone_SetYDown(bool yDown);
bool Bone_IsYDown();

void Bone_SetToSetupPose(Bone* bone);
// From the local pose and the parent's world transform (the skeleton's
// position and flips for the root).
void Bone_UpdateWorldTransform(Bone* bone);

float Bone_GetWorldRotationX(const Bone* bone);
float Bone_GetWorldRotationY(const Bone* bone);
float Bone_GetWorldScaleX(const Bone* bone);
float Bone_GetWorldScaleY(const Bone* bone);

// A point between world space and the bone's own space.
void Bone_WorldToLocal(const Bone* bone, float worldX, float worldY, float* localX, float* localY);
void Bone_LocalToWorld(const Bone* bone, float localX, float localY, float* worldX, float* worldY);
