// Size and count arguments read whole, so that one past 32 bits cannot wrap
// into range.
#pragma once

#include <cstdint>

#include "Files/Code/Arguments.h"

// The argument as a 64-bit integer: NaN and -infinity read as INT64_MIN,
// +infinity and reals past 64 bits as INT64_MAX.
inline int64_t Arg_GetSize(const RValue* args, int index)
{
    const RValue* v = &args[index];
    if (RValue_Kind(v) == VALUE_REAL && v->real >= 9223372036854775808.0)
        return INT64_MAX;
    return Arg_GetInt64(args, index);
}
