// The step and path planners: a step straight towards a goal, or a step in
// the free heading closest to the goal direction within a turning limit,
// each stopping at obstacles; the path forms write the route into a path.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

// Degrees counter-clockwise on screen (y down) from one point to another.
float PointDirection(float x1, float y1, float x2, float y2);

// Whether the instance could stand at (x, y): with object -3 no solid
// instance (no instance at all with checkAll) is there, else no instance of
// the object.
using MPFreeTest = bool (*)(CInstance* instance, float x, float y, int32_t object, bool checkAll);
bool MP_IsFree(CInstance* instance, float x, float y, int32_t object, bool checkAll);
// Replaces the place test the planners use; null restores MP_IsFree.
void MP_SetFreeTest(MPFreeTest test);

// The most points a planner writes into a path: the route of a step too
// small for its distance, or of a search that never reaches its goal, ends
// there as a failure rather than taking all memory.
constexpr int32_t MP_MAX_PATH_POINTS = 1 << 20;

// The planners refuse (false, nothing moved or written) a goal, step or
// position that is not finite. The path forms end: a straight route fails
// where a step no longer moves the instance, a potential route may be at
// most a thousand times the distance long and fails where it comes back to a
// place and heading it had (it would only go round again), and neither
// writes more than MP_MAX_PATH_POINTS points.
bool MP_LinearStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object, bool checkAll);
bool MP_LinearPath(CInstance* instance, CPath* path, float goalX, float goalY, float stepSize, int32_t object,
                   bool checkAll);
bool MP_PotentialStep(CInstance* instance, float goalX, float goalY, float stepSize, int32_t object, bool checkAll);
bool MP_PotentialPath(CInstance* instance, CPath* path, float goalX, float goalY, float stepSize, float factor,
                      int32_t object, bool checkAll);

struct MPPotentialSettings {
    float maxRotation;
    float rotationStep;
    float ahead;
    bool onSpot;
};
// Each number is raised to at least 1; settings that are not all finite are refused.
void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
MPPotentialSettings MP_GetPotentialSettings();
