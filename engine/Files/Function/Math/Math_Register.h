// The mathematics family of builtins: type tests and method values, arrays,
// random numbers, arithmetic, conversions, strings, geometry, weak references.
#pragma once

void InitMathFunctions();
