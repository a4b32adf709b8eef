// The mathematics family of builtins: conversions, type tests, methods and
// weak references, arrays, random numbers, mathematics, strings, geometry.
#pragma once

void InitMathFunctions();
