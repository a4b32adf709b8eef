// The font information builtins through the builtin table: textures and
// their coordinates, cached glyphs and the font_get_info struct, for a font
// on a page entry away from the page's corner, a sprite font and a font file.
#include <cstring>
#include <optional>

#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/font/FontTestSupport.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/FamilyOrder.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

using namespace fonttest;

// The message shared by the builtins that report a missing font. font_get_info gives none.
constexpr const char* kNoFont = "trying to get texture from non-existing font";

// Runs the builtins by name through the same table that game code uses. SetUp makes sure they are
// registered, and a test then calls Load before it asks for a font or a sprite.
class FontInfoBuiltins : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // Made only if there is none yet, and not released in TearDown, so later tests go on using
        // the same container.
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        // The table keeps its rows between tests. One known name from each family tells whether
        // that family is already there, and registering only when it is missing avoids a second
        // set of rows.
        if (!Function_Find("string", &id))
            InitMathFunctions();
        if (!Function_Find("font_get_info", &id))
            InitGraphicFunctions();
    }
    void TearDown() override
    {
        Sprite_FreeAll();
        FontTest::TearDown();
    }

    // A 64 x 32 page whose entry "page" covers (16, 8) to (48, 24), a
    // two-frame sprite on it, and these fonts on the entry.
    void Load(std::vector<std::optional<lxdata::FontDesc>> fonts)
    {
        // An empty optional in fonts leaves a hole: that index exists in the file but has no font.
        // The fonts refer to the entry by its name, "page", which is placed away from the corner
        // so that a forgotten offset shows up as a wrong number.
        lxdata::GameHeaderDesc header;
        lxdata::GameDataFile file = GameWith(header);
        file.Add("TPAG",
                 lxdata::BuildTexturePages({{"page", 16, 8, 32, 16, 0, 0, 32, 16, 32, 16, 0},
                                            {"f0", 0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0},
                                            {"f1", 4, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}}));
        file.Add("TXTR", lxdata::BuildTextures({{0, 0, lxdata::RawImage(64, 32, 0xFFFFFFFF)}}));
        lxdata::SpriteDesc sprite;
        sprite.name = "spr_glyphs";
        sprite.width = 4;
        sprite.height = 4;
        sprite.frames = {"f0", "f1"};
        file.Add("SPRT", lxdata::BuildSprites({sprite}));
        lxdata::FontsDesc desc;
        desc.fonts = std::move(fonts);
        file.Add("FONT", lxdata::BuildFonts(desc));
        image = std::make_unique<LoadedImage>(file.Build());
        // A failing ASSERT returns only from Load and not from the test that called it, so the
        // error text is added to the failure here.
        ASSERT_TRUE(LoadImage(*image)) << consoles.error.Text();
    }
};

// Looks at the kind first, because the object pointer means something only for an object. Null
// stands for "no such member", which some tests expect.
const RValue* FontMember(const Val& value, const char* name)
{
    if (value.Kind() != VALUE_OBJECT || !value.v.obj->HasMember(name))
        return nullptr;
    return VXObjectBase_FindMemberByName(value.v.obj, name);
}

// The odd number matches no value expected in these tests, so a missing member fails the
// comparison, where 0 or -1 could pass by accident.
double NumberOf(const Val& value, const char* name)
{
    const RValue* member = FontMember(value, name);
    return member ? RValue_GetReal(member) : -12345.678;
}

// A missing member leaves the returned Val as it was constructed, so a check of its kind fails and
// no null pointer is followed.
Val FontMemberVal(const Val& value, const char* name)
{
    Val copy;
    if (const RValue* member = FontMember(value, name))
        RValue_Copy(&copy.v, member);
    return copy;
}

TEST_F(FontInfoBuiltins, AnIndexWithoutAFontIsReportedExceptByFontGetInfo)
{
    // Index 1 is a hole in the table. The calls below also try -1 and 5, which lie outside it on
    // either side.
    Load({SmallFont("fnt_a"), std::nullopt});
    ErrorCapture errors;
    // The code argument is ignored by the builtins that read only the font.
    const std::pair<const char*, double> calls[] = {
        {"font_get_texture", 1}, {"font_get_uvs", -1}, {"font_cache_glyph", 5}};
    for (const auto& [name, font] : calls) {
        errors.Clear();
        EXPECT_EQ(Call(name, {Real(font), Real('a')}).Kind(), VALUE_UNDEFINED) << name;
        // Comparing the whole list means one message for each call, no more and no fewer.
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{kNoFont}) << name;
    }
    errors.Clear();
    // This one answers a missing font with undefined alone, so a game can use it to ask whether a
    // font exists.
    EXPECT_EQ(Call("font_get_info", {Real(1)}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(FontInfoBuiltins, AFontOnAPageEntryHandsOutPagePositions)
{
    lxdata::FontDesc font = SmallFont("fnt_small");
    // 0xE9 is 233, and 233 % 8 is 1, so it shares the position of 'a' (97 % 8 is also 1): x = 2 +
    // 8 = 10 within the entry.
    font.glyphs.push_back(Glyph(0xE9, 9));
    lxdata::FontDesc withBox = SmallFont("fnt_box");
    // U+25AF is the box drawn for characters a font lacks. Only the second font has it, so 'z'
    // finds nothing in font 0 and the box in font 1.
    withBox.glyphs.push_back(Glyph(0x25AF, 7));
    Load({font, withBox});
    const TexturePageEntry* entry = Font_Get(0)->entry;
    const Val texture = Call("font_get_texture", {Real(0)});
    EXPECT_EQ(texture.Kind(), VALUE_PTR);
    // For a font on a page entry the value is the address of the entry, where a font file hands
    // out a page number.
    EXPECT_EQ(texture.v.v64, int64_t(reinterpret_cast<uintptr_t>(entry)));
    // The corners of the entry divided by the page size: 16/64 and 8/32 are 0.25, and 48/64 and
    // 24/32 are 0.75.
    EXPECT_EQ(Show(Call("font_get_uvs", {Real(0)})), "[ 0.25,0.25,0.75,0.75 ]");

    struct Case {
        int32_t font;
        uint32_t character;
        std::optional<std::pair<double, double>> position;  // none: no struct
    };
    // Glyph x is 2 + (code % 8) * 8 and y 2 within the entry at (16, 8).
    const Case cases[] = {{0, 'a', {{16 + 10, 10}}},
                          {0, 'b', {{16 + 18, 10}}},
                          {0, 0xE9, {{16 + 10, 10}}},
                          {0, 'z', {}},
                          {1, 'z', {{16 + 58, 10}}}};
    for (const Case& c : cases) {
        const Val glyph = Call("font_cache_glyph", {Real(c.font), Real(c.character)});
        if (!c.position) {
            EXPECT_EQ(glyph.Kind(), VALUE_UNDEFINED) << "no glyph and no box glyph";
            continue;
        }
        EXPECT_EQ(NumberOf(glyph, "x"), c.position->first) << c.character;
        EXPECT_EQ(NumberOf(glyph, "y"), c.position->second) << c.character;
    }
}

TEST_F(FontInfoBuiltins, FontGetInfoDescribesTheFontAndEachGlyphWithItsKerning)
{
    lxdata::FontDesc font = SmallFont("fnt_small");
    font.face = "Small Face";
    font.size = 11.0f;
    font.italic = true;
    font.ascenderOffset = 3;
    font.ascender = 9;
    // Replaces the third glyph with one that has three pairs and a height of 14, so that the order
    // of the pairs and a height unlike the others are both checked.
    font.glyphs[2] = Glyph('c', 8, {{'a', 1}, {'b', -3}, {'c', 2}}, 14);
    font.glyphs.push_back(Glyph(0xE9, 9));
    Load({font});
    const Val info = Call("font_get_info", {Real(0)});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    const std::pair<const char*, double> numbers[] = {
        {"ascenderOffset", 3}, {"ascender", 9}, {"size", 11}, {"spriteIndex", -1}, {"texture", 0}};
    for (const auto& [name, value] : numbers)
        EXPECT_EQ(NumberOf(info, name), value) << name;
    EXPECT_EQ(Text(FontMemberVal(info, "name")), "Small Face");
    // The kind is checked apart from the value, since NumberOf would read a plain 0 in the same
    // way.
    EXPECT_EQ(FontMemberVal(info, "bold").Kind(), VALUE_BOOL);
    EXPECT_EQ(NumberOf(info, "bold"), 0);
    EXPECT_EQ(NumberOf(info, "italic"), 1);

    const Val glyphs = FontMemberVal(info, "glyphs");
    struct GlyphCase {
        const char* name;
        double code, x, y, w, h, shift, offset;
        const char* kerning;  // null: no member
    };
    // Positions are on the page, so they include the entry's corner at (16, 8). Kerning is one
    // flat array of left character and amount by turns: "[ 97,-2 ]" moves the glyph by -2 after an
    // 'a'.
    const GlyphCase cases[] = {
        {"a", 'a', 16 + 10, 10, 6, 12, 10, 1, nullptr},
        {"b", 'b', 16 + 18, 10, 6, 12, 12, 1, "[ 97,-2 ]"},
        {"c", 'c', 16 + 26, 10, 6, 14, 8, 1, "[ 97,1,98,-3,99,2 ]"},
        {"\xC3\xA9", 0xE9, 16 + 10, 10, 6, 12, 9, 1, nullptr},
    };
    // The members of glyphs are named by the character itself in UTF-8, so the last one is found
    // under the two bytes C3 A9.
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Val glyph = FontMemberVal(glyphs, c.name);
        ASSERT_EQ(glyph.Kind(), VALUE_OBJECT);
        const std::pair<const char*, double> fields[] = {
            {"char", c.code}, {"x", c.x}, {"y", c.y}, {"w", c.w}, {"h", c.h}, {"shift", c.shift}, {"offset", c.offset}};
        for (const auto& [name, value] : fields)
            EXPECT_EQ(NumberOf(glyph, name), value) << name;
        // A glyph without pairs has no kerning member at all, which is different from having an
        // empty array.
        if (c.kerning)
            EXPECT_EQ(Show(FontMemberVal(glyph, "kerning")), c.kerning);
        else
            EXPECT_EQ(FontMember(glyph, "kerning"), nullptr);
    }
}

TEST_F(FontInfoBuiltins, ASpriteFontsGlyphsCarryOnlyTheirFrames)
{
    Load({});
    // Sprite 0 is the two-frame sprite made by Load. Each character of "xy" takes the next frame
    // in turn.
    const int32_t index = Font_AddSpriteExt(0, "xy", false, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Show(Call("font_get_uvs", {Real(index)})), "[ 0,0,1,1 ]") << "no page entry of its own";
    const Val info = Call("font_get_info", {Real(index)});
    EXPECT_EQ(NumberOf(info, "spriteIndex"), 0);
    EXPECT_EQ(Text(FontMemberVal(info, "name")), "spr_glyphs");
    const Val glyphs = FontMemberVal(info, "glyphs");
    // For a sprite font "char" holds the frame number and not the character code: 'x' gives 0 and
    // 'y' gives 1. The position members are left out.
    for (const auto& [name, frame] : {std::pair{"x", 0}, std::pair{"y", 1}}) {
        const Val glyph = FontMemberVal(glyphs, name);
        EXPECT_EQ(NumberOf(glyph, "char"), frame) << name;
        EXPECT_EQ(FontMember(glyph, "x"), nullptr) << name;
    }
}

TEST_F(FontInfoBuiltins, AFontFilesGlyphIsCachedOnItsOwnPage)
{
    Load({});
    // The shared fixture has no game folder, so this test makes its own. It must exist before
    // Font_Add searches for the file.
    TempGameFolder area{"GraphicsTest"};
    const int32_t index = Font_Add("DejaVuSansMono", 12.0f, false, false, 32, 127);
    ASSERT_GE(index, 0);
    CFontLX* font = Font_Get(index);
    ASSERT_EQ(font->entry, nullptr);
    const Val texture = Call("font_get_texture", {Real(index)});
    // With no page entry to point to, the value is the number of the cache page.
    EXPECT_EQ(texture.v.v64, font->page);
    EXPECT_EQ(Show(Call("font_get_uvs", {Real(index)})), "[ 0,0,1,1 ]");
    const Val cached = Call("font_cache_glyph", {Real(index), Real('g')});
    // The struct was filled by the call above, before this lookup. Equal positions therefore show
    // that the builtin had already given the glyph its cell.
    const FontGlyph* glyph = font->GetGlyph('g');
    ASSERT_GE(glyph->x, 0) << "the call put the glyph in a cell";
    EXPECT_EQ(NumberOf(cached, "x"), glyph->x);
    EXPECT_EQ(NumberOf(cached, "y"), glyph->y);
    const Val info = Call("font_get_info", {Real(index)});
    EXPECT_EQ(NumberOf(info, "texture"), font->page);
    // font_get_info must report the position the glyph has in the cache now, the same one
    // font_cache_glyph returned.
    EXPECT_EQ(NumberOf(FontMemberVal(FontMemberVal(info, "glyphs"), "g"), "x"), glyph->x);
}

// Name lookup finds a name's first row, so the rows keep the family's order.
TEST_F(FontInfoBuiltins, TheFontRowsSitBetweenTheVertexAndTheFontStateRows)
{
    // The first and last rows are the neighbours on either side, so a block registered in the
    // wrong place fails as well as a wrong order within it.
    const FamilyRow rows[] = {
        {"draw_vertex_texture_colour", 6},
        {"sprite_get_uvs", 2},
        {"font_get_uvs", 2},
        {"font_get_info", 1},
        {"font_cache_glyph", 2},
        {"sprite_get_texture", 2},
        {"sprite_get_info", 1},
        {"font_get_texture", 1},
        {"texture_get_width", 1},
        {"texture_get_height", 1},
        {"texture_preload", 1},
        {"texture_set_priority", 2},
        {"texture_global_scale", 1},
        {"texture_get_uvs", 1},
        {"draw_get_font", 0},
    };
    EXPECT_TRUE(RegisteredInOrder(rows));
}

}  // namespace
