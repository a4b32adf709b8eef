#include "Files/Collision/Collision_Move.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Files/Base/Random.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Collision/RTree.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Room/Room.h"
#include "Lumbrix/FrameState.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr float kRadians = 3.1415927f / 180.0f;
constexpr int32_t kDefaultSteps = 1000;
constexpr int32_t kRandomTries = 100;
constexpr float kIntRange = 2147483648.0f;
// A contact walk still going after this many steps looks ahead for what it
// could meet, over as many steps again as it has taken; a stretch with
// nothing in it is taken at once.
constexpr int32_t kContactLookAfter = 1000;
// A stretch this short with something in reach is stepped.
constexpr int32_t kContactSteppedStretch = 64;
// A free rest of the walk up to this many steps ends exactly where its steps
// would; a longer one goes on along the line for as many steps as it counts.
constexpr int32_t kContactWalkedRest = 1 << 20;
// A step component this small is the rounding of a right angle (the float
// radians of 90, 180 or 270 degrees and their turns), not a slope: its
// coordinate ends where the steps leave it however long the walk.
constexpr float kContactCrossStep = 1.0f / float(1 << 20);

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

// How many steps from c, each adding what the first adds (c to next), stay
// inside the binary order of magnitude of c with their rounding unchanged;
// 1 when that is not sure.
int64_t FloatStepsTogether(float c, float d, float next)
{
    const double magnitude = std::fabs(double(c));
    if (magnitude < double(FLT_MIN))
        return 1;
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const double low = std::ldexp(1.0, exponent - 1), high = std::ldexp(1.0, exponent);
    const double unit = std::ldexp(1.0, exponent - 24);
    const double step = double(next) - double(c);
    const bool away = (c > 0.0f) == (d > 0.0f);
    const double room = away ? high - magnitude - std::fabs(double(d)) - unit
                             : magnitude - std::fabs(double(d)) - unit - low;
    // Two steps that add the same round alike from either parity of the
    // last place, so that every step inside the order of magnitude does.
    if (room < std::fabs(step) || double(next + d) - double(next) != step)
        return 1;
    return int64_t(room / std::fabs(step)) + 1;
}

// Where n one-pixel steps of d take the coordinate c in floats, as stepping
// one at a time would, at the cost of a few steps for each binary order of
// magnitude passed: inside one, every step adds the same.
float FloatWalk(float c, float d, int64_t n)
{
    if (!std::isfinite(c))
        return c;
    while (n > 0) {
        const float next = c + d;
        if (next == c)
            return c;
        const int64_t together = std::min(n, FloatStepsTogether(c, d, next));
        c = together > 1 ? float(double(c) + (double(next) - double(c)) * double(together)) : next;
        n -= together;
    }
    return c;
}

// Whether the walk's place tests walk the active list rather than search
// the collision tree: a rollback session's place free test does.
bool ContactWalksList(bool againstAll)
{
    return Run_IsRollbackActive() && !againstAll;
}

// Whether a place test of a walk may meet the instance: what the collision
// tree holds for the tests that search it (an instance whose activation
// changed in this step is met as the tree has it), and the solid instances
// of the active list for a rollback session's place free test, which walks
// that list.
bool ContactCandidate(const CInstance* c, const CInstance* self, bool fromTree, bool againstAll)
{
    if (c == self || c->objectKind != OBJECT_KIND_INSTANCE)
        return false;
    constexpr uint32_t kNeverMeets = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED;
    if ((c->instanceFlags & kNeverMeets) || (fromTree && !c->IsLive()))
        return false;
    return againstAll || (c->instanceFlags & INSTANCE_FLAG_SOLID);
}

// What a stretch of steps of self's box along (dx, dy) could meet: the box
// around every candidate of the place tests that lies within the stretch's
// reach and is not behind the walk or beside it. None when nothing does.
struct ContactReach {
    float x0, y0;  // where self stood when the boxes were taken
    ContactBox self;
    ContactBox ahead;
    bool any = false;

    ContactReach(CInstance* instance, float dx, float dy, int32_t steps, bool againstAll)
        : x0(instance->x), y0(instance->y), self(ContactBox_Of(instance))
    {
        if (!Room_Current)
            return;
        if (ContactWalksList(againstAll)) {
            for (CInstance* c = Room_Current->activeHead; c; c = c->nextInstance) {
                if (ContactCandidate(c, instance, false, againstAll))
                    Consider(ContactBox_Of(c), dx, dy);
            }
            return;
        }
        CollisionTree_UpdateDirty();
        // Where the stretch's float steps take self, which rounding can put
        // further along an axis than the line goes.
        const float ex = float(double(FloatWalk(x0, dx, steps)) - double(x0));
        const float ey = float(double(FloatWalk(y0, dy, steps)) - double(y0));
        const float left = std::min(self.left, self.left + ex), right = std::max(self.right, self.right + ex);
        const float top = std::min(self.top, self.top + ey), bottom = std::max(self.bottom, self.bottom + ey);
        const float min[2] = {left - ContactBox_Margin(left, right), top - ContactBox_Margin(top, bottom)};
        const float max[2] = {right + ContactBox_Margin(left, right), bottom + ContactBox_Margin(top, bottom)};
        struct Search {
            ContactReach* reach;
            CInstance* self;
            float dx, dy;
            bool againstAll;
        } search{this, instance, dx, dy, againstAll};
        CollisionTree_Get()->Search(
            min, max,
            [](CInstance* c, void* context) {
                const Search& at = *static_cast<const Search*>(context);
                if (ContactCandidate(c, at.self, true, at.againstAll))
                    at.reach->Consider(ContactBox_Of(c), at.dx, at.dy);
                return true;
            },
            &search);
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

// Where a long free rest ends: as far along the line as its steps count, a
// coordinate that the direction only moves by the rounding of a right angle
// kept where its steps leave it.
float FreeRestEnd(float c, float d, int64_t rest)
{
    if (rest <= kContactWalkedRest || std::fabs(d) < kContactCrossStep)
        return FloatWalk(c, d, rest);
    return float(double(c) + double(d) * double(rest));
}

// A contact walk after its first steps: stretches of steps with nothing in
// reach are taken together, the others step by step with the place tests.
class ContactWalk {
public:
    ContactWalk(CInstance* instance, float dx, float dy, bool againstAll)
        : m_instance(instance), m_dx(dx), m_dy(dy), m_againstAll(againstAll)
    { }

    // One step with its place test; false when the walk ends there.
    bool Step()
    {
        m_free = 0;
        const float x = m_instance->x + m_dx, y = m_instance->y + m_dy;
        if (!Moves(m_instance, x, y) || !IsFree(m_instance, x, y, m_againstAll))
            return false;
        m_instance->SetPosition(x, y);
        return true;
    }

    // The steps from `taken` up to `steps`. A stretch with something in
    // reach is looked at again by halves down to a few steps, which are
    // stepped; one with nothing is taken at once, and the next is twice as
    // long. A walk of the active list looks once, over the whole rest.
    void Finish(int32_t taken, int32_t steps)
    {
        const bool once = ContactWalksList(m_againstAll);
        int32_t stretch = taken;
        while (taken < steps) {
            stretch = once ? steps - taken : std::min(stretch, steps - taken);
            const ContactReach reach(m_instance, m_dx, m_dy, stretch, m_againstAll);
            if (reach.any && !once && stretch > kContactSteppedStretch) {
                stretch /= 2;
                continue;
            }
            const int32_t end = taken + stretch;
            for (; taken < end && !reach.Passed(m_instance->x, m_instance->y, m_dx, m_dy); ++taken) {
                if (!Step())
                    return;
            }
            TakeFree(end - taken);
            taken = end;
            if (!reach.any)
                stretch = stretch > INT32_MAX / 2 ? INT32_MAX : stretch * 2;
        }
        if (m_free > 0)
            m_instance->SetPosition(FreeRestEnd(m_freeX, m_dx, m_free), FreeRestEnd(m_freeY, m_dy, m_free));
    }

private:
    // Steps with nothing to meet, taken exactly as stepping would take them;
    // the free rest that ends the walk counts from where they began.
    void TakeFree(int32_t steps)
    {
        if (steps <= 0)
            return;
        if (m_free == 0) {
            m_freeX = m_instance->x;
            m_freeY = m_instance->y;
        }
        m_free += steps;
        m_instance->SetPosition(FloatWalk(m_freeX, m_dx, m_free), FloatWalk(m_freeY, m_dy, m_free));
    }

    CInstance* m_instance;
    float m_dx, m_dy;
    bool m_againstAll;
    float m_freeX = 0.0f, m_freeY = 0.0f;
    int64_t m_free = 0;  // free steps since (m_freeX, m_freeY)
};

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
    ContactWalk walk(instance, dx, dy, againstAll);
    const int32_t first = std::min(steps, kContactLookAfter);
    for (int32_t i = 0; i < first; ++i) {
        if (!walk.Step())
            return;
    }
    walk.Finish(first, steps);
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
