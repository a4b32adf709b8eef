// Typed characters: the keyboard string and the last character.
#include <string>

#include "tests/support/InputTestSupport.h"

namespace {

class KeyboardStringTest : public InputFixture {
protected:
    void Type(const char* text)
    {
        window->InputText(text);
        Frame();
    }

    void Press(uint8_t vk)
    {
        Key(vk, true);
        Key(vk, false);
        Frame();
    }
};

TEST_F(KeyboardStringTest, TextComesBackAsTheSameUtf8OneCodePerCharacter)
{
    Type("h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // h, e acute, euro, a face outside the first plane
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(g_IOKeyboardStringLength, 4);
    EXPECT_EQ(IO_GetLastChar(), 0x1F600);
}

TEST_F(KeyboardStringTest, ControlCharactersOnlyChangeTheLastCharacter)
{
    struct Case {
        uint8_t key;
        int32_t lastChar;
        const char* text;
    };
    const Case cases[] = {
        {host::VK_RETURN, 13, "ab"},
        {host::VK_TAB, 9, "ab"},
        {host::VK_ESCAPE, 27, "ab"},
        {host::VK_BACK, 8, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastChar);
        IO_SetKeyboardString("ab");
        Press(c.key);
        EXPECT_EQ(IO_GetLastChar(), c.lastChar);
        EXPECT_STREQ(IO_GetKeyboardString(), c.text);
    }
}

TEST_F(KeyboardStringTest, BackspaceOnAnEmptyStringDoesNothing)
{
    Press(host::VK_BACK);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(g_IOKeyboardStringLength, 0);
}

TEST_F(KeyboardStringTest, ACharacterAtLength1023OrMoreRestartsTheString)
{
    // The restart keeps the last old character; the new one follows it.
    struct Case {
        int32_t length;
        std::string expected;
    };
    const std::string full1022 = std::string(1021, 'x') + "q" + "z";
    const Case cases[] = {
        {1022, full1022},
        {1023, "qz"},
        {1024, "qz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        IO_SetKeyboardString((std::string(size_t(c.length) - 1, 'x') + "q").c_str());
        Type("z");
        EXPECT_EQ(std::string(IO_GetKeyboardString()), c.expected);
        EXPECT_EQ(g_IOKeyboardStringLength, int32_t(c.expected.size()));
    }
}

TEST_F(KeyboardStringTest, SetterCutsAt1024AndNullEmpties)
{
    IO_SetKeyboardString(std::string(2000, 'w').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'w'));
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    Type("k");
    EXPECT_STREQ(IO_GetKeyboardString(), "k");
}

TEST_F(KeyboardStringTest, LastCharSetterKeepsTheFirstCharacterOrItsFirstBytesOwn)
{
    struct Case {
        const char* text;
        int32_t code;
    };
    const Case cases[] = {
        {"\xC3\xA9", 0xE9},  // e acute
        {"\xE2\x82\xAC!", 0x20AC},  // the euro sign, then more
        {"\xF0\x9F\x98\x80", 0x1F600},
        {"\xE0", 0xE0},  // a Latin-1 a grave: no UTF-8
        {"\x80x", 0x80},
        {"\xC0\x80", 0xC0},  // an overlong zero
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        IO_SetLastChar(c.text);
        EXPECT_EQ(IO_GetLastChar(), c.code);
        Frame();
        EXPECT_EQ(IO_GetLastChar(), c.code);  // the message side holds it too
    }
}

// Whatever bytes the game sets, the string holds no zero before its length
// and what the player types next shows after the game's letters.
TEST_F(KeyboardStringTest, BytesThatAreNoCharacterAreReplacedAndTypingShowsAfterThem)
{
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    const std::pair<const char*, std::string> cases[] = {
        {"ab\xC0\x80"
         "cd",
         "ab" + r + r + "cd"},  // an overlong zero
        {"ab\xF0", "ab" + r},
        {"voil\xE0", "voil" + r},  // Latin-1
        {"ab\x80"
         "cd",
         "ab" + r + "cd"},
        {"ab\xF8\x88\x80\x80\x80"
         "cd",
         "ab" + r + r + r + r + r + "cd"},  // five bytes
        {"ab\xED\xA0\x80"
         "cd",
         "ab" + r + r + r + "cd"},  // a surrogate
        {"ab\xF4\x90\x80\x80"
         "cd",
         "ab" + r + r + r + r + "cd"},  // past U+10FFFF
        {"ab\xE2\x82"
         "cd",
         "ab" + r + r + "cd"},  // a cut euro sign
    };
    for (const auto& [set, expected] : cases) {
        SCOPED_TRACE(expected);
        IO_SetKeyboardString(set);
        EXPECT_EQ(std::string(IO_GetKeyboardString()), expected);
        Type("XY");
        EXPECT_EQ(std::string(IO_GetKeyboardString()), expected + "XY");
        for (int32_t k = 0; k < g_IOKeyboardStringLength; ++k)
            ASSERT_NE(g_IOFrame.keyboardString[k], 0) << "a zero before the length, at " << k;
        EXPECT_EQ(g_IOFrame.keyboardString[g_IOKeyboardStringLength], 0);
    }
}

TEST_F(KeyboardStringTest, AltWithEnterIsNotACharacter)
{
    Key(host::VK_LMENU, true);
    Press(host::VK_RETURN);
    Key(host::VK_LMENU, false);
    EXPECT_EQ(IO_GetLastChar(), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

}  // namespace
