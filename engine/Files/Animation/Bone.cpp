/*
 * Turns each bone's local pose into a world matrix and position, and answers questions about the
 * result. A pose is reset from the bone data or changed by callers, then Bone_UpdateWorldTransform
 * combines it with the parent's finished transform, or with the skeleton's position and flips for
 * a root. The rotation, scale and point conversions read only that stored result, so they lag
 * behind the pose until the next update. The y-down switch is one setting shared by every
 * skeleton.
 */
#include "Files/Animation/Bone.h"

#include <cmath>
#include <numbers>

#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"

namespace {

// Read when a root bone is updated; children take the flip over through their parent's matrix, so
// a change shows only after the next update.
bool g_YDown = false;

constexpr float kDegrees = float(180.0 / std::numbers::pi);
constexpr float kRadians = float(std::numbers::pi / 180.0);

}  // namespace

void Bone_SetYDown(bool yDown)
{
    g_YDown = yDown;
}

bool Bone_IsYDown()
{
    return g_YDown;
}

void Bone_SetToSetupPose(Bone* bone)
{
    const BoneData* data = bone->data;
    bone->x = data->x;
    bone->y = data->y;
    bone->rotation = data->rotation;
    bone->scaleX = data->scaleX;
    bone->scaleY = data->scaleY;
}

// The parent must already be updated in this pass, or the child follows its old place.
void Bone_UpdateWorldTransform(Bone* bone)
{
    const float radians = bone->rotation * kRadians;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    // Rotation times scale: at 90 degrees with scaleX 2, la is about 0 and lc about 2, so the
    // bone's x axis points along +y at double length.
    const float la = cosine * bone->scaleX;
    const float lb = -sine * bone->scaleY;
    const float lc = sine * bone->scaleX;
    const float ld = cosine * bone->scaleY;
    bone->appliedRotation = bone->rotation;
    const Bone* parent = bone->parent;
    if (!parent) {
        const Skeleton* skeleton = bone->skeleton;
        const float sx = skeleton->scaleX;
        // The flip turns over the bone's y but not the skeleton's own: with y-down on, scaleY 1,
        // bone y 10 and skeleton y 100, worldY is 90.
        const float sy = g_YDown ? -skeleton->scaleY : skeleton->scaleY;
        bone->a = la * sx;
        bone->b = lb * sx;
        bone->c = lc * sy;
        bone->d = ld * sy;
        bone->worldX = bone->x * sx + skeleton->x;
        bone->worldY = bone->y * sy + skeleton->y;
        return;
    }
    // Parent matrix times local matrix. The order matters: the child's pose is expressed in the
    // parent's turned and scaled axes.
    bone->a = parent->a * la + parent->b * lc;
    bone->b = parent->a * lb + parent->b * ld;
    bone->c = parent->c * la + parent->d * lc;
    bone->d = parent->c * lb + parent->d * ld;
    bone->worldX = parent->a * bone->x + parent->b * bone->y + parent->worldX;
    bone->worldY = parent->c * bone->x + parent->d * bone->y + parent->worldY;
}

float Bone_GetWorldRotationX(const Bone* bone)
{
    return std::atan2(bone->c, bone->a) * kDegrees;
}

// This is the direction of the bone's y axis, so an unrotated, unflipped bone gives 90, not 0.
float Bone_GetWorldRotationY(const Bone* bone)
{
    return std::atan2(bone->d, bone->b) * kDegrees;
}

// A length is never negative, so a flip does not show in the result.
float Bone_GetWorldScaleX(const Bone* bone)
{
    return std::hypot(bone->a, bone->c);
}

float Bone_GetWorldScaleY(const Bone* bone)
{
    return std::hypot(bone->b, bone->d);
}

void Bone_WorldToLocal(const Bone* bone, float worldX, float worldY, float* localX, float* localY)
{
    // The position is taken off first, then the 2x2 matrix is inverted through its determinant,
    // undoing Bone_LocalToWorld.
    const float determinant = bone->a * bone->d - bone->b * bone->c;
    const float x = worldX - bone->worldX;
    const float y = worldY - bone->worldY;
    // A bone scaled to nothing has no inverse: every point is its origin.
    if (determinant == 0.0f) {
        *localX = 0.0f;
        *localY = 0.0f;
        return;
    }
    *localX = (x * bone->d - y * bone->b) / determinant;
    *localY = (y * bone->a - x * bone->c) / determinant;
}

void Bone_LocalToWorld(const Bone* bone, float localX, float localY, float* worldX, float* worldY)
{
    *worldX = bone->a * localX + bone->b * localY + bone->worldX;
    *worldY = bone->c * localX + bone->d * localY + bone->worldY;
}
