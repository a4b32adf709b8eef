// Posing an instance's skeleton for a frame: the animation state advances by
// the time the frame step stands for, then the skeleton takes the position,
// flips, root scales and angle, and the instance may move bones before the
// world transforms and bounds are made.
#include <cmath>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonBounds.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

// Runs after the animation is applied, so that code can move bones.
constexpr int32_t kEventOtherAnimationUpdate = 58;
// How far the state moves for a dirty pose of an animation without frames.
constexpr float kDirtyStepWithoutFrames = 1.0f;

// The skeleton's flips and the root bone's scales and rotation for the
// pose's scales, relative to the skeleton's own root scales.
struct RootPose {
    float flipX, flipY;
    float scaleX, scaleY;
    float rotation;
};

RootPose RootPoseOf(const SkeletonInstance* record, float xscale, float yscale, float angle)
{
    const float sx = xscale * record->baseScaleX;
    const float sy = yscale * record->baseScaleY;
    const bool mirrored = (sx < 0.0f) != (sy < 0.0f);
    return {sx < 0.0f ? -1.0f : 1.0f, sy < 0.0f ? -1.0f : 1.0f, std::fabs(sx), std::fabs(sy),
            mirrored ? -angle : angle};
}

bool IsPosed(const SkeletonInstance* record, float frame, float x, float y, const RootPose& pose)
{
    const Skeleton* skeleton = record->skeleton;
    const Bone* root = Skeleton_GetRootBone(skeleton);
    if (record->dirty || frame != record->frame || x != skeleton->x || y != skeleton->y ||
        pose.flipX != skeleton->scaleX || pose.flipY != skeleton->scaleY)
        return false;
    return !root || (pose.scaleX == root->scaleX && pose.scaleY == root->scaleY && pose.rotation == root->rotation);
}

int32_t StepDirection(float step, float frames)
{
    if (step > 0.0f && step < frames / 2.0f)
        return 1;
    if (step < 0.0f && step > -frames / 2.0f)
        return -1;
    return 0;
}

// Moves the state from the recorded frame to this one. A step that keeps the
// last step's direction goes on through the end of the animation.
void AdvanceState(SkeletonInstance* record, float frame, const CInstance* instance, const CSprite* sprite)
{
    if (!sprite && instance)
        sprite = Sprite_Get(instance->spriteIndex);
    const float frames = SkeletonInstance_GetFrameCount(record, sprite, 0);
    if (!(frames > 0.0f)) {
        if (record->dirty)
            AnimationState_Update(record->state, kDirtyStepWithoutFrames);
        return;
    }
    float to = Math_FModPositive(frame, frames);
    float from = Math_FModPositive(record->frame, frames);
    if (!record->dirty && from == to)
        return;
    const int32_t direction = StepDirection(to - from, frames);
    if (record->direction >= 1 && from > to)
        to += frames;
    else if (record->direction < 0 && from < to)
        from += frames;
    record->direction = direction;
    if (from - to >= frames - 1.0f)
        to += frames;
    const float duration = record->currentAnimation ? record->currentAnimation->duration : 0.0f;
    AnimationState_Update(record->state, (to - from) / frames * duration);
}

void ApplyPose(SkeletonInstance* record, float frame, float x, float y, const RootPose& pose)
{
    Skeleton* skeleton = record->skeleton;
    AnimationState_Apply(record->state, skeleton);
    record->frame = frame;
    skeleton->x = x;
    skeleton->y = y;
    skeleton->scaleX = pose.flipX;
    skeleton->scaleY = pose.flipY;
    if (Bone* root = Skeleton_GetRootBone(skeleton)) {
        root->scaleX = pose.scaleX;
        root->scaleY = pose.scaleY;
        root->rotation = pose.rotation;
    }
    record->dirty = false;
}

}  // namespace

void SkeletonInstance_Pose(SkeletonInstance* record, float frame, float x, float y, float xscale, float yscale,
                           float angle, CInstance* instance, const CSprite* sprite)
{
    if (!record->skeleton || !record->state)
        return;
    const RootPose pose = RootPoseOf(record, xscale, yscale, angle);
    const bool posed = IsPosed(record, frame, x, y, pose);
    if (posed && !instance)
        return;
    // Events run script code, which may delete the record (a new sprite):
    // it then stays until the pose is over, and the pose ends early.
    SkeletonPoseScope scope(record);
    if (!posed) {
        AdvanceState(record, frame, instance, sprite);
        if (scope.deleted)
            return;
        ApplyPose(record, frame, x, y, pose);
    }
    if (instance) {
        PerformOwnEvent(instance, instance, EVENT_OTHER, kEventOtherAnimationUpdate);
        if (scope.deleted)
            return;
    }
    Skeleton_UpdateWorldTransform(record->skeleton);
    if (record->bounds)
        SkeletonBounds_Update(record->bounds, record->skeleton);
}
