// The potential-field planner: the free heading closest to the goal
// direction within the turning limit, free for some steps ahead.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <unordered_map>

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

// Moves of a route closer together than this may share a cell of the
// step's size and a heading without going round: two straight steps already
// leave the cell.
constexpr int32_t kPotentialNearMoves = 3;

MPPotentialSettings g_PotentialSettings = {30.0f, 10.0f, 3.0f, true};

// The places (cells of the step's size) and headings (to the degree) that a
// route reached by moving on. Each step follows from the place and heading
// it starts from, so a route back at one it had, a few moves on, can only go
// round again: a goal it cannot reach fails after one round, in time that
// follows the room rather than the factor.
class Potential_Visits {
public:
    explicit Potential_Visits(float stepSize) : cell(stepSize) { }

    // Takes the instance's place and heading after a move; true when it had
    // them before, not just now.
    bool Repeated(const CInstance* instance)
    {
        ++moves;
        // Adding 0 makes a -0 cell the 0 it equals.
        const double column = std::floor(double(instance->x) / cell) + 0.0;
        const double row = std::floor(double(instance->y) / cell) + 0.0;
        // Cells past the doubles' range tell no places apart.
        if (!std::isfinite(column) || !std::isfinite(row) || !std::isfinite(instance->direction))
            return false;
        const Visit visit{column, row, int32_t(std::lround(instance->direction)) % 360};
        const auto [entry, first] = seen.try_emplace(visit, moves);
        if (first)
            return false;
        const int32_t before = entry->second;
        entry->second = moves;
        return moves - before >= kPotentialNearMoves;
    }

private:
    struct Visit {
        double column, row;
        int32_t heading;

        bool operator==(const Visit&) const = default;
    };
    struct VisitHash {
        size_t operator()(const Visit& v) const
        {
            const size_t h = std::hash<double>()(v.column) * 0x9E3779B97F4A7C15ull;
            return (h ^ std::hash<double>()(v.row)) * 0xC2B2AE3D27D4EB4Full + size_t(v.heading);
        }
    };

    double cell;
    int32_t moves = 0;
    std::unordered_map<Visit, int32_t, VisitHash> seen;
};

// An angle in [0, 360), reduced as the direction's setter reduces it: a
// direction loaded far past a turn, or not a number, ends the reduction at
// once. Repeated turns of 360 gave the same for every angle they ended on.
float Potential_Reduced(float degrees)
{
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
    Potential_Visits visits(stepSize);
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
            if (visits.Repeated(instance))
                break;
            continue;
        }
        if (++stalled > kPotentialMaxStalled)
            break;
    }
    MPPlanner_Restore(instance, saved);
    return success;
}
