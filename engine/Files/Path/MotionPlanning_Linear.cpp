// The straight-line planner and what the planners share: the direction, the
// place test and the move.
#include <cmath>

#include "Files/Collision/Collision_Query.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Path/MotionPlanning.h"
#include "Files/Path/MotionPlanning_Internal.h"
#include "Files/Path/Path.h"

namespace {

// Moves an instance straight toward a goal, either by one real step or as a whole planned path,
// and holds the helpers other planners call. Planning also moves the instance itself, step by
// step, recording each place, then puts it back. Both ways go through Linear_TryStep, which asks
// the replaceable free test about the target place before moving there.
constexpr float kLinearPi = 3.1415927f;

// Never null: MP_SetFreeTest turns null back into MP_IsFree, so callers need no check.
MPFreeTest g_MPFreeTest = MP_IsFree;

}  // namespace

float PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f)
            return 270.0f;
        return dy < 0.0f ? 90.0f : 0.0f;
    }
    // Room y grows downward while angles grow counterclockwise, hence the flipped sign: dx 1, dy
    // -1 gives a = -45 and returns 45; dx 1, dy 1 returns 315.
    const float a = std::atan2(dy, dx) * 180.0f / kLinearPi;
    return a <= 0.0f ? -a : 360.0f - a;
}

bool MP_IsFree(CInstance* instance, float x, float y, int32_t object, bool checkAll)
{
    // A specific object decides alone; checkAll matters only for TARGET_ALL.
    if (object != TARGET_ALL)
        return !Command_PlaceMeeting(instance, x, y, object);
    return checkAll ? Command_PlaceEmpty(instance, x, y, TARGET_ALL) : Command_PlaceFree(instance, x, y);
}

void MP_SetFreeTest(MPFreeTest test)
{
    g_MPFreeTest = test ? test : MP_IsFree;
}

bool MPPlanner_Free(CInstance* instance, float x, float y, int32_t object, bool checkAll)
{
    return Motion_Finite({x, y}) && g_MPFreeTest(instance, x, y, object, checkAll);
}

bool MPPlanner_Finite(const CInstance* instance, float goalX, float goalY, float stepSize)
{
    return Motion_Finite({instance->x, instance->y, goalX, goalY, stepSize});
}

bool MPPlanner_PathFull(const CPath* path)
{
    // Stops one point early: with a limit of 10, a path of 9 counts as full and the goal can still
    // be the tenth.
    return path->GetCount() >= MP_MAX_PATH_POINTS - 1;
}

void MPPlanner_Move(CInstance* instance, float x, float y, float direction)
{
    instance->SetDirection(direction);
    instance->SetPosition(x, y);
}

float MPPlanner_Distance(const CInstance* instance, float goalX, float goalY)
{
    const float dx = goalX - instance->x;
    const float dy = goalY - instance->y;
    return std::sqrt(dx * dx + dy * dy);
}

void MPPlanner_StartPath(CPath* path, const CInstance* instance)
{
    path->Clear();
    path->SetKind(PATH_KIND_STRAIGHT);
    path->SetClosed(false);
    path->AddPoint(instance->x, instance->y, 100.0f);
}

MPSaved MPPlanner_Save(const CInstance* instance)
{
    return {instance->x, instance->y, instance->direction};
}

void MPPlanner_Restore(CInstance* instance, const MPSaved& saved)
{
    instance->SetPosition(saved.x, saved.y);
    instance->SetDirection(saved.direction);
}

namespace {

// One straight step; reached tells whether the goal was within the step.
// True when the instance moved: the place was free and the step changed it.
bool Linear_TryStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object, bool checkAll,
                    bool* reached)
{
    const float d = MPPlanner_Distance(instance, goalX, goalY);
    float tx = goalX, ty = goalY;
    *reached = d <= stepSize;
    // The distance exceeds the step here, so a positive step never divides by zero. From (0, 0) to
    // (30, 40) with step 10, d is 50 and the target is (6, 8).
    if (!*reached) {
        tx = instance->x + (goalX - instance->x) * stepSize / d;
        ty = instance->y + (goalY - instance->y) * stepSize / d;
    }
    // The reached flag is already set, so a blocked goal within the step still reports true.
    if (!MPPlanner_Free(instance, tx, ty, object, checkAll))
        return false;
    // Compared before the move, which would make both sides equal. A step can vanish in rounding:
    // 0.5 added to 16777216 changes nothing.
    const bool moves = tx != instance->x || ty != instance->y;
    MPPlanner_Move(instance, tx, ty, PointDirection(instance->x, instance->y, tx, ty));
    return moves;
}

bool Linear_AtGoal(const CInstance* instance, float goalX, float goalY)
{
    // Exact comparison works because the last step lands on the goal's own coordinates.
    return instance->x == goalX && instance->y == goalY;
}

}  // namespace

bool MP_LinearStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object, bool checkAll)
{
    if (!MPPlanner_Finite(instance, goalX, goalY, stepSize))
        return false;
    if (Linear_AtGoal(instance, goalX, goalY))
        return true;
    bool reached = false;
    Linear_TryStep(instance, goalX, goalY, stepSize, object, checkAll, &reached);
    return reached;
}

// From (0, 0) to (25, 0) with step 10 the points lie at x = 0, 10, 20 and 25.
bool MP_LinearPath(CInstance* instance, CPath* path, float goalX, float goalY, float stepSize, int32_t object,
                   bool checkAll)
{
    if (!path || stepSize <= 0.0f || !MPPlanner_Finite(instance, goalX, goalY, stepSize))
        return false;
    const MPSaved saved = MPPlanner_Save(instance);
    MPPlanner_StartPath(path, instance);
    bool success = false;
    for (;;) {
        if (Linear_AtGoal(instance, goalX, goalY)) {
            path->AddPoint(goalX, goalY, 100.0f);
            success = true;
            break;
        }
        bool reached = false;
        const bool moved = Linear_TryStep(instance, goalX, goalY, stepSize, object, checkAll, &reached);
        // Tested before moved, so a goal within the step ends the path successfully even if the
        // instance could not go there.
        if (reached) {
            path->AddPoint(goalX, goalY, 100.0f);
            success = true;
            break;
        }
        // Blocked, standing still or out of room: the path keeps the points found so far, but the
        // result is false.
        if (!moved || MPPlanner_PathFull(path))
            break;
        path->AddPoint(instance->x, instance->y, 100.0f);
    }
    // Every exit from the loop comes through here, so success and failure alike leave the instance
    // where it began.
    MPPlanner_Restore(instance, saved);
    return success;
}
