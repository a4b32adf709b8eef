// Rounding of collision coordinates to the nearest integer, halves to even,
// as the default rounding mode does, without a library call: the per-point
// tests round twice per instance.
#pragma once

#include <cmath>
#include <cstdint>

// Past 2^23 every float is a whole number already.
inline float Collision_RoundEven(float value)
{
    constexpr float kWhole = 8388608.0f;
    const float magnitude = std::fabs(value);
    if (!(magnitude < kWhole))
        return value;
    return std::copysign((magnitude + kWhole) - kWhole, value);
}

inline int32_t Collision_RoundToInt(float value)
{
    return int32_t(Collision_RoundEven(value));
}
