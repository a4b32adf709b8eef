// Sprite fonts: glyphs from a sprite's frames for a character map, the
// space they add, proportional advances, replacing a font, and drawing
// where only non-space glyphs draw their frames.
#include "Files/Font/Text.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/font/FontTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"

namespace {

using fonttest::FontTest;

// Loads a second data file over the empty state of FontTest, one with a sprite and no fonts.
// Sprite 0 has four frames of different image widths, which lets the tests tell proportional
// advances from fixed ones.
class SpriteFonts : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        GR_Text_Reset();
        lxdata::GameHeaderDesc header;
        lxdata::GameDataFile file = GameWith(header);
        // Four 8 x 10 frames whose images lie 1 to 5, 0 to 8, 2 to 5 and 1 to 5 across.
        file.Add("TPAG",
                 lxdata::BuildTexturePages({{"f0", 0, 0, 4, 10, 1, 0, 4, 10, 8, 10, 0},
                                            {"f1", 8, 0, 8, 10, 0, 0, 8, 10, 8, 10, 0},
                                            {"f2", 16, 0, 3, 10, 2, 0, 3, 10, 8, 10, 0},
                                            {"f3", 24, 0, 4, 10, 1, 0, 4, 10, 8, 10, 0}}));
        file.Add("TXTR", lxdata::BuildTextures({{0, 0, lxdata::RawImage(32, 16, 0xFFFFFFFF)}}));
        lxdata::SpriteDesc digits;
        digits.name = "spr_digits";
        digits.width = 8;
        digits.height = 10;
        digits.xorigin = 1;
        digits.yorigin = 2;
        digits.frames = {"f0", "f1", "f2", "f3"};
        file.Add("SPRT", lxdata::BuildSprites({digits}));
        // The image is kept in the fixture's own member, so the base TearDown releases it.
        image = std::make_unique<LoadedImage>(file.Build());
        ASSERT_TRUE(LoadImage(*image)) << consoles.error.Text();
        ASSERT_TRUE(Sprite_Exists(0));
    }
    void TearDown() override
    {
        // The text state, which may name a font, goes first, then the sprites, and the base class
        // releases the fonts, textures and image last.
        GR_Text_Shutdown();
        Sprite_FreeAll();
        FontTest::TearDown();
    }
};

TEST_F(SpriteFonts, ProportionalGlyphsTakeTheirFramesExtentAndASpaceIsAdded)
{
    const int32_t index = Font_AddSprite(0, '0', true, 1);
    ASSERT_EQ(index, 0);
    EXPECT_STREQ(Font_GetName(0), "__newfont0");
    CFontLX* font = Font_Get(0);
    EXPECT_STREQ(font->faceName, "spr_digits");
    EXPECT_EQ(font->sprite, 0);
    EXPECT_EQ(font->glyphCount, 5);
    EXPECT_EQ(font->lineHeight, 10);
    EXPECT_EQ(font->first, uint32_t(' ')) << "the smallest character";
    // The last character is 32 + 5 = 37, the first plus the glyph count. It is not the largest
    // character in the map, which is '3' (51), so it can't serve as an upper bound for lookups.
    EXPECT_EQ(font->last, ' ' + 5);
    struct Case {
        uint32_t character;
        int16_t frame, advance, offset;
    };
    // A proportional advance is the width of the frame's image plus the separation of 1, and the
    // offset is minus its left edge. Frame 2 spans 2 to 5, so it advances 3 + 1 = 4 and is drawn
    // from -2. Frame 1 fills its 8 pixels and gives 9 and 0.
    const Case cases[] = {{'0', 0, 5, -1}, {'1', 1, 9, 0}, {'2', 2, 4, -2}, {'3', 3, 5, -1}};
    for (const Case& c : cases) {
        const FontGlyph* glyph = font->GetGlyph(c.character);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->character, c.character);
        EXPECT_EQ(glyph->width, c.frame) << "the frame index";
        EXPECT_EQ(glyph->advance, c.advance) << char(c.character);
        EXPECT_EQ(glyph->offset, c.offset) << char(c.character);
        EXPECT_EQ(glyph->height, 10);
        EXPECT_EQ(glyph->pairCount, 0);
    }
    EXPECT_EQ(font->GetAdvance(' '), 9) << "the widest glyph";
    EXPECT_EQ(font->GetGlyph('4'), nullptr) << "one glyph per frame";
}

TEST_F(SpriteFonts, FixedWidthGlyphsAndMapsLongerOrWithASpace)
{
    // The literal is split after the escape because c, d, e and f are hexadecimal digits and would
    // be read as part of it. The map has seven characters for four frames, so a, b, the accented e
    // and c get glyphs and the rest are dropped.
    ASSERT_EQ(Font_AddSpriteExt(0,
                                "ab\xC3\xA9"
                                "cdef",
                                false, 2),
              0);
    CFontLX* font = Font_Get(0);
    EXPECT_EQ(font->glyphCount, 5) << "four frames and the space";
    EXPECT_NE(font->GetGlyph(0xE9), nullptr) << "the map is UTF-8";
    EXPECT_EQ(font->GetGlyph('d'), nullptr);
    // Without proportional spacing the advance is the sprite's full width of 8 plus the separation
    // of 2, and the offset is 0 whatever the frame's image covers.
    EXPECT_EQ(font->GetAdvance('a'), 8 + 2);
    EXPECT_EQ(font->GetGlyph('a')->offset, 0);
    // The three characters take frames 0, 1 and 2 in the order of the map, so the space uses up a
    // frame like its neighbours.
    ASSERT_EQ(Font_AddSpriteExt(0, "a b", false, 0), 1);
    EXPECT_EQ(Font_Get(1)->glyphCount, 3) << "a space of the map is not added again";
    EXPECT_EQ(Font_Get(1)->GetGlyph(' ')->width, 1) << "the space of the map draws frame 1";
}

TEST_F(SpriteFonts, ReplacingKeepsTheNameAndAFailedFontLeavesTheOldOne)
{
    // A font that can't be made must not leave an empty slot behind, hence the count of 0 and the
    // index 0 of the font added next.
    EXPECT_EQ(Font_AddSprite(7, '0', true, 0), -1) << "no such sprite";
    EXPECT_EQ(Font_SlotCount(), 0);
    ASSERT_EQ(Font_AddSprite(0, 'A', false, 0), 0);
    // Compared after the failed replacement to show that the same object is still in the slot.
    CFontLX* before = Font_Get(0);
    EXPECT_FALSE(Font_ReplaceSprite(0, 7, '0', true, 0));
    EXPECT_EQ(Font_Get(0), before);
    EXPECT_TRUE(Font_ReplaceSprite(0, 0, '0', true, 0));
    EXPECT_NE(Font_Get(0)->GetGlyph('0'), nullptr);
    EXPECT_STREQ(Font_GetName(0), "__newfont0");
    EXPECT_FALSE(Font_ReplaceSpriteExt(3, 0, "x", true, 0)) << "outside the table";
}

TEST_F(SpriteFonts, ASpaceOnlyAdvancesAndEveryOtherGlyphDrawsItsFrame)
{
    // The map holds just '0', so the widest glyph, and with it the added space, advances by 5 here
    // and not by the 9 of the four-frame font.
    ASSERT_EQ(Font_AddSpriteExt(0, "0", true, 1), 0);
    GR_Text_SetFont(0);
    // Nothing is culled: the frames are drawn wherever they fall.
    const bool savedNoCulling = g_NoCulling;
    g_NoCulling = true;
    GR_Text_Draw(20, 30, "0 0", -1, -1);
    // A frame is six vertices, so v[0] and v[6] are the first corners of the two drawn frames.
    const std::vector<VertexTextured> v = gfxtest::BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 12u) << "two frames, nothing for the space";
    EXPECT_FLOAT_EQ(v[6].x - v[0].x, 5 + 5) << "0's advance, then the space's (the widest)";
    EXPECT_EQ(v[6].y, v[0].y);
    g_NoCulling = savedNoCulling;
}

}  // namespace
