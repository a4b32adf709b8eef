// Instance-level collision tests: the axis-aligned box first, then the
// oriented box of a rotated-rectangle mask, then the mask bits when asked.
#pragma once

#include "Files/Collision/OrientedBox.h"

class CInstance;
struct CollisionMaskSprite;

// Does instance a touch instance b; precise wherever either mask is.
bool Collision_Instance(CInstance* a, CInstance* b, bool refreshBoxes);
// The oriented box of the instance's mask sprite in room space.
OrientedBox Instance_GetOrientedBox(const CInstance* instance, const CollisionMaskSprite& sprite);
// Integer collision coordinates (the collision switch of the options).
bool Collision_IntegerMode();
