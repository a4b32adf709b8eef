// Fonts from font files: where font_add finds the file, the glyph records
// and kerning made from the face, and the glyph cache's pages.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "Files/Font/Text.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Variable/Variable_GameState.h"
#include "Lumbrix/FrameState.h"
#include "tests/font/FontTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

namespace fs = std::filesystem;
using fonttest::FontTest;
using fonttest::kDejaVuMono;

// Absolute path, for tests that copy the file, take its size or open it with FreeType directly.
// Calls to Font_Add mostly pass a bare face name instead and leave it to the loader to find the
// same file in the system folders.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Gives each test a game folder, antialiasing switched on and a 1024 page size. The tests
// overwrite these globals freely and rely on TearDown to put them back.
class FontFiles : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        area.emplace("GraphicsTest");
        Font_SetAddAntialias(true);
        g_GameState.fontTexturePageSize = 1024;
    }
    void TearDown() override
    {
        // These globals outlive a test. SetUp does not set the budget or the frame counter, so
        // without this reset the small budget of the ten-font test would carry over into whatever
        // runs next.
        Font_SetAddAntialias(true);
        g_GameState.fontTexturePageSize = 1024;
        g_FontCacheBudget = FONT_CACHE_BUDGET;
        g_Frame.roomFrameCounter = 0;
        // The reverse of SetUp: the folder goes before the base fixture is torn down.
        area.reset();
        FontTest::TearDown();
    }

    // The kept coverage texels of a glyph's cell, cellWidth x cellHeight from its top-left.
    static std::vector<uint8_t> CellTexels(const CFontLX* font, const FontGlyph* glyph)
    {
        // One byte per texel, with rows textureWidth apart. The glyph must already be in a cell of
        // this texture: a glyph without one has x and y of -1, and the index would point at the
        // wrong texels.
        const uint8_t* pixels = font->cache.texture->pixels;
        std::vector<uint8_t> texels;
        // Row by row, so that callers find texel (x, y) at y * cellWidth + x.
        for (int32_t y = 0; y < font->cache.cellHeight; ++y)
            for (int32_t x = 0; x < font->cache.cellWidth; ++x)
                texels.push_back(pixels[(glyph->y + y) * font->cache.textureWidth + glyph->x + x]);
        return texels;
    }

    // Made after the loader state is reset, which forgets the game name.
    std::optional<TempGameFolder> area;
};

// FreeType's own rendering of a character, for comparison with the cache.
struct Rendered {
    // Empty rows between the top of the line and the first row of the bitmap.
    int32_t top = 0;
    int32_t width = 0;
    int32_t rows = 0;
    // One byte per pixel with no padding between rows, so the index is row * width + x whatever
    // pitch FreeType used.
    std::vector<uint8_t> alpha;
};

// Opens a library and face of its own, so the result owes nothing to the state of the font being
// tested. The size, resolution and load flags here decide whether the comparison with the cache is
// a fair one.
Rendered RenderDirectly(const char* path, float size, uint32_t character, FT_Render_Mode mode)
{
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, path, 0, &face);
    // FreeType takes sizes in 64ths of a point: 14 points is passed as 896. A width of 0 means the
    // same as the height, and at 96 dpi 12 points come to 16 pixels.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64), 96, 96);
    FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT);
    FT_Render_Glyph(face->glyph, mode);
    Rendered out;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Metrics are in 64ths of a pixel, and adding 63 before the shift rounds up: 64 gives 1 and 65
    // gives 2. A glyph that rises above the ascender would come out negative, so it is held at 0.
    out.top = std::max<int32_t>(0,
                                int32_t((face->size->metrics.ascender - face->glyph->metrics.horiBearingY + 63) >> 6));
    out.width = int32_t(bitmap.width);
    out.rows = int32_t(bitmap.rows);
    for (int32_t y = 0; y < out.rows; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            // Rows are stepped by pitch, which need not equal the width. A monochrome bitmap packs
            // eight pixels to a byte with the leftmost in the high bit: x = 10 reads byte 1 with
            // mask 0x20. It is widened to 0 or 255 to match the cache's coverage texels.
            const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
            out.alpha.push_back(mode == FT_RENDER_MODE_MONO ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : row[x]);
        }
    // The face goes before the library that owns it. The pixels were copied into out, so nothing
    // returned points into FreeType's memory.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

TEST_F(FontFiles, TheSaveAreaComesFirstThenTheBundleThenTheFontFolders)
{
    // The same name is put in two places with different contents, so the size of the file that was
    // read tells which place won.
    fs::copy_file(kDejaVuSans, area->save / "mine.ttf");
    fs::copy_file(kDejaVuMono, area->root / "program" / "mine.ttf");
    fs::copy_file(kDejaVuMono, area->root / "program" / "bundled.ttf");
    fs::create_directories(area->root / "data" / "fonts" / "nested");
    fs::copy_file(kDejaVuMono, area->root / "data" / "fonts" / "nested" / "UserFace.ttf");
    struct Case {
        const char* name;
        intmax_t size;  // of the file that should be read; 0: none
    };
    // Sizes are taken from the installed files, so the test does not depend on one release of the
    // fonts.
    const intmax_t sans = intmax_t(fs::file_size(kDejaVuSans));
    const intmax_t mono = intmax_t(fs::file_size(kDejaVuMono));
    const Case cases[] = {
        {"mine.ttf", sans},  // the save area before the bundle
        {"bundled.ttf", mono},  // the program's files
        {"DejaVuSansMono", mono},  // a system folder, with ".ttf" added
        {"DejaVuSans.ttf", sans},  // a system folder, as given
        {"UserFace", mono},  // the user's font folder
        {"truetype/dejavu/DejaVuSans.ttf", 0},  // a separator never searches the folders
        {"../fonts/DejaVuSans.ttf", 0},
        {"NoSuchFace", 0},
    };
    for (const Case& c : cases) {
        // Emptied for each case, because a failed add must leave exactly one line and nothing from
        // the cases before it.
        consoles.debug.Clear();
        const int32_t index = Font_Add(c.name, 10.0f, false, false, 32, 127);
        if (c.size == 0) {
            EXPECT_EQ(index, -1) << c.name;
            EXPECT_EQ(consoles.debug.Text(), std::string("FreeType :: unable to find font file ") + c.name + "\n");
            continue;
        }
        ASSERT_GE(index, 0) << c.name << ": " << consoles.debug.Text();
        EXPECT_EQ(Font_Get(index)->fileSize, c.size) << c.name;
        // The font's name is built from its slot index, while faceName keeps the string exactly as
        // it was passed, with or without an extension.
        EXPECT_STREQ(Font_GetName(index), ("__newfont" + std::to_string(index)).c_str());
        EXPECT_STREQ(Font_Get(index)->faceName, c.name);
    }
    // Five of the eight adds succeed. A failed add that kept its slot would push the count above
    // 5.
    EXPECT_EQ(Font_SlotCount(), 5) << "failed adds give their slot back";
}

TEST_F(FontFiles, AFileThatIsNoFontIsReportedAndGivesNoFont)
{
    // The file lies in the save area, so the search succeeds and the failure comes from opening it
    // as a font. The temporary stream closes at the end of this statement, so the bytes are on
    // disk before Font_Add reads them.
    std::ofstream(area->save / "broken.ttf", std::ios::binary) << std::string(64, '\x07');
    consoles.debug.Clear();
    EXPECT_EQ(Font_Add("broken.ttf", 10.0f, false, false, 32, 127), -1);
    // Only the start and the end of the message are checked. The error code between them comes
    // from FreeType and is left open.
    EXPECT_NE(consoles.debug.Text().find("FreeType :: error = 000000"), std::string::npos) << consoles.debug.Text();
    EXPECT_NE(consoles.debug.Text().find(") :: Unable to open font file broken.ttf\n"), std::string::npos);
    EXPECT_EQ(Font_SlotCount(), 0);
}

// A glyph's metrics are 16-bit: sizes past the bound, or not numbers at
// all, make no font; at the bound a glyph's advance is FreeType's own.
TEST_F(FontFiles, SizesPastTheBoundMakeNoFont)
{
    // NaN compares false with everything, so a bound written only as "size > limit" would let it
    // through. The last value lies just above the limit, to catch a bound that is set too loosely.
    const float sizes[] = {std::nanf(""), INFINITY, -INFINITY, 1e6f, -1e30f, 20000.0f, FONT_MAX_SIZE * 1.001f};
    for (const float size : sizes) {
        consoles.debug.Clear();
        EXPECT_EQ(Font_Add("DejaVuSansMono", size, false, false, 32, 127), -1) << size;
        // rfind with a start position of 0 can match only at the beginning, so this asks whether
        // the text starts with the phrase.
        EXPECT_EQ(consoles.debug.Text().rfind("FreeType :: font size ", 0), 0u) << consoles.debug.Text();
    }
    EXPECT_EQ(Font_SlotCount(), 0);

    // The limit itself is still allowed. The code below works out the same advance with FreeType
    // alone, to show that the stored 16-bit value was not cut short.
    const int32_t index = Font_Add("DejaVuSansMono", FONT_MAX_SIZE, false, false, 32, 127);
    ASSERT_GE(index, 0);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, kDejaVuMono, 0, &face);
    FT_Set_Char_Size(face, 0, FT_F26Dot6(FONT_MAX_SIZE * 64), 96, 96);
    FT_Load_Glyph(face, FT_Get_Char_Index(face, 'W'), FT_LOAD_DEFAULT);
    const int32_t advance = int32_t((face->glyph->metrics.horiAdvance + 63) >> 6);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Makes sure the comparison is worth something: with a small advance, a record that lost its
    // high bits could go unnoticed.
    EXPECT_GT(advance, 4000);
    EXPECT_EQ(Font_Get(index)->GetAdvance('W'), advance);
}

TEST_F(FontFiles, EveryCharacterBelowTheSixteenBitLimitGetsARecordAndASpaceComesFirst)
{
    // The requested range is wrong at both ends on purpose. It is clamped to 0..255 for kerning,
    // but it does not limit the records, which cover the face's whole character map below U+10000.
    const int32_t index = Font_Add("DejaVuSansMono", 12.0f, true, false, -5, 1000);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    EXPECT_EQ(font->first, 0u) << "negative first becomes 0";
    EXPECT_EQ(font->last, 255) << "kerning never reaches past 255";
    EXPECT_EQ(font->antialias, 3);
    EXPECT_EQ(font->texelPad, 0.0f);
    // A font made from a file has no page entry. Its texture is the cache page, which GetTexture
    // hands out by index.
    EXPECT_EQ(font->entry, nullptr);
    EXPECT_GE(font->page, 0);
    EXPECT_EQ(font->GetTexture(), font->page);

    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, kDejaVuMono, 0, &face);
    FT_Set_Char_Size(face, 0, 12 * 64, 96, 96);
    int32_t below = 0;
    FT_UInt glyphIndex;
    // Walks the face's character map. FreeType sets glyphIndex to 0 when no character is left,
    // which ends the loop, and characters from 0x10000 up are passed over in the count.
    for (FT_ULong c = FT_Get_First_Char(face, &glyphIndex); glyphIndex; c = FT_Get_Next_Char(face, c, &glyphIndex))
        below += c < 0x10000 ? 1 : 0;
    EXPECT_EQ(font->glyphCount, below + 1) << "one record per character and the leading space";
    EXPECT_EQ(font->lineHeight, int32_t((face->size->metrics.height + 63) >> 6));
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Records are in rising order, with equality allowed because the space occurs twice.
    for (int32_t i = 1; i < font->glyphCount; ++i)
        EXPECT_LE(font->glyphs[i - 1]->character, font->glyphs[i]->character);
    int32_t spaces = 0;
    for (int32_t i = 0; i < font->glyphCount; ++i)
        spaces += font->glyphs[i]->character == 32 ? 1 : 0;
    EXPECT_EQ(spaces, 2) << "the set-up space and the face's own";
    const FontGlyph* a = font->GetGlyph('A');
    EXPECT_EQ(font->GetAdvance(' '), a->advance) << "a monospaced face";
}

TEST_F(FontFiles, KerningPairsComeFromTheFaceWithinFirstAndLast)
{
    // The range 'A' to 'Z' limits the kerning pairs only: 'v' and 'a' lie outside it, yet 'v'
    // still has a glyph record to look at below.
    const int32_t index = Font_Add("DejaVuSans", 24.0f, false, false, 'A', 'Z');
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, kDejaVuSans, 0, &face);
    FT_Set_Char_Size(face, 0, 24 * 64, 96, 96);
    ASSERT_TRUE(FT_HAS_KERNING(face)) << "the test needs a face with a kerning table";
    FT_Vector kerning;
    FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'V'), FT_KERNING_DEFAULT, &kerning);
    ASSERT_NE(kerning.x, 0);
    // A pair is kept with its right-hand glyph, so the record of V is asked for the left character
    // A. FT_Get_Kerning takes the two the other way round, left first.
    const FontKerningPair* pair = font->GetKerning(font->GetGlyph('V'), 'A');
    ASSERT_NE(pair, nullptr);
    // The shift rounds towards positive infinity for negative kerning too: -118 sixty-fourths
    // becomes (-118 + 63) >> 6, which is -1 and not -2.
    EXPECT_EQ(pair->amount, int16_t((kerning.x + 63) >> 6));
    FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'v'), FT_KERNING_DEFAULT, &kerning);
    EXPECT_EQ(font->GetGlyph('v')->pairCount, 0) << "v is past last";
    EXPECT_EQ(font->GetKerning(font->GetGlyph('V'), 'a'), nullptr) << "a is past last";
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST_F(FontFiles, TheCachePageShrinksByHalvesToFourCellsPerCharacter)
{
    // Far more than a 10-point face needs, so that the shrinking has work to do.
    g_GameState.fontTexturePageSize = 8192;
    const int32_t index = Font_Add("DejaVuSansMono", 10.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    const CFontGlyphCache& cache = Font_Get(index)->cache;
    // The room one glyph takes on the page, counting 4 texels of padding in each direction.
    const int64_t cellArea = int64_t(cache.cellWidth + 4) * ((Font_Get(index)->lineHeight) + 4);
    const int64_t characters = Font_Get(index)->glyphCount;  // all of DejaVu's map lies below U+10000
    const int64_t side = cache.textureWidth;
    EXPECT_EQ(cache.textureHeight, side);
    EXPECT_LT(side, 8192);
    // Halving keeps the side a divisor of the size that was asked for.
    EXPECT_EQ(8192 % side, 0);
    // Halving goes on until the page holds at most four cells per character. With a cell area of
    // 400 and 100 characters the limit is 400 cells: a side of 512 holds 655 and is halved, 256
    // holds 163 and stays. The next check takes the page twice as wide, which has four times the
    // area and must still be over the limit.
    EXPECT_LE(side * side / cellArea, 4 * characters);
    EXPECT_GT(4 * side * side / cellArea, 4 * characters) << "one halving fewer would hold too many";
}

TEST_F(FontFiles, ACachedGlyphHoldsFreeTypesBitmapBelowTheLineTop)
{
    const int32_t index = Font_Add("DejaVuSansMono", 14.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    const FontGlyph* glyph = font->GetGlyph('g');
    // The lookup above rendered the glyph. This must hold before CellTexels reads the page at the
    // glyph's position.
    ASSERT_GE(glyph->x, 0);
    const Rendered expected = RenderDirectly(kDejaVuMono, 14.0f, 'g', FT_RENDER_MODE_NORMAL);
    EXPECT_EQ(glyph->width, expected.width);
    // The height runs from the top of the line to the last bitmap row, so it includes the empty
    // rows: a top of 5 and 12 bitmap rows give 17.
    EXPECT_EQ(glyph->height, expected.top + expected.rows);
    const std::vector<uint8_t> texels = CellTexels(font, glyph);
    // Covers the whole cell and not just the bitmap, so stray texels above, below or to the right
    // of the glyph fail as well.
    for (int32_t y = 0; y < font->cache.cellHeight; ++y)
        for (int32_t x = 0; x < font->cache.cellWidth; ++x) {
            const int32_t row = y - expected.top;
            const bool inside = row >= 0 && row < expected.rows && x < expected.width;
            const uint32_t alpha = inside ? expected.alpha[row * expected.width + x] : 0;
            ASSERT_EQ(texels[y * font->cache.cellWidth + x], alpha) << x << "," << y;
        }
}

TEST_F(FontFiles, AMonochromeFontHasOnlyClearAndSolidTexels)
{
    // Must come before the add, which records the setting in the font's antialias field.
    Font_SetAddAntialias(false);
    const int32_t index = Font_Add("DejaVuSansMono", 14.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    EXPECT_EQ(font->antialias, 0);
    // The curves of '@' would give many partial coverage values if it were rendered with
    // antialiasing.
    const std::vector<uint8_t> texels = CellTexels(font, font->GetGlyph('@'));
    std::set<uint32_t> alphas;
    for (uint8_t texel : texels)
        alphas.insert(texel);
    // The sets must be equal: both values have to occur, so an empty cell fails just as a grey
    // texel does.
    EXPECT_EQ(alphas, (std::set<uint32_t>{0, 255}));
    const Rendered expected = RenderDirectly(kDejaVuMono, 14.0f, '@', FT_RENDER_MODE_MONO);
    EXPECT_EQ(font->GetGlyph('@')->width, expected.width);
}

TEST_F(FontFiles, PagesAreReusedOldestFirstAndAPageDrawnThisFrameFlushesTheBatch)
{
    g_GameState.fontTexturePageSize = 32;
    const int32_t index = Font_Add("DejaVuSansMono", 10.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    ASSERT_EQ(font->cache.textureWidth, 64) << "a 32 x 32 page holds two cells of a 10-point face: it grows";
    ASSERT_GE(font->cache.cellCount, 4);
    // With the budget equal to what is already held, no second page can be made, and a full page
    // has to be emptied and used again.
    font->cache.budget = font->cache.bytes;  // one page
    g_Frame.roomFrameCounter = 7;
    FontGlyph* a = font->GetGlyph('a');
    // Copied now, because emptying the page sets the record's position to -1. The record itself
    // stays, so the pointer a can be watched for that change.
    const int16_t ax = a->x;
    const int16_t ay = a->y;

    // Vertices of this frame that sample the page: emptying it sends them first.
    VertexBuilder_Allocate(PRIM_TRIANGLELIST, font->cache.texture, VFORMAT_TEXTURED, 6);
    // Two triangles are queued and not yet sent, which is the state in which emptying their
    // texture would spoil them.
    EXPECT_EQ(g_VertexBatch.count, 6);
    uint32_t next = 'b';
    // Each lookup takes another cell until the page is emptied under 'a'. The loop then stops with
    // next one past the character that caused it, which is why next - 1 is looked up below.
    while (a->x != -1 && next <= 'z')
        font->GetGlyph(next++);
    ASSERT_EQ(a->x, -1) << "the page filled up and was emptied";
    EXPECT_EQ(a->y, -1);
    EXPECT_EQ(g_VertexBatch.count, 0) << "flushed before the page was emptied";
    EXPECT_EQ(font->GetGlyph(next - 1)->x, ax) << "the glyph that did not fit starts the emptied page";
    EXPECT_EQ(font->GetGlyph(next - 1)->y, ay);
    EXPECT_EQ(font->cache.bytes, font->cache.budget);

    // With room for a second page, the one emptied in a later frame was last
    // drawn from in the frame before: no flush.
    VertexBuilder_Flush();
    // Twice the bytes of the one page, so exactly one more page of the same size fits.
    font->cache.budget = 2 * font->cache.bytes;
    // Already cached on the first page. Its record shows when that page is emptied.
    FontGlyph* first = font->GetGlyph(next - 1);
    uint32_t other = '!';
    // Characters below 'a' have not been rendered yet, so each one takes a new cell until the
    // second page brings the bytes up to the budget. All of this still belongs to frame 7.
    while (font->cache.bytes < font->cache.budget && other < 'a')
        font->GetGlyph(other++);
    // From here the first page was last used in an earlier frame, while the vertices queued next
    // sample the cache's current texture.
    g_Frame.roomFrameCounter = 8;
    VertexBuilder_Allocate(PRIM_TRIANGLELIST, font->cache.texture, VFORMAT_TEXTURED, 6);
    while (first->x != -1 && other < 'a')
        font->GetGlyph(other++);
    ASSERT_EQ(first->x, -1);
    // The six vertices are still waiting, so emptying the older page did not send them.
    EXPECT_EQ(g_VertexBatch.count, 6);
    const int64_t renders = font->cache.renders;
    EXPECT_GE(font->GetGlyph('a')->x, 0) << "an evicted glyph is rendered again on its next lookup";
    // The counter rises by one for each glyph rendered, so an increase of 1 means that only 'a'
    // was made again.
    EXPECT_EQ(font->cache.renders, renders + 1);
    VertexBuilder_Flush();
    g_Frame.roomFrameCounter = 0;
}

// 0x21..0x7E and 0xA1..0x10A: 200 characters DejaVu Sans has, as UTF-8.
std::string TwoHundredCharacters()
{
    std::string text;
    // Two bytes are enough up to 0x7FF, well above the last character used here: 0x10A becomes
    // 0xC4 0x8A.
    auto append = [&](uint32_t c) {
        if (c < 0x80) {
            text += char(c);
            return;
        }
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    };
    // 94 characters here and 106 from the next loop make 200. The gap leaves out the control
    // characters and the no-break space, and the ordinary space is left out too.
    for (uint32_t c = 0x21; c <= 0x7E; ++c)
        append(c);
    for (uint32_t c = 0xA1; c <= 0x10A; ++c)
        append(c);
    return text;
}

TEST_F(FontFiles, EachGlyphOfALargeTextIsRenderedOnceWhetherMeasuredOrDrawnAgain)
{
    const int32_t index = Font_Add("DejaVuSans", 300.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    GR_Text_SetFont(index);
    const std::string text = TwoHundredCharacters();
    // Measuring has to come before any drawing, or the check for zero renders would prove nothing.
    EXPECT_GT(GR_Text_Width(text.c_str(), -1), 0);
    EXPECT_EQ(font->cache.renders, 0) << "a glyph's advance needs no image";
    // Several frames, because the age of a page is counted in frames. The total must stay at one
    // render for each of the 200 distinct characters after all three.
    for (int frame = 1; frame <= 3; ++frame) {
        g_Frame.roomFrameCounter = frame;
        GR_Text_Draw(0, 0, text.c_str(), -1, -1);
        VertexBuilder_Flush();
    }
    g_Frame.roomFrameCounter = 0;
    EXPECT_EQ(font->cache.renders, 200);
    EXPECT_LE(font->cache.bytes, font->cache.budget);
    EXPECT_GT(font->cache.pages.size(), 1u) << "the glyphs took more than one page";
    GR_Text_Shutdown();
}

// Capitals at 3,000 points each take a texture of their own, of their size
// and not a power of two's: all 26 fit the budget, so a text of them is
// rendered once and drawn again from the cache, frame after frame.
TEST_F(FontFiles, CapitalsLargerThanAnyPageAreRenderedOnceWhileTheyFitTheBudget)
{
    const int32_t index = Font_Add("DejaVuSans", 3000.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    GR_Text_SetFont(index);
    std::vector<int64_t> renders;
    for (int frame = 1; frame <= 3; ++frame) {
        g_Frame.roomFrameCounter = frame;
        // The counter runs on over the font's life, so each frame's share is taken as a
        // difference. The expected list is 26 for the first frame and none for the other two.
        const int64_t before = font->cache.renders;
        GR_Text_Draw(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", -1, -1);
        VertexBuilder_Flush();
        renders.push_back(font->cache.renders - before);
    }
    EXPECT_EQ(renders, (std::vector<int64_t>{26, 0, 0}));
    const FontGlyph* glyph = font->GetGlyph('W');
    int64_t own = 0;
    for (const FontCachePage& page : font->cache.pages) {
        // Skips shared pages, such as the font's first one, which are not sized to a single glyph.
        if (!page.own)
            continue;
        ++own;
        // A page counts two bytes per texel against the budget: a 100 x 50 texture costs 10,000.
        EXPECT_EQ(page.bytes, 2 * int64_t(page.texture->width) * page.texture->height);
    }
    EXPECT_EQ(own, 26);
    int32_t page = -1;
    font->GetGlyph('W', &page);
    const D3DTexture* texture = GR_Texture_Get(page);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, glyph->width + 4) << "the glyph's size, padded";
    EXPECT_EQ(texture->height, glyph->height + 4);
    EXPECT_LE(FontCache_Bytes(), g_FontCacheBudget);
    GR_Text_Shutdown();
}

// Ten fonts each drawing 200 characters share one budget: the pages of all
// of them stay within it, each font giving up pages the others made (their
// first pages made again at the smallest size), and a font whose pages went
// to the others draws its text again, rendered anew.
TEST_F(FontFiles, TenFontsKeepTheirPagesWithinOneBudget)
{
    // 2,097,152 bytes for all ten fonts together, with small pages so that the budget is handed
    // round in small pieces.
    g_FontCacheBudget = int64_t(2) << 20;
    g_GameState.fontTexturePageSize = 128;
    const std::string text = TwoHundredCharacters();
    const std::vector<uint32_t> characters = fonttest::U32(text);
    std::vector<int32_t> fonts;
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t index = Font_Add("DejaVuSans", 40.0f + float(i), false, false, 32, 127);
        ASSERT_GE(index, 0);
        fonts.push_back(index);
        // Each font draws in a frame of its own, so the pages of the fonts before it were last
        // used in earlier frames.
        g_Frame.roomFrameCounter = i + 1;
        GR_Text_SetFont(index);
        GR_Text_Draw(0, 0, text.c_str(), -1, -1);
        VertexBuilder_Flush();
        EXPECT_LE(FontCache_Bytes(), g_FontCacheBudget) << "font " << i;
        EXPECT_EQ(Font_Get(index)->cache.renders, 200) << "font " << i;
    }
    int64_t held = 0;
    // Each cache counts its own bytes next to the shared total. The two must agree after pages
    // have moved between fonts, or the budget would drift.
    for (const int32_t index : fonts)
        held += Font_Get(index)->cache.bytes;
    EXPECT_EQ(held, FontCache_Bytes());
    // A glyph drawn last in a frame still has its page after the frame's others.
    CFontLX* last = Font_Get(fonts.back());
    for (const uint32_t c : {characters.front(), characters.back()}) {
        int32_t page = -1;
        last->GetGlyph(c, &page);
        EXPECT_GE(page, 0) << c;
    }
    CFontLX* first = Font_Get(fonts.front());
    EXPECT_EQ(first->cache.pages[0].width, FONT_PAGE_MIN_SIDE) << "its first page went to the others";
    EXPECT_EQ(first->GetTexture(), first->cache.page);
    g_Frame.roomFrameCounter = 20;
    GR_Text_SetFont(fonts.front());
    GR_Text_Draw(0, 0, text.c_str(), -1, -1);
    VertexBuilder_Flush();
    // 200 from the first drawing and 200 from this one: none of its glyphs had survived in the
    // cache.
    EXPECT_EQ(first->cache.renders, 400);
    EXPECT_LE(FontCache_Bytes(), g_FontCacheBudget);
    for (const int32_t index : fonts)
        Font_Delete(index);
    // Deleting a font must take its bytes off the shared total, or later fonts would find the
    // budget already partly spent.
    EXPECT_EQ(FontCache_Bytes(), 0);
    GR_Text_Shutdown();
}

TEST_F(FontFiles, APageNoTextureCanHoldIsReportedOnceAndDrawsNothing)
{
    // Restores the limit in a destructor, because a failing ASSERT returns from the test at once
    // and would skip a plain assignment at the end.
    struct KeepLargest {
        int32_t saved = g_MaxTextureSize;
        ~KeepLargest() { g_MaxTextureSize = saved; }
    } keep;
    // At 96 dpi 600 points are 800 pixels, so a full line cannot fit a 512 texture, though a short
    // glyph still can.
    g_MaxTextureSize = 512;
    const int32_t index = Font_Add("DejaVuSans", 600.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    EXPECT_EQ(font->cache.textureWidth, 32) << "a line is taller than any page: glyphs get textures of their own";
    consoles.debug.Clear();
    // Starts at 0, so the -1 below must have been written by the lookup.
    int32_t page = 0;
    const FontGlyph* w = font->GetGlyph('W', &page);
    EXPECT_EQ(page, -1);
    // Asked a second time to show that the failure is remembered: one line of text and one counted
    // render for both lookups.
    font->GetGlyph('W', &page);
    const std::string line = "FreeType :: unable to make a glyph cache page of " + std::to_string(w->width + 4) +
        " x " + std::to_string(w->height + 4) + "\n";
    EXPECT_EQ(consoles.debug.Text(), line);
    EXPECT_EQ(font->cache.renders, 1) << "not tried again";
    EXPECT_EQ(w->x, -1);
    font->GetGlyph('\'', &page);
    EXPECT_GE(page, 0) << "a glyph that ends high above the baseline fits a texture";
    EXPECT_NE(page, font->page);

    GR_Text_SetFont(index);
    GR_Text_Draw(0, 0, "'W'", -1, -1);
    // Two apostrophes of six vertices each. The W between them adds none.
    EXPECT_EQ(g_VertexBatch.count, 12) << "the W only advances";
    VertexBuilder_Flush();
    GR_Text_Shutdown();

    // A device that cannot make even the smallest page: font_add fails with the line.
    g_MaxTextureSize = 16;
    consoles.debug.Clear();
    EXPECT_EQ(Font_Add("DejaVuSans", 12.0f, false, false, 32, 127), -1);
    EXPECT_EQ(consoles.debug.Text(), "FreeType :: unable to make a glyph cache page of 32 x 32\n");
}

// Whether a glyph's texels, and the texel ring around them, are FreeType's bitmap of it.
::testing::AssertionResult HoldsBitmap(CFontLX* font, const char* path, uint32_t c, FT_Render_Mode mode)
{
    int32_t page = -1;
    const FontGlyph* glyph = font->GetGlyph(c, &page);
    // Also keeps the code below from reading a page at the position of a glyph that has none.
    if (!glyph || page < 0)
        return ::testing::AssertionFailure() << "no page for " << c;
    const D3DTexture* texture = GR_Texture_Get(page);
    // Renders the record's own character and not c, since a character the face lacks may be
    // answered with another glyph.
    const Rendered expected = RenderDirectly(path, font->size, glyph->character, mode);
    if (glyph->width != expected.width || glyph->height != expected.top + expected.rows)
        return ::testing::AssertionFailure() << "a glyph of " << glyph->width << " x " << glyph->height;
    const uint8_t* pixels = texture->pixels;
    // Starts one texel before the glyph and ends one past it, where coverage must be 0, so a
    // neighbour's edge or old contents are caught. It relies on cells lying at least one texel
    // inside the page.
    for (int32_t y = -1; y <= glyph->height; ++y)
        for (int32_t x = -1; x <= glyph->width; ++x) {
            const int32_t row = y - expected.top;
            const bool inside = row >= 0 && row < expected.rows && x >= 0 && x < expected.width;
            const uint32_t alpha = inside ? expected.alpha[size_t(row * expected.width + x)] : 0;
            const uint32_t texel = pixels[int64_t(glyph->y + y) * texture->width + glyph->x + x];
            if (texel != alpha)
                return ::testing::AssertionFailure() << "texel " << x << "," << y << " of " << c;
        }
    return ::testing::AssertionSuccess();
}

// A glyph's advance is read from its record: rendering the glyph gives the
// same, for every character of a face, with kerning and without, and a
// character the face lacks measures as the glyph drawn for it, if any.
TEST_F(FontFiles, EveryAdvanceMeasuredBeforeRenderingIsTheRenderedOne)
{
    struct Case {
        const char* name;
        float size;
        bool antialias;
    };
    const Case cases[] = {
        {"DejaVuSans", 13.0f, true}, {"DejaVuSerif-Italic", 31.5f, false}, {"DejaVuMathTeXGyre", 17.0f, true}};
    for (const Case& c : cases) {
        // Set before each add, so that the middle case is measured and rendered without
        // antialiasing.
        Font_SetAddAntialias(c.antialias);
        const int32_t index = Font_Add(c.name, c.size, false, false, 0, 255);
        ASSERT_GE(index, 0) << c.name;
        CFontLX* font = Font_Get(index);
        // All advances are gathered in a first pass, before any lookup renders. Mixing the two
        // loops would let a rendered glyph supply the value it is checked against.
        std::vector<int32_t> measured;
        for (int32_t i = 0; i < font->glyphCount; ++i)
            measured.push_back(font->GetAdvance(font->glyphs[i]->character));
        EXPECT_EQ(font->cache.renders, 0) << c.name;
        // Differences are counted, so a broken face gives one failure and not one for every
        // character.
        int32_t differing = 0;
        for (int32_t i = 0; i < font->glyphCount; ++i)
            differing += font->GetGlyph(font->glyphs[i]->character)->advance != measured[size_t(i)] ? 1 : 0;
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_EQ(font->cache.renders, font->glyphCount - 1) << c.name << ": all but the repeated space";
        // U+4E00 is a Chinese character standing in for one the face lacks. Its advance must be
        // that of the missing-glyph box, or 0 if the face has no box either.
        const FontGlyph* box = font->GetGlyph(FONT_MISSING_GLYPH);
        EXPECT_EQ(font->GetAdvance(0x4E00), box ? box->advance : 0) << c.name;
        Font_Delete(index);
    }
}

TEST_F(FontFiles, FontsAddedAndDeletedInTurnGiveBackEveryTexture)
{
    // Counts textures by walking the global list, so a texture that no font refers to any more is
    // still seen.
    auto textures = [] {
        int32_t count = 0;
        for (const D3DTexture* texture = g_AllTextures; texture; texture = texture->next)
            ++count;
        return count;
    };
    const int32_t before = textures();
    for (float size : {12.0f, 300.0f, 1000.0f}) {
        const int32_t index = Font_Add("DejaVuSans", size, false, false, 32, 127);
        ASSERT_GE(index, 0);
        GR_Text_SetFont(index);
        // The last character lies outside 32..127, but the range does not keep it from being
        // drawn.
        GR_Text_Draw(0, 0, "WAVE@\u2031", -1, -1);
        EXPECT_GT(textures(), before);
        EXPECT_TRUE(Font_Delete(index));
        EXPECT_EQ(textures(), before) << size;
    }
    GR_Text_Shutdown();
}

TEST_F(FontFiles, ARefusedPageLeavesTheCacheTurningOverWithinThePagesItHas)
{
    struct KeepLargest {
        int32_t saved = g_MaxTextureSize;
        ~KeepLargest() { g_MaxTextureSize = saved; }
    } keep;
    g_GameState.fontTexturePageSize = 32;
    const int32_t index = Font_Add("DejaVuSansMono", 12.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    // This page was made while the limit still allowed it. Lowering the limit next affects only
    // the pages asked for later.
    ASSERT_EQ(font->cache.textureWidth, 64);
    g_MaxTextureSize = 32;  // the device makes no further page
    consoles.debug.Clear();
    // Twice through the alphabet, so that letters pushed out in the first pass are asked for
    // again. Every lookup must still return a cell on the one page.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t c = 'a'; c <= 'z'; ++c) {
            int32_t page = -1;
            const FontGlyph* glyph = font->GetGlyph(c, &page);
            EXPECT_EQ(page, font->page) << char(c) << " is on the font's own page";
            EXPECT_GE(glyph->x, 0) << char(c);
        }
    // A single line for both passes: the refusal is not reported again each time the page fills
    // up.
    EXPECT_EQ(consoles.debug.Text(), "FreeType :: unable to make a glyph cache page of 64 x 64\n");
    EXPECT_EQ(font->cache.bytes, font->cache.pages[0].bytes) << "no other page";
    // The last letter went into a cell used before, so its texels and the ring around them also
    // show that the old contents were cleared.
    EXPECT_TRUE(HoldsBitmap(font, kDejaVuMono, 'z', FT_RENDER_MODE_NORMAL));
}

}  // namespace
