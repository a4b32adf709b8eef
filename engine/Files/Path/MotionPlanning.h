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
// Each number is raised to at least 1.
void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);
MPPotentialSettings MP_GetPotentialSettings();
