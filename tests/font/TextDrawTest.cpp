// Drawing text: where each line and glyph lands in the batch, with the
// alignments, kerning, fallback, colours and texel pad; and a string drawn
// offscreen and read back against the glyph cache's bitmaps.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Font/Font_Load.h"
#include "Files/Font/Text.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/MemoryManager.h"
#include "tests/font/FontTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

using namespace fonttest;
using gfxtest::BatchVertices;

// Gives the tests two fonts on one page: font 0 has a, b and c with no fallback, and font 1, the
// current one, adds a space, the box glyph, the zero-width q and a taller e. Positions are read
// from the vertex batch, so no device is needed.
class TextDraw : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        GR_Text_Reset();
        lxdata::FontDesc withBox = SmallFont("with_box");
        // The glyph e is 13 high and the others 12, which makes 13 the line height in the
        // expectations below. That height also differs from the 14 of font 0, so a mix-up of the
        // two fonts shows.
        withBox.glyphs = {Glyph(' ', 4),         Glyph('a', 10), Glyph('b', 12, {{'a', -2}}),
                          Glyph('e', 5, {}, 13), Glyph('q', 0),  Glyph(0x25AF, 7)};
        lxdata::FontsDesc fonts;
        fonts.fonts = {SmallFont("plain"), withBox};
        ASSERT_TRUE(LoadFonts(fonts));
        GR_Text_SetFont(1);
    }
    void TearDown() override
    {
        GR_Text_Shutdown();
        FontTest::TearDown();
    }

    // The top-left corner of each glyph quad in the batch.
    static std::vector<std::pair<float, float>> QuadCorners()
    {
        std::vector<std::pair<float, float>> corners;
        const std::vector<VertexTextured> vertices = BatchVertices<VertexTextured>();
        // A quad is two triangles of six vertices, the first of them the top-left corner. The
        // bound i + 5 keeps the loop from reading an incomplete quad.
        for (size_t i = 0; i + 5 < vertices.size(); i += 6)
            corners.emplace_back(vertices[i].x, vertices[i].y);
        return corners;
    }
};

using PointList = std::vector<std::pair<float, float>>;

// Glyphs have offset 1 and the data file's pad 0.5: a quad starts at pen + 1 - 1 - 0.5.
TEST_F(TextDraw, VerticalAlignmentMovesTheFirstLineUpByHalfTheBlock)
{
    // Worked through: the line height 13 halves to 6 as an integer, and the two steps of 20 halve
    // to 20, so the first line starts at 100 - 6 - 20 = 74. The quad lies 1.5 higher, at 72.5, for
    // its one-pixel margin and half-texel pad. The next lines follow at 92.5 and 112.5.
    GR_Text_SetVAlign(1);
    GR_Text_Draw(100, 100, "a\na\na", 20, -1);
    EXPECT_EQ(QuadCorners(),
              (PointList{{99.5f, 100 - 6 - 20 - 1.5f}, {99.5f, 100 - 6 - 1.5f}, {99.5f, 100 - 6 + 20 - 1.5f}}))
        << "m = 13: y - 13 / 2 - 2 x 20 / 2";
    // QuadCorners reads the whole batch, so it has to be emptied between two draws or the old
    // quads would come first.
    VertexBuilder_Flush();
    // Bottom alignment takes off the full height. The separation of -1 stands for the line height,
    // so two lines start at 100 - 13 - 13 = 74 and at 87.
    GR_Text_SetVAlign(2);
    GR_Text_Draw(100, 100, "a\na", -1, -1);
    EXPECT_EQ(QuadCorners(), (PointList{{99.5f, 100 - 13 - 13 - 1.5f}, {99.5f, 100 - 13 - 1.5f}}));
}

TEST_F(TextDraw, HorizontalAlignmentUsesEachLinesTruncatedWidth)
{
    // Lines are centred one by one: "ae" is 10 + 5 = 15 wide and moves left by 7, the integer
    // half, while "b" is 12 wide and moves by 6. A shift taken from the widest line would put both
    // at the same x.
    GR_Text_SetHAlign(1);
    GR_Text_Draw(100, 50, "ae\nb", -1, -1);
    EXPECT_EQ(QuadCorners(),
              (PointList{{100 - 7 - 0.5f, 48.5f}, {100 - 7 + 10 - 0.5f, 48.5f}, {100 - 6 - 0.5f, 61.5f}}))
        << "15 wide: x - 7; 12 wide: x - 6";
    VertexBuilder_Flush();
    GR_Text_SetHAlign(2);
    GR_Text_Draw(100, 50, "ae", -1, -1);
    EXPECT_EQ(QuadCorners().front().first, 100 - 15 - 0.5f);
}

TEST_F(TextDraw, ASeparationOfZeroStacksColouredLinesButNotPlainOnes)
{
    // The coloured form takes a separation of 0 literally and puts both lines at one y. The plain
    // form below treats 0 like -1 and steps by the line height of 13.
    GR_Text_DrawColour(0, 0, "a\na", 0, -1, 0xFF, 0xFF, 0xFF, 0xFF, 1.0f);
    const PointList coloured = QuadCorners();
    ASSERT_EQ(coloured.size(), 2u);
    EXPECT_EQ(coloured[0].second, coloured[1].second);
    VertexBuilder_Flush();
    GR_Text_Draw(0, 0, "a\na", 0, -1);
    const PointList plain = QuadCorners();
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].second - plain[0].second, 13.0f);
}

TEST_F(TextDraw, KerningMovesTheGlyphAfterItsPairAndAMissingGlyphBreaksTheChain)
{
    GR_Text_SetFont(0);
    GR_Text_Draw(0, 0, "ab", -1, -1);
    EXPECT_EQ(QuadCorners()[1].first, 10 - 2 - 0.5f) << "b after a moves by -2";
    VertexBuilder_Flush();
    // The pair is looked up by the character just before b, which is z, and not by the last glyph
    // drawn. So b starts at the full advance of a, 10, where "ab" put it at 8.
    GR_Text_Draw(0, 0, "azb", -1, -1);
    ASSERT_EQ(QuadCorners().size(), 2u) << "z has no glyph and no fallback";
    EXPECT_EQ(QuadCorners()[1].first, 10 - 0.5f) << "no kerning across the missing glyph";
}

TEST_F(TextDraw, AMissingGlyphDrawsTheBoxGlyphWhenTheFontHasOne)
{
    GR_Text_Draw(0, 0, "za", -1, -1);
    const std::vector<VertexTextured> vertices = BatchVertices<VertexTextured>();
    ASSERT_EQ(vertices.size(), 12u);
    // 0x25AF % 8 is 7, so the box lies at x 58 of the page. The quad reaches 1.5 texels further
    // left, and 56.5 / 64 is its left u.
    const float boxU = (float(2 + (0x25AF % 8) * 8) - 1.0f - 0.5f) / 64.0f;
    EXPECT_FLOAT_EQ(vertices[0].u, boxU);
    EXPECT_EQ(vertices[6].x, 7 - 0.5f) << "the box's advance";
}

TEST_F(TextDraw, TheAlphaByteIsTruncatedAndClamped)
{
    CFontLX* font = Font_Get(1);
    // The methods of CFontLX take zero-terminated UTF-32, unlike the GR_Text functions, which take
    // UTF-8.
    const uint32_t a[] = {'a', 0};
    struct Case {
        float alpha;
        uint32_t byte;
    };
    // 0.5 x 255 is 127.5, and the fraction is dropped to give 127 and not rounded to 128. The
    // values beyond 0 and 1 must be clamped, or they would spill out of the top byte into nothing
    // or wrap round.
    for (const Case& c : {Case{1.5f, 255}, Case{-0.5f, 0}, Case{0.5f, 127}}) {
        font->DrawText(0, 0, a, 0x123456, c.alpha);
        EXPECT_EQ(BatchVertices<VertexTextured>().back().colour, 0x123456u | (c.byte << 24)) << c.alpha;
        VertexBuilder_Flush();
    }
}

TEST_F(TextDraw, AGlyphQuadIsOnePixelAndThePadLargerThanItsImage)
{
    // The pen is at 10 and the glyph's offset is 1, so the image starts at 11 and the quad at 9.5.
    // The quad is 6 + 3 = 9 wide and its u runs from 8.5 to 17.5, also 9 texels, so the margin
    // does not stretch the image.
    CFontLX* font = Font_Get(1);
    const uint32_t a[] = {'a', 0};
    font->DrawText(10, 20, a, 0, 1.0f);
    const std::vector<VertexTextured> v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, 10 + 1 - 1.5f);
    EXPECT_EQ(v[1].x - v[0].x, 6 + 2 + 1.0f) << "width 6, a pixel and half a texel on each side";
    EXPECT_EQ(v[2].y - v[0].y, 12 + 2 + 1.0f);
    EXPECT_FLOAT_EQ(v[0].u * 64.0f, float(2 + ('a' % 8) * 8) - 1.5f);
    EXPECT_FLOAT_EQ(v[1].u * 64.0f, float(2 + ('a' % 8) * 8) + 6 + 1.5f);
}

TEST_F(TextDraw, OnlyThePlainFormsOpenTheTextTimingBar)
{
    struct Form {
        const char* name;
        void (*draw)();
        int textBars;
    };
    // All the texts have two lines, so a count of 1 also shows that the bar is opened per call and
    // not per line.
    const Form forms[] = {
        {"plain", [] { GR_Text_Draw(0, 0, "a\nb", -1, -1); }, 1},
        {"transformed", [] { GR_Text_DrawTransformed(0, 0, "a\nb", -1, -1, 1, 1, 30); }, 1},
        {"coloured", [] { GR_Text_DrawColour(0, 0, "a\nb", -1, -1, 1, 2, 3, 4, 1); }, 0},
        {"transformed coloured", [] { GR_Text_DrawTransformedColour(0, 0, "a\nb", -1, -1, 1, 1, 30, 1, 2, 3, 4, 1); },
         0},
    };
    for (const Form& form : forms) {
        // Starts the bars afresh for this form. The frame's own bar stays open until the frame
        // ends, which is why the depth checked below is 1 and not 0.
        DebugOverlay_StartFrame();
        form.draw();
        const DebugOverlayState& overlay = g_DebugOverlay;
        const auto bars = std::count_if(overlay.bars, overlay.bars + overlay.count,
                                        [](const OverlayBar& bar) { return std::string(bar.name) == "Text"; });
        EXPECT_EQ(bars, form.textBars) << form.name;
        EXPECT_EQ(overlay.depth, 1) << form.name << ": only the frame's own bar is open";
        VertexBuilder_Flush();
    }
    // The overlay is global, so its frame is marked as over here and later tests don't draw inside
    // it.
    g_DebugOverlay.inFrame = false;
}

TEST_F(TextDraw, ANearlyZeroAngleTakesTheUnrotatedPath)
{
    CFontLX* font = Font_Get(1);
    const uint32_t a[] = {'a', 0};
    // The scales multiply the glyph and its one-pixel margin but not the half-texel pad. The
    // quad's top is 20 - 1 x 3 - 0.5 = 16.5 and its width 8 x 2 + 1 = 17. The equal y of v[0] and
    // v[1] is compared exactly because even a tiny rotation would tilt the edge.
    font->DrawTextTransformed(10, 20, a, 2.0f, 3.0f, 0.0005f, 0, 1.0f);
    const std::vector<VertexTextured> v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, (1 - 1) * 2.0f + 10 - 0.5f);
    EXPECT_EQ(v[0].y, 20 - 3.0f - 0.5f);
    EXPECT_EQ(v[1].x - v[0].x, 0.5f + (6 + 2) * 2.0f + 0.5f);
    EXPECT_EQ(v[1].y, v[0].y) << "not rotated at all";
}

TEST_F(TextDraw, ARotatedLineStepsAlongItsAngle)
{
    CFontLX* font = Font_Get(1);
    const uint32_t ab[] = {'a', 'b', 0};
    // With the pen at 10, 20 the first corner is at 8.5, 19.5. The advance of 10 moves b up the
    // screen to 9.5 and its kerning of -2 brings it back to 11.5. Kerning therefore has to be
    // turned by the same angle as the advance. The comparisons allow a tolerance because the sine
    // and cosine of 90 degrees are not exact in floats.
    font->DrawTextTransformed(10, 20, ab, 1.0f, 1.0f, 90.0f, 0, 1.0f);
    const std::vector<VertexTextured> v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 12u);
    // At 90 degrees a glyph's width runs up the screen and its height to the right.
    EXPECT_NEAR(v[0].x, 10 - 1 - 0.5f, 1e-4);
    EXPECT_NEAR(v[0].y, 20 - (1 - 1) - 0.5f, 1e-4);
    EXPECT_NEAR(v[1].x, v[0].x, 1e-4);
    EXPECT_NEAR(v[1].y, v[0].y - (6 + 2), 1e-4);
    EXPECT_NEAR(v[4].x, v[0].x + (12 + 2) + 1, 1e-4) << "bottom-left, a pad further on each axis";
    EXPECT_NEAR(v[6].y, v[0].y - 10 + 2, 1e-4) << "b: a's advance up the screen, then -2 of kerning back";
}

TEST_F(TextDraw, TextItemLinesTakeCharacterSpacingAndSpaceExtra)
{
    TStringList list;
    float width = 0.0f;
    float height = 0.0f;
    GR_Text_SelectFont();
    GR_Text_LayoutBox("a a", &list, 100.0f, 0.0f, 0, false, 3.0f, 0.0f, 0.0f, &width, &height);
    // Set by hand on the first line after the layout, so that its share in the step can be told
    // from the character spacing of 3.
    list.head->spaceExtra = 4.0f;
    GR_Text_DrawLines(50, 60, &list, 3.0f);
    // The space has a glyph on the page and so gets a quad of its own, unlike the space of a
    // sprite font. The first a takes 10 + 3 and the space 4 + 3 + 4, which puts the second a at 50
    // + 13 + 11 = 74, less the pad of 0.5.
    ASSERT_EQ(QuadCorners().size(), 3u);
    EXPECT_EQ(QuadCorners()[0], (std::pair{50 - 0.5f, 60 + 13 - 1.5f})) << "a line height down, less the ascender";
    EXPECT_EQ(QuadCorners()[1].first, 50 + 10 + 3 - 0.5f) << "an advance and the spacing";
    EXPECT_EQ(QuadCorners()[2].first, 50 + 10 + 3 + 4 + 3 + 4 - 0.5f) << "the space also adds the extra";
}

TEST_F(TextDraw, ColouredLinesBlendAcrossTheLineAndALineOfNoWidthTakesTheFirstColours)
{
    CFontLX* font = Font_Get(1);
    const uint32_t ab[] = {'a', 'b', 0};
    // The first and fourth colours belong to the left edge and the second and third to the right.
    // v[0] is the first glyph's left corner and v[7] the second glyph's right one, where the blend
    // must reach the pure colours.
    font->DrawTextColour(0, 0, ab, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
    std::vector<VertexTextured> v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour & 0xFFFFFF, 0x0000FFu) << "the left edge of the line";
    EXPECT_EQ(v[7].colour & 0xFFFFFF, 0xFF0000u) << "the right edge of the line";
    VertexBuilder_Flush();
    // The advance of q is 0, so the line has no width by which to divide a position for the blend.
    // All six vertices must then carry the left colours.
    const uint32_t q[] = {'q', 0};
    font->DrawTextColour(0, 0, q, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
    v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 6u);
    for (const VertexTextured& vertex : v)
        EXPECT_EQ(vertex.colour & 0xFFFFFF, 0x0000FFu);
}

// --- offscreen ---

class TextOffscreen : public gfxtest::DeviceTest {
protected:
    void SetUp() override
    {
        gfxtest::DeviceTest::SetUp();
        // A skip in the base SetUp returns from that method alone, so the derived one has to stop
        // by itself before it uses a device that isn't there.
        if (IsSkipped())
            return;
        Font_Init();
        GR_Text_Reset();
    }
    void TearDown() override
    {
        // Fonts hold textures on the device, so they are freed before the base class takes the
        // device down. The antialias switch is global and is put back to true for the tests that
        // turned it off.
        GR_Text_Shutdown();
        Font_FreeAll();
        Font_SetAddAntialias(true);
        gfxtest::DeviceTest::TearDown();
    }
    // Made before the device and gone after it: its changes to the
    // environment must not meet the driver's shader-compiling thread.
    TempGameFolder area{"GraphicsTest"};
};

TEST_F(TextOffscreen, AStringReadsBackAsItsGlyphBitmapsAtTheirPenPositions)
{
    // Without antialiasing a texel is either empty or fully covered, so the expected image needs
    // just the values 0 and 0xFFFFFFFF.
    Font_SetAddAntialias(false);
    const int32_t index = Font_Add("DejaVuSansMono", 12.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    GR_Text_SetFont(index);
    const int32_t surface = Surface_Create(64, 32, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Draw_ClearAlpha(0, 0.0f);
    GR_Draw_SetColour(0xFFFFFF);
    const char* text = "Ag{7";
    GR_Text_Draw(3, 5, text, -1, -1);
    ASSERT_TRUE(Surface_ResetTarget());
    const std::vector<uint32_t> pixels = SurfacePixels(surface);

    // What each pixel should be: the texels of each glyph's cell where its quad lies.
    CFontLX* font = Font_Get(index);
    // Read after the draw, because drawing is what puts the glyphs of the text on the cache's
    // page.
    const uint8_t* texels = font->cache.texture->pixels;
    std::vector<uint32_t> expected(64 * 32, 0);
    int32_t pen = 3;
    // Rebuilds the line without the drawing code: a glyph's cell is copied to pen + offset, 5
    // pixels down, and the pen then moves by the advance, starting from the 3 passed to the draw.
    for (const char* c = text; *c; ++c) {
        const FontGlyph* glyph = font->GetGlyph(uint32_t(*c));
        for (int32_t y = 0; y < glyph->height; ++y)
            for (int32_t x = 0; x < glyph->width; ++x) {
                const uint32_t alpha = texels[(glyph->y + y) * font->cache.textureWidth + glyph->x + x];
                if (alpha)
                    expected[size_t(5 + y) * 64 + size_t(pen + glyph->offset + x)] = 0xFFFFFFFFu;
            }
        pen += glyph->advance;
    }
    int32_t lit = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        lit += expected[i] ? 1 : 0;
        ASSERT_EQ(pixels[i], expected[i]) << "pixel " << i % 64 << "," << i / 64;
    }
    // Two blank images would also compare equal, so a minimum of lit pixels proves that text was
    // drawn.
    EXPECT_GT(lit, 40);
}

// A page keeps one byte of coverage a texel; read back, as a texture view or
// a copy does, it is white with the coverage as alpha, and what lies past the
// page's edge reads as 0.
// A text whose alpha is no number draws as alpha 0 on every road, without a
// conversion of NaN to an integer on the way.
TEST_F(TextOffscreen, ANaNAlphaDrawsNoText)
{
    const int32_t index = Font_Add("DejaVuSansMono", 12.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    GR_Text_SetFont(index);
    const int32_t surface = Surface_Create(64, 32, -1);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Draw_ClearAlpha(0, 0.0f);
    GR_Draw_SetColour(0xFFFFFF);
    // The three calls cover the coloured form, the transformed form at angle 0 and the same form
    // at 30 degrees, since an angle near zero is drawn by different code from a rotated one.
    GR_Text_DrawColour(3, 5, "Ag", -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, NAN);
    GR_Text_DrawTransformedColour(3, 5, "Ag", -1, -1, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, NAN);
    GR_Text_DrawTransformedColour(3, 5, "Ag", -1, -1, 1.0f, 1.0f, 30.0f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, NAN);
    ASSERT_TRUE(Surface_ResetTarget());
    for (const uint32_t pixel : SurfacePixels(surface))
        ASSERT_EQ(pixel, 0u);
    Surface_Free(surface, true);
    Font_Delete(index);
}

TEST_F(TextOffscreen, AGlyphPageReadsBackAsWhiteWithItsCoverageAsAlpha)
{
    const int32_t index = Font_Add("DejaVuSansMono", 14.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    const FontGlyph* glyph = font->GetGlyph('g');
    // The glyph's x and y index the page's texels below, so a glyph that has no place on the page
    // must stop the test here.
    ASSERT_GE(glyph->x, 0);
    D3DTexture* texture = font->cache.texture;
    // A page counts twice against the cache's budget, at one byte a texel for the copy in memory
    // and one for the device's.
    EXPECT_EQ(font->cache.bytes, 2 * int64_t(texture->width) * texture->height) << "on the device and beside it";
    const int32_t width = font->cache.cellWidth;
    const int32_t height = font->cache.cellHeight;
    uint8_t* read = GR_D3D_ReadPixels(texture, glyph->x, glyph->y, width, height);
    ASSERT_NE(read, nullptr);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    memcpy(pixels.data(), read, pixels.size() * 4);
    // The buffer belongs to the caller and comes from the MemoryManager, so it is freed there once
    // its pixels are copied out.
    MemoryManager_Free(read);
    int32_t covered = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t alpha = texture->pixels[int64_t(glyph->y + y) * texture->width + glyph->x + x];
            covered += alpha ? 1 : 0;
            ASSERT_EQ(pixels[size_t(y * width + x)], 0x00FFFFFFu | (alpha << 24)) << x << "," << y;
        }
    EXPECT_GT(covered, 20);

    const int32_t side = texture->width;
    // Marks the bottom-left texel of the page. The index takes the width for the height too, so it
    // relies on a square page.
    texture->pixels[int64_t(side - 1) * side] = 0x80;
    // The 2 x 2 block starts one texel left of the page in its last row. Of its four pixels just
    // the second, at x 0, lies on the page and shows the mark as alpha 0x80. The first is past the
    // left edge and the other two are below the bottom.
    read = GR_D3D_ReadPixels(texture, -1, side - 1, 2, 2);
    ASSERT_NE(read, nullptr);
    uint32_t corner[4];
    memcpy(corner, read, sizeof(corner));
    MemoryManager_Free(read);
    EXPECT_EQ(corner[0], 0u);
    EXPECT_EQ(corner[1], 0x80FFFFFFu);
    EXPECT_EQ(corner[2], 0u);
    EXPECT_EQ(corner[3], 0u);
}

// Glyphs added to a page after its device texture is made are uploaded one
// by one; once that texture is released, the page is remade whole from its
// one-byte texels, and either way the text shows the same pixels.
TEST_F(TextOffscreen, APageRemadeAfterItsTextureIsFlushedDrawsTheSame)
{
    const int32_t index = Font_Add("DejaVuSans", 20.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    GR_Text_SetFont(index);
    const int32_t surface = Surface_Create(160, 40, -1);
    // The surface is cleared for each call, so a result depends on that call's text alone. The
    // checks inside are EXPECT because ASSERT returns without a value, which a lambda returning
    // pixels can't do.
    auto drawn = [&](const char* text) {
        EXPECT_TRUE(Surface_SetTarget(0, surface));
        GR_Draw_ClearAlpha(0, 0.0f);
        GR_Draw_SetColour(0x3366CC);
        GR_Text_Draw(4, 4, text, -1, -1);
        EXPECT_TRUE(Surface_ResetTarget());
        return SurfacePixels(surface);
    };
    // The first draw creates the device texture while the page holds just A, so the other
    // characters of the next draw have to be added to a texture that already exists.
    drawn("A");
    ASSERT_NE(Font_Get(index)->cache.texture->objects, nullptr);

    const std::vector<uint32_t> uploaded = drawn("Agq@W");
    EXPECT_GT(std::count_if(uploaded.begin(), uploaded.end(), [](uint32_t pixel) { return pixel != 0; }), 100);
    // Drops the device objects but keeps the page's texels in memory, from which the draw below
    // must rebuild the whole page.
    GR_D3D_FlushTexture(Font_Get(index)->cache.texture);
    EXPECT_EQ(Font_Get(index)->cache.texture->objects, nullptr);
    EXPECT_EQ(drawn("Agq@W"), uploaded);
    Surface_Free(surface, true);
}

TEST_F(TextOffscreen, MoreGlyphsThanAPageHoldsInOneFrameStillDrawEveryGlyph)
{
    Font_SetAddAntialias(false);
    const char* text = "abcdefghijklmnopqrstuvwxyz";
    auto drawn = [&](int32_t pageSize) {
        // The page size is a global that Font_Add reads, so it has to be set before the font is
        // made and is put back after both runs.
        g_GameState.fontTexturePageSize = pageSize;
        const int32_t index = Font_Add("DejaVuSansMono", 12.0f, false, false, 32, 127);
        EXPECT_GE(index, 0);
        CFontGlyphCache& cache = Font_Get(index)->cache;
        // The budget is set to what the first page already uses, which leaves no room for a second
        // one. The 26 letters must then share that page by turns.
        if (pageSize == 32)
            cache.budget = cache.bytes;  // one page, emptied as the text goes on
        GR_Text_SetFont(index);
        const int32_t surface = Surface_Create(256, 24, -1);
        EXPECT_TRUE(Surface_SetTarget(0, surface));
        GR_Draw_ClearAlpha(0, 0.0f);
        GR_Draw_SetColour(0xFFFFFF);
        GR_Text_Draw(2, 2, text, -1, -1);
        EXPECT_TRUE(Surface_ResetTarget());
        if (pageSize == 32) {
            // The size asked for was 32, but the page comes out 64 wide.
            EXPECT_EQ(cache.textureWidth, 64);
            EXPECT_EQ(cache.pages.size(), 1u);
            EXPECT_GT(cache.fills, 1) << "the page was emptied within the frame";
        }
        return SurfacePixels(surface);
    };
    const std::vector<uint32_t> roomy = drawn(1024);
    const std::vector<uint32_t> cramped = drawn(32);
    g_GameState.fontTexturePageSize = 1024;
    // If a page were emptied without drawing the queued glyphs first, their quads would show the
    // images that replaced them, and the pixels would differ from those of the roomy page.
    EXPECT_EQ(cramped, roomy) << "each page emptied within the frame flushed the glyphs drawn from it first";
}

// A glyph wider than the starting page, on a page that grows to hold it,
// and, with a budget too small for such a page, on a texture of its own:
// either way the surface shows FreeType's bitmap of it and nothing else.
TEST_F(TextOffscreen, AGlyphLargerThanTheStartingPageDrawsItsOwnBitmap)
{
    Font_SetAddAntialias(false);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
    // FreeType takes the size in 64ths of a point. At 96 dpi, 600 points make an em of 600 x 96 /
    // 72 = 800 pixels.
    FT_Set_Char_Size(face, 0, 600 * 64, 96, 96);
    FT_Load_Glyph(face, FT_Get_Char_Index(face, 'W'), FT_LOAD_DEFAULT);
    FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Distance from the top of the line to the top of the image, in 64ths of a pixel and rounded
    // up by the 63: 65 would become (65 + 63) >> 6 = 2. The left offset below is rounded the same
    // way.
    const int32_t top = int32_t((face->size->metrics.ascender - face->glyph->metrics.horiBearingY + 63) >> 6);
    const int32_t offset = int32_t((face->glyph->metrics.horiBearingX + 63) >> 6);
    constexpr int32_t kSide = 900;
    std::vector<uint32_t> expected(size_t(kSide) * kSide, 0);
    // The monochrome bitmap packs eight pixels into a byte, the leftmost in the highest bit, with
    // rows pitch bytes apart. Pixel 10 of a row is in byte 1 under the mask 0x20.
    for (int32_t y = 0; y < int32_t(bitmap.rows); ++y)
        for (int32_t x = 0; x < int32_t(bitmap.width); ++x)
            if (bitmap.buffer[y * bitmap.pitch + (x >> 3)] & (0x80 >> (x & 7)))
                expected[size_t(10 + top + y) * kSide + size_t(10 + offset + x)] = 0xFFFFFFFFu;
    ASSERT_LT(int32_t(bitmap.width), kSide - 20);
    ASSERT_LT(top + int32_t(bitmap.rows), kSide - 20);
    // The bitmap belongs to the face, so it can't be read after this point. The face goes before
    // the library that made it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    struct Case {
        int64_t budget;
        bool own;
    };
    // The full budget lets the page grow until the glyph fits. With 2 MiB it can't grow that far,
    // and the glyph must get a texture of its own.
    for (const Case& c : {Case{FONT_CACHE_BUDGET, false}, Case{int64_t(2) << 20, true}}) {
        g_FontCacheBudget = c.budget;
        g_GameState.fontTexturePageSize = 512;
        const int32_t index = Font_Add("DejaVuSans", 600.0f, false, false, 32, 127);
        // The globals matter while the font is being made, so they are put back before the first
        // check that could leave the test.
        g_GameState.fontTexturePageSize = 1024;
        g_FontCacheBudget = FONT_CACHE_BUDGET;
        ASSERT_GE(index, 0);
        CFontLX* font = Font_Get(index);
        EXPECT_GT(font->cache.cellWidth, 512) << "a cell of the face is wider than the starting page";
        GR_Text_SetFont(index);
        const int32_t surface = Surface_Create(kSide, kSide, -1);
        ASSERT_TRUE(Surface_SetTarget(0, surface));
        GR_Draw_ClearAlpha(0, 0.0f);
        GR_Draw_SetColour(0xFFFFFF);
        GR_Text_Draw(10, 10, "W", -1, -1);
        ASSERT_TRUE(Surface_ResetTarget());
        int32_t page = -1;
        // The lookup also reports the page that holds the glyph's image. It equals the font's own
        // page unless the glyph has a separate texture.
        font->GetGlyph('W', &page);
        EXPECT_EQ(page != font->page, c.own) << "budget " << c.budget;
        const std::vector<uint32_t> pixels = SurfacePixels(surface);
        // Counts the differences among the 810000 pixels so that a bad image gives one failure and
        // not one per pixel.
        int64_t wrong = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            wrong += pixels[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "budget " << c.budget;
        Surface_Free(surface, true);
        Font_Delete(index);
    }
}

// Three lines across two surfaces with a roomy cache, the font deleted once
// they are drawn; the same with the font deleted while the last line is still
// queued, with a cache that turns over within the frame, and with one whose
// glyphs get textures of their own.
TEST_F(TextOffscreen, AFontDeletedWithGlyphsQueuedOrACacheTurningOverDrawsWhatARoomyCacheDraws)
{
    Font_SetAddAntialias(false);
    auto drawn = [&](int64_t budget, bool onePage, bool deleteQueued) {
        g_FontCacheBudget = budget;
        const int32_t index = Font_Add("DejaVuSans", 36.0f, false, false, 32, 127);
        g_FontCacheBudget = FONT_CACHE_BUDGET;
        EXPECT_GE(index, 0);
        CFontGlyphCache& cache = Font_Get(index)->cache;
        // One byte leaves no room for a second page, so the cache has to empty and refill its
        // first page as the lines go on.
        if (onePage)
            cache.budget = 1;
        GR_Text_SetFont(index);
        const int32_t first = Surface_Create(1000, 128, -1);
        const int32_t second = Surface_Create(1000, 128, -1);
        // Both surfaces are cleared before any text, because the first is drawn to twice and
        // clearing it on its second turn would erase the line already there.
        for (int32_t surface : {first, second}) {
            EXPECT_TRUE(Surface_SetTarget(0, surface));
            GR_Draw_ClearAlpha(0, 0.0f);
            EXPECT_TRUE(Surface_ResetTarget());
        }
        GR_Draw_SetColour(0xFFFFFF);
        EXPECT_TRUE(Surface_SetTarget(0, first));
        // The two escaped characters lie outside the range 32 to 127 given to Font_Add, so the
        // cache must also hold glyphs beyond that range. They are looked up again by the checks on
        // separate textures.
        GR_Text_Draw(2, 2, "Wabcdefghijklm\u2031\u01C4nopqrstuvwxyz", -1, -1);
        EXPECT_TRUE(Surface_SetTarget(0, second));
        GR_Text_Draw(2, 2, "ABCDEFGHIJKLM\u2030NOPQRSTUVWXYZ@", -1, -1);
        EXPECT_TRUE(Surface_ResetTarget());
        EXPECT_TRUE(Surface_SetTarget(0, first));
        GR_Text_Draw(2, 64, "zyxwvuW\u01C4\u2031", -1, -1);
        if (budget != FONT_CACHE_BUDGET) {
            // Whether a character's image is on a texture of its own; -1 when it is on none.
            auto own = [&](uint32_t c) {
                // Stays -1 if the lookup finds no page, so the search below then matches no cached
                // texture.
                int32_t page = -1;
                Font_Get(index)->GetGlyph(c, &page);
                for (const FontCachePage& cached : cache.pages)
                    if (cached.texture && cached.page == page)
                        return int(cached.own);
                return -1;
            };
            // The largest page the budget allows holds fewer than four cells:
            // the page stays small and every glyph has a texture of its own.
            EXPECT_EQ(cache.textureWidth, FONT_PAGE_MIN_SIDE);
            EXPECT_EQ(own(0x1C4), 1);
            EXPECT_EQ(own(0x2031), 1);
        }
        // The last line is still in the batch here, so deleting the font now must not lose or
        // spoil its glyphs. The other order ends the target first and deletes afterwards. The
        // reference cache is part of the font and must not be used from here on.
        if (deleteQueued) {
            EXPECT_TRUE(Font_Delete(index));
        }
        EXPECT_TRUE(Surface_ResetTarget());
        if (!deleteQueued) {
            EXPECT_TRUE(Font_Delete(index));
        }
        std::vector<uint32_t> pixels = SurfacePixels(first);
        const std::vector<uint32_t> more = SurfacePixels(second);
        // Joins both surfaces into one array, so a single comparison covers all three lines.
        pixels.insert(pixels.end(), more.begin(), more.end());
        Surface_Free(first, true);
        Surface_Free(second, true);
        return pixels;
    };
    // The reference is the simplest order: a full budget and a font deleted after its text is on
    // the surface. The count below rules out a reference that is blank.
    const std::vector<uint32_t> roomy = drawn(FONT_CACHE_BUDGET, false, false);
    EXPECT_GT(std::count(roomy.begin(), roomy.end(), 0xFFFFFFFFu), 5000);
    struct Case {
        const char* name;
        int64_t budget;
        bool onePage;
    };
    // All three cases delete the font with glyphs still queued. The first changes nothing else, so
    // a failure there points at the deletion and not at the cache. The last budget is 32 KiB.
    const Case cases[] = {{"roomy", FONT_CACHE_BUDGET, false},
                          {"one page, emptied as the lines go on", FONT_CACHE_BUDGET, true},
                          {"textures of their own", int64_t(32) << 10, false}};
    for (const Case& c : cases)
        EXPECT_EQ(drawn(c.budget, c.onePage, true), roomy) << c.name;
}

}  // namespace
