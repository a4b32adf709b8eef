// Collision rounding against the library's under the default rounding mode.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "Files/Collision/Collision_Round.h"

namespace {

// Compares both rounding helpers with std::nearbyint, which in the default mode sends halves to
// the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2.
TEST(CollisionRound, MatchesTheLibraryOnHalvesNeighboursAndLargeValues)
{
    // 8388607.5 is the largest float with a fraction; from 8388608 (2^23) up, rounding must change
    // nothing.
    const float values[] = {0.0f,     -0.0f,       0.5f,        1.5f,       2.5f,       -0.5f,       -1.5f,
                            -2.5f,    0.49999997f, 0.50000006f, 1e-30f,     -1e-30f,    4095.5f,     4096.5f,
                            -4095.5f, 8388607.5f,  -8388607.5f, 8388608.0f, 8388609.0f, 16777217.0f, 2.1e9f,
                            -2.1e9f,  FLT_MAX,     -FLT_MAX,    123.456f,   -123.456f};
    for (const float v : values) {
        EXPECT_EQ(Collision_RoundEven(v), std::nearbyint(v)) << v;
        // -0.0 equals 0.0, so only the sign bit shows that -0.5 rounds to -0.0.
        EXPECT_EQ(std::signbit(Collision_RoundEven(v)), std::signbit(std::nearbyint(v))) << v;
    }
    // Steps of 0.125 add up exactly in binary, so the sweep lands on every half in its range.
    for (float v = -3000.0f; v <= 3000.0f; v += 0.125f)
        ASSERT_EQ(Collision_RoundToInt(v), int32_t(std::nearbyint(v))) << v;
    EXPECT_TRUE(std::isinf(Collision_RoundEven(INFINITY)));
}

}  // namespace
