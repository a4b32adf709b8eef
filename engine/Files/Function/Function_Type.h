// Type test and type name builtins.
#pragma once

#include "Files/Code/Builtin.h"

// All functions here share one signature and write their answer to result. The tests store the
// real 1.0 or 0.0, not a bool, and use only the first argument.
void F_IsBool(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsReal(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// A 64-bit integer is numeric but not real, so use this one to accept numbers in general.
void F_IsNumeric(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsArray(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsUndefined(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsInt32(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsInt64(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsPtr(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsVec3(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsVec4(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// True for the matrix kind and also for a flat array of 16 numbers.
void F_IsMatrix(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsStruct(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsMethod(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Reads its argument as a number without raising errors, as does F_IsInfinity.
void F_IsNaN(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_IsInfinity(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Sets result to a string, or leaves it alone after an error.
void F_Typeof(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Leaves result alone when the argument is not an object.
void F_Instanceof(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_VxAsm(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
