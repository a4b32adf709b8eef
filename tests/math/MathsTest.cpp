/*
 * Pins down the exact results of the rounding, logarithm, trigonometry, aggregate and epsilon
 * builtins, including their answers for NaN, infinity and empty argument lists. One-argument
 * builtins go as rows through ExpectOne, which calls each by name and compares without a
 * tolerance; the rest are called directly. The trigonometry results depend on g_MathEpsilon, a
 * global that two of the tests change, so the order of steps inside those tests matters.
 */
#include <cmath>
#include <limits>

#include "Files/Code/Value/Math_Numeric.h"
#include "tests/support/BuiltinsTestSupport.h"

namespace {

using MathsTest = BuiltinsTest;

constexpr double kPi = 3.141592653589793;
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

struct OneCase {
    const char* builtin;
    double x;
    double expected;
};

// Results compared exactly; NaN expected means NaN.
void ExpectOne(const std::vector<OneCase>& cases)
{
    for (const OneCase& c : cases) {
        const Val result = Call(c.builtin, {Real(c.x)});
        // The kind comes first because the real field is only meaningful for a real. A failed
        // ASSERT leaves this helper at once, skipping the remaining rows, while the calling test
        // goes on.
        ASSERT_EQ(result.Kind(), VALUE_REAL) << c.builtin;
        // NaN equals nothing, itself included, so it needs its own check. EXPECT_EQ also treats
        // 0.0 and -0.0 as equal, so a row does not tell the two zeros apart.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result.v.real)) << c.builtin << "(" << c.x << ") = " << result.v.real;
        else
            EXPECT_EQ(result.v.real, c.expected) << c.builtin << "(" << c.x << ")";
    }
}

TEST_F(MathsTest, RoundingSignsAndParts)
{
    // round sends halves to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2. NaN, infinity and
    // 1e19, which is past the 64-bit integer range, give 0, while -9.2e18 still fits and is kept.
    // sign gives -1 for NaN. frac keeps the sign of its argument. ln of 0 or of a negative number
    // gives -infinity or NaN and no message.
    ExpectOne({
        {"abs", -3.5, 3.5},
        {"round", 0.5, 0},
        {"round", 1.5, 2},
        {"round", -0.5, 0},
        {"round", 2.5, 2},
        {"round", 3.5, 4},
        {"round", -2.5, -2},
        {"round", kNaN, 0},
        {"round", kInf, 0},
        {"round", 1e19, 0},
        {"round", -9.2e18, -9.2e18},
        {"floor", -0.5, -1},
        {"ceil", -0.5, -0.0},
        {"sign", kNaN, -1},
        {"sign", -0.0, 0},
        {"sign", 3, 1},
        {"sign", -2, -1},
        {"frac", -1.25, -0.25},
        {"frac", 2.75, 0.75},
        {"sqr", -3, 9},
        {"sqrt", 16, 4},
        {"exp", 0, 1},
        {"ln", 1, 0},
        {"ln", 0, -kInf},
        {"ln", -1, kNaN},
        {"log2", 8, 3},
        {"log10", 1000, 3},
        {"degtorad", 180, kPi},
        {"radtodeg", kPi, 180},
    });
    // Negative zero is not a negative number to sqrt: it passes with its sign kept, which only
    // signbit can see.
    EXPECT_TRUE(std::signbit(Call("sqrt", {Real(-0.0)}).v.real));
    EXPECT_TRUE(m_errors.Messages().empty());

    // Unlike ln, sqrt reports an error below zero, and has a separate message for NaN.
    Call("sqrt", {Real(-1)});
    EXPECT_EQ(m_errors.Last(), "Cannot apply sqrt to negative number.");
    Call("sqrt", {Real(kNaN)});
    EXPECT_EQ(m_errors.Last(), "Cannot apply sqrt to NaN");
    Call("abs", {Str("x")});
    EXPECT_EQ(m_errors.Last(), "abs argument 1 incorrect type (string) expecting a Number (VXGR)");
}

TEST_F(MathsTest, TrigonometryZeroesResultsBelowTheEpsilon)
{
    // The double nearest pi has a sine of about 1.2e-16, and results that small become exactly 0.
    // cos is expected at single precision and then widened. arcsin and arccos accept 1.000001 as
    // if it were 1, an overshoot of 1e-6 against an epsilon of 1e-5. The inverse functions zero
    // small results too, as arctan of 1e-7 shows.
    ExpectOne({
        {"sin", kPi, 0},
        {"cos", kPi / 2, 0},
        {"tan", kPi, 0},
        {"dcos", 90, 0},
        {"dsin", 180, 0},
        {"dsin", 90, 1},
        {"dtan", 45, std::tan(kPi / 4)},
        {"sin", kPi / 6, std::sin(kPi / 6)},
        {"cos", 1, double(std::cos(1.0f))},
        {"arcsin", 1.000001, kPi / 2},
        {"arccos", 1.000001, 0},
        {"arccos", -1, kPi},
        {"arcsin", 0.5, std::asin(double(0.5f))},
        {"darcsin", 1, 90},
        {"darccos", 0, 90},
        {"darctan", 1, 45},
        {"arctan", 1e-7, 0},
        {"darcsin", 1e-8, 0},
    });
    EXPECT_EQ(Number(Call("arctan2", {Real(1), Real(0)})), kPi / 2);
    EXPECT_EQ(Number(Call("darctan2", {Real(-1), Real(-1)})), -135);
    EXPECT_EQ(Number(Call("arctan2", {Real(1e-9), Real(1)})), 0);
    EXPECT_TRUE(m_errors.Messages().empty());

    // The sine here is about -1e-8. It is zeroed under the default epsilon of 1e-5 and survives
    // once the epsilon is 1e-11.
    EXPECT_EQ(Number(Call("sin", {Real(kPi + 1e-8)})), 0);
    g_MathEpsilon = 1e-11;
    EXPECT_EQ(Number(Call("sin", {Real(kPi + 1e-8)})), std::sin(kPi + 1e-8));

    // The degree forms report under the name of the radian form, so darccos is expected to say
    // arccos(). These rows run with the epsilon still at 1e-11.
    const struct {
        const char* builtin;
        double x;
        const char* message;
    } failures[] = {{"arccos", 1.1, "Error in function arccos()."},
                    {"darccos", -1.1, "Error in function arccos()."},
                    {"arcsin", 2, "Error in function arcsin()."},
                    {"darcsin", kNaN, "Error in function arcsin()."}};
    for (const auto& f : failures) {
        EXPECT_EQ(Call(f.builtin, {Real(f.x)}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(m_errors.Last(), f.message) << f.builtin;
    }
}

TEST_F(MathsTest, AggregatesReturnTheirArguments)
{
    // The text is compared as the number 3 but returned as it came, still a text.
    const Val low = Call("min", {Str("3"), Real(5)});
    EXPECT_EQ(Text(low), "3");
    const Val seven = Real(7);
    // Int32(7) and Real(7) tie, and the earlier one is kept, which the kind of the result shows.
    const Val high = Call("max", {Real(2), Int32(7), seven});
    EXPECT_EQ(high.Kind(), VALUE_INT32);
    EXPECT_EQ(Number(Call("min", {})), 0);
    // A NaN in first place stays, while the one in the middle of the next call is passed over and
    // 3 wins.
    EXPECT_TRUE(std::isnan(Call("min", {Real(kNaN), Real(1)}).v.real));
    EXPECT_EQ(Number(Call("max", {Real(1), Real(kNaN), Real(3)})), 3);

    EXPECT_EQ(Number(Call("mean", {})), 0);
    EXPECT_EQ(Number(Call("mean", {Real(1), Real(2), Real(6)})), 3);
    // With an even count the upper of the two middle values is taken, not their average: 1, 2, 3,
    // 4 gives 3.
    EXPECT_EQ(Number(Call("median", {Real(1), Real(2), Real(3), Real(4)})), 3);
    EXPECT_EQ(Number(Call("median", {Real(5)})), 5);
    EXPECT_EQ(Number(Call("median", {})), 0);
    EXPECT_EQ(Number(Call("median", {Real(9), Real(-1), Real(4)})), 4);
    // NaN orders both ways; the sort still ends with the same values.
    const Val withNaN = Call("median", {Real(kNaN), Real(3), Real(kNaN), Real(1), Real(2)});
    EXPECT_EQ(withNaN.Kind(), VALUE_REAL);

    // The lower bound is applied before the upper one, so with swapped bounds 5 is raised to 10
    // and then cut to 0.
    EXPECT_EQ(Number(Call("clamp", {Real(5), Real(10), Real(0)})), 0);
    EXPECT_EQ(Number(Call("clamp", {Real(5), Real(0), Real(10)})), 5);
    EXPECT_EQ(Number(Call("clamp", {Real(-5), Real(0), Real(10)})), 0);
    EXPECT_TRUE(std::isnan(Call("clamp", {Real(kNaN), Real(0), Real(1)}).v.real));
    // The factor is not limited to 0..1: 10 + 1.5 * (20 - 10) = 25.
    EXPECT_EQ(Number(Call("lerp", {Real(10), Real(20), Real(1.5)})), 25);
    EXPECT_EQ(Number(Call("power", {Real(2), Real(10)})), 1024);
    // The base comes first: 2 to the power 10 is 1024.
    EXPECT_EQ(Number(Call("logn", {Real(2), Real(1024)})), 10);
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(MathsTest, TheEpsilonTakesValuesFromZeroToBelowOne)
{
    EXPECT_EQ(Number(Call("math_get_epsilon")), 0.00001);
    // The rows share one epsilon and run in order. Setting 0 stores 1e-11, so the epsilon does not
    // become zero, and after 1, -1 and NaN the value read is still 1e-11. The last row shows that
    // a valid value is taken again afterwards.
    const struct {
        double set;
        double kept;
    } cases[] = {{0.25, 0.25}, {0, 1e-11}, {1, 1e-11}, {-1, 1e-11}, {kNaN, 1e-11}, {0.999, 0.999}};
    for (const auto& c : cases) {
        EXPECT_EQ(Call("math_set_epsilon", {Real(c.set)}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(Number(Call("math_get_epsilon")), c.kept) << c.set;
    }
    EXPECT_EQ(Math_DegToRad(90), kPi / 2);
}

}  // namespace
