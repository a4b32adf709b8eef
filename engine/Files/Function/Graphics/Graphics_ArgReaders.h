// Short readers of a builtin's arguments, for bodies that hand many of them on.
#pragma once

#include <cstdint>

#include "Files/Code/Arguments.h"

inline float F(const RValue* args, int index)
{
    return Arg_GetFloat(args, index);
}

inline int32_t I(const RValue* args, int index)
{
    return Arg_GetInt32(args, index);
}

inline uint32_t C(const RValue* args, int index)
{
    return uint32_t(Arg_GetInt32(args, index));
}

inline bool B(const RValue* args, int index)
{
    return Arg_GetBool(args, index);
}
