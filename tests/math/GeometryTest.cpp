/*
 * Checks the direction, distance, dot product and angle builtins against exact expected reals,
 * without a tolerance. The one test sends a table of plain numbers through Call, then takes the
 * NaN, precision and argument-error cases by hand. The check for an empty message list stands
 * before the two calls that are meant to fail.
 */
#include <cmath>

#include "tests/support/BuiltinsTestSupport.h"

namespace {

using GeometryTest = BuiltinsTest;

struct Case {
    const char* builtin;
    std::vector<double> args;
    double expected;
};

TEST_F(GeometryTest, SinglePrecisionResultsWidenedToReals)
{
    // The y axis points down, so going from (0,0) to (0,-10) is 90 degrees and (5,5) to (6,6) is
    // 315. lengthdir_x at 60 degrees gives 4.999999523162842, the float just below 5, which shows
    // the single-precision step. angle_difference stays from -180 up to but not including 180: 180
    // against 0 is -180 in both orders, and 720 against 1 is 719, which folds to -1.
    const Case cases[] = {
        {"point_direction", {0, 0, 10, 0}, 0},
        {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, -10, 0}, 180},
        {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, 0, 0}, 0},
        {"point_direction", {0, 0, 10, -10}, 45},
        {"point_direction", {5, 5, 6, 6}, 315},
        {"point_distance", {0, 0, 3, 4}, 5},
        {"point_distance_3d", {1, 2, 3, 3, 5, 9}, 7},
        {"lengthdir_x", {10, 90}, 0},
        {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_x", {10, 60}, 4.999999523162842},
        {"lengthdir_y", {10, 0}, 0},
        {"lengthdir_x", {10, 180}, -10},
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {1, 0, 0, 1}, 0},
        {"dot_product_normalized", {2, 0, 3, 0}, 1},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, -5}, -1},
        {"angle_difference", {10, 350}, 20},
        {"angle_difference", {350, 10}, -20},
        {"angle_difference", {180, 0}, -180},
        {"angle_difference", {0, 180}, -180},
        {"angle_difference", {270, 0}, -90},
        {"angle_difference", {-90, 0}, -90},
        {"angle_difference", {720, 1}, -1},
    };
    for (const Case& c : cases) {
        const std::vector<Val> args(c.args.begin(), c.args.end());
        EXPECT_EQ(Number(Call(c.builtin, args)), c.expected) << c.builtin << " " << ::testing::PrintToString(c.args);
    }
    // A vector of length zero cannot be normalised, and the result is NaN with no message.
    EXPECT_TRUE(std::isnan(Call("dot_product_normalised", {Real(0), Real(0), Real(1), Real(0)}).v.real));
    // Plain dot_product works in double precision, so this matches the double product 0.1 * 0.2 to
    // the last bit.
    EXPECT_EQ(Number(Call("dot_product", {Real(0.1), Real(0), Real(0.2), Real(0)})), 0.1 * 0.2);
    EXPECT_TRUE(m_errors.Messages().empty());

    // Arguments are numbered from 1 in the message. The bad one here is at position 3.
    Call("point_distance", {Real(0), Real(0), Str("x"), Real(0)});
    EXPECT_EQ(m_errors.Last(), "point_distance argument 3 incorrect type (string) expecting a Number (VXGF)");
    Call("dot_product", {Real(0), Undefined(), Real(0), Real(0)});
    EXPECT_EQ(m_errors.Last(), "dot_product argument 2 incorrect type (undefined) expecting a Number (VXGR)");
}

}  // namespace
