// Pieces the planners share.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

struct MPSaved {
    float x, y, direction;
};

// A place that is not finite is never free.
bool MPPlanner_Free(CInstance* instance, float x, float y, int32_t object, bool checkAll);
// The instance's position, the goal and the step are all finite.
bool MPPlanner_Finite(const CInstance* instance, float goalX, float goalY, float stepSize);
// The path has room for no point a planner writes but the goal, which
// ends a route.
bool MPPlanner_PathFull(const CPath* path);
// Direction first, then position.
void MPPlanner_Move(CInstance* instance, float x, float y, float direction);
float MPPlanner_Distance(const CInstance* instance, float goalX, float goalY);
// Cleared, straight and open, starting at the instance at speed 100.
void MPPlanner_StartPath(CPath* path, const CInstance* instance);
MPSaved MPPlanner_Save(const CInstance* instance);
// Position first, then direction.
void MPPlanner_Restore(CInstance* instance, const MPSaved& saved);
