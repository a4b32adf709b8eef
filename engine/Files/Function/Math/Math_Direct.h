// The entry points of the mathematics family that compiled code calls
// directly, without a table row.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

double LXL_abs(double x);
// min over argument pointers; fills and returns result.
RValue* LXL_min(RValue* result, int32_t argc, RValue** args);
double LXL_irandom(int64_t n);
// array_get: undefined for a value that is not an array with storage (a
// reference to one is followed). Fills and returns result.
RValue* LXL_array_get(RValue* result, RValue* array, int32_t index, bool forWrite);
