// collision_point's first hit on the road of a scan that tests every pixel
// of an image: the same answer as Command_CollisionPoint without a list,
// with the object's instances found without a lookup while no instance list
// changed and the unrotated mask test inline.
#pragma once

#include <cstdint>

class CInstance;
class VXObjectBase;

CInstance* Collision_PointFirst(VXObjectBase* self, float x, float y, int32_t target, bool precise, bool notme);
