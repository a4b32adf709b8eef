// Distances between an instance's box and a point, another instance's box,
// or the nearest box of a target's instances.
#pragma once

#include <cstdint>

class CInstance;
class VXObjectBase;

double Instance_PointDistance(CInstance* self, double x, double y);
// 1000000 when the other is missing, is self or is not alive; the gaps are
// truncated to integers.
float Instance_BBoxDistance(CInstance* other, CInstance* self);
// The smallest distance from the instance's box to a live instance of the
// target (-1 self, -2 other through self and other); 1000000 without the
// instance or without one.
float Instance_TargetDistance(CInstance* instance, VXObjectBase* self, VXObjectBase* other, int32_t target);
