/*
 * Computes the numeric results of the mathematics builtins on plain doubles. Range tests are
 * written as negated conditions so that NaN, which fails every ordered comparison, takes the
 * rejecting branch. Math_SetEpsilon changes the shared g_MathEpsilon, which Math_ZeroSmall and
 * Math_ClampUnit read on each call.
 */
#include "Files/Code/Value/Math_Numeric.h"

#include <cmath>

#include "Files/Code/Value/RValueConvert.h"
#include "Platform/MergeSort.h"

namespace {

constexpr double kMathFunctionsPi = 3.141592653589793;
constexpr double kTwoTo63 = 9223372036854775808.0;

// -1 for a negative difference, 1 for a positive or unordered one.
int CompareForMedian(double a, double b)
{
    const double d = a - b;
    if (d < 0)
        return -1;
    return d == 0 ? 0 : 1;
}

}  // namespace

double Math_DegToRad(double x)
{
    return x * kMathFunctionsPi / 180.0;
}

double Math_RadToDeg(double x)
{
    return x * 180.0 / kMathFunctionsPi;
}

double Math_Round(double x)
{
    // The upper bound is exclusive because 2^63 itself does not fit the 64-bit integer llrint
    // returns. In range, 2.5 gives 2 and 3.5 gives 4.
    if (!(x >= -kTwoTo63 && x < kTwoTo63))
        return 0.0;
    return double(std::llrint(x));
}

double Math_Sign(double x)
{
    if (x >= 0)
        return x != 0 ? 1.0 : 0.0;
    return -1.0;
}

double Math_Frac(double x)
{
    double integral;
    return std::modf(x, &integral);
}

double Math_ZeroSmall(double x)
{
    return std::fabs(x) < g_MathEpsilon ? 0.0 : x;
}

double Math_Clamp(double x, double low, double high)
{
    const double m = low > x ? low : x;
    // Applied last, so high wins: x 5 with low 10 and high 3 gives 10, then 3.
    return high < m ? high : m;
}

double Math_Median(double* values, double* scratch, int64_t count)
{
    if (count <= 0)
        return 0.0;
    MergeSort(values, scratch, count, [](double a, double b) { return CompareForMedian(a, b) < 0; });
    // For four sorted values this is index 2, the third.
    return values[count / 2];
}

void Math_SetEpsilon(double epsilon)
{
    if (!(epsilon >= 0 && epsilon < 1))
        return;
    g_MathEpsilon = epsilon == 0 ? 1e-11 : epsilon;
}

bool Math_ClampUnit(double* x)
{
    const double limit = 1.0 + g_MathEpsilon;
    if (!(*x >= -limit && *x <= limit))
        return false;
    *x = *x < -1.0 ? -1.0 : *x > 1.0 ? 1.0 : *x;
    return true;
}
