#include <gtest/gtest.h>

#include <cstdint>

#include "Files/Base/Text_Compare.h"

namespace {

int Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

TEST(TextCompare, FoldsOnlyAToZAndComparesOtherBytesAsTheyAre)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"", "", 0},
        {"Content-Type", "content-type", 0},
        {"LINUX", "linux", 0},
        {"abc", "abd", -1},
        {"abc", "ab", 1},
        {"", "a", -1},
        {"@", "`", -1},  // the bytes beside A and Z do not fold
        {"[", "{", -1},
        {"_", "A", -1},  // 'A' sorts as 'a', above '_'
        {"\xC3\x89", "\xC3\xA9", -1},  // E acute and e acute differ
        {"\xC4", "\xE4", -1},  // single bytes above 127 do not fold either
        {"\x80", "a", 1},  // bytes above 127 are unsigned
        {"A\xFF", "a\xFF", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" \"" << c.b << '"');
        EXPECT_EQ(Sign(Text_CompareNoCase(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(Text_CompareNoCase(c.b, c.a)), -c.sign);
    }
}

TEST(TextCompare, LimitedCompareStopsAtTheLimitOrTheFirstEnd)
{
    struct Case {
        const char* a;
        const char* b;
        size_t n;
        int sign;
    };
    const Case cases[] = {
        {"FILE:/x", "file:/y", 6, 0},
        {"FILE:/x", "file:/y", 7, -1},
        {"abc", "xyz", 0, 0},
        {"ab", "AB", 100, 0},  // a limit past both ends reads no further than the terminators
        {"ab", "abc", 3, -1},
        {"ab", "abc", 2, 0},
        {"a\0x", "A\0y", 3, 0},  // nothing after a shared terminator counts
        {"\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\x89", 3, 0},
        {"\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\x89", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.a << "\" \"" << c.b << "\" " << c.n);
        EXPECT_EQ(Sign(Text_CompareNoCaseN(c.a, c.b, c.n)), c.sign);
        EXPECT_EQ(Sign(Text_CompareNoCaseN(c.b, c.a, c.n)), -c.sign);
    }
}

}  // namespace
