// The default fonts: the built-in font for newer games and the debug font,
// both from data drawn at build time, chosen when no font is selected.
#include "Files/Font/Text.h"
#include "Files/Graphics/Font_BuiltinData.h"
#include "Files/Graphics/Graphics_Startup.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Lumbrix/GameHeader.h"
#include "tests/font/FontTestSupport.h"

namespace {

using fonttest::FontTest;

// Chooses between the two default fonts by setting the global g_GameVersion2. The flag is saved in
// SetUp and put back in TearDown, so the choice does not leak into other tests.
class DefaultFonts : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        Graphics_RegisterBuiltinImages();
        savedVersion2_ = g_GameVersion2;
    }
    void TearDown() override
    {
        GR_Text_Shutdown();
        g_GameVersion2 = savedVersion2_;
        FontTest::TearDown();
    }

    // The shutdown comes first so that a default font from an earlier call cannot be handed out
    // again, and the flag must be set before the selection that reads it. With font -1 nothing is
    // selected, which makes GR_Text_SelectFont fall back to the default.
    CFontLX* DefaultFont(bool version2)
    {
        GR_Text_Shutdown();
        g_GameVersion2 = version2;
        GR_Text_SetFont(-1);
        return GR_Text_SelectFont();
    }

    // True when every glyph's image lies on its page.
    static bool GlyphsOnPage(const CFontLX* font)
    {
        for (int32_t i = 0; i < font->glyphCount; ++i) {
            const FontGlyph* g = font->glyphs[i];
            // Each glyph needs a free pixel on all four sides. On a page 256 wide, a glyph 7 wide
            // may start at x = 248 at the latest, as 248 + 7 + 1 = 256.
            if (g->x < 1 || g->y < 1 || g->x + g->width + 1 > font->textureWidth ||
                g->y + g->height + 1 > font->textureHeight)
                return false;
        }
        return true;
    }

    bool savedVersion2_ = false;
};

TEST_F(DefaultFonts, NewerGamesGetTheBuiltInFontWithItsOwnPage)
{
    CFontLX* font = DefaultFont(true);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->faceName, "Roboto Mono");
    EXPECT_EQ(font->size, 11.0f);
    EXPECT_TRUE(font->bold);
    EXPECT_FALSE(font->italic);
    EXPECT_EQ(font->first, 32u);
    EXPECT_EQ(font->last, 127);
    EXPECT_EQ(font->charset, 1);
    EXPECT_EQ(font->antialias, 2);
    // Characters 32 to 127, both included, make 96 glyphs.
    EXPECT_EQ(font->glyphCount, 96);
    EXPECT_EQ(font->textureWidth, 256);
    EXPECT_EQ(font->textureHeight, 128);
    ASSERT_NE(font->entry, nullptr);
    EXPECT_EQ(font->entry->texture, font->page);
    EXPECT_TRUE(GlyphsOnPage(font));
    EXPECT_EQ(font->GetAdvance('i'), font->GetAdvance('W')) << "a monospaced face";
    EXPECT_GT(font->GetGlyph('M')->width, 0);
    EXPECT_EQ(GR_Text_Width("MMM", -1), 3 * font->GetAdvance('M'));
    // One line break makes two lines, each a full line height.
    EXPECT_EQ(GR_Text_Height("a\nb", -1, -1), 2 * font->lineHeight);
}

TEST_F(DefaultFonts, OlderGamesGetTheDebugFontOnBuiltInImageFifteen)
{
    CFontLX* font = DefaultFont(false);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->faceName, "debug");
    EXPECT_EQ(font->size, 10.0f);
    // Characters 32 to 136, both included, make 105 glyphs.
    EXPECT_EQ(font->glyphCount, 105);
    EXPECT_EQ(font->first, 32u);
    EXPECT_EQ(font->last, 136);
    ASSERT_NE(font->entry, nullptr);
    const TexturePage* page = GR_Texture_GetPage(font->entry->texture);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, 256);
    EXPECT_EQ(page->height, 128);
    EXPECT_TRUE(GlyphsOnPage(font));
    for (int32_t i = 0; i < font->glyphCount; ++i) {
        const FontGlyph* g = font->glyphs[i];
        // The glyphs lie in character order without gaps, so index 104 is character 136.
        EXPECT_EQ(g->character, 32 + i);
        EXPECT_EQ(g->advance, g->width) << "advance = width";
        EXPECT_EQ(g->offset, 0);
        EXPECT_EQ(g->height, font->lineHeight);
    }
}

TEST_F(DefaultFonts, TheDebugFontsCellsHoldItsGlyphsOnImageFifteen)
{
    CFontLX* font = DefaultFont(false);
    ASSERT_NE(font, nullptr);
    // Adds up the alpha values inside the glyph's cell. The image is stored row by row, so the
    // pixel at x = 3, y = 2 is at index 2 * DEBUG_FONT_WIDTH + 3.
    auto coverage = [&](uint32_t character) {
        const FontGlyph* g = font->GetGlyph(character);
        int32_t sum = 0;
        for (int32_t y = g->y; y < g->y + g->height; ++y)
            for (int32_t x = g->x; x < g->x + g->width; ++x)
                sum += g_DebugFontAlpha[y * DEBUG_FONT_WIDTH + x];
        return sum;
    };
    // An exact 0 also shows that no neighbour's ink reaches into the cell, which a shifted cell
    // would give away.
    EXPECT_EQ(coverage(' '), 0);
    EXPECT_GT(coverage('#'), coverage('.'));
    EXPECT_GT(coverage('.'), 0);
    EXPECT_GT(coverage(130), 0) << "characters past the face's map draw its box";
}

TEST_F(DefaultFonts, ASelectedFontThatIsDeletedFallsBackToTheDefaultFont)
{
    lxdata::FontsDesc fonts;
    fonts.fonts = {fonttest::SmallFont("fnt")};
    ASSERT_TRUE(LoadFonts(fonts));
    g_GameVersion2 = true;
    GR_Text_SetFont(0);
    EXPECT_EQ(GR_Text_GetFont(), 0);
    EXPECT_EQ(GR_Text_SelectFont(), Font_Get(0));
    // The deleted font is still the selected one, so the next selection has to notice that its
    // slot is empty and not return the old pointer.
    Font_Delete(0);
    EXPECT_STREQ(GR_Text_SelectFont()->faceName, "Roboto Mono");
    // No font has index 7, so the selection reads back as -1 and not as the number passed in.
    GR_Text_SetFont(7);
    EXPECT_EQ(GR_Text_GetFont(), -1);
    GR_Text_SetHAlign(2);
    GR_Text_SetVAlign(5);
    EXPECT_EQ(GR_Text_GetHAlign(), 2);
    EXPECT_EQ(GR_Text_GetVAlign(), 0) << "anything but 1 and 2 is 0";
    GR_Text_Reset();
    EXPECT_EQ(GR_Text_GetHAlign(), 0);
}

}  // namespace
