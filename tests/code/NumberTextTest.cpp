// Number text: the layout of shortest and N-digit forms, buffer limits, the
// white-space table and the digit predicate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "Files/Code/Value/NumberText.h"
#include "tests/code/ScriptValues.h"

namespace {

using namespace scripttest;

// A digits value of 0 asks for the shortest form. The size argument is only the limit told to
// Number_Format, so it must not exceed the 1024 bytes really there. The text's length comes from
// the returned end pointer, and a null return becomes "<null>" so that it can be compared like
// other text.
std::string Format(double value, int digits = 0, size_t size = 256)
{
    char buffer[1024];
    const char* end = Number_Format(buffer, &value, digits, size);
    return end ? std::string(buffer, size_t(end - buffer)) : std::string("<null>");
}

TEST(NumberText, ShortestLayout)
{
    // The switch to an exponent does not follow magnitude alone: 1e21 becomes "1e+21", while the
    // larger 1.5e21 is written out in full. On the small side 1e-6 is still plain and 1e-7 is not.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e21, "1e+21"},
        {123456789012345680000.0, "123456789012345680000"},
        {1.5e21, "1500000000000000000000"},
        {1e22, "1e+22"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {1.25e-7, "1.25e-7"},
        {-2.5, "-2.5"},
        {100, "100"},
        {123.456, "123.456"},
        {-0.0, "-0"},
        {0.0, "0"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {kNaN, "NaN"},
        {-kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value), c.text) << c.text;
}

TEST(NumberText, SignificantDigitsAreRoundedAndTrimmed)
{
    // Rounded-off places before the point are filled with zeros, so 1234567 at 3 digits gives
    // 1230000. Zeros after the last significant decimal are dropped, so 0.5 at 20 digits stays
    // "0.5".
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {1.0 / 3.0, 3, "0.333"},
        {2.0 / 3.0, 3, "0.667"},
        {1234567.0, 3, "1230000"},
        {0.5, 20, "0.5"},
        {9.995, 3, "9.99"},  // 9.995 is below the halfway point in binary
        {0.1, 20, "0.10000000000000000555"},
        {-1e-7, 2, "-1e-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, c.digits), c.text) << c.text;
}

TEST(NumberText, ShortBuffersGiveNull)
{
    // The size is checked against a minimum before the text's real length matters: even "1" is
    // refused at 9 bytes. The minimum grows with the digit count, so with 5 digits 14 fails and 15
    // passes.
    EXPECT_EQ(Format(1.0, 0, 9), "<null>");
    EXPECT_EQ(Format(kInf, 0, 9), "<null>");
    EXPECT_EQ(Format(1.0, 5, 14), "<null>");
    EXPECT_EQ(Format(1.0, 5, 15), "1");
    // Fits the minimum but not the digits.
    EXPECT_EQ(Format(1.0 / 3.0, 0, 18), "<null>");
    // The text has 18 characters, and the terminator makes 19.
    EXPECT_EQ(Format(1.0 / 3.0, 0, 19), "0.3333333333333333");
    EXPECT_EQ(Format(-kInf, 0, 10), "-Infinity");
}

TEST(NumberText, ShortestReadsBackAndNDigitsMatchTheCRuntime)
{
    // The fixed seed gives the same bit patterns on each run, so a failure can be repeated.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value;
        memcpy(&value, &bits, sizeof(value));
        if (std::isnan(value) || std::isinf(value))
            continue;
        const std::string shortest = Format(value);
        ASSERT_EQ(strtod(shortest.c_str(), nullptr), value) << shortest;

        // This gives 1 to 25 digits. The %e precision counts digits after the point, hence digits
        // - 1: 3 digits print as "%.2e".
        const int digits = 1 + int(bits % 25);
        char expected[128];
        snprintf(expected, sizeof(expected), "%.*e", digits - 1, value);
        // The two layouts differ, so the values read back are compared, not the texts.
        const double fromDigits = strtod(Format(value, digits).c_str(), nullptr);
        ASSERT_EQ(fromDigits, strtod(expected, nullptr)) << expected << " digits " << digits;
    }
}

TEST(NumberText, Whitespace)
{
    const int yes[] = {32,     9,      10,     13,     160,    0x2028,   0x2029, 0x3000,
                       0xFEFF, 0x1680, 0x0903, 0xD800, 0xE000, 0x10FFFD, 0xE0001};
    // The last two values lie just outside the Unicode range, above 0x10FFFF and below 0, and must
    // give false too.
    const int no[] = {0x41, 8, 14, 0x85, 0x9F, 0x0300, 0x4E00, 0x1F600, 0x10FFFF, 0x110000, -1};
    for (int c : yes)
        EXPECT_TRUE(Number_IsWhitespace(c)) << std::hex << c;
    for (int c : no)
        EXPECT_FALSE(Number_IsWhitespace(c)) << std::hex << c;
}

TEST(NumberText, HexDigitsAndNonFinite)
{
    for (char c : std::string("0123456789abcdefABCDEF"))
        EXPECT_TRUE(Number_IsHexDigit(c, 16)) << c;
    for (char c : std::string("gG xz-"))
        EXPECT_FALSE(Number_IsHexDigit(c, 16)) << c;
    // The second argument is the base: 'z' stands for 35, the last digit of base 36, while base 8
    // ends at '7'.
    EXPECT_TRUE(Number_IsHexDigit('z', 36));
    EXPECT_FALSE(Number_IsHexDigit('8', 8));

    const double values[] = {kInf, -kInf, kNaN, 1.0, 0.0, 5e-324};
    const bool nonFinite[] = {true, true, true, false, false, false};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Double_IsNonFinite(&values[i]), nonFinite[i]) << i;
}

}  // namespace
