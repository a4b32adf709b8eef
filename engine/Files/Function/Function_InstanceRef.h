// Instances as script values: a ref whose low 32 bits hold the id.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

constexpr uint64_t INSTANCE_REF_TAG = uint64_t(0x7FF80000) << 32;
constexpr int32_t INSTANCE_NOONE = -4;

inline void Result_SetInstanceRef(RValue& result, int32_t id)
{
    result.v64 = int64_t(INSTANCE_REF_TAG | uint32_t(id));
    result.flags = 0;
    result.kind = VALUE_REF;
}
