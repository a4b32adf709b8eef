// Instance motion: the step stage's friction, gravity and path following,
// and the cores of the motion builtins.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>

class CInstance;
class VXObjectBase;
struct InstancePathPoint;

// Friction and gravity applied to the instance's speed.
void Instance_ApplyFrictionGravity(CInstance* instance);
// Moves the instance along its path; true when it reached an end of the path
// in this step with a nonzero path speed.
bool Instance_AdvancePath(CInstance* instance);

// What following a path asks of the path: its length, and its point at t in
// [0, 1] with the point's speed factor in percent.
struct InstancePathView {
    int32_t path;
    float length;
    bool (*position)(int32_t path, float t, InstancePathPoint* point, float* speedFactor);
};
// One step of Instance_AdvancePath along that path (of positive length);
// the instance has path state.
bool Instance_FollowPath(CInstance* instance, const InstancePathView& path);

// The thirteen stored motion fields, in the order saved states keep them:
// x, y, start x and y, previous x and y, direction, speed, friction,
// gravity direction, gravity, horizontal and vertical speed.
constexpr int32_t INSTANCE_MOTION_FIELDS = 13;
float* Instance_MotionField(CInstance* instance, int32_t index);

// Whether every value is a finite float: the movement builtins and the
// planners refuse any other, which would leave a position or a speed that is
// not a number.
inline bool Motion_Finite(std::initializer_list<float> values)
{
    for (const float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// Whether a motion vector's parts and its length are finite floats: a
// vector whose length passes the floats is refused as one that is not finite.
inline bool Motion_VectorFinite(float h, float v)
{
    // Parts far below the floats' end need no length worked out.
    if (std::fabs(h) < 1e18f && std::fabs(v) < 1e18f)
        return true;
    return std::isfinite(h) && std::isfinite(v) && std::hypot(double(h), double(v)) <= double(FLT_MAX);
}

// Whether a move from `from` to `to` takes a finite coordinate past the floats.
inline bool Motion_PassesFloats(float from, float to)
{
    return std::isfinite(from) && !std::isfinite(to);
}

// Where a coordinate moved from `from` lands: `to`, or `from` itself where
// the move would take it past the floats.
inline float Motion_Landed(float from, float to)
{
    return Motion_PassesFloats(from, to) ? from : to;
}

// The step's move by hspeed and vspeed; a coordinate the move would take
// past the floats stays where it is.
void Instance_MoveBySpeed(CInstance* instance);

// motion_add: adds speed along direction (degrees) to the motion vector;
// a sum that is not a finite vector changes nothing.
void Instance_AddMotion(CInstance* instance, float direction, float speed);
// move_towards_point, move_snap, place_snapped and move_wrap on self, which
// must be an instance. A point, speed or margin that is not finite changes
// nothing, nor does a point whose distance from self, or a margin whose
// wrap, passes the floats.
void Command_MoveTowardsPoint(VXObjectBase* self, float x, float y, float speed);
void Command_MoveSnap(VXObjectBase* self, float hsnap, float vsnap);
// Both coordinates within 0.001 of the grid; a snap of 0 or less is any place.
bool Command_PlaceSnapped(VXObjectBase* self, double hsnap, double vsnap);
// Past the room's edge widened by the margin, the position moves to the other side.
void Command_MoveWrap(VXObjectBase* self, bool horizontal, bool vertical, float margin);
