// The sprite table and run-time sprites: sprite_add from image files with
// its slot rules, the masks it leads to for every PNG layout, strips,
// assignment, duplication, deletion, merging and alpha transfer.
#include <fstream>

#include "Files/Graphics_API/Image_Codec.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Sprite/Sprite_Add.h"
#include "Platform/ErrorPrint.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestConsole.h"

namespace {

using spritetest::PixelRows;
using spritetest::StripSprite;

// Writes in binary mode, since a PNG holds bytes that a text stream may translate as line ends.
// The stream closes on return, so the file is complete before a sprite is loaded from it.
void WriteFile(const gfxtest::fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Gathers the reported errors of one test, a line for each. It is a global because the report
// function is a plain function with no object to write to.
std::string g_TableErrors;

void CollectTableError(const char* message)
{
    g_TableErrors += message;
    g_TableErrors += "\n";
}

// Each test starts with an empty table, which is why the tests can expect fixed indices such as 0
// and 1 and names such as "__newsprite1".
class SpriteTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sprite_FreeAll();
        g_TableErrors.clear();
        Error_SetReportFunction(CollectTableError);
    }
    void TearDown() override
    {
        // The frame entries of sprites hold texture ids, so the sprites go before the textures.
        Sprite_FreeAll();
        GR_Texture_FreeAll();
        // Takes the collector out again, so that errors of later tests do not end up in
        // g_TableErrors.
        Error_SetReportFunction(nullptr);
    }

    // A PNG of the rows in the save area.
    std::string SavePNG(const std::string& name, const std::vector<std::string>& rows)
    {
        // The width is taken from the first row, so all rows must have the same length. The bare
        // name is returned because Sprite_Add finds the file in the save area by it.
        const std::vector<uint32_t> pixels = PixelRows(rows);
        WriteFile(save.save / name, gfxtest::MakeRGBAPNG(int32_t(rows[0].size()), int32_t(rows.size()), pixels));
        return name;
    }

    // As a member it is made before SetUp and removed after TearDown, so the files last for the
    // whole test.
    TempGameFolder save{"GraphicsTest"};
};

TEST_F(SpriteTable, AddedSpritesFollowTheTableAndAFailureGivesItsSlotBack)
{
    // Three empty sprites take slots 0 to 2, and deleting the middle one leaves a hole that later
    // additions must not fill.
    for (int i = 0; i < 3; ++i)
        Sprite_AddEmpty();
    ASSERT_TRUE(Sprite_Delete(1));
    const std::string file = SavePNG("a.png", {"#.", ".#"});
    // This file can be opened but not decoded, which is a different way to fail from a missing
    // file.
    WriteFile(save.save / "junk.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    const struct {
        const char* source;
        int32_t index;
    } cases[] = {{"missing.png", -1}, {"junk.png", -1}, {"shape.vxs", -1}, {"a.png", 3}, {"a.png", 4}};
    // The failures come first on purpose: if the three of them kept their slots, the first good
    // file would land at 6 instead of 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Sprite_Add(c.source, 1, false, false, false, 0, 0), c.index);
    }
    // Three empty sprites and two from files make five slots. The deleted one is still counted
    // here, but not by Sprite_CountUsed, which gives 4.
    EXPECT_EQ(Sprite_Count(), 5);
    EXPECT_STREQ(Sprite_GetName(3), "__newsprite3");
    EXPECT_EQ(Sprite_Find("__newsprite4"), 4);
    EXPECT_EQ(Sprite_Find("__newsprite1"), -1) << "a deleted sprite's name is gone";
    EXPECT_FALSE(Sprite_Exists(1)) << "and its slot stays unused";
    // A null name is refused as well, and the count of used sprites below shows that no sprite is
    // left behind by it.
    EXPECT_EQ(Sprite_Add(nullptr, 1, false, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_CountUsed(), 4);
}

TEST_F(SpriteTable, AddKeepsTheImageAlphaWithoutBackgroundRemoval)
{
    SavePNG("shape.png", {"#..", ".##"});
    const int32_t index = Sprite_Add("shape.png", 1, false, false, false, 1, 0);
    const CSprite* sprite = Sprite_Get(index);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width, 3);
    EXPECT_EQ(sprite->xoffset, 1);
    EXPECT_FALSE(sprite->use_mask);
    EXPECT_EQ(sprite->bbox_left, 0.0f);
    EXPECT_EQ(sprite->bbox_right, 2.0f);
    ASSERT_EQ(sprite->bitmaps.size(), 1u);
    // Index 1 is pixel (1, 0), the first clear one of the top row.
    EXPECT_EQ(sprite->bitmaps[0]->pixels[1] >> 24, 0u) << "a clear pixel stays clear";
    ASSERT_TRUE(sprite->owns_frames);
    // Has to be checked before GetFrameEntry is called, because that call makes the texture page
    // and fills in its id.
    EXPECT_EQ(sprite->frames[0]->texture, -1) << "no page before one is asked for";
    EXPECT_GE(sprite->GetFrameEntry(0)->texture, 0);
}

TEST_F(SpriteTable, AFileChosenInTheOpenDialogLoadsWithoutAnErrorLine)
{
    // The folder is a sibling made for this test, so reading from it depends on the path added to
    // the sandbox below.
    const gfxtest::fs::path folder = save.root / "chosen";
    gfxtest::fs::create_directories(folder);
    const std::string chosen = (folder / "picture.png").string();
    WriteFile(chosen, gfxtest::MakeRGBAPNG(2, 1, PixelRows({"#."})));
    // What the open dialog allows.
    FileSandbox_AddPath(&g_FileSandboxRead, chosen.c_str(), false);
    // Attached just before the load, so the text holds what that load wrote and nothing from the
    // preparation.
    TestConsole errors{g_pErrorConsole};
    const int32_t index = Sprite_Add(chosen.c_str(), 1, false, false, false, 0, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Sprite_Get(index)->width, 2);
    EXPECT_EQ(errors.Text(), "");
    // A valid image of the same kind, so the refusal can only come from its path: the sandbox was
    // given one file and not its folder.
    WriteFile(folder / "other.png", gfxtest::MakeRGBAPNG(2, 1, PixelRows({"#."})));
    EXPECT_EQ(Sprite_Add((folder / "other.png").c_str(), 1, false, false, false, 0, 0), -1)
        << "a file beside it was not chosen";
}

// Every PNG layout through sprite_add and sprite_collision_mask: the mask
// has a bit exactly where the decoder gives a non-zero alpha.
TEST_F(SpriteTable, PreciseMasksOfEveryPNGLayoutAgreeWithTheDecodedAlpha)
{
    using Rows = std::vector<std::vector<uint8_t>>;
    // Fills a PNG description. Each row is given as packed bytes, so three RGBA pixels take 12 of
    // them. The transparent colour has one value for grey and three for RGB, and the arguments
    // left out mean no palette, no transparency and no interlacing.
    auto layout = [](int32_t w, int32_t h, int type, int depth, Rows rows, std::vector<uint8_t> palette = {},
                     std::vector<uint8_t> paletteAlpha = {}, std::vector<uint16_t> transparent = {},
                     bool interlaced = false) {
        gfxtest::PNGLayout png;
        png.width = w;
        png.height = h;
        png.colourType = type;
        png.bitDepth = depth;
        png.rows = std::move(rows);
        png.palette = std::move(palette);
        png.paletteAlpha = std::move(paletteAlpha);
        png.transparentColour = std::move(transparent);
        png.interlaced = interlaced;
        return png;
    };
    // The alpha comes from a different place in different cases: a channel of its own, the
    // palette, a single transparent colour, or nowhere, as in "rgb8" and "grey8". Low alphas such
    // as 1, 2 and 7 are included, since a mask with a threshold above zero would lose them.
    const std::vector<std::pair<const char*, gfxtest::PNGLayout>> layouts = {
        {"rgba8",
         layout(3, 2, 6, 8, {{255, 0, 0, 255, 0, 0, 0, 0, 1, 2, 3, 7}, {0, 0, 0, 0, 9, 9, 9, 255, 0, 0, 0, 0}})},
        {"rgb8", layout(2, 2, 2, 8, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 0, 0, 0}})},
        {"grey8", layout(3, 1, 0, 8, {{0, 128, 255}})},
        {"grey alpha", layout(2, 2, 4, 8, {{10, 0, 20, 255}, {30, 1, 40, 0}})},
        {"palette with tRNS", layout(4, 1, 3, 8, {{0, 1, 2, 1}}, {0, 0, 0, 255, 255, 255, 9, 9, 9}, {0, 255})},
        {"rgb with tRNS", layout(3, 1, 2, 8, {{5, 5, 5, 6, 6, 6, 5, 5, 5}}, {}, {}, {5, 5, 5})},
        {"grey 16-bit with tRNS", layout(2, 1, 0, 16, {{0, 0, 255, 255}}, {}, {}, {0})},
        {"grey 1-bit with tRNS", layout(9, 2, 0, 1, {{0xA5, 0x80}, {0x00, 0x00}}, {}, {}, {0})},
        {"interlaced rgba",
         layout(3, 3, 6, 8,
                {std::vector<uint8_t>(12, 255), std::vector<uint8_t>(12, 0), {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}}, {},
                {}, {}, true)},
    };
    for (const auto& [what, description] : layouts) {
        SCOPED_TRACE(what);
        const std::vector<uint8_t> png = gfxtest::MakePNG(description);
        // The same file is overwritten for each layout, which works because Sprite_Add reads it
        // before returning.
        WriteFile(save.save / "layout.png", png);
        const int32_t index = Sprite_Add("layout.png", 1, false, false, false, 0, 0);
        CSprite* sprite = Sprite_Get(index);
        ASSERT_NE(sprite, nullptr);
        // The sprite was added without precise collision, so that is switched on before the masks
        // are built.
        sprite->use_mask = true;
        sprite->SetCollisionMask(true, SPRITE_BBOX_FULL, {}, SPRITE_MASK_PRECISE, 0);
        int32_t width = 0, height = 0;
        // Decodes the same bytes a second time to get a reference. The pixels belong to the
        // decoder, so PNG_FreeDecoder is called only after the loops have read the last one.
        const uint8_t* decoded = PNG_Load(png.data(), uint32_t(png.size()), false, &width, &height);
        ASSERT_NE(decoded, nullptr);
        ASSERT_EQ(sprite->width, width);
        ASSERT_EQ(sprite->height, height);
        const uint8_t* bits = sprite->GetMaskBits(0);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // A pixel takes four bytes with the alpha last. In an image 3 wide, pixel (1, 1)
                // has its alpha at (1 * 3 + 1) * 4 + 3 = 19.
                const bool solid = decoded[(size_t(y) * width + x) * 4 + 3] != 0;
                EXPECT_EQ(sprite->TestMaskBit(x, y, bits), solid) << x << "," << y;
            }
        }
        PNG_FreeDecoder();
        // The next layout still gets a new index, because a deleted slot is not used again. That
        // is why the index is read from Sprite_Add each time.
        Sprite_Delete(index);
    }
}

TEST_F(SpriteTable, StripsCutWholeFramesAndDropTheRest)
{
    // 103 columns divided by 10 frames give 10 columns each, and the last 3 columns belong to no
    // frame.
    auto sprite = StripSprite({std::string(103, '#')}, 10);
    EXPECT_EQ(sprite->num_subimages, 10);
    EXPECT_EQ(sprite->width, 10);
    EXPECT_EQ(sprite->bitmaps.size(), 10u);
    auto single = StripSprite({"##"}, 0);
    EXPECT_EQ(single->num_subimages, 1) << "a frame count below 1 is 1";
}

// A frame is at least one column wide: more frames than columns would be
// empty frames, as many as asked for.
TEST_F(SpriteTable, MoreFramesThanColumnsAreRefusedWithALine)
{
    SavePNG("dot.png", {"#"});
    SavePNG("three.png", {"#.#"});
    TestConsole debug{g_pDebugConsole};
    EXPECT_EQ(Sprite_Add("dot.png", 2, false, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), 0) << "the slot is taken back";
    EXPECT_NE(debug.Text().find("CSprite::LoadStrip :: 2 frames do not fit an image 1 pixels wide\n"),
              std::string::npos)
        << debug.Text();
    // The largest count an int32_t can hold must be refused by the same rule, here against three
    // columns.
    EXPECT_EQ(Sprite_Add("three.png", 2147483647, false, false, false, 0, 0), -1);
    // Three frames in three columns are the limit that still fits, at one column each. The refused
    // calls left no slot behind, so the next sprite follows directly at index + 1.
    const int32_t index = Sprite_Add("three.png", 3, false, false, false, 0, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Sprite_Get(index)->num_subimages, 3);
    EXPECT_EQ(Sprite_Get(index)->width, 1);
    EXPECT_EQ(Sprite_Add("dot.png", 1, false, false, false, 0, 0), index + 1);
}

TEST_F(SpriteTable, AssignmentCopiesIntoAnyExistingSlotFromAPresentSprite)
{
    ASSERT_EQ(Sprite_Add(SavePNG("s.png", {"#."}).c_str(), 1, false, true, false, 0, 0), 0);
    ASSERT_EQ(Sprite_AddEmpty(), 1);
    // Leaves slot 1 in the table without a sprite, to serve first as an empty source and then as
    // an empty destination.
    ASSERT_TRUE(Sprite_Delete(1));
    // The destination comes first and the source second.
    EXPECT_FALSE(Sprite_Assign(0, 1)) << "from an empty slot";
    // Slot 2 was never made, and assignment does not lengthen the table.
    EXPECT_FALSE(Sprite_Assign(2, 0)) << "past the end";
    EXPECT_TRUE(Sprite_Assign(1, 0)) << "into an empty slot";
    ASSERT_TRUE(Sprite_Exists(1));
    // The index and name belong to the slot, not to the source, so the copy is not called
    // "__newsprite0".
    EXPECT_EQ(Sprite_Get(1)->index, 1);
    EXPECT_STREQ(Sprite_Get(1)->name, "__newsprite1");
    EXPECT_EQ(Sprite_Get(1)->width, 2);
    EXPECT_EQ(Sprite_Get(1)->bitmaps.size(), 1u);
    EXPECT_NE(Sprite_Get(1)->frames[0], Sprite_Get(0)->frames[0]) << "a copy has entries of its own";
}

TEST_F(SpriteTable, DuplicatesAreIndependentCopies)
{
    // The bottom-left pixel is clear, so background removal keeps the red ones.
    const int32_t source = Sprite_Add(SavePNG("d.png", {"#.", ".#"}).c_str(), 2, true, true, false, 1, 0);
    ASSERT_EQ(source, 0);
    // The refused duplicate must not use up a slot either: the next one still gets index 1.
    EXPECT_EQ(Sprite_Duplicate(7), -1);
    const int32_t copy = Sprite_Duplicate(source);
    ASSERT_EQ(copy, 1);
    EXPECT_STREQ(Sprite_GetName(copy), "__newsprite1");
    const CSprite* duplicate = Sprite_Get(copy);
    EXPECT_EQ(duplicate->num_subimages, 2);
    EXPECT_EQ(duplicate->xoffset, 1);
    EXPECT_TRUE(duplicate->masks_built);
    // The source goes before the copy's mask is used, so a mask shared between the two would not
    // survive to the check below.
    Sprite_Delete(source);
    EXPECT_TRUE(duplicate->CollisionPoint(0, {0, 0, 9, 9}, 1, 0, 1, 1, 0, 0, 0));
}

TEST_F(SpriteTable, MergeAndAlphaTransferNeedSpritesWithBitmaps)
{
    auto a = StripSprite({"##"});
    auto b = StripSprite({"#.#.#."}, 3);
    // One frame and three frames of the same 2 x 1 size make four, and the masks must grow along
    // with them.
    a->Merge(b.get());
    EXPECT_EQ(a->num_subimages, 4);
    EXPECT_EQ(a->width, 2);
    EXPECT_EQ(a->masks.size(), 4u);
    // A sprite with a frame entry but no bitmaps, as one from a data file has. Merging needs
    // bitmaps in the source.
    CSprite fromData;
    TexturePageEntry entry{};
    fromData.num_subimages = 1;
    fromData.frames = {&entry};
    a->Merge(&fromData);
    EXPECT_NE(g_TableErrors.find("sprite_merge() requires the source sprite to have been duplicated"),
              std::string::npos);
    // Emptied so that the next search sees the message of the next call alone.
    g_TableErrors.clear();
    // The roles are swapped compared with the merge: here the sprite without bitmaps is the
    // destination.
    fromData.SetAlphaFromSprite(a.get());
    EXPECT_NE(
        g_TableErrors.find("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"),
        std::string::npos);
    // The entry is declared after the sprite and is destroyed before it, so the sprite must not
    // keep a pointer to it.
    fromData.frames.clear();
}

}  // namespace
