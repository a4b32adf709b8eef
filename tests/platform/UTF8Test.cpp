// The UTF-8 primitives under the keyboard string and the text code.
#include <gtest/gtest.h>

#include <string>

#include "Files/Base/UTF8.h"

namespace {

TEST(UTF8Test, LengthCountsCodePointsByTheLeadByte)
{
    struct Case {
        const char* text;
        int32_t length;
    };
    // Some literals are split because a hex escape would otherwise take the following A as another
    // digit. The first byte of a sequence decides the step, so the euro sign and the emoji count
    // as one each despite their seven bytes.
    const Case cases[] = {
        {"", 0},
        {"\xC3\xA9"
         "A",
         2},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", 2},
        {"\x80"
         "A",
         1},  // a stray continuation byte leads a 2-byte step
        {"ab\xE2\x82", 3},  // a cut sequence ends at the terminator
        {"\xF0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UTF8_Length(c.text), c.length);
    }
}

TEST(UTF8Test, PutCharAndGetCharRoundTrip)
{
    struct Case {
        uint32_t code;
        std::string bytes;
    };
    const Case cases[] = {
        {0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The zeroed buffer keeps the text terminated, whatever number of bytes is written.
        char buffer[8] = {};
        char* out = buffer;
        UTF8_PutChar(&out, c.code);
        EXPECT_EQ(std::string(buffer, size_t(out - buffer)), c.bytes);
        const char* in = buffer;
        EXPECT_EQ(UTF8_GetChar(&in), c.code);
        // The reader has to advance by exactly as many bytes as the writer did.
        EXPECT_EQ(in, out);
    }
}

TEST(UTF8Test, GetCharOfACutSequenceStopsOnTheTerminator)
{
    const char text[] = "\xE2\x82";
    const char* cursor = text;
    // The lead byte announces three bytes but only two are there. Stepping by three would carry
    // the cursor past the terminator.
    UTF8_GetChar(&cursor);
    EXPECT_EQ(cursor, text + 2);
    EXPECT_EQ(*cursor, '\0');
}

TEST(UTF8Test, CompareN)
{
    struct Case {
        const char* a;
        const char* b;
        int32_t n;
        int sign;
    };
    // The limit counts code points, not bytes. In the last case one code point covers both bytes,
    // so the difference in the second byte is seen; a limit of one byte would find the texts
    // equal.
    const Case cases[] = {
        {"abc", "xyz", 0, 0},
        {"ab", "abc", 3, -1},
        {"abc", "ab", 3, 1},
        {"ab", "ab", 10, 0},
        {"abd", "abc", 2, 0},
        {"abd", "abc", 3, 1},
        {"\xC3\xA9", "\xC3\xA8", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.n);
        const int32_t result = UTF8_CompareN(c.a, c.b, c.n);
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST(UTF8Test, FindLastOf)
{
    const char path[] = "a/b\\c";
    EXPECT_EQ(UTF8_FindLastOf(path, '/', '\\'), path + 3);
    EXPECT_EQ(UTF8_FindLastOf("abc", '/', '\\'), nullptr);
    // The search compares code points: U+00E9 is stored as C3 A9, and no single byte of the text
    // equals E9.
    const char twoByte[] = "x\xC3\xA9";
    EXPECT_EQ(UTF8_FindLastOf(twoByte, 0xE9, 0xE9), twoByte + 1);  // lands on the character's first byte
    EXPECT_EQ(UTF8_FindLastOf(path, 0, 0), path + 5);  // the terminator is tested too
    const char leading[] = "/x";
    EXPECT_EQ(UTF8_FindLastOf(leading, '/', '/'), leading);  // the first code point is tested
}

}  // namespace
