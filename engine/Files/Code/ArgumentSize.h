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

// A real as an index: truncated within 32 bits, held at the nearest end past
// them; NaN reads as 0, as Arg_GetInt32 reads it.
inline int32_t Real_ToIndex(double d)
{
    if (d != d)
        return 0;
    if (d >= 2147483648.0)
        return INT32_MAX;
    if (d <= -2147483649.0)
        return INT32_MIN;
    return int32_t(d);
}

int32_t Arg_ConvertIndex(const RValue* args, int index);

// An index, count, size, width or offset argument: as Arg_GetInt32 reads it
// within 32 bits, and past them held at the nearest end, so that it is out of
// range (or too large) rather than wrapped to a small one.
inline int32_t Arg_GetIndex(const RValue* args, int index)
{
    const RValue* v = &args[index];
    return RValue_Kind(v) == VALUE_REAL ? Real_ToIndex(v->real) : Arg_ConvertIndex(args, index);
}

// An offset argument read whole for a core that places it itself (a wrap
// buffer takes it modulo its size); NaN reads as 0, as Arg_GetInt32 reads it.
inline int64_t Arg_GetOffset(const RValue* args, int index)
{
    const RValue* v = &args[index];
    if (RValue_Kind(v) == VALUE_REAL && v->real != v->real)
        return 0;
    return Arg_GetSize(args, index);
}
