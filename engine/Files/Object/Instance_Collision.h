// Instance-level collision tests: the axis-aligned box first, then the
// oriented box of a rotated-rectangle mask, then the mask bits when asked.
#pragma once

#include "Files/Collision/OrientedBox.h"

class CInstance;
struct CollisionMaskSprite;

// Does instance a touch instance b; precise wherever either mask is.
bool Collision_Instance(CInstance* a, CInstance* b, bool refreshBoxes);
// Instance a shows a skeleton and has no mask sprite of its own: its
// skeleton's polygons against b's skeleton or mask.
bool Collision_SkeletonInstance(CInstance* a, CInstance* b, bool precise);
// With a skeleton whose bounds had polygons, the posed bounds become the
// instance's box (bbox-dirty cleared, precise set), the instance the current
// skeleton owner meanwhile; false otherwise.
bool Instance_UpdateSkeletonBox(CInstance* instance);
// The oriented box of the instance's mask sprite in room space.
OrientedBox Instance_GetOrientedBox(const CInstance* instance, const CollisionMaskSprite& sprite);
// Integer collision coordinates (the collision switch of the options).
bool Collision_IntegerMode();
