// The potential-field planner: the free heading closest to the goal
// direction within the turning limit, free for some steps ahead.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Path/MotionPlanning.h"
#include "Files/Path/MotionPlanning_Internal.h"
#include "Files/Path/Path.h"

namespace {

constexpr float kPotentialPi = 3.1415927f;
constexpr int32_t kPotentialMaxStalled = 100;
// The route may be this many times the distance at most, whatever larger
// factor is asked: a goal walled in is given up within a bounded search.
constexpr float kPotentialMaxFactor = 1000.0f;

MPPotentialSettings g_PotentialSettings = {30.0f, 10.0f, 3.0f, true};

// Whether a route has come back to a place and heading it had after a move.
// Each step follows from nothing but the place and heading it starts from
// (the room stays as it is while the route is planned), so such a route can
// only go round the same way again: it fails there rather than at its length
// bound. Places and headings are compared exactly; near ones prove nothing,
// as honest routes go round an obstacle many times close to their old
// tracks before they leave it. One place is kept, taken anew after runs of
// moves that double (Brent's search for a cycle): a route going round is
// caught within its lead-in and two rounds, at no cost to others.
class Potential_Rounds {
public:
    // Takes the instance's place and heading after a move; true when the
    // route had them before.
    bool CameBack(const CInstance* instance)
    {
        const Visit now{std::bit_cast<uint32_t>(instance->x), std::bit_cast<uint32_t>(instance->y),
                        std::bit_cast<uint32_t>(instance->direction)};
        if (kept && now == held)
            return true;
        if (++run >= runLimit || !kept) {
            held = now;
            kept = true;
            run = 0;
            runLimit *= 2;
        }
        return false;
    }

private:
    struct Visit {
        uint32_t x, y, direction;

        bool operator==(const Visit&) const = default;
    };

    Visit held{};
    bool kept = false;
    int64_t run = 0;
    int64_t runLimit = 1;
};

// An angle in [0, 360), reduced as the direction's setter reduces it: a
// direction loaded far past a turn, or not a number, ends the reduction at
// once. Repeated turns of 360 gave the same for every angle they ended on.
float Potential_Reduced(float degrees)
{
    if (degrees >= 0.0f && degrees < 360.0f)
        return degrees;
    float reduced = std::fmod(degrees, 360.0f);
    if (reduced < 0.0f)
        reduced += 360.0f;
    return reduced >= 360.0f ? reduced - 360.0f : reduced;
}

bool Potential_TryHeading(float heading, CInstance* instance, float stepSize, int32_t object, bool checkAll)
{
    float difference = std::fabs(Potential_Reduced(heading) - Potential_Reduced(instance->direction));
    if (difference > 180.0f)
        difference = 360.0f - difference;
    if (difference > g_PotentialSettings.maxRotation)
        return false;
    const float a = heading * kPotentialPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    const float ahead = stepSize * g_PotentialSettings.ahead;
    if (!MPPlanner_Free(instance, instance->x + c * ahead, instance->y - s * ahead, object, checkAll))
        return false;
    const float x = instance->x + c * stepSize;
    const float y = instance->y - s * stepSize;
    if (!MPPlanner_Free(instance, x, y, object, checkAll))
        return false;
    MPPlanner_Move(instance, x, y, heading);
    return true;
}

// Steps 3 and 4 of a potential step: the closest free heading, else the turn on the spot.
void Potential_Turn(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object, bool checkAll)
{
    const float g = PointDirection(instance->x, instance->y, goalX, goalY);
    for (float m = 0.0f; m < 180.0f; m += g_PotentialSettings.rotationStep) {
        if (Potential_TryHeading(g - m, instance, stepSize, object, checkAll) ||
            Potential_TryHeading(g + m, instance, stepSize, object, checkAll))
            return;
    }
    if (g_PotentialSettings.onSpot)
        instance->SetDirection(instance->direction + g_PotentialSettings.maxRotation);
}

bool Potential_AtGoal(const CInstance* instance, float goalX, float goalY)
{
    return instance->x == goalX && instance->y == goalY;
}

void Potential_MoveToGoal(CInstance* instance, float goalX, float goalY, int32_t object, bool checkAll)
{
    if (MPPlanner_Free(instance, goalX, goalY, object, checkAll))
        MPPlanner_Move(instance, goalX, goalY, PointDirection(instance->x, instance->y, goalX, goalY));
}

}  // namespace

void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot)
{
    if (!Motion_Finite({maxRotation, rotationStep, ahead}))
        return;
    g_PotentialSettings = {std::max(maxRotation, 1.0f), std::max(rotationStep, 1.0f), std::max(ahead, 1.0f), onSpot};
}

MPPotentialSettings MP_GetPotentialSettings()
{
    return g_PotentialSettings;
}

bool MP_PotentialStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object, bool checkAll)
{
    if (!MPPlanner_Finite(instance, goalX, goalY, stepSize))
        return false;
    if (Potential_AtGoal(instance, goalX, goalY))
        return true;
    if (stepSize >= MPPlanner_Distance(instance, goalX, goalY)) {
        Potential_MoveToGoal(instance, goalX, goalY, object, checkAll);
        return true;
    }
    Potential_Turn(instance, goalX, goalY, stepSize, object, checkAll);
    return false;
}

bool MP_PotentialPath(CInstance* instance, CPath* path, float goalX, float goalY, float stepSize, float factor,
                      int32_t object, bool checkAll)
{
    if (!path || !(factor >= 1.0f) || stepSize <= 0.0f || !MPPlanner_Finite(instance, goalX, goalY, stepSize))
        return false;
    const MPSaved saved = MPPlanner_Save(instance);
    const float maxLength = MPPlanner_Distance(instance, goalX, goalY) * std::min(factor, kPotentialMaxFactor);
    MPPlanner_StartPath(path, instance);
    Potential_Rounds rounds;
    int32_t stalled = 0;
    float lastLength = 0.0f;
    bool success = false;
    for (;;) {
        if (Potential_AtGoal(instance, goalX, goalY)) {
            path->AddPoint(goalX, goalY, 100.0f);
            success = true;
            break;
        }
        if (stepSize >= MPPlanner_Distance(instance, goalX, goalY)) {
            Potential_MoveToGoal(instance, goalX, goalY, object, checkAll);
            path->AddPoint(goalX, goalY, 100.0f);
            success = true;
            break;
        }
        Potential_Turn(instance, goalX, goalY, stepSize, object, checkAll);
        if (MPPlanner_PathFull(path))
            break;
        path->AddPoint(instance->x, instance->y, 100.0f);
        // The length of the route never shrinks: more is progress, and a
        // length that is not a number is none.
        const float length = path->GetLength();
        if (length > maxLength)
            break;
        if (length > lastLength) {
            lastLength = length;
            stalled = 0;
            if (rounds.CameBack(instance))
                break;
            continue;
        }
        if (++stalled > kPotentialMaxStalled)
            break;
    }
    MPPlanner_Restore(instance, saved);
    return success;
}
