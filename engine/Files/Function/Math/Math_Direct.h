// Bodies of the mathematics family that code reaches without a table row:
// the entry points compiled code calls directly, and the method and
// weak-reference builtins, which tests compare with their rows.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"

double LXL_abs(double x);
// min over argument pointers; fills and returns result.
RValue* LXL_min(RValue* result, int32_t argc, RValue** args);
double LXL_irandom(int64_t n);
// array_get: undefined for a value that is not an array with storage (a
// reference to one is followed). Fills and returns result.
RValue* LXL_array_get(RValue* result, RValue* array, int32_t index, bool forWrite);

void F_Method(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MethodGetIndex(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MethodGetSelf(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_WeakRefCreate(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_WeakRefAlive(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_WeakRefAnyAlive(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
