#include "Files/Object/Instance_Motion.h"

#include <cmath>

#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Room/Room.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr float kMotionDegreesToRadians = 3.1415927f / 180.0f;
constexpr double kAligned = 0.001;

enum PathEndAction : int32_t {
    PATH_END_STOP = 0,
    PATH_END_RESTART = 1,
    PATH_END_CONTINUE = 2,
    PATH_END_REVERSE = 3,
};

// Adds a vector to hspeed and vspeed; the setters recompute speed and
// direction. A sum that is not a finite vector is refused.
void AddVector(CInstance* instance, float direction, float length)
{
    const float a = direction * kMotionDegreesToRadians;
    const float h = instance->hspeed + std::cos(a) * length;
    const float v = instance->vspeed - std::sin(a) * length;
    if (!Motion_VectorFinite(h, v))
        return;
    instance->SetHSpeed(h);
    instance->SetVSpeed(v);
}

struct PathSample {
    InstancePathPoint point;
    float speedFactor;
};

PathSample Sample(const InstancePathView& path, float t)
{
    PathSample sample{};
    if (!path.position(path.path, t, &sample.point, &sample.speedFactor))
        sample = PathSample{};
    return sample;
}

// A path offset turned by the path's orientation and scaled.
struct PathFrame {
    float cosine, sine, scale;

    InstancePathPoint Map(float dx, float dy) const
    {
        return {scale * (cosine * dx + sine * dy), scale * (cosine * dy - sine * dx)};
    }
};

// The end action at an end of the path; false when the path did not end.
bool ApplyEndAction(CInstance* instance, const InstancePathView& path, const PathFrame& frame)
{
    InstancePathState* state = instance->pathState;
    const float a = state->pathPosition;
    if (a > 0.0f && a < 1.0f)
        return false;
    const float speed = state->pathSpeed;
    const bool backwards = a == 0.0f && speed < 0.0f;
    const bool forwards = a == 1.0f && speed > 0.0f;
    switch (state->pathEndAction) {
    case PATH_END_STOP:
        if (backwards || forwards)
            instance->SetPathIndex(-1);
        break;
    case PATH_END_RESTART:
        if (backwards || forwards)
            instance->SetPathPosition(forwards ? 0.0f : 1.0f);
        break;
    case PATH_END_CONTINUE:
        if (backwards || forwards) {
            const InstancePathPoint start = Sample(path, 0.0f).point;
            const InstancePathPoint end = Sample(path, 1.0f).point;
            const InstancePathPoint shift = frame.Map(end.x - start.x, end.y - start.y);
            const float sign = forwards ? 1.0f : -1.0f;
            instance->SetPathStartX(Motion_Landed(state->pathStartX, state->pathStartX + sign * shift.x));
            instance->SetPathStartY(Motion_Landed(state->pathStartY, state->pathStartY + sign * shift.y));
            instance->SetPathPosition(forwards ? 0.0f : 1.0f);
        }
        break;
    case PATH_END_REVERSE:
        if (backwards)
            instance->SetPathSpeed(std::fabs(speed));
        else if (forwards)
            instance->SetPathSpeed(-std::fabs(speed));
        break;
    default:
        instance->SetPathPosition(1.0f);
        instance->SetPathIndex(-1);
        break;
    }
    return speed != 0.0f;
}

// Puts the instance on the path's point at its position; the motion vector
// is left pointing along the path, with no speed. A place past the floats
// (a far point, a huge scale) leaves that coordinate where it was.
void PlaceOnPath(CInstance* instance, const InstancePathView& path, const PathFrame& frame)
{
    const InstancePathState* state = instance->pathState;
    const InstancePathPoint at = Sample(path, state->pathPosition).point;
    const InstancePathPoint start = Sample(path, 0.0f).point;
    const InstancePathPoint offset = frame.Map(at.x - start.x, at.y - start.y);
    const float u = Motion_Landed(instance->x, offset.x + state->pathStartX);
    const float v = Motion_Landed(instance->y, offset.y + state->pathStartY);
    instance->SetHSpeed(u - instance->x);
    instance->SetVSpeed(v - instance->y);
    instance->SetSpeed(0.0f);
    instance->SetPosition(u, v);
}

CInstance* InstanceMotion_SelfInstance(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    if (!instance)
        Error_Print("current self is not an instance");
    return instance;
}

float Snap(float value, float snap)
{
    if (!(snap > 0.0f))
        return value;
    const float steps = std::nearbyint(value / snap);
    // No steps of an infinite snap is 0, not the NaN of 0 times infinity.
    if (steps == 0.0f)
        return steps;
    // Steps past the float range, of a snap finer than the coordinate's
    // precision, leave the coordinate rather than make it infinite.
    const float snapped = steps * snap;
    return std::isfinite(snapped) ? snapped : value;
}

bool IsAligned(double c, double snap)
{
    return snap <= 0.0 || std::fabs(c - std::nearbyint(c / snap) * snap) < kAligned;
}

// The coordinate moved to the other side of a span widened by the margin;
// not finite where the widened span passes the floats.
float Wrapped(float c, float span, float margin)
{
    if (c < -margin)
        c = c + span + 2.0f * margin;
    if (c > span + margin)
        c = c - span - 2.0f * margin;
    return c;
}

}  // namespace

void Instance_ApplyFrictionGravity(CInstance* instance)
{
    if (instance->friction != 0.0f) {
        const float s = instance->speed;
        const float n = s > 0.0f ? s - instance->friction : s + instance->friction;
        // Friction never turns the motion round: it stops it. A speed it
        // would take past the floats stays as it was.
        if ((s > 0.0f && n < 0.0f) || (s < 0.0f && n > 0.0f))
            instance->SetSpeed(0.0f);
        else if (s != 0.0f && n != s && std::isfinite(n))
            instance->SetSpeed(n);
    }
    if (instance->gravity != 0.0f)
        AddVector(instance, instance->gravityDirection, instance->gravity);
}

bool Instance_FollowPath(CInstance* instance, const InstancePathView& path)
{
    const InstancePathState* state = instance->pathState;
    const float c = state->pathOrientation * kMotionDegreesToRadians;
    const PathFrame frame{std::cos(c), std::sin(c), state->pathScale};
    const float factor = Sample(path, state->pathPosition).speedFactor;
    float step = factor / (state->pathScale * 100.0f) * state->pathSpeed / path.length;
    // A scale of 0 with no speed or no speed factor is no movement, not a NaN position.
    if (std::isnan(step))
        step = 0.0f;
    instance->SetPathPosition(state->pathPosition + step);
    const bool ended = ApplyEndAction(instance, path, frame);
    PlaceOnPath(instance, path, frame);
    return ended;
}

bool Instance_AdvancePath(CInstance* instance)
{
    const InstancePathState* state = instance->pathState;
    if (!state)
        return false;
    InstancePathView path{state->pathIndex, 0.0f, InstancePath_GetPosition};
    InstancePathPoint start, end;
    if (!InstancePath_Get(path.path, &path.length, &start, &end) || !(path.length > 0.0f))
        return false;
    return Instance_FollowPath(instance, path);
}

void Instance_MoveBySpeed(CInstance* instance)
{
    instance->SetPosition(Motion_Landed(instance->x, instance->x + instance->hspeed),
                          Motion_Landed(instance->y, instance->y + instance->vspeed));
}

void Instance_AddMotion(CInstance* instance, float direction, float speed)
{
    AddVector(instance, direction, speed);
}

void Command_MoveTowardsPoint(VXObjectBase* self, float x, float y, float speed)
{
    CInstance* instance = InstanceMotion_SelfInstance(self);
    if (!instance || !Motion_Finite({x, y, speed}) || !Motion_VectorFinite(x - instance->x, y - instance->y))
        return;
    instance->SetHSpeed(x - instance->x);
    instance->SetVSpeed(y - instance->y);
    instance->SetSpeed(speed);
}

void Command_MoveSnap(VXObjectBase* self, float hsnap, float vsnap)
{
    CInstance* instance = InstanceMotion_SelfInstance(self);
    if (!instance)
        return;
    instance->SetPosition(Snap(instance->x, hsnap), Snap(instance->y, vsnap));
}

bool Command_PlaceSnapped(VXObjectBase* self, double hsnap, double vsnap)
{
    const CInstance* instance = InstanceMotion_SelfInstance(self);
    return instance && IsAligned(instance->x, hsnap) && IsAligned(instance->y, vsnap);
}

void Command_MoveWrap(VXObjectBase* self, bool horizontal, bool vertical, float margin)
{
    CInstance* instance = InstanceMotion_SelfInstance(self);
    if (!instance || !Room_Current || !Motion_Finite({margin}))
        return;
    float x = instance->x;
    float y = instance->y;
    if (horizontal)
        x = Wrapped(x, float(Room_Current->width), margin);
    if (vertical)
        y = Wrapped(y, float(Room_Current->height), margin);
    if (Motion_PassesFloats(instance->x, x) || Motion_PassesFloats(instance->y, y))
        return;
    instance->SetPosition(x, y);
}

float* Instance_MotionField(CInstance* instance, int32_t index)
{
    float* const fields[] = {
        &instance->x,         &instance->y,         &instance->xstart, &instance->ystart,   &instance->xprevious,
        &instance->yprevious, &instance->direction, &instance->speed,  &instance->friction, &instance->gravityDirection,
        &instance->gravity,   &instance->hspeed,    &instance->vspeed};
    return fields[index];
}
