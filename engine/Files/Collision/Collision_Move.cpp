#include "Files/Collision/Collision_Move.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "Files/Base/Random.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Room/Room.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr float kRadians = 3.1415927f / 180.0f;
constexpr int32_t kDefaultSteps = 1000;
constexpr int32_t kRandomTries = 100;
constexpr float kIntRange = 2147483648.0f;
// A contact walk still going after this many steps looks for what it could
// meet; once past all of it, the rest of the walk is free.
constexpr int32_t kContactLookAfter = 1000;
// A free rest of the walk up to this many steps is walked as the steps would
// go; a longer one is taken in one move along the line.
constexpr int32_t kContactWalkedRest = 1 << 20;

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

struct ContactBox {
    float left, top, right, bottom;
};

// A box as the collision tests see it, brought up to date.
ContactBox ContactBox_Of(CInstance* instance)
{
    if (!Instance_UpdateSkeletonBox(instance) && (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY))
        Compute_BoundingBox(instance, true);
    return {instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
}

// Room for the collision tests' edge margins and for the rounding of a box
// computed at another place, which grows with the coordinates.
float ContactBox_Margin(float a, float b)
{
    return 4.0f + 1e-6f * (std::fabs(a) + std::fabs(b));
}

// Whether a box moving by (d per step) along one axis, from [low, high], is
// past [otherLow, otherHigh] for good, or beside it without moving on that axis.
bool ContactBox_Clear(float low, float high, float d, float otherLow, float otherHigh)
{
    return (d >= 0.0f && otherHigh + ContactBox_Margin(otherHigh, low) < low) ||
        (d <= 0.0f && otherLow - ContactBox_Margin(otherLow, high) > high);
}

// Whether any place test of a walk may meet the instance. An instance whose
// activation changed in this step stays on its old list until the step
// ends: the tree's tests meet one activated, and a rollback session's place
// free test, walking the active list, one deactivated.
bool ContactCandidate(const CInstance* c, bool active, bool againstAll)
{
    constexpr uint32_t kNeverMeets = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED;
    if ((c->instanceFlags & kNeverMeets) || (!active && !c->IsLive()))
        return false;
    return againstAll || (c->instanceFlags & INSTANCE_FLAG_SOLID);
}

// What a walk of self's box along (dx, dy) could still meet: the box around
// every candidate of the place tests that is not already behind the walk or
// beside it. None when nothing lies ahead.
struct ContactReach {
    float x0, y0;  // where self stood when the boxes were taken
    ContactBox self;
    ContactBox ahead;
    bool any = false;

    ContactReach(CInstance* instance, float dx, float dy, bool againstAll)
        : x0(instance->x), y0(instance->y), self(ContactBox_Of(instance))
    {
        if (!Room_Current)
            return;
        for (const bool active : {true, false}) {
            for (CInstance* c = active ? Room_Current->activeHead : Room_Current->inactiveHead; c;
                 c = c->nextInstance) {
                if (c != instance && ContactCandidate(c, active, againstAll))
                    Consider(ContactBox_Of(c), dx, dy);
            }
        }
    }

    void Consider(const ContactBox& box, float dx, float dy)
    {
        // A box with a NaN meets nothing.
        if (std::isnan(box.left) || std::isnan(box.top) || std::isnan(box.right) || std::isnan(box.bottom))
            return;
        if (ContactBox_Clear(self.left, self.right, dx, box.left, box.right) ||
            ContactBox_Clear(self.top, self.bottom, dy, box.top, box.bottom))
            return;
        Take(box);
    }

    void Take(const ContactBox& box)
    {
        if (!any) {
            ahead = box;
            any = true;
            return;
        }
        ahead = {std::min(ahead.left, box.left), std::min(ahead.top, box.top), std::max(ahead.right, box.right),
                 std::max(ahead.bottom, box.bottom)};
    }

    // Whether self, now at (x, y) on its walk, has passed everything ahead.
    bool Passed(float x, float y, float dx, float dy) const
    {
        if (!any)
            return true;
        const float sx = x - x0, sy = y - y0;
        return (dx != 0.0f && ContactBox_Clear(self.left + sx, self.right + sx, dx, ahead.left, ahead.right)) ||
            (dy != 0.0f && ContactBox_Clear(self.top + sy, self.bottom + sy, dy, ahead.top, ahead.bottom));
    }
};

// The rest of a walk with nothing left to meet: step by step as the walk
// goes, or, for a long rest, in one move to where the line takes it.
void WalkFreeRest(CInstance* instance, float dx, float dy, int32_t rest)
{
    float x = instance->x, y = instance->y;
    if (rest > kContactWalkedRest) {
        x = float(double(x) + double(dx) * rest);
        y = float(double(y) + double(dy) * rest);
        instance->SetPosition(x, y);
        return;
    }
    for (int32_t i = 0; i < rest && (x + dx != x || y + dy != y); ++i) {
        x += dx;
        y += dy;
    }
    instance->SetPosition(x, y);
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
    std::optional<ContactReach> reach;
    for (int32_t i = 0; i < steps; ++i) {
        if (i == kContactLookAfter)
            reach.emplace(instance, dx, dy, againstAll);
        if (reach && reach->Passed(instance->x, instance->y, dx, dy)) {
            WalkFreeRest(instance, dx, dy, steps - i);
            return;
        }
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
