// The setters of the properties that shape an instance's mask and motion:
// each marks the bounding box out of date and tells the collision tree.
#include <cmath>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Resources.h"

namespace {

constexpr float kInstanceSettersPi = 3.1415927f;
constexpr float kSnap = 0.0001f;

// A NaN always differs.
bool Differs(float stored, float value)
{
    return !(stored == value);
}

float SnapToInteger(float value)
{
    const float nearest = std::round(value);
    return std::fabs(value - nearest) < kSnap ? nearest : value;
}

}  // namespace

void CInstance::MarkBoundingBoxDirty()
{
    instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    CollisionTree_MarkDirty(this);
}

void CInstance::SetPosition(float newX, float newY)
{
    if (!Differs(x, newX) && !Differs(y, newY) && !GetSkeleton())
        return;
    x = newX;
    y = newY;
    MarkBoundingBoxDirty();
}

void CInstance::SetImageAngle(float angle)
{
    if (!Differs(imageAngle, angle))
        return;
    imageAngle = angle;
    UpdateSimpleDraw();
    MarkBoundingBoxDirty();
}

void CInstance::SetImageXScale(float scale)
{
    if (!Differs(imageXScale, scale))
        return;
    imageXScale = scale;
    UpdateSimpleDraw();
    MarkBoundingBoxDirty();
}

void CInstance::SetImageYScale(float scale)
{
    if (!Differs(imageYScale, scale))
        return;
    imageYScale = scale;
    UpdateSimpleDraw();
    MarkBoundingBoxDirty();
}

void CInstance::SetMaskIndex(int32_t mask)
{
    if (maskIndex == mask)
        return;
    maskIndex = mask;
    FileSprites();
    MarkBoundingBoxDirty();
}

// The frame count of the new sprite keeps the image index inside it, and a
// sprite playing its own sequence then starts at its first frame key; an
// unknown sprite has no frames and leaves the skeletal state as it is.
void CInstance::SetSpriteIndex(int32_t sprite)
{
    if (sprite == spriteIndex)
        return;
    lastFrameCount = -1.0f;
    spriteIndex = sprite;
    FileSprites();
    const int32_t count = InstanceSprite_FrameCount(sprite);
    if (count >= 0)
        RemakeSkeleton();
    const float frames = count < 0 ? 0.0f : float(count);
    if (std::trunc(imageIndex) >= frames) {
        InstanceSprite_FirstFrameKey(sprite, &sequencePosition);
        imageIndex = 0.0f;
    }
    MarkBoundingBoxDirty();
}

// The state of the old sprite goes; a skeleton sprite gets a new one.
void CInstance::RemakeSkeleton()
{
    SkeletonInstance_Delete(skeletonInstance);
    skeletonInstance = nullptr;
    const SkeletonSprite* skeleton = nullptr;
    if (InstanceSprite_GetSkeleton(spriteIndex, &skeleton))
        skeletonInstance = SkeletonInstance_New(skeleton);
}

void CInstance::SetHSpeed(float value)
{
    if (!Differs(hspeed, value))
        return;
    hspeed = value;
    ComputeSpeedDirection();
}

void CInstance::SetVSpeed(float value)
{
    if (!Differs(vspeed, value))
        return;
    vspeed = value;
    ComputeSpeedDirection();
}

void CInstance::SetSpeed(float value)
{
    if (!Differs(speed, value))
        return;
    speed = value;
    ComputeHVSpeed();
}

void CInstance::SetDirection(float degrees)
{
    direction = std::fmod(degrees, 360.0f);
    if (direction < 0.0f)
        direction += 360.0f;
    ComputeHVSpeed();
}

void CInstance::SetAlarm(int32_t index, int32_t value)
{
    if (index >= 0 && index < INSTANCE_ALARMS)
        alarm[index] = value;
}

void CInstance::UpdateSimpleDraw()
{
    const bool simple = imageXScale == 1.0f && imageYScale == 1.0f && imageAngle == 0.0f && imageBlend == 0xFFFFFF &&
        imageAlpha == 1.0f;
    if (simple)
        instanceFlags |= INSTANCE_FLAG_SIMPLE_DRAW;
    else
        instanceFlags &= ~INSTANCE_FLAG_SIMPLE_DRAW;
}

void CInstance::ComputeSpeedDirection()
{
    if (hspeed != 0.0f) {
        const float a = std::atan2(vspeed, hspeed) * 180.0f / kInstanceSettersPi;
        direction = a <= 0.0f ? -a : 360.0f - a;
    } else if (vspeed > 0.0f) {
        direction = 270.0f;
    } else if (vspeed < 0.0f) {
        direction = 90.0f;
    } else {
        direction = 0.0f;
    }
    direction = std::fmod(SnapToInteger(direction), 360.0f);
    float length = std::sqrt(hspeed * hspeed + vspeed * vspeed);
    // Parts whose squares pass the floats still make a vector whose length may not.
    if (std::isinf(length))
        length = float(std::hypot(double(hspeed), double(vspeed)));
    speed = SnapToInteger(length);
    MarkBoundingBoxDirty();
}

void CInstance::ComputeHVSpeed()
{
    const float r = direction * kInstanceSettersPi / 180.0f;
    hspeed = SnapToInteger(speed * std::cos(r));
    vspeed = SnapToInteger(-speed * std::sin(r));
    MarkBoundingBoxDirty();
}
