// The numeric cores of the mathematics builtins, and the setting of the math
// epsilon that comparisons of reals use.
#pragma once

#include <cstdint>

double Math_DegToRad(double x);
double Math_RadToDeg(double x);
// Nearest integer, ties to even; 0 for NaN, infinities and values outside the 64-bit range.
double Math_Round(double x);
// 1, 0 (for both zeros) or -1 (for NaN too).
double Math_Sign(double x);
double Math_Frac(double x);
// A trigonometric result whose size is below the math epsilon becomes 0.
double Math_ZeroSmall(double x);
// x limited to low .. high; high wins when low > high.
double Math_Clamp(double x, double low, double high);
// The middle value (the upper middle for an even count); sorts the values
// with the help of a scratch block of the same size. 0 for none.
double Math_Median(double* values, double* scratch, int64_t count);
// Ignores values outside [0, 1) (NaN too); 0 means 1e-11.
void Math_SetEpsilon(double epsilon);
// True when x lies in [-1 - e, 1 + e] for the math epsilon e; x is then clamped to [-1, 1].
bool Math_ClampUnit(double* x);
