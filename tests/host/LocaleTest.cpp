// The user's locale applied to one call or one thread, never to the process.
#include "host/system/Locale.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>
#include <cwctype>
#include <string>

namespace {

// The environment's LC_ALL for the fixture's life.
class Locale : public testing::Test {
protected:
    void SetUp() override
    {
        const char* value = getenv("LC_ALL");
        // Kept apart from the text, since a variable set to an empty string must be set again and
        // one that was absent must be removed.
        m_hadValue = value != nullptr;
        // Copied, because a later setenv may invalidate the pointer getenv returned.
        m_saved = value ? value : "";
    }
    void TearDown() override
    {
        if (m_hadValue)
            setenv("LC_ALL", m_saved.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

    static std::tm LeapDay()
    {
        std::tm fields{};
        // tm_year counts from 1900 and tm_mon from 0, so 124 and 1 mean February 2024. The
        // weekday, 4 for Thursday, is filled in by hand because formatting reads the field and
        // does not work it out from the date.
        fields.tm_year = 2024 - 1900;
        fields.tm_mon = 1;
        fields.tm_mday = 29;
        fields.tm_wday = 4;
        fields.tm_hour = 13;
        return fields;
    }

private:
    bool m_hadValue = false;
    std::string m_saved;
};

TEST_F(Locale, FormattingLeavesTheProcesssLocaleAsItWas)
{
    if (!setlocale(LC_ALL, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    // The environment now names a different locale from the process's, so the check after
    // formatting would notice if the call had switched the process over.
    setenv("LC_ALL", "C", 1);
    char text[64];
    const size_t length = host::Locale_FormatTime(text, sizeof(text), "%a %d %b %H", LeapDay());
    EXPECT_EQ(std::string(text, length), "Thu 29 Feb 13");
    // A null name only asks for the current locale and changes nothing.
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C.UTF-8");
    setlocale(LC_ALL, "C");
}

TEST_F(Locale, ALocaleTheSystemLacksFormatsAsC)
{
    setenv("LC_ALL", "xx_XX.UTF-8", 1);
    char text[64];
    const size_t length = host::Locale_FormatTime(text, sizeof(text), "%A %B", LeapDay());
    EXPECT_EQ(std::string(text, length), "Thursday February");
    // "Thursday February" takes 17 characters and a terminator, so 8 bytes cannot hold it and the
    // length is 0.
    EXPECT_EQ(host::Locale_FormatTime(text, 8, "%A %B", LeapDay()), 0u);
}

TEST_F(Locale, ACaseScopeMapsUtf8LettersAndGivesTheThreadItsLocaleBack)
{
    // A null argument returns the thread's current locale without setting one.
    const locale_t before = uselocale(locale_t(nullptr));
    {
        host::CaseLocaleScope outer;
        EXPECT_EQ(towupper(0xE9), 0xC9);  // e acute
        const locale_t inside = uselocale(locale_t(nullptr));
        {
            host::CaseLocaleScope inner;
            EXPECT_EQ(towlower(0x391), 0x3B1);  // alpha
        }
        // The inner scope must hand back the outer scope's locale, not the one the thread began
        // with.
        EXPECT_EQ(uselocale(locale_t(nullptr)), inside);
    }
    EXPECT_EQ(uselocale(locale_t(nullptr)), before);
}

}  // namespace
