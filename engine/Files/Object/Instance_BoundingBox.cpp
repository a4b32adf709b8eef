/*
 * Works out the axis-aligned room box of an instance and stores it there together with the precise
 * and dirty flags. Compute_BoundingBox chooses the sprite, fetches its mask and passes on either
 * the stretched nine-slice box or the plain mask box; a nonzero angle brings both to Turned. The
 * arithmetic runs on exclusive right and bottom edges, and integer mode takes one off at the end
 * to make them inclusive. The previous box has to be saved before the new one is written, because
 * the collision tree is told both.
 */
#include "Files/Object/Instance_BoundingBox.h"

#include <cmath>
#include <utility>

#include "Files/Collision/CollisionTree.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance.h"
#include "Lumbrix/Options.h"

namespace {

constexpr float kInstanceBoundingBoxPi = 3.1415927f;

float RoundHalfEven(float value)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(value);
}

// Mask edges are inclusive pixels, hence the added 1. A mask from 0 to 15 with origin 8, scale 2
// and x 100 gives left 84 and right 116, stored as 115 in integer mode. Scale -2 gives left 116
// and right 84, which the swap puts in order.
InstanceBox Unrotated(const InstanceMask& mask, float x, float y, float xscale, float yscale, bool integerMode)
{
    InstanceBox box;
    box.left = (mask.left - float(mask.originX)) * xscale + x;
    box.right = xscale * (mask.right - mask.left + 1.0f) + box.left;
    box.top = (mask.top - float(mask.originY)) * yscale + y;
    box.bottom = yscale * (mask.bottom - mask.top + 1.0f) + box.top;
    if (integerMode) {
        box.left = RoundHalfEven(box.left);
        box.right = RoundHalfEven(box.right);
        box.top = RoundHalfEven(box.top);
        box.bottom = RoundHalfEven(box.bottom);
    }
    if (box.left > box.right)
        std::swap(box.left, box.right);
    if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    // Follows the swap, so a mirrored box loses the pixel on its right and bottom as well.
    if (integerMode) {
        box.right -= 1.0f;
        box.bottom -= 1.0f;
    }
    return box;
}

// The box of a local box (relative to the origin) turned by the angle.
InstanceBox Turned(const InstanceBox& local, float x, float y, float angle, bool integerMode)
{
    // A local point (u, v) lands at (c*u + s*v, c*v - s*u). The extremes of each term are taken
    // separately, so no corners are built and left may exceed right. At 90 degrees a local box 0,
    // 0, 10, 4 reaches from x to x + 4 and from y - 10 to y.
    const float l = local.left, t = local.top, r = local.right, b = local.bottom;
    const float theta = angle * kInstanceBoundingBoxPi / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    InstanceBox box;
    box.left = x + std::fmin(c * l, c * r) + std::fmin(s * t, s * b);
    box.right = x + std::fmax(c * l, c * r) + std::fmax(s * t, s * b);
    box.top = y + std::fmin(c * t, c * b) - std::fmax(s * l, s * r);
    box.bottom = y + std::fmax(c * t, c * b) - std::fmin(s * l, s * r);
    if (integerMode) {
        box.left = RoundHalfEven(box.left);
        box.top = RoundHalfEven(box.top);
        box.right = RoundHalfEven(box.right) - 1.0f;
        box.bottom = RoundHalfEven(box.bottom) - 1.0f;
    }
    return box;
}

InstanceBox Rotated(const InstanceMask& mask, float x, float y, float xscale, float yscale, float angle,
                    bool integerMode)
{
    // Ordering the mask edges first puts the extra pixel on the far side. A negative scale may
    // still reverse the result, which Turned accepts.
    const float loX = std::fmin(mask.left, mask.right), hiX = std::fmax(mask.left, mask.right);
    const float loY = std::fmin(mask.top, mask.bottom), hiY = std::fmax(mask.top, mask.bottom);
    const InstanceBox local{(loX - float(mask.originX)) * xscale, (loY - float(mask.originY)) * yscale,
                            (hiX - float(mask.originX) + 1.0f) * xscale, (hiY - float(mask.originY) + 1.0f) * yscale};
    return Turned(local, x, y, angle, integerMode);
}

}  // namespace

InstanceBox BoundingBox_FromMask(const InstanceMask& mask, float x, float y, float xscale, float yscale, float angle,
                                 bool integerMode)
{
    if (angle == 0.0f)
        return Unrotated(mask, x, y, xscale, yscale, integerMode);
    return Rotated(mask, x, y, xscale, yscale, angle, integerMode);
}

InstanceBox BoundingBox_FromNineSlice(const InstanceBox& local, float x, float y, float angle, bool integerMode)
{
    if (angle == 0.0f)
        return {x + local.left, y + local.top, x + local.right, y + local.bottom};
    // An integer-mode box comes in inclusive; the pixel added here is the one Turned removes after
    // rounding.
    InstanceBox exclusive = local;
    if (integerMode) {
        exclusive.right += 1.0f;
        exclusive.bottom += 1.0f;
    }
    return Turned(exclusive, x, y, angle, integerMode);
}

void Compute_BoundingBox(CInstance* instance, bool updateTree)
{
    ProfilerScope section(PROFILE_COMPUTE_BOUNDING_BOX);
    const InstanceBox old{instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
    // A mask set on the instance takes precedence over its sprite.
    const int32_t sprite = instance->maskIndex >= 0 ? instance->maskIndex : instance->spriteIndex;
    InstanceMask mask;
    // Without a mask the box shrinks to the instance's position and counts as up to date.
    if (!InstanceMask_Get(sprite, &mask)) {
        instance->bboxLeft = instance->bboxRight = instance->x;
        instance->bboxTop = instance->bboxBottom = instance->y;
        instance->instanceFlags &= ~(INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PRECISE);
        return;
    }
    const bool integerMode = Option_Is(OPTION_COLLISION_SWITCH);
    InstanceBox local;
    InstanceBox box;
    // The scales go into the stretched box here, so BoundingBox_FromNineSlice takes none.
    if (InstanceMask_NineSliceBox(sprite, instance->imageXScale, instance->imageYScale, &local.left, &local.top,
                                  &local.right, &local.bottom))
        box = BoundingBox_FromNineSlice(local, instance->x, instance->y, instance->imageAngle, integerMode);
    else
        box = BoundingBox_FromMask(mask, instance->x, instance->y, instance->imageXScale, instance->imageYScale,
                                   instance->imageAngle, integerMode);
    instance->bboxLeft = box.left;
    instance->bboxTop = box.top;
    instance->bboxRight = box.right;
    instance->bboxBottom = box.bottom;
    if (mask.precise)
        instance->instanceFlags |= INSTANCE_FLAG_PRECISE;
    else
        instance->instanceFlags &= ~INSTANCE_FLAG_PRECISE;
    // Box and flags are complete before the tree is told, so it meets the instance in its new
    // state.
    instance->instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    if (updateTree)
        CollisionTree_Update(instance, old.left, old.top, old.right, old.bottom);
}
