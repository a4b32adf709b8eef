// Geometry builtins: distances, directions, vector components, dot products.
#pragma once

#include "Files/Code/Builtin.h"

// Coordinates are narrowed to float before the calculation, so above 16777216 neighbouring whole
// numbers can fall together and their distance comes out as 0.
void F_PointDistance(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PointDistance3D(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PointDirection(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_LengthDirX(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_LengthDirY(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Works in double from argument to result, as F_DotProduct3D does, while the normalised forms go
// through float; the two kinds therefore differ in precision.
void F_DotProduct(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DotProduct3D(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DotProductNormalised(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DotProduct3DNormalised(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Reads two angles as floats; swapping them swaps the operands of Geometry_AngleDifference.
void F_AngleDifference(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
