// The geometry tests and distances of the game-control family.
#pragma once

#include "Files/Code/Builtin.h"

// Stores exactly 1 or 0, like the triangle and circle point tests after it.
void F_PointInRectangle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PointInTriangle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PointInCircle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The rectangle tests hand back the number from the underlying test, so a script should not assume
// that a hit equals 1.
void F_RectangleInRectangle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_RectangleInTriangle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_RectangleInCircle(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DistanceToPoint(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Gives 1000000 when no live instance matches or self is not an instance.
void F_DistanceToObject(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
