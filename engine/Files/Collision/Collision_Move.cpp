#include "Files/Collision/Collision_Move.h"

#include <cmath>
#include <cstdint>

#include "Files/Base/Random.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Room/Room.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr float kRadians = 3.1415927f / 180.0f;
constexpr int32_t kDefaultSteps = 1000;
constexpr int32_t kRandomTries = 100;
constexpr float kIntRange = 2147483648.0f;

CInstance* MovingInstance(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    if (!instance)
        Error_Print("current self is not an instance");
    return instance;
}

bool IsFree(CInstance* instance, float x, float y, bool againstAll)
{
    return againstAll ? Command_PlaceEmpty(instance, x, y, TARGET_ALL) : Command_PlaceFree(instance, x, y);
}

// A maximum past the int range, infinite included, is held to it: the
// instance still stops at contact. One that is not a number is the default.
int32_t StepCount(float maxDistance)
{
    if (!(maxDistance > 0.0f))
        return kDefaultSteps;
    const float rounded = std::nearbyint(maxDistance);
    return rounded >= kIntRange ? INT32_MAX : int32_t(rounded);
}

// A step too small to change a coordinate leaves every later step where it is.
bool Moves(const CInstance* instance, float x, float y)
{
    return x != instance->x || y != instance->y;
}

bool FreeAtAngle(CInstance* instance, float degrees, bool againstAll)
{
    const float a = degrees * kRadians;
    return IsFree(instance, instance->x + std::cos(a) * instance->speed, instance->y - std::sin(a) * instance->speed,
                  againstAll);
}

void BounceSimple(CInstance* instance, bool againstAll)
{
    const float x = instance->x, y = instance->y;
    const bool h = IsFree(instance, x + instance->hspeed, y, againstAll);
    const bool v = IsFree(instance, x, y + instance->vspeed, againstAll);
    const bool d = IsFree(instance, x + instance->hspeed, y + instance->vspeed, againstAll);
    if (!h) {
        instance->SetHSpeed(-instance->hspeed);
        if (v)
            return;
    } else if (v) {
        if (d)
            return;
        instance->SetHSpeed(-instance->hspeed);
    }
    instance->SetVSpeed(-instance->vspeed);
}

void BounceAdvanced(CInstance* instance, bool againstAll, bool blocked)
{
    const float r = std::nearbyint(instance->direction / 10.0f) * 10.0f;
    float cw = r, ccw = r;
    for (int k = 1; k <= 35; ++k) {
        cw = r - 10.0f * float(k);
        if (FreeAtAngle(instance, cw, againstAll))
            break;
        blocked = true;
    }
    for (int k = 1; k <= 35; ++k) {
        ccw = r + 10.0f * float(k);
        if (FreeAtAngle(instance, ccw, againstAll)) {
            if (!blocked)
                return;
            break;
        }
        blocked = true;
    }
    instance->SetDirection(ccw + cw + 180.0f - r);
}

struct RandomRange {
    int32_t left, top, right, bottom;
};

RandomRange AllowedRandomRange(CInstance* instance)
{
    const float width = float(Room_Current->width);
    const float height = float(Room_Current->height);
    if (InstanceSprite_FrameCount(instance->spriteIndex) < 0 && InstanceSprite_FrameCount(instance->maskIndex) < 0)
        return {0, 0, int32_t(width), int32_t(height)};
    Compute_BoundingBox(instance, true);
    const float x = instance->x;
    const float y = instance->y;
    return {int32_t(std::lround(x - instance->bboxLeft)), int32_t(std::lround(y - instance->bboxTop)),
            int32_t(std::lround(width + x - instance->bboxRight)),
            int32_t(std::lround(height + y - instance->bboxBottom))};
}

float SnapDown(int32_t c, float snap)
{
    if (!(snap > 0.0f))
        return float(c);
    const float steps = std::floor(float(c) / snap);
    // No steps of an infinite snap is 0, not the NaN of 0 times infinity.
    if (steps == 0.0f)
        return steps;
    // Steps past the float range, of a snap finer than the coordinate's
    // precision, leave the coordinate rather than make it infinite.
    const float snapped = steps * snap;
    return std::isfinite(snapped) ? snapped : float(c);
}

}  // namespace

void Command_MoveBounce(VXObjectBase* self, bool advanced, bool againstAll)
{
    CInstance* instance = MovingInstance(self);
    if (!instance)
        return;
    bool stuck = false;
    if (!IsFree(instance, instance->x, instance->y, againstAll)) {
        instance->SetPosition(instance->xprevious, instance->yprevious);
        stuck = true;
    }
    if (advanced)
        BounceAdvanced(instance, againstAll, stuck);
    else
        BounceSimple(instance, againstAll);
}

void Command_MoveContact(VXObjectBase* self, float direction, float maxDistance, bool againstAll)
{
    CInstance* instance = MovingInstance(self);
    if (!instance || !Motion_Finite({direction}) || !IsFree(instance, instance->x, instance->y, againstAll))
        return;
    const float dx = std::cos(direction * kRadians), dy = -std::sin(direction * kRadians);
    const int32_t steps = StepCount(maxDistance);
    for (int32_t i = 0; i < steps; ++i) {
        const float x = instance->x + dx, y = instance->y + dy;
        if (!Moves(instance, x, y) || !IsFree(instance, x, y, againstAll))
            return;
        instance->SetPosition(x, y);
    }
}

void Command_MoveOutside(VXObjectBase* self, float direction, float maxDistance, bool againstAll)
{
    CInstance* instance = MovingInstance(self);
    if (!instance || !Motion_Finite({direction}) || IsFree(instance, instance->x, instance->y, againstAll))
        return;
    const float dx = std::cos(direction * kRadians), dy = -std::sin(direction * kRadians);
    const int32_t steps = StepCount(maxDistance);
    for (int32_t i = 0; i < steps; ++i) {
        if (!Moves(instance, instance->x + dx, instance->y + dy))
            return;
        instance->SetPosition(instance->x + dx, instance->y + dy);
        if (IsFree(instance, instance->x, instance->y, againstAll))
            return;
    }
}

void Command_MoveRandom(VXObjectBase* self, float hsnap, float vsnap)
{
    CInstance* instance = MovingInstance(self);
    if (!instance || !Room_Current)
        return;
    const RandomRange range = AllowedRandomRange(instance);
    for (int32_t attempt = 0; attempt < kRandomTries; ++attempt) {
        const float x = SnapDown(range.left + int32_t(Random_Int(range.right - range.left)), hsnap);
        const float y = SnapDown(range.top + int32_t(Random_Int(range.bottom - range.top)), vsnap);
        if (Command_PlaceFree(self, x, y)) {
            instance->SetPosition(x, y);
            return;
        }
    }
}
