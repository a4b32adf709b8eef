// The writer's number text against the C library's "%.32g" on edge cases and
// on many values of every magnitude.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "Files/Support/Json/Support_JsonNumber.h"

namespace {

// The text is taken by the length JsonNumber_Print returns, so a wrong count shows as a difference
// just as a wrong digit does.
std::string Printed(double d)
{
    char text[JSON_NUMBER_TEXT_MAX];
    return std::string(text, size_t(JsonNumber_Print(d, text)));
}

std::string Reference(double d)
{
    // The longest text is a sign, 32 digits, a point and an exponent such as e-308: 39 characters,
    // well within 64.
    char text[64];
    snprintf(text, sizeof(text), "%.32g", d);
    return text;
}

void ExpectBothSigns(double d)
{
    // Hexfloat names the failing double exactly, so it can be typed back in as a new case.
    EXPECT_EQ(Printed(d), Reference(d)) << std::hexfloat << d;
    EXPECT_EQ(Printed(-d), Reference(-d)) << std::hexfloat << -d;
}

TEST(JsonNumber, EdgeCasesPrintAsTheCLibraryDoes)
{
    // 2 to the 53rd: from here on doubles skip odd integers, so the next one up is p53 + 2.
    const double p53 = 9007199254740992.0;
    const double cases[] = {
        0.0, 1.0, 3.0, 0.5, 0.1, 0.2, 0.3, 1.5, 123.5, 1e-4, 9.9999e-5, 1e-5, 0.001, 1e15, 1e16, 1e21, 1e22, 1e23, 1e30,
        1e31, 9.999999999999999e31, 1e32, 1e33, 1e-24, 1e-25, 1e100, 1e-100, 1e300, 1e-300, p53 - 1, p53, p53 + 2,
        p53 * 2, 2147483647.0, 2147483648.0, 4294967296.0, 1152921504606846976.0, 18446744073709551616.0, DBL_MAX,
        DBL_MIN, DBL_TRUE_MIN, DBL_MIN * 0.5, DBL_EPSILON, 1.0 - DBL_EPSILON / 2, 1.0 + DBL_EPSILON,
        std::nextafter(1e32, 0.0), std::nextafter(1e31, 0.0), std::nextafter(1e-4, 0.0), std::nextafter(1e-24, 1.0),
        // The 33rd digit is an exact 5: rounded half to even, both ways.
        double(0.1f), double(0.3f), double(1.1f), double(3.3e-5f), 858993459.0 / 8589934592.0,
        858993461.0 / 8589934592.0, 0.37 * 12345, 640.5};
    for (double d : cases)
        ExpectBothSigns(d);
}

TEST(JsonNumber, ValuesOfEveryMagnitudePrintAsTheCLibraryDoes)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> power(-30, 35);
    for (int i = 0; i < 40000; ++i) {
        // Random bits reach the whole exponent range; infinities and NaN are passed over.
        const double bits = std::bit_cast<double>(random());
        if (std::isfinite(bits))
            ExpectBothSigns(bits);
        ExpectBothSigns(unit(random) * std::pow(10.0, power(random)));
        // The mask clears the sign and the lowest exponent bit, so the exponent can't be all ones
        // and the float is finite.
        ExpectBothSigns(double(std::bit_cast<float>(uint32_t(random()) & 0x7F7FFFFFu)));
        // Shifting by 0 to 63 gives integers of every bit length.
        ExpectBothSigns(double(int64_t(random() >> (random() % 64))));
        ExpectBothSigns(std::ldexp(double(random() >> 11), -int(random() % 90)));
        // One bad value ends the run, before thousands more fill the log.
        if (::testing::Test::HasFailure())
            return;
    }
}

}  // namespace
