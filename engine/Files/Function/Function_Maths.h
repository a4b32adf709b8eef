// Mathematics builtins, and the direct entry points of abs and min for compiled code.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"

// Each builtin here has the same signature as the others, so a table of BuiltinFunction pointers
// can hold any of them. The value goes back through result, and args points at argc consecutive
// values. A body that needs a fixed count depends on the count it was registered with.
void F_Abs(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Round(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Floor(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Ceil(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Sign(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Frac(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Sqrt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Sqr(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Exp(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Ln(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Log2(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Log10(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Sin(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Cos(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Tan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArcSin(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArcCos(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArcTan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ArcTan2(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DSin(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DCos(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DTan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DArcSin(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DArcCos(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DArcTan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DArcTan2(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DegToRad(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_RadToDeg(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Power(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_LogN(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The argument count of a call is known only from argc, so a body that takes a list of values must
// bound its walk over args by it.
void F_Min(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Max(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Mean(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Median(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Clamp(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Lerp(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The epsilon outlives the call that sets it: this one takes it from a script and F_MathGetEpsilon
// hands it back. Code that changes it for a while should read the old value first and restore it.
void F_MathSetEpsilon(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MathGetEpsilon(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// Takes and returns a bare double, so compiled code that already holds a number needs no RValue,
// argument array, self or other. F_Abs is the form for calls that come through the builtin table.
double LXL_abs(double x);
// min over argument pointers; fills and returns result.
RValue* LXL_min(RValue* result, int32_t argc, RValue** args);
