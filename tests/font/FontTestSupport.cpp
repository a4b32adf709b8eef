/*
 * Builds small fonts in memory, writes them into a game data file and loads that file through the
 * real loader. Glyph and SmallFont describe the fonts, LoadFonts adds the page and texture they
 * refer to, and the resulting image stays in the fixture because loaded fonts point into it. SetUp
 * replaces the loader's exit with a throw, which LoadFonts turns into false, and TearDown releases
 * fonts and textures before the image.
 */
#include "tests/font/FontTestSupport.h"

#include "Files/Base/UTF8.h"
#include "Files/Font/Font_Load.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

namespace fonttest {

namespace {

// The loader expects its exit function not to return, so an exception unwinds out of it to the
// test.
[[noreturn]] void ThrowInsteadOfExit(int)
{
    throw LoadEnded{};
}

}  // namespace

lxdata::FontGlyphDesc Glyph(uint16_t character, int16_t advance, std::vector<lxdata::FontKerningDesc> kerning,
                            int16_t height)
{
    lxdata::FontGlyphDesc glyph;
    glyph.character = character;
    // The column follows from the character: 'a' is 97, 97 % 8 = 1, so x is 10. The last column
    // starts at 58 and ends at 64, the width of the page. Characters 8 apart share a column.
    glyph.x = int16_t(2 + (character % 8) * 8);
    glyph.y = 2;
    glyph.width = 6;
    glyph.height = height;
    glyph.advance = advance;
    glyph.offset = 1;
    glyph.kerning = std::move(kerning);
    return glyph;
}

lxdata::FontDesc SmallFont(const std::string& name)
{
    lxdata::FontDesc font;
    font.name = name;
    font.face = "Small Face";
    font.entry = "page";
    font.glyphs = {Glyph('a', 10), Glyph('b', 12, {{'a', -2}}), Glyph('c', 8, {}, 14)};
    return font;
}

void FontTest::SetUp()
{
    ResetLoaderState();
    GameData_SetExitFunction(ThrowInsteadOfExit);
    // Room for every test's text, so that the batch never flushes (and
    // without a device, drops) vertices to grow.
    VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_TEXTURED, 4096);
    VertexBuilder_Flush();
    GR_Draw_SetAlpha(1.0f);
    GR_Draw_SetColour(0);
    Font_Init();
}

void FontTest::TearDown()
{
    // Empties the shared batch while the textures its vertices refer to still exist.
    VertexBuilder_Flush();
    Font_FreeAll();
    GR_Texture_FreeAll();
    image.reset();
    ResetLoaderState();
    GameData_SetExitFunction(nullptr);
}

bool FontTest::LoadFonts(const lxdata::FontsDesc& fonts)
{
    lxdata::GameHeaderDesc header;
    header.formatVersion = fonts.formatVersion;
    lxdata::GameDataFile file = GameWith(header);
    file.Add("TPAG", lxdata::BuildTexturePages({{"page", 0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0}}));
    file.Add("TXTR", lxdata::BuildTextures({{0, 0, lxdata::RawImage(64, 32, 0xFFFFFFFF)}}));
    file.Add("FONT", lxdata::BuildFonts(fonts));
    image = std::make_unique<LoadedImage>(file.Build());
    // A failed load can end in two ways, a false result or LoadEnded, and callers see false for
    // both.
    try {
        return LoadImage(*image);
    } catch (const LoadEnded&) {
        return false;
    }
}

std::vector<uint32_t> U32(const std::string& text)
{
    std::vector<uint32_t> out;
    const char* cursor = text.c_str();
    // UTF8_GetChar moves the cursor past the character it decodes. An empty text skips the loop
    // and gives an array of just the closing zero.
    while (*cursor)
        out.push_back(UTF8_GetChar(&cursor));
    out.push_back(0);
    return out;
}

}  // namespace fonttest
