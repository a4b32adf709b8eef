// Argument readers the particle builtins share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Files/Code/Arguments.h"

// A particle count: a number past the 32-bit range stands for the nearest
// count in it (2^31 is as many as can be made, not the least int); one that
// is not a number makes none.
inline int32_t Particle_ArgCount(const RValue* args, int index)
{
    const RValue* v = &args[index];
    if (RValue_Kind(v) != VALUE_REAL && RValue_Kind(v) != VALUE_BOOL) {
        const int64_t count = Arg_GetInt64(args, index);
        return int32_t(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
    }
    const double count = v->real;
    if (std::isnan(count))
        return 0;
    return int32_t(std::clamp(std::trunc(count), double(INT32_MIN), double(INT32_MAX)));
}
