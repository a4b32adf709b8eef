/*
 * Checks small platform helpers: rounding up to a power of two, cutting a path to its directory,
 * narrowing wide text and sleeping. The string helpers return memory that the caller releases with
 * MemoryManager_Free.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

namespace {

TEST(SupportVarious, NextPowerOfTwo)
{
    const uint32_t cases[][2] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {1024, 1024}, {1025, 2048}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(SupportVarious, PathGetDirectory)
{
    struct Case {
        const char* path;
        bool keep;
        const char* expected;
    };
    // Both slash kinds separate, and the last one of either kind decides. A separator at the very
    // start counts as none, so "/data.win" gives an empty string even when the separator is to be
    // kept.
    const Case cases[] = {
        {"C:\\games\\demo/data.win", false, "C:\\games\\demo"},
        {"C:\\games\\demo/data.win", true, "C:\\games\\demo/"},
        {"a/b\\c.txt", false, "a/b"},
        {"data.win", true, ""},
        {"/data.win", true, ""},
        {"", false, ""},
        {"d\xC3\xA9j\xC3\xA0/vu.png", false, "d\xC3\xA9j\xC3\xA0"},
    };
    for (const Case& c : cases) {
        char* directory = Path_GetDirectory(c.path, c.keep);
        EXPECT_STREQ(directory, c.expected) << c.path;
        MemoryManager_Free(directory);
    }
}

TEST(SupportVarious, WideToNarrowKeepsTheLowByte)
{
    // U+0142 loses its high byte and becomes 0x42, the letter B.
    char* narrow = String_WideToNarrow(u"A\u00e9\u0142z");
    EXPECT_EQ(std::string(narrow), std::string("A\xE9\x42z"));
    MemoryManager_Free(narrow);
}

TEST(SupportVarious, ClockRunsAndPreciseSleepWaitsItsTime)
{
    Timing_Init();
    const int64_t start = Timing_Microseconds();
    EXPECT_GE(start, 0);
    Timing_Sleep(0, true);
    // Zero and negative times add nothing to the expected total, which is 3000 + 2000
    // microseconds.
    Timing_Sleep(-5, false);
    Timing_Sleep(3000, true);
    Timing_Sleep(2000, false);
    EXPECT_GE(Timing_Microseconds() - start, 5000);
}

}  // namespace
