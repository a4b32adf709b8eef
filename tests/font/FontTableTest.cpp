// Fonts of the game data and the font table: both record layouts, empty
// slots, glyph lookup with its fallback, kerning and the metric queries.
#include <cmath>

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "tests/font/FontTestSupport.h"

namespace {

using namespace fonttest;

// Loads one font description under format versions 16 and 17. The two records differ in the
// ascender fields that 17 adds, so a reader that used the wrong layout would shift what follows
// them and spoil the glyph checks as well.
TEST_F(FontTest, BothRecordLayoutsGiveTheSameFont)
{
    for (uint8_t version : {16, 17}) {
        lxdata::FontsDesc fonts;
        fonts.formatVersion = version;
        lxdata::FontDesc font = SmallFont("fnt_small");
        // Stored negative on purpose: the loader must hand back 11, the magnitude.
        font.size = -11.0f;
        font.bold = true;
        font.first = 32;
        font.charset = 1;
        font.antialias = 3;
        font.last = 127;
        font.xscale = 2.0f;
        font.ascenderOffset = 3;
        font.ascender = 9;
        // SmallFont supplies glyphs of heights 12, 12 and 14, which is where the glyph count of 3
        // and the line height of 14 below come from.
        fonts.fonts = {font};
        ASSERT_TRUE(LoadFonts(fonts)) << consoles.error.Text();
        CFontLX* loaded = Font_Get(0);
        ASSERT_NE(loaded, nullptr) << int(version);
        EXPECT_STREQ(loaded->faceName, "Small Face");
        EXPECT_EQ(loaded->size, 11.0f) << "a negative size is kept positive";
        EXPECT_TRUE(loaded->bold);
        EXPECT_FALSE(loaded->italic);
        EXPECT_EQ(loaded->first, 32u);
        EXPECT_EQ(loaded->charset, 1);
        EXPECT_EQ(loaded->antialias, 2) << "stored plus one";
        EXPECT_EQ(loaded->last, 127);
        EXPECT_EQ(loaded->xScale, 2.0f);
        EXPECT_EQ(loaded->glyphCount, 3);
        EXPECT_EQ(loaded->lineHeight, 14) << "the tallest glyph";
        EXPECT_EQ(loaded->textureWidth, 64);
        EXPECT_EQ(loaded->textureHeight, 32);
        EXPECT_EQ(loaded->texelPad, 0.5f);
        EXPECT_EQ(loaded->ascenderOffset, version >= 17 ? 3 : 0) << "no ascender fields before 17";
        EXPECT_EQ(loaded->ascender, version >= 17 ? 9 : 0);
        EXPECT_TRUE(GR_TPE_IsKnown(loaded->entry)) << "the entry is used in place";
        // For a font of the data file the texture handle is the entry's own address widened to 64
        // bits, so it is valid just as long as the loaded image is.
        EXPECT_EQ(loaded->GetTexture(), int64_t(reinterpret_cast<uintptr_t>(loaded->entry)));
        // The fixture methods are run by hand so that the next version starts from empty tables.
        // Keeping the order TearDown, then SetUp, leaves the fixture set up when the loop ends,
        // ready for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(FontTest, EmptySlotsStayEmptyAndNamesAreFoundExactly)
{
    lxdata::FontsDesc fonts;
    // Slot 1 is empty and slots 0 and 3 share a name, so one table covers the gap, the duplicate
    // and the difference between four slots and three fonts.
    fonts.fonts = {SmallFont("fnt_a"), std::nullopt, SmallFont("fnt_c"), SmallFont("fnt_a")};
    ASSERT_TRUE(LoadFonts(fonts));
    EXPECT_EQ(Font_SlotCount(), 4);
    EXPECT_EQ(Font_Count(), 3);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_STREQ(Font_GetName(2), "fnt_c");
    EXPECT_STREQ(Font_GetName(4), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_a"), 0) << "the lowest index";
    EXPECT_EQ(Font_Find("FNT_A"), -1);
    EXPECT_EQ(Font_Find(nullptr), -1);
    // Deleting empties the slot without closing the gap, since a font's index is its handle and
    // the font at 3 must stay at 3.
    EXPECT_TRUE(Font_Delete(2));
    EXPECT_FALSE(Font_Delete(2)) << "the second delete finds nothing";
    EXPECT_FALSE(Font_Delete(9));
    EXPECT_EQ(Font_Find("fnt_c"), -1);
    EXPECT_TRUE(Font_Exists(3)) << "later indexes are unchanged";
}

TEST_F(FontTest, MissingCharactersFallBackToTheBoxGlyphOrToNothing)
{
    lxdata::FontsDesc fonts;
    lxdata::FontDesc withBox = SmallFont("with_box");
    // 0x25AF is the character the lookup falls back to. Its advance of 7 differs from those of a,
    // b and c (10, 12 and 8), so a fallback can't be mistaken for another glyph.
    withBox.glyphs.push_back(Glyph(0x25AF, 7));
    fonts.fonts = {SmallFont("without_box"), withBox};
    ASSERT_TRUE(LoadFonts(fonts));
    EXPECT_EQ(Font_Get(0)->GetGlyph('z'), nullptr);
    EXPECT_EQ(Font_Get(0)->GetAdvance('z'), 0);
    ASSERT_NE(Font_Get(1)->GetGlyph('z'), nullptr);
    EXPECT_EQ(Font_Get(1)->GetGlyph('z')->character, 0x25AF);
    EXPECT_EQ(Font_Get(1)->GetAdvance('z'), 7);
    EXPECT_EQ(Font_Get(1)->GetGlyph('c')->advance, 8);
}

TEST_F(FontTest, KerningPairsAreFoundByThePrecedingCharacter)
{
    lxdata::FontsDesc fonts;
    lxdata::FontDesc font = SmallFont("kerned");
    // Replaces c with a glyph of three pairs in ascending order of the preceding character, so the
    // loop below looks up the first, the middle and the last entry, and 'd' then asks past the
    // end.
    font.glyphs[2] = Glyph('c', 8, {{'a', 1}, {'b', -3}, {'c', 2}});
    fonts.fonts = {font};
    ASSERT_TRUE(LoadFonts(fonts));
    CFontLX* loaded = Font_Get(0);
    FontGlyph* c = loaded->GetGlyph('c');
    for (const auto& [preceding, amount] : {std::pair{'a', 1}, {'b', -3}, {'c', 2}}) {
        const FontKerningPair* pair = loaded->GetKerning(c, uint32_t(preceding));
        ASSERT_NE(pair, nullptr) << preceding;
        EXPECT_EQ(pair->amount, amount);
    }
    EXPECT_EQ(loaded->GetKerning(c, 'd'), nullptr);
    // The glyph a has no pairs at all, so the lookup must cope with an empty list.
    EXPECT_EQ(loaded->GetKerning(loaded->GetGlyph('a'), 'b'), nullptr);
}

TEST_F(FontTest, TextWidthTruncatesEachStepAndAddsSpacingBetweenCharacters)
{
    lxdata::FontsDesc fonts;
    lxdata::FontDesc font = SmallFont("scaled");
    font.xscale = 1.25f;
    font.yscale = 1.5f;
    fonts.fonts = {SmallFont("plain"), font};
    ASSERT_TRUE(LoadFonts(fonts));
    CFontLX* plain = Font_Get(0);
    // The widths are 10 and 12 with one spacing of 2 between them, 24 in all. The pair of b after
    // a would take 2 off if widths counted kerning.
    EXPECT_EQ(plain->GetTextWidth(U32("ab").data(), 2), 10 + 2 + 12) << "no kerning in widths";
    EXPECT_EQ(plain->GetTextWidth(U32("").data(), 2), 0);
    EXPECT_EQ(plain->GetTextWidth(nullptr, 2), 0);
    CFontLX* scaled = Font_Get(1);
    EXPECT_EQ(scaled->GetTextWidth(U32("ac").data(), 0), 12 + 10) << "12.5 then 22.5, each truncated";
    // The count stops the sum after a and c: 10 x 1.25 = 12.5, the spacing 0.5 and 8 x 1.25 = 10
    // give 23. This form returns a float and keeps the fraction that GetTextWidth drops.
    EXPECT_FLOAT_EQ(scaled->GetTextWidthN(U32("acb").data(), 2, 0.5f), 12.5f + 0.5f + 10.0f);
    EXPECT_FLOAT_EQ(scaled->GetTextWidthN(U32("a").data(), 5, 0.5f), 12.5f) << "stops at the end";
    EXPECT_EQ(scaled->GetTextWidthN(U32("a").data(), 0, 0.5f), 0.0f);
    EXPECT_EQ(scaled->GetLineHeight(), 21) << "14 x 1.5";
}

TEST_F(FontTest, KerningPairsPastTheFileEndTheLoad)
{
    lxdata::FontsDesc fonts;
    fonts.fonts = {SmallFont("broken")};
    lxdata::GameDataFile file = GameWith();
    // The file is put together here and not by LoadFonts, because the body has to be patched
    // before it is added. The patched word keeps the glyph's offset of 1 in its low half and sets
    // the pair count in its high half to 32767, far more pairs than the file has bytes for.
    lxdata::ChunkBody body = lxdata::BuildFonts(fonts);
    // The first glyph follows the record (8 + 52 + 3 x 4 bytes); its offset
    // and pair-count fields are 12 bytes into it.
    body.PatchU32(72 + 12, 1u | (0x7FFFu << 16));
    file.Add("TPAG", lxdata::BuildTexturePages({{"page", 0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0}}));
    file.Add("FONT", std::move(body));
    image = std::make_unique<LoadedImage>(file.Build());
    // LoadImage is called directly since LoadFonts catches LoadEnded and would turn it into false.
    EXPECT_THROW(LoadImage(*image), fonttest::LoadEnded);
    EXPECT_NE(consoles.error.Text().find("font kerning pairs"), std::string::npos) << consoles.error.Text();
}

// The file of one small font, FONT before TPAG as in the game's data file,
// with its texture page entry's offset changed.
std::vector<uint8_t> FontWithEntryAt(uint32_t (*offset)(uint32_t entry, uint32_t record))
{
    lxdata::FontsDesc fonts;
    fonts.fonts = {SmallFont("font")};
    lxdata::GameDataFile file = GameWith();
    file.Add("FONT", lxdata::BuildFonts(fonts));
    file.Add("TPAG", lxdata::BuildTexturePages({{"page", 0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0}}));
    std::vector<uint8_t> bytes = file.Build();
    // From the start of the chunk, 12 bytes skip its name, its length and the count of fonts,
    // which leaves the offset of the first font record. That offset counts from the start of the
    // file, so it indexes bytes directly.
    const uint32_t record = ReadWord(bytes, FindChunk(bytes, "FONT") + 12);
    // The word 28 bytes into the record holds the offset of the texture page entry. The callback
    // gets the right value and the record's own offset and returns what to store instead.
    const uint32_t entry = offset(ReadWord(bytes, record + 28), record);
    memcpy(bytes.data() + record + 28, &entry, 4);
    return bytes;
}

TEST_F(FontTest, AFontsTexturePageEntryMustBeOneOfTPAGs)
{
    // Lambdas without captures convert to the plain function pointers of this table. The messages
    // are matched as substrings, so the last one can stop before the offset that the loader
    // prints.
    const struct {
        const char* name;
        uint32_t (*offset)(uint32_t entry, uint32_t record);
        const char* message;  // null: the font loads
    } cases[] = {
        {"the entry", [](uint32_t entry, uint32_t) { return entry; }, nullptr},
        {"misaligned", [](uint32_t entry, uint32_t) { return entry + 1; },
         "Corrupt game data (FONT): font texture page entry at odd offset"},
        {"outside TPAG", [](uint32_t, uint32_t record) { return record; },
         "Corrupt game data (FONT): font 0: its texture page entry at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        image = std::make_unique<LoadedImage>(FontWithEntryAt(c.offset));
        // The captured text outlives a case, so without this a message left by the case before
        // could satisfy the search.
        consoles.error.Clear();
        if (!c.message) {
            EXPECT_TRUE(LoadImage(*image)) << consoles.error.Text();
            EXPECT_TRUE(GR_TPE_IsKnown(Font_Get(0)->entry));
        } else {
            EXPECT_THROW(LoadImage(*image), fonttest::LoadEnded);
            EXPECT_NE(consoles.error.Text().find(c.message), std::string::npos) << consoles.error.Text();
        }
        // Both kinds of case end here, the failed load too, so the state it left half filled is
        // dropped before the next file is loaded.
        TearDown();
        SetUp();
    }
}

}  // namespace
