/*
 * Checks two text helpers through success and failure: an environment lookup that hands back a
 * copy the caller frees, and a wide formatter that either writes the whole text or returns -1.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Files/Platform/Platform_Env.h"
#include "Files/Platform/String_Wide.h"
#include "Platform/MemoryManager.h"

namespace {

TEST(PlatformText, GetEnvCopiesTheValueOrGivesNull)
{
    unsetenv("LX_PLATFORM_TEXT_TEST");
    EXPECT_EQ(Platform_GetEnv("LX_PLATFORM_TEXT_TEST"), nullptr);
    setenv("LX_PLATFORM_TEXT_TEST", "caf\xc3\xa9", 1);
    char* value = Platform_GetEnv("LX_PLATFORM_TEXT_TEST");
    ASSERT_NE(value, nullptr);
    // Changing the variable after the read shows that value is a separate copy.
    setenv("LX_PLATFORM_TEXT_TEST", "changed", 1);
    EXPECT_STREQ(value, "caf\xc3\xa9");
    MemoryManager_Free(value);
    setenv("LX_PLATFORM_TEXT_TEST", "", 1);
    value = Platform_GetEnv("LX_PLATFORM_TEXT_TEST");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "");
    MemoryManager_Free(value);
    unsetenv("LX_PLATFORM_TEXT_TEST");
}

TEST(PlatformText, FormatWideWritesWhatFitsOrFails)
{
    wchar_t buffer[12];
    // The text has 11 characters, so with its terminator it fills 12 slots exactly. A size of 11
    // is one short and leaves an empty string.
    EXPECT_EQ(String_FormatWide(buffer, 12, L"lib%ls.dll", L"name"), 12 - 1);
    EXPECT_EQ(std::wstring(buffer), L"libname.dll");
    EXPECT_EQ(String_FormatWide(buffer, 11, L"lib%ls.dll", L"name"), -1);
    EXPECT_EQ(std::wstring(buffer), L"");
    EXPECT_EQ(String_FormatWide(buffer, 0, L"x"), -1);
}

}  // namespace
