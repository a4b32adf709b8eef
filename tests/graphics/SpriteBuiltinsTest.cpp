// Sprite and sprite drawing builtins through the builtin table, on an
// offscreen device, with image files in a temporary save area.
#include <fstream>

#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Run/GameHeader.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/builtins/BuiltinsTestSupport.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace {

using namespace gfxtest;

// Runs sprite and drawing builtins by name, as a script would, and checks their answers, the
// collision masks and the pixels they draw. The fixture fills the builtin table if the functions
// are not in it yet, and frees the sprites after each test. Images go in as PNG files written to
// the temporary save area and loaded with sprite_add. Drawn pixels come back by way of
// surface_save and the PNG decoder, so a colour test covers the whole trip from file to surface to
// file.
class SpriteBuiltins : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        int32_t id;
        if (!Function_Find("surface_create", &id))
            InitGraphicFunctions();
        if (!Function_Find("sprite_add", &id)) {
            // The resource functions are registered with g_GameVersion2 set. The old value goes
            // back at once, so that the tests run with the setting they had.
            const bool saved = g_GameVersion2;
            g_GameVersion2 = true;
            InitResourceFunctions();
            g_GameVersion2 = saved;
        }
    }
    void TearDown() override
    {
        // Sprites go first, while what the base fixture set up is still there.
        Sprite_FreeAll();
        DeviceTest::TearDown();
    }

    // A PNG in the save area.
    void WritePNG(const char* name, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
    {
        const std::vector<uint8_t> bytes = MakeRGBAPNG(width, height, pixels);
        std::ofstream(area.Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 std::streamsize(bytes.size()));
    }

    // Writes the surface to out.png, overwriting the last one, and decodes that file. A file that
    // does not decode gives an empty vector, so the caller's comparison fails instead of reading
    // through a null pointer.
    std::vector<uint32_t> SavedPixels(int32_t surface)
    {
        Call("surface_save", {Real(surface), Str("out.png")});
        const std::vector<uint8_t> file = ReadBytes(area.Path("out.png"));
        int32_t width = 0;
        int32_t height = 0;
        const uint8_t* decoded = PNG_Load(file.data(), uint32_t(file.size()), false, &width, &height);
        std::vector<uint32_t> pixels = decoded ? Pixels(decoded, width, height) : std::vector<uint32_t>{};
        // The pixels were copied into the vector above, so the decoder can let go of its own.
        // Without this the next PNG_Load would still return this image.
        PNG_FreeDecoder();
        return pixels;
    }

    TempSaveArea area;
    ErrorCapture errors;
};

TEST_F(SpriteBuiltins, UnknownSpritesAnswerMinusOne)
{
    for (const char* getter : {"sprite_get_width", "sprite_get_height", "sprite_get_number", "sprite_get_xoffset",
                               "sprite_get_bbox_left", "sprite_get_speed"})
        EXPECT_EQ(Number(Call(getter, {Real(-1)})), -1) << getter;
    // Not every builtin says -1 for a missing sprite: sprite_exists says 0 and the name is a text.
    EXPECT_EQ(Number(Call("sprite_exists", {Real(3)})), 0);
    EXPECT_EQ(Text(Call("sprite_get_name", {Real(3)})), "<undefined>");
    EXPECT_EQ(Number(Call("sprite_delete", {Real(3)})), -1);
    EXPECT_EQ(Number(Call("sprite_add", {Str("missing.png"), Real(0), Bool(false), Bool(false), Real(0), Real(0)})),
              -1);
}

TEST_F(SpriteBuiltins, TheGeneratorsSequenceLeavesPreciseMasksOverTheFullImage)
{
    const uint32_t solid = Rgba(255, 255, 255);
    // Rows of three, from the top: the solid pixels at positions 3 and 11 are (0, 1) and (2, 3).
    // The others are fully transparent.
    WritePNG("shape.png", 3, 4, {0, 0, 0, solid, 0, 0, 0, 0, 0, 0, 0, solid});
    const double index = Number(Call("sprite_add", {Str("shape.png"), Real(0), Bool(false), Bool(false), Real(0),
                                                    Real(0)}));
    ASSERT_GE(index, 0);
    EXPECT_EQ(Number(Call("sprite_get_width", {Real(index)})), 3);
    EXPECT_EQ(Number(Call("sprite_get_height", {Real(index)})), 4);
    Call("sprite_set_speed", {Real(index), Real(0), Real(1)});
    EXPECT_EQ(Number(Call("sprite_get_speed_type", {Real(index)})), 1);
    // The four zeros after the mode do not shrink the box. It still spans the 3 x 4 image, with
    // inclusive right and bottom edges of 2 and 3.
    Call("sprite_collision_mask", {Real(index), Bool(true), Real(1), Real(0), Real(0), Real(0), Real(0), Real(0),
                                   Real(0)});
    const CSprite* sprite = Sprite_Get(int32_t(index));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->use_mask);
    EXPECT_EQ(Number(Call("sprite_get_bbox_right", {Real(index)})), 2);
    EXPECT_EQ(Number(Call("sprite_get_bbox_bottom", {Real(index)})), 3);
    const uint8_t* bits = sprite->GetMaskBits(0);
    ASSERT_NE(bits, nullptr);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            // The precise mask has to follow the two solid pixels and leave the other ten clear,
            // even though the bounding box covers them all.
            const bool expected = (x == 0 && y == 1) || (x == 2 && y == 3);
            EXPECT_EQ(sprite->TestMaskBit(x, y, bits), expected) << x << "," << y;
        }
    }
    // Differs from the call above in the eighth argument alone, 1 in place of 0. That makes the
    // mask a rectangle and turns use_mask off on the same sprite object.
    Call("sprite_collision_mask", {Real(index), Bool(true), Real(1), Real(0), Real(0), Real(0), Real(0), Real(1),
                                   Real(0)});
    EXPECT_FALSE(sprite->use_mask) << "a rectangle mask is not precise";
    // The first delete frees the index, so the second finds no sprite and answers as for an
    // unknown one.
    EXPECT_EQ(Number(Call("sprite_delete", {Real(index)})), 1);
    EXPECT_EQ(Number(Call("sprite_delete", {Real(index)})), -1);
}

TEST_F(SpriteBuiltins, AWhitePixelTintedOntoBlackSavesTheColourExactly)
{
    WritePNG("white.png", 1, 1, {Rgba(255, 255, 255)});
    const double sprite = Number(Call("sprite_add", {Str("white.png"), Real(1), Bool(false), Bool(false), Real(0),
                                                     Real(0)}));
    const double surface = Number(Call("surface_create", {Real(1), Real(1)}));
    // White is 255 in each channel, so multiplying by the tint gives the tint itself: 255 * 34 /
    // 255 = 34. Low values such as 1, 2 and 12 would show a rounding loss of a single step.
    const struct {
        int r, g, b;
    } colours[] = {{0, 0, 0}, {255, 0, 0}, {1, 2, 3}, {34, 12, 1}, {96, 40, 0}, {128, 255, 77}};
    for (const auto& c : colours) {
        Call("surface_set_target", {Real(surface)});
        // Clears what the last colour left, so that the pixel read back comes from this draw.
        Call("draw_clear", {Real(0)});
        const Val colour = Call("make_colour_rgb", {Real(c.r), Real(c.g), Real(c.b)});
        Call("draw_sprite_ext", {Real(sprite), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), colour, Real(1)});
        // Drawing to the surface ends before it is saved.
        Call("surface_reset_target");
        EXPECT_EQ(SavedPixels(int32_t(surface)), std::vector<uint32_t>{Rgba(c.r, c.g, c.b)}) << c.r << "," << c.g
                                                                                            << "," << c.b;
    }
}

TEST_F(SpriteBuiltins, DrawingRefusesMissingSpritesAndKinds)
{
    Call("draw_sprite", {Real(40), Real(0), Real(0), Real(0)});
    EXPECT_EQ(errors.Last(), "Trying to draw non-existing sprite.");
    WritePNG("one.png", 1, 1, {Rgba(1, 2, 3)});
    const double index = Number(Call("sprite_add", {Str("one.png"), Real(1), Bool(false), Bool(false), Real(0),
                                                    Real(0)}));
    // A loaded bitmap is relabelled to reach the refusals for other kinds; no skeleton or vector
    // file is needed. The type goes back to bitmap further down, before the tiled draw and before
    // the sprite is freed.
    Sprite_Get(int32_t(index))->type = SPRITE_TYPE_SKELETON;
    // Empties the capture so that Last() cannot return the message from the missing sprite.
    errors.Clear();
    Call("draw_sprite_stretched", {Real(index), Real(0), Real(0), Real(0), Real(4), Real(4)});
    EXPECT_EQ(errors.Last(), "draw_sprite_stretched: not supported for skeleton based sprites");
    Sprite_Get(int32_t(index))->type = SPRITE_TYPE_VECTOR;
    Call("draw_sprite_general", {Real(index), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0), Real(1),
                                 Real(1), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1)});
    EXPECT_EQ(errors.Last(), "draw_sprite_general: not supported for vector sprites");
    Sprite_Get(int32_t(index))->type = SPRITE_TYPE_BITMAP;
    errors.Clear();
    // The sprite is a valid bitmap again, so none of the refusals above applies. With no room to
    // tile, the call returns without an error.
    Call("draw_sprite_tiled", {Real(index), Real(0), Real(0), Real(0)});
    EXPECT_TRUE(errors.Messages().empty()) << "no room: nothing at all";
}

}  // namespace
