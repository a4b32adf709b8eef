// New arrays of reals, as builtins return them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Files/Code/Value/RValue.h"

// The result becomes a new array of the reals in order.
void Array_CreateFromReals(RValue& result, std::initializer_list<double> values);
void Array_CreateFromReals(RValue& result, const float* values, int32_t count);
// A count of 0 or less gives an empty array.
void Array_CreateFromReals(RValue& result, const double* values, int32_t count);
