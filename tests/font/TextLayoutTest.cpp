// Splitting text into lines, wrapping, the box layout of text items, and
// the measures string_width and string_height take from it.
#include "Files/Font/Text.h"
#include "tests/font/FontTestSupport.h"

namespace {

using namespace fonttest;

// Lines of a list as UTF-8 (ASCII here).
std::vector<std::string> LineTexts(const TStringList& list)
{
    // Walks head and next rather than trusting count, so Split can check one against the other.
    // Each text is read up to its zero code unit, and the narrowing to char is lossless only for
    // ASCII.
    std::vector<std::string> lines;
    for (const TStringLine* line = list.head; line; line = line->next) {
        std::string text;
        for (const uint32_t* c = line->text; *c; ++c)
            text += char(*c);
        lines.push_back(text);
    }
    return lines;
}

// Fixture that gives every test one font with known advances, so expected widths can be added up
// by hand: "abcde" is 4 * 10 + 5 = 45.
class TextLayout : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        GR_Text_Reset();
        // Every letter and the space advance 10; 'e' advances 5 and is 13 high.
        lxdata::FontDesc font = SmallFont("fnt_ten");
        // Drops the glyphs SmallFont supplies, leaving only the space and a to z to be measured.
        font.glyphs.clear();
        font.glyphs.push_back(Glyph(' ', 10));
        for (char c = 'a'; c <= 'z'; ++c)
            font.glyphs.push_back(Glyph(uint16_t(c), c == 'e' ? 5 : 10, {}, c == 'e' ? 13 : 12));
        lxdata::FontsDesc fonts;
        fonts.fonts = {font};
        // A fatal failure here makes googletest skip the test body, so no layout runs without the
        // font.
        ASSERT_TRUE(LoadFonts(fonts));
        GR_Text_SetFont(0);
        GR_Text_SelectFont();
    }
    void TearDown() override
    {
        GR_Text_Shutdown();
        FontTest::TearDown();
    }

    std::vector<std::string> Split(const std::string& text, int32_t width = -1)
    {
        // The default width of -1 turns wrapping off, leaving only the breaks in the text.
        TStringList list;
        GR_Text_SplitLines(text.c_str(), width, &list);
        EXPECT_EQ(list.count, int32_t(LineTexts(list).size()));
        return LineTexts(list);
    }
};

using Lines = std::vector<std::string>;

TEST_F(TextLayout, CarriageReturnAndLineFeedTogetherAreOneBreakAndEachAloneIsOne)
{
    struct Case {
        const char* text;
        Lines lines;
    };
    // Two different break characters in a row, in either order, are consumed as a pair, while the
    // same one twice makes an empty line. A break at the end opens no further line, but one at the
    // start leaves an empty first line.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\n\rb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n", {"a"}},
        {"\r\nb", {"", "b"}},
        {"", {}},
        {"a#b", {"a#b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.lines) << testing::PrintToString(std::string(c.text));
}

TEST_F(TextLayout, WrappingBreaksAtTheLastSpaceAndKeepsLongWordsWhole)
{
    struct Case {
        const char* text;
        int32_t width;
        Lines lines;
    };
    // In "abc def ghi" the second space brings the sum to 75, which still fits; g makes 85, so the
    // line ends at that space. "cdefgh" measures 55 but has no space to break at, so it overflows
    // 50 whole.
    const Case cases[] = {
        {"abcde fghij", 50, {"abcde", "fghij"}},
        {"abcdefghijkl", 50, {"abcdefghijkl"}},
        {"ab cdefgh", 50, {"ab", "cdefgh"}},
        {"abcd", 40, {"abcd"}},  // a sum equal to the width keeps the character
        {"abc def ghi", 75, {"abc def", "ghi"}},  // wraps at the last space that fits
        {"  ab cd", 30, {"  ab", "cd"}},  // leading spaces stay and are not measured
        {"ab\ncd ef", 100, {"ab", "cd ef"}},
        {"ab cd", -1, {"ab cd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, c.width), c.lines) << c.text << " at " << c.width;
}

TEST_F(TextLayout, ACharacterWiderThanTheWidthEndsSplittingWithAMessage)
{
    // Cleared so that the exact comparison below sees only this split's message.
    consoles.debug.Clear();
    EXPECT_EQ(Split("abc", 5), Lines{});
    EXPECT_EQ(consoles.debug.Text(), "string \"abc\" with width 5 - unable to fit\ncallstack - \n");
    // "klmnopq" is 70 wide, yet each of its characters fits in 50, so it is an overlong word and
    // not a misfit.
    EXPECT_EQ(Split("abcde fghij klmnopq", 50).size(), 3u);
    // e takes 5 of the 7 and becomes a line; a needs 10 and ends the splitting.
    EXPECT_EQ(Split("e a", 7), Lines{"e"}) << "the lines made before the misfit stay";
}

TEST_F(TextLayout, WidthAndHeightComeFromTheLines)
{
    // The widest line counts: "ab" is 20 and "abe" is 25.
    EXPECT_EQ(GR_Text_Width("ab\nabe", -1), 25);
    EXPECT_EQ(GR_Text_Width("", -1), 0);
    EXPECT_EQ(GR_Text_Height("", -1, -1), 0);
    // Lines are 13 apart although a and b are 12 high; the height does not depend on which letters
    // the text uses.
    EXPECT_EQ(GR_Text_Height("a\nb", -1, -1), 2 * 13);
    // The separation replaces the line height between lines, and the last line still adds its own
    // 13.
    EXPECT_EQ(GR_Text_Height("a\nb\nc", 20, -1), 13 + 2 * 20);
    EXPECT_EQ(GR_Text_Height("a\nb", 0, -1), 13) << "a separation of 0 stacks the lines";
    EXPECT_EQ(GR_Text_Height("abcde fghij", -1, 50), 2 * 13);
}

TEST_F(TextLayout, ParagraphSpacingFollowsOnlyTheLastUnwrappedParagraph)
{
    TStringList list;
    float width = 0.0f;
    float height = 0.0f;
    GR_Text_LayoutBox("a\r\n\nbb", &list, 200.0f, 100.0f, 0, false, 0.0f, 4.0f, 10.0f, &width, &height);
    ASSERT_EQ(LineTexts(list), (Lines{"a", "bb"})) << "a run of breaks is one break";
    EXPECT_EQ(list.head->y, 0.0f);
    // The last argument, 10, shows up in neither this position nor the total height of 30; only
    // the 4 separates the lines.
    EXPECT_EQ(list.tail->y, 13.0f + 4.0f);
    EXPECT_FALSE(list.head->paragraphEnd);
    EXPECT_TRUE(list.tail->paragraphEnd);
    EXPECT_EQ(width, 20.0f);
    EXPECT_EQ(height, 2 * 13.0f + 4.0f);
}

TEST_F(TextLayout, JustifiedLinesSpreadTheirLeftoverOverTheGapsButNotOnTheLastLine)
{
    TStringList list;
    float width = 0.0f;
    float height = 0.0f;
    // Words of 20, 20 and 20 with spaces of 10 make 80 of a 100 box; "abcd" does not fit after them.
    GR_Text_LayoutBox("ab cd  fg abcd", &list, 100.0f, 60.0f, 3 | (1 << 8), true, 0.0f, 0.0f, 0.0f, &width, &height);
    ASSERT_EQ(LineTexts(list), (Lines{"ab cd fg", "abcd"})) << "runs of spaces shrink to one";
    EXPECT_EQ(list.head->width, 80.0f);
    EXPECT_EQ(list.head->wordCount, 3);
    // The leftover 100 - 80 = 20 is shared by the two gaps between three words.
    EXPECT_EQ(list.head->spaceExtra, 10.0f);
    EXPECT_EQ(list.tail->spaceExtra, 0.0f);
    EXPECT_TRUE(list.tail->paragraphEnd);
    EXPECT_EQ(height, 26.0f);
    EXPECT_EQ(list.head->y, 17.0f) << "centred in the box: (60 - 26) / 2";
}

TEST_F(TextLayout, AWordWiderThanTheBoxTakesALineOfItsOwn)
{
    TStringList list;
    float width = 0.0f;
    float height = 0.0f;
    GR_Text_LayoutBox("abcdfghi ij", &list, 50.0f, 0.0f, 2, true, 0.0f, 0.0f, 0.0f, &width, &height);
    ASSERT_EQ(LineTexts(list), (Lines{"abcdfghi", "ij"}));
    // The reported width is that of the longest line, even where it exceeds the box of 50.
    EXPECT_EQ(width, 80.0f);
    // The offset is box width minus line width, 50 - 80, so an overlong line starts left of the
    // box; "ij" gets 50 - 20 = 30.
    EXPECT_EQ(list.head->xOffset, -30.0f) << "right-aligned in the box";
    EXPECT_EQ(list.tail->xOffset, 30.0f);
}

}  // namespace
