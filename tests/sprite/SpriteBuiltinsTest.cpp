// Sprite and sprite drawing builtins through the builtin table, on an
// offscreen device, with image files in a temporary save area.
#include <cmath>
#include <fstream>

#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Graphics3D/Graphics3D_Register.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameHeader.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

using gfxtest::DeviceTest;
using gfxtest::MakeRGBAPNG;
using gfxtest::PNGCase;
using gfxtest::PNGLayout;
using gfxtest::ReadBytes;

// Drives the sprite builtins by name through the function table, as a game would, and checks them
// three ways: by the numbers they answer, by pixels read back from a surface or a saved PNG, and
// by the text they leave in the log and the error capture.
class SpriteBuiltins : public DeviceTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so that everything the sprites
        // need is there for their whole life.
        DeviceTest::SetUp();
        int32_t id;
        // Registrations can outlive a test, so one name from each group is looked up first and the
        // group is registered only when that name is missing. The id is only a place for the
        // lookup to write to.
        if (!Function_Find("surface_create", &id))
            InitGraphicFunctions();
        if (!Function_Find("gpu_set_blendenable", &id))
            Graphics3D_Init();
        if (!Function_Find("sprite_add", &id)) {
            // The flag is raised for the registration alone and then put back, so the tests run
            // under the value that was set before.
            const bool saved = g_GameVersion2;
            g_GameVersion2 = true;
            InitResourceFunctions();
            g_GameVersion2 = saved;
        }
    }
    void TearDown() override
    {
        // Sprites are freed before the base is torn down. An emptied table also lets the next test
        // take fixed ids such as 3 or 40 as ones that name no sprite.
        Sprite_FreeAll();
        DeviceTest::TearDown();
    }

    // A PNG in the save area.
    void WritePNG(const char* name, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
    {
        // The stream below is a temporary, closed at the end of its statement, so the file is
        // complete on disk before a following sprite_add opens it by its bare name.
        const std::vector<uint8_t> bytes = MakeRGBAPNG(width, height, pixels);
        std::ofstream(area.save / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Takes the long way round: the surface is written with surface_save and the file decoded
    // again, so the encoder is tested too. A file that does not decode gives an empty vector,
    // which fails a comparison instead of crashing the test.
    std::vector<uint32_t> SavedPixels(int32_t surface)
    {
        Call("surface_save", {Real(surface), Str("out.png")});
        const std::vector<uint8_t> file = ReadBytes(area.save / "out.png");
        int32_t width = 0;
        int32_t height = 0;
        const uint8_t* decoded = PNG_Load(file.data(), uint32_t(file.size()), false, &width, &height);
        // The pixels go into a vector of their own before the decoder is freed, because the
        // decoded pointer must not be read after that.
        std::vector<uint32_t> pixels = decoded ? gfxtest::Pixels(decoded, width, height) : std::vector<uint32_t>{};
        PNG_FreeDecoder();
        return pixels;
    }

    // Being a member, the folder is made before SetUp runs and lasts until after TearDown. Files
    // written under its save directory are the ones the builtins find by bare name.
    TempGameFolder area{"GraphicsTest"};
    // Holds the errors the builtins raise. Console lines are read from the log instead, so a test
    // can tell a refusal that only prints from one that raises an error.
    ErrorCapture errors;
};

TEST_F(SpriteBuiltins, UnknownSpritesAnswerMinusOne)
{
    // The getters are given -1, an id below the valid range; the calls after the loop use 3, a
    // possible id with no sprite behind it. Both must be taken as missing.
    for (const char* getter : {"sprite_get_width", "sprite_get_height", "sprite_get_number", "sprite_get_xoffset",
                               "sprite_get_bbox_left", "sprite_get_speed"})
        EXPECT_EQ(Number(Call(getter, {Real(-1)})), -1) << getter;
    EXPECT_EQ(Number(Call("sprite_exists", {Real(3)})), 0);
    EXPECT_EQ(Text(Call("sprite_get_name", {Real(3)})), "<undefined>");
    EXPECT_EQ(Number(Call("sprite_delete", {Real(3)})), -1);
    EXPECT_EQ(Number(Call("sprite_add", {Str("missing.png"), Real(0), Bool(false), Bool(false), Real(0), Real(0)})),
              -1);
}

// A rectangle past the largest frame side is refused with a console line and
// -1, without a new sprite, as is one of no pixels; one at the largest side is
// made, the part outside the surface transparent.
TEST_F(SpriteBuiltins, CreateFromSurfaceRefusesFramesPastTheLargestSide)
{
    // The surface is much smaller than most of the frames asked for, so a success below also shows
    // that a frame may reach beyond its source.
    const double surface = Number(Call("surface_create", {Real(64), Real(64)}));
    // Answers the new sprite's index, or -1 when the builtin refuses, so a result of 0 or more
    // means that a sprite was made.
    const auto create = [&](double w, double h) {
        return Number(
            Call("sprite_create_from_surface",
                 {Real(surface), Real(0), Real(0), Real(w), Real(h), Bool(false), Bool(false), Real(0), Real(0)}));
    };
    const int32_t before = Sprite_Count();
    // An empty line means a silent refusal: sizes that truncate below 1, such as 0.9, and sizes
    // that are not finite. The others guard against wrapping. 4294967360 is 2^32 + 64 and would
    // pass as 64 if cut to 32 bits, and 4294967296 would become 0 and lose its message. At four
    // bytes a pixel, 65536 x 16385 is 2^32 + 262144 bytes, which would wrap to a small allocation.
    const struct {
        double w, h;
        const char* line;
    } refused[] = {
        {65536, 16385, "sprite_create_from_surface: a frame of 65536 x 16385 is larger than 16384 pixels a side\n"},
        {16385, 1, "sprite_create_from_surface: a frame of 16385 x 1 is larger than 16384 pixels a side\n"},
        {1000000, 1000000,
         "sprite_create_from_surface: a frame of 1000000 x 1000000 is larger than 16384 pixels a side\n"},
        {2147483647, 2147483647,
         "sprite_create_from_surface: a frame of 2147483647 x 2147483647 is larger than 16384 pixels a side\n"},
        {4294967360.0, 64,
         "sprite_create_from_surface: a frame of 4294967360 x 64 is larger than 16384 pixels a side\n"},
        {0, 64, ""},
        {64, -1, ""},
        {0.9, 64, ""},
        {NAN, 64, ""},
        {64, INFINITY, ""},
        {-INFINITY, 64, ""},
        {4294967296.0, 64,
         "sprite_create_from_surface: a frame of 4294967296 x 64 is larger than 16384 pixels a side\n"},
    };
    for (const auto& c : refused) {
        // Cleared for each case, so the comparison covers the whole text and an empty expectation
        // proves that nothing was printed.
        log.Clear();
        EXPECT_EQ(create(c.w, c.h), -1) << c.w << " x " << c.h;
        EXPECT_EQ(log.Text(), c.line);
    }
    EXPECT_EQ(Sprite_Count(), before);
    // The fraction is dropped before the size is held against the limit: 16384.75 counts as 16384
    // and is accepted, and 2.5 gives a height of 2.
    for (const auto& [w, h] : {std::pair{16384.0, 1.0}, std::pair{1.0, 16384.0}, std::pair{16384.75, 2.5}}) {
        const double sprite = create(w, h);
        ASSERT_GE(sprite, 0);
        EXPECT_EQ(Number(Call("sprite_get_width", {Real(sprite)})), std::trunc(w));
        EXPECT_EQ(Number(Call("sprite_get_height", {Real(sprite)})), std::trunc(h));
    }
    // Sizes given as texts of digits are their numbers.
    log.Clear();
    EXPECT_EQ(Number(Call("sprite_create_from_surface",
                          {Real(surface), Real(0), Real(0), Str("16385"), Str("1"), Bool(false), Bool(false), Real(0),
                           Real(0)})),
              -1);
    EXPECT_EQ(log.Text(), "sprite_create_from_surface: a frame of 16385 x 1 is larger than 16384 pixels a side\n");
    const double fromText = Number(
        Call("sprite_create_from_surface",
             {Real(surface), Real(0), Real(0), Str("8"), Str("4"), Bool(false), Bool(false), Real(0), Real(0)}));
    ASSERT_GE(fromText, 0);
    EXPECT_EQ(Number(Call("sprite_get_width", {Real(fromText)})), 8);
    // Covers every call so far: refusing a size prints to the console at most and raises no error,
    // unlike the undefined size that follows.
    EXPECT_TRUE(errors.Messages().empty());
    // An undefined size is reported as a bad argument and makes nothing.
    const int32_t made = Sprite_Count();
    EXPECT_EQ(
        Number(Call("sprite_create_from_surface",
                    {Real(surface), Real(0), Real(0), Val(), Real(8), Bool(false), Bool(false), Real(0), Real(0)})),
        -1);
    EXPECT_FALSE(errors.Messages().empty());
    EXPECT_EQ(Sprite_Count(), made);
}

TEST_F(SpriteBuiltins, TheGeneratorsSequenceLeavesPreciseMasksOverTheFullImage)
{
    const uint32_t solid = gfxtest::Rgba(255, 255, 255);
    // Rows are three pixels wide, so entry 3 is the pixel at x 0, y 1 and entry 11 is the one at x
    // 2, y 3. These are the two solid pixels the mask loop looks for.
    WritePNG("shape.png", 3, 4, {0, 0, 0, solid, 0, 0, 0, 0, 0, 0, 0, solid});
    // The frame count passed is 0, yet the image must still load, as one frame of its full size.
    const double index = Number(
        Call("sprite_add", {Str("shape.png"), Real(0), Bool(false), Bool(false), Real(0), Real(0)}));
    ASSERT_GE(index, 0);
    EXPECT_EQ(Number(Call("sprite_get_width", {Real(index)})), 3);
    EXPECT_EQ(Number(Call("sprite_get_height", {Real(index)})), 4);
    Call("sprite_set_speed", {Real(index), Real(0), Real(1)});
    EXPECT_EQ(Number(Call("sprite_get_speed_type", {Real(index)})), 1);
    // All four edges are passed as 0, but box mode 1 takes the full image and ignores them. The 0
    // after the edges asks for a precise mask.
    Call("sprite_collision_mask",
         {Real(index), Bool(true), Real(1), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
    const CSprite* sprite = Sprite_Get(int32_t(index));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->use_mask);
    // Box edges are inclusive, so an image of 3 x 4 ends at 2 and 3.
    EXPECT_EQ(Number(Call("sprite_get_bbox_right", {Real(index)})), 2);
    EXPECT_EQ(Number(Call("sprite_get_bbox_bottom", {Real(index)})), 3);
    const uint8_t* bits = sprite->GetMaskBits(0);
    ASSERT_NE(bits, nullptr);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            // Opaque pixels collide and fully transparent ones do not, so exactly two of the
            // twelve bits are set.
            const bool expected = (x == 0 && y == 1) || (x == 2 && y == 3);
            EXPECT_EQ(sprite->TestMaskBit(x, y, bits), expected) << x << "," << y;
        }
    }
    // Only the argument after the edges differs from the first call. It is now 1, a rectangle,
    // which must also switch off the precise mask made before.
    Call("sprite_collision_mask",
         {Real(index), Bool(true), Real(1), Real(0), Real(0), Real(0), Real(0), Real(1), Real(0)});
    EXPECT_FALSE(sprite->use_mask) << "a rectangle mask is not precise";
    EXPECT_EQ(Number(Call("sprite_delete", {Real(index)})), 1);
    // The first delete frees the id, so a second one finds no sprite and answers as for an unknown
    // id.
    EXPECT_EQ(Number(Call("sprite_delete", {Real(index)})), -1);
}

// 2 x 2 images; 16-bit samples repeat their byte, so every way down to 8 bits agrees.
std::vector<PNGCase> EveryColourType()
{
    // Each row lists the bytes of one image line with the samples already packed, so at depths
    // below 8 both pixels share a byte.
    auto image = [](int type, int depth, std::vector<std::vector<uint8_t>> rows) {
        PNGLayout layout;
        layout.width = 2;
        layout.height = 2;
        layout.colourType = type;
        layout.bitDepth = depth;
        layout.rows = std::move(rows);
        return layout;
    };
    const uint32_t grey0 = gfxtest::Rgba(0, 0, 0), grey77 = gfxtest::Rgba(77, 77, 77),
                   grey200 = gfxtest::Rgba(200, 200, 200), white = gfxtest::Rgba(255, 255, 255);
    // Packed samples start at the high bits and are stretched to the full range. At depth 1, 0x40
    // is 01, black then white; at depth 4, 0xA5 is 10 and 5, times 17 giving 170 and 85. Pixels of
    // alpha 0 keep their colour, as in 50, 60, 70, 0. The order matters, since the interlaced case
    // below takes entry 8.
    std::vector<PNGCase> cases = {
        {"grey 8", image(0, 8, {{0, 77}, {200, 255}}), {grey0, grey77, grey200, white}},
        {"grey 1", image(0, 1, {{0x40}, {0x80}}), {grey0, white, white, grey0}},
        {"grey 4",
         image(0, 4, {{0x0F}, {0xA5}}),
         {grey0, white, gfxtest::Rgba(170, 170, 170), gfxtest::Rgba(85, 85, 85)}},
        {"grey 16", image(0, 16, {{0, 0, 0x4D, 0x4D}, {0xC8, 0xC8, 0xFF, 0xFF}}), {grey0, grey77, grey200, white}},
        {"grey alpha 8",
         image(4, 8, {{77, 128, 9, 0}, {255, 255, 0, 1}}),
         {gfxtest::Rgba(77, 77, 77, 128), gfxtest::Rgba(9, 9, 9, 0), white, gfxtest::Rgba(0, 0, 0, 1)}},
        {"grey alpha 16",
         image(4, 16, {{0x4D, 0x4D, 0x80, 0x80, 9, 9, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 1}}),
         {gfxtest::Rgba(77, 77, 77, 128), gfxtest::Rgba(9, 9, 9, 0), white, gfxtest::Rgba(0, 0, 0, 1)}},
        {"rgb 8",
         image(2, 8, {{10, 20, 30, 40, 50, 60}, {255, 0, 128, 1, 2, 3}}),
         {gfxtest::Rgba(10, 20, 30), gfxtest::Rgba(40, 50, 60), gfxtest::Rgba(255, 0, 128), gfxtest::Rgba(1, 2, 3)}},
        {"rgb 16",
         image(2, 16, {{10, 10, 20, 20, 30, 30, 40, 40, 50, 50, 60, 60}, {255, 255, 0, 0, 128, 128, 1, 1, 2, 2, 3, 3}}),
         {gfxtest::Rgba(10, 20, 30), gfxtest::Rgba(40, 50, 60), gfxtest::Rgba(255, 0, 128), gfxtest::Rgba(1, 2, 3)}},
        {"rgba 8",
         image(6, 8, {{10, 20, 30, 40, 50, 60, 70, 0}, {255, 0, 128, 255, 1, 2, 3, 200}}),
         {gfxtest::Rgba(10, 20, 30, 40), gfxtest::Rgba(50, 60, 70, 0), gfxtest::Rgba(255, 0, 128),
          gfxtest::Rgba(1, 2, 3, 200)}},
        {"rgba 16",
         image(6, 16,
               {{10, 10, 20, 20, 30, 30, 40, 40, 50, 50, 60, 60, 70, 70, 0, 0},
                {255, 255, 0, 0, 128, 128, 255, 255, 1, 1, 2, 2, 3, 3, 200, 200}}),
         {gfxtest::Rgba(10, 20, 30, 40), gfxtest::Rgba(50, 60, 70, 0), gfxtest::Rgba(255, 0, 128),
          gfxtest::Rgba(1, 2, 3, 200)}},
    };
    // Pixels are indices into the palette's three-byte entries: index 2 is 250, 128, 7 and index 0
    // is 1, 2, 3.
    PNGLayout palette = image(3, 8, {{2, 0}, {1, 2}});
    palette.palette = {1, 2, 3, 4, 5, 6, 250, 128, 7};
    cases.push_back(
        {"palette 8",
         palette,
         {gfxtest::Rgba(250, 128, 7), gfxtest::Rgba(1, 2, 3), gfxtest::Rgba(4, 5, 6), gfxtest::Rgba(250, 128, 7)}});
    // The alpha list is shorter than the palette. Entries 0 and 1 get 0 and 99, and entry 2, past
    // its end, stays opaque. The case pushed before holds its own copy and is not changed by this.
    palette.paletteAlpha = {0, 99};
    cases.push_back({"palette 8 with transparency",
                     palette,
                     {gfxtest::Rgba(250, 128, 7), gfxtest::Rgba(1, 2, 3, 0), gfxtest::Rgba(4, 5, 6, 99),
                      gfxtest::Rgba(250, 128, 7)}});
    // Two bits a pixel from the top: 0x90 is 10 01, indices 2 and 1, and 0x20 is 00 10, indices 0
    // and 2. The low four bits of each byte are padding.
    PNGLayout palette2 = image(3, 2, {{0x90}, {0x20}});
    palette2.palette = {1, 2, 3, 4, 5, 6, 250, 128, 7};
    palette2.paletteAlpha = {10, 20, 30};
    cases.push_back({"palette 2 with transparency",
                     palette2,
                     {gfxtest::Rgba(250, 128, 7, 30), gfxtest::Rgba(4, 5, 6, 20), gfxtest::Rgba(1, 2, 3, 10),
                      gfxtest::Rgba(250, 128, 7, 30)}});
    // Only an exact match turns transparent. The second pixel differs by one in blue, 31 against
    // 30, and must stay opaque.
    PNGLayout rgbKey = image(2, 8, {{10, 20, 30, 10, 20, 31}, {10, 20, 30, 0, 0, 0}});
    rgbKey.transparentColour = {10, 20, 30};
    cases.push_back({"rgb with a transparent colour",
                     rgbKey,
                     {gfxtest::Rgba(10, 20, 30, 0), gfxtest::Rgba(10, 20, 31), gfxtest::Rgba(10, 20, 30, 0),
                      gfxtest::Rgba(0, 0, 0)}});
    // Entry 8 is the "rgba 8" case: interlacing changes the order of the data in the file, not the
    // picture, so the expected pixels are the same. The new case is built in full before push_back
    // can move the vector's storage.
    PNGLayout interlaced = cases[8].layout;
    interlaced.interlaced = true;
    cases.push_back({"rgba 8 interlaced", interlaced, cases[8].expected});
    return cases;
}

// The frame's pixels come back through sprite_save and, drawn without
// blending, from the frame's texture.
TEST_F(SpriteBuiltins, EveryPNGColourTypeLoadsItsPixelsExactly)
{
    const double surface = Number(Call("surface_create", {Real(2), Real(2)}));
    for (const PNGCase& c : EveryColourType()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = MakePNG(c.layout);
        std::ofstream(area.save / "in.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const double sprite = Number(
            Call("sprite_add", {Str("in.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
        // Stops the test here, as every later step needs a valid index.
        ASSERT_GE(sprite, 0);
        EXPECT_EQ(Number(Call("sprite_get_width", {Real(sprite)})), 2);
        EXPECT_EQ(Number(Call("sprite_get_height", {Real(sprite)})), 2);

        Call("sprite_save", {Real(sprite), Real(0), Str("frame.png")});
        const std::vector<uint8_t> file = ReadBytes(area.save / "frame.png");
        int32_t width = 0;
        int32_t height = 0;
        const uint8_t* decoded = PNG_Load(file.data(), uint32_t(file.size()), false, &width, &height);
        EXPECT_EQ(decoded ? gfxtest::Pixels(decoded, width, height) : std::vector<uint32_t>{}, c.expected) << "saved";
        // The decoded pointer is used in the comparison above, so the decoder may be freed only
        // now.
        PNG_FreeDecoder();

        Call("surface_set_target", {Real(surface)});
        // The clear uses a colour and alpha that no case expects, so a pixel the draw misses shows
        // up as a difference.
        Call("draw_clear_alpha", {Real(0x123456), Real(0.5)});
        // With blending on, a pixel of alpha 0 would leave the clear colour in place. With it off,
        // colour and alpha reach the surface as they are. It is switched back on for whatever
        // draws next.
        Call("gpu_set_blendenable", {Bool(false)});
        Call("draw_sprite", {Real(sprite), Real(0), Real(0), Real(0)});
        Call("gpu_set_blendenable", {Bool(true)});
        Call("surface_reset_target");
        EXPECT_EQ(SurfacePixels(int32_t(surface)), c.expected) << "drawn";
        Call("sprite_delete", {Real(sprite)});
    }
}

TEST_F(SpriteBuiltins, AWhitePixelTintedOntoBlackSavesTheColourExactly)
{
    WritePNG("white.png", 1, 1, {gfxtest::Rgba(255, 255, 255)});
    const double sprite = Number(
        Call("sprite_add", {Str("white.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    const double surface = Number(Call("surface_create", {Real(1), Real(1)}));
    // A white pixel times the tint must give the tint itself, with no rounding error of one.
    // Colours with three different parts, such as 34, 12, 1, would also show red and blue
    // exchanged.
    const struct {
        int r, g, b;
    } colours[] = {{0, 0, 0}, {255, 0, 0}, {1, 2, 3}, {34, 12, 1}, {96, 40, 0}, {128, 255, 77}};
    for (const auto& c : colours) {
        Call("surface_set_target", {Real(surface)});
        // The clear to black before each colour keeps the last pass from showing through.
        Call("draw_clear", {Real(0)});
        const Val colour = Call("make_colour_rgb", {Real(c.r), Real(c.g), Real(c.b)});
        Call("draw_sprite_ext", {Real(sprite), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), colour, Real(1)});
        Call("surface_reset_target");
        EXPECT_EQ(SavedPixels(int32_t(surface)), std::vector<uint32_t>{gfxtest::Rgba(c.r, c.g, c.b)})
            << c.r << "," << c.g << "," << c.b;
    }
}

// The frame and the file name are read before the sprite is looked up: a
// sprite their conversion deletes is missing, and no file is written.
TEST_F(SpriteBuiltins, ASaveWhoseArgumentsDeleteTheSpriteWritesNothing)
{
    WritePNG("one.png", 1, 1, {gfxtest::Rgba(1, 2, 3)});
    // Position 1 is the frame, converted to a number, and position 2 is the file name, converted
    // to text.
    for (const int position : {1, 2}) {
        SCOPED_TRACE(position);
        const double sprite = Number(
            Call("sprite_add", {Str("one.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
        // The callback runs when the builtin converts the argument. It deletes the sprite and then
        // returns a perfectly usable value, so the missing sprite is the only thing left that can
        // stop the save.
        const ConvertingStruct deleting(position == 1 ? "valueOf" : "toString", [sprite, position] {
            Call("sprite_delete", {Real(sprite)});
            return position == 1 ? Val(0.0) : Val("saved.png");
        });
        std::vector<Val> args = {Real(sprite), Real(0), Str("saved.png")};
        args[size_t(position)] = deleting;
        Call("sprite_save", args);
        // Also shows that the conversion really ran; without this the missing file would prove
        // little.
        EXPECT_EQ(Sprite_Get(int32_t(sprite)), nullptr);
        EXPECT_FALSE(std::filesystem::exists(area.save / "saved.png"));
    }
}

// An alpha that is no number draws as alpha 0: nothing over the black, and
// no conversion of NaN to an integer on the way.
TEST_F(SpriteBuiltins, ANaNAlphaDrawsNothing)
{
    WritePNG("white.png", 1, 1, {gfxtest::Rgba(255, 255, 255)});
    const double sprite = Number(
        Call("sprite_add", {Str("white.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    const double surface = Number(Call("surface_create", {Real(1), Real(1)}));
    Call("surface_set_target", {Real(surface)});
    Call("draw_clear", {Real(0)});
    // The sprite and the tint are both white, so anything drawn at all would lighten the black
    // pixel.
    Call("draw_sprite_ext",
         {Real(sprite), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0xFFFFFF), Real(NAN)});
    // The same check for the general draw, which takes a colour for each corner but a single alpha
    // as its last argument.
    Call("draw_sprite_general",
         {Real(sprite), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0), Real(1), Real(1), Real(0),
          Real(0xFFFFFF), Real(0xFFFFFF), Real(0xFFFFFF), Real(0xFFFFFF), Real(NAN)});
    Call("surface_reset_target");
    EXPECT_EQ(SavedPixels(int32_t(surface)), std::vector<uint32_t>{gfxtest::Rgba(0, 0, 0)});
}

TEST_F(SpriteBuiltins, DrawingRefusesMissingSpritesAndKinds)
{
    Call("draw_sprite", {Real(40), Real(0), Real(0), Real(0)});
    EXPECT_EQ(errors.Last(), "Trying to draw non-existing sprite.");
    WritePNG("one.png", 1, 1, {gfxtest::Rgba(1, 2, 3)});
    const double index = Number(
        Call("sprite_add", {Str("one.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    // The type is changed by hand on a sprite loaded from a bitmap, so it has no skeleton data.
    // That is why the prefetch below reports a skeleton sprite without a skeleton.
    Sprite_Get(int32_t(index))->type = SPRITE_TYPE_SKELETON;
    // Cleared so that the last error can only come from the next call, not from the missing sprite
    // above.
    errors.Clear();
    Call("draw_sprite_stretched", {Real(index), Real(0), Real(0), Real(0), Real(4), Real(4)});
    EXPECT_EQ(errors.Last(), "draw_sprite_stretched: not supported for skeleton based sprites");
    log.Clear();
    EXPECT_EQ(Number(Call("sprite_prefetch", {Real(index)})), -1);
    EXPECT_EQ(log.Text(),
              "sprite_prefetch: skeleton sprite does not have skeleton (sprite id " + std::to_string(int(index)) +
                  ")\n");
    Sprite_Get(int32_t(index))->type = SPRITE_TYPE_VECTOR;
    Call("draw_sprite_general",
         {Real(index), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0), Real(1), Real(1), Real(0),
          Real(0), Real(0), Real(0), Real(0), Real(1)});
    EXPECT_EQ(errors.Last(), "draw_sprite_general: not supported for vector sprites");
    // The real type is put back before the tiled draw, and before TearDown frees the sprite as the
    // kind it was loaded as.
    Sprite_Get(int32_t(index))->type = SPRITE_TYPE_BITMAP;
    errors.Clear();
    Call("draw_sprite_tiled", {Real(index), Real(0), Real(0), Real(0)});
    EXPECT_TRUE(errors.Messages().empty()) << "no room: nothing at all";
}

// Walks the global list, which holds the textures of surfaces as well as sprites. The total
// depends on what else exists, so tests compare it with an earlier count.
int32_t TextureCount()
{
    int32_t count = 0;
    for (const D3DTexture* texture = g_AllTextures; texture; texture = texture->next)
        ++count;
    return count;
}

// Adding a sprite makes no texture; the first draw makes it from the
// pixels as they were added, and flushing an unmade page releases nothing.
TEST_F(SpriteBuiltins, ASpriteNeverDrawnMakesItsTextureOnFirstDrawWithItsPixels)
{
    // The alphas include 128, 1 and 0, values that would be lost if the pixels were blended or
    // dropped anywhere between loading and the texture.
    const std::vector<uint32_t> pixels = {gfxtest::Rgba(1, 2, 3),       gfxtest::Rgba(250, 0, 9),
                                          gfxtest::Rgba(7, 8, 9, 128),  gfxtest::Rgba(0, 0, 0, 0),
                                          gfxtest::Rgba(255, 255, 255), gfxtest::Rgba(40, 50, 60, 1)};
    WritePNG("later.png", 3, 2, pixels);
    WritePNG("other.png", 1, 1, {gfxtest::Rgba(9, 9, 9)});
    const int32_t before = TextureCount();
    const double later = Number(
        Call("sprite_add", {Str("later.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    const double other = Number(
        Call("sprite_add", {Str("other.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    EXPECT_EQ(TextureCount(), before) << "no texture before a draw";
    EXPECT_EQ(Number(Call("sprite_flush", {Real(later)})), 0);
    EXPECT_EQ(TextureCount(), before);

    const double surface = Number(Call("surface_create", {Real(3), Real(2)}));
    Call("surface_set_target", {Real(surface)});
    Call("draw_clear_alpha", {Real(0x123456), Real(0.5)});
    // The other sprite is drawn first, though it was added second, so textures are made out of the
    // order of adding. Each must still get its own pixels. The single pixel it leaves is then
    // overwritten.
    Call("draw_sprite", {Real(other), Real(0), Real(0), Real(0)});
    Call("gpu_set_blendenable", {Bool(false)});
    Call("draw_sprite", {Real(later), Real(0), Real(0), Real(0)});
    Call("gpu_set_blendenable", {Bool(true)});
    Call("surface_reset_target");
    EXPECT_EQ(SurfacePixels(int32_t(surface)), pixels);

    const double prefetched = Number(
        Call("sprite_add", {Str("other.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    // Counted after the sprite is added, so the one extra texture can only come from the prefetch.
    const int32_t drawn = TextureCount();
    EXPECT_EQ(Number(Call("sprite_prefetch", {Real(prefetched)})), 0);
    EXPECT_EQ(TextureCount(), drawn + 1) << "a prefetch makes the page";
    // The page is reached through the sprite's frame, showing that this very page was set up
    // without a draw.
    const TexturePage* page = GR_Texture_GetPage(Sprite_Get(int32_t(prefetched))->GetFramePage(0));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->texture->flags & TEXFLAG_SET_UP);
}

// A duplicate and a sprite given another's grey as alpha make no texture
// either, and draw exactly the pixels they were made with.
TEST_F(SpriteBuiltins, DuplicatedAndAlphaSetSpritesMakeTheirTexturesOnFirstDraw)
{
    const std::vector<uint32_t> pixels = {gfxtest::Rgba(1, 2, 3),       gfxtest::Rgba(250, 0, 9),
                                          gfxtest::Rgba(7, 8, 9, 128),  gfxtest::Rgba(10, 20, 30),
                                          gfxtest::Rgba(255, 255, 255), gfxtest::Rgba(40, 50, 60, 1)};
    const std::vector<uint32_t> greys = {gfxtest::Rgba(90, 90, 90),    gfxtest::Rgba(255, 255, 255),
                                         gfxtest::Rgba(200, 200, 200), gfxtest::Rgba(30, 60, 90, 7),
                                         gfxtest::Rgba(0, 0, 0),       gfxtest::Rgba(3, 3, 3)};
    // The new alpha is the smaller of the pixel's own and the mask's grey: 128 against 200 stays
    // 128, and 1 against 3 stays 1. The grey is the mean of the channels, so 30, 60, 90 gives 60,
    // and the mask's own alpha of 7 is ignored. Colours are kept, even at alpha 0.
    const std::vector<uint32_t> masked = {gfxtest::Rgba(1, 2, 3, 90),      gfxtest::Rgba(250, 0, 9),
                                          gfxtest::Rgba(7, 8, 9, 128),     gfxtest::Rgba(10, 20, 30, 60),
                                          gfxtest::Rgba(255, 255, 255, 0), gfxtest::Rgba(40, 50, 60, 1)};
    WritePNG("source.png", 3, 2, pixels);
    WritePNG("grey.png", 3, 2, greys);
    const double source = Number(
        Call("sprite_add", {Str("source.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    const double grey = Number(
        Call("sprite_add", {Str("grey.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    const int32_t before = TextureCount();
    const double copy = Number(Call("sprite_duplicate", {Real(source)}));
    // Two separate duplicates: changing the alpha of this one must not reach the first, which is
    // drawn below and must still match the source.
    const double alphaSet = Number(Call("sprite_duplicate", {Real(source)}));
    Call("sprite_set_alpha_from_sprite", {Real(alphaSet), Real(grey)});
    EXPECT_EQ(TextureCount(), before) << "no texture before a draw";

    const double surface = Number(Call("surface_create", {Real(3), Real(2)}));
    for (const auto& [sprite, expected] : {std::pair{copy, pixels}, std::pair{alphaSet, masked}}) {
        Call("surface_set_target", {Real(surface)});
        Call("draw_clear_alpha", {Real(0x123456), Real(0.5)});
        Call("gpu_set_blendenable", {Bool(false)});
        Call("draw_sprite", {Real(sprite), Real(0), Real(0), Real(0)});
        Call("gpu_set_blendenable", {Bool(true)});
        Call("surface_reset_target");
        EXPECT_EQ(SurfacePixels(int32_t(surface)), expected);
    }
    // The source and the grey sprite are never drawn, so they add no texture. The three are the
    // two duplicates' pages and the surface's own.
    EXPECT_EQ(TextureCount(), before + 3) << "one page for each sprite drawn, and the surface";
}

// A strip of n one-pixel frames, each its own colour, merged with itself has
// 2n frames, frame n + k drawing frame k's colour.
TEST_F(SpriteBuiltins, ASpriteMergedWithItselfAppendsACopyOfEachFrame)
{
    // 16 x 8 is 128 pixels, just enough for the largest strip, 64 frames doubled.
    const double surface = Number(Call("surface_create", {Real(16), Real(8)}));
    for (const int32_t n : {2, 3, 4, 5, 8, 64}) {
        SCOPED_TRACE(n);
        std::vector<uint32_t> colours;
        // Red is 4 * k, at most 252 for k = 63, so no two frames share a colour and a frame copied
        // from the wrong place is noticed.
        for (int32_t k = 0; k < n; ++k)
            colours.push_back(gfxtest::Rgba(uint32_t(4 * k), uint32_t(255 - k), uint32_t(k % 2 ? 33 : 201)));
        WritePNG("strip.png", n, 1, colours);
        const double sprite = Number(
            Call("sprite_add", {Str("strip.png"), Real(n), Bool(false), Bool(false), Real(0), Real(0)}));
        ASSERT_GE(sprite, 0);
        // Source and target are the same sprite, so the frames being read belong to the very list
        // that is growing.
        Call("sprite_merge", {Real(sprite), Real(sprite)});
        EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
        // A hard stop, because the loops below rely on there being 2 * n frames.
        ASSERT_EQ(Number(Call("sprite_get_number", {Real(sprite)})), 2 * n);
        Call("surface_set_target", {Real(surface)});
        Call("draw_clear_alpha", {Real(0), Real(0)});
        // Frame f lands at x = f % 16, y = f / 16, which is also entry f of the pixels read back
        // row by row: frame 37 is at 5, 2 and 2 * 16 + 5 is 37.
        for (int32_t frame = 0; frame < 2 * n; ++frame)
            Call("draw_sprite", {Real(sprite), Real(frame), Real(frame % 16), Real(frame / 16)});
        Call("surface_reset_target");
        const std::vector<uint32_t> pixels = SurfacePixels(int32_t(surface));
        // The second half repeats the first: with n = 3, frame 4 must show colour 1.
        for (int32_t frame = 0; frame < 2 * n; ++frame)
            EXPECT_EQ(pixels[size_t(frame)], colours[size_t(frame % n)]) << "frame " << frame;
        Call("sprite_delete", {Real(sprite)});
    }
}

// Box edges past the int32 range read as the end of their side, never the
// other sign; edges within it truncated toward zero.
TEST_F(SpriteBuiltins, BoxGettersReadEdgesPastTheInt32RangeAsItsEnds)
{
    WritePNG("box.png", 4, 4, std::vector<uint32_t>(16, gfxtest::Rgba(1, 2, 3)));
    const double sprite = Number(
        Call("sprite_add", {Str("box.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    ASSERT_GE(sprite, 0);
    // Mode 2 uses the edges as they are given, so the getters can show how each one was converted.
    Call("sprite_set_bbox_mode", {Real(sprite), Real(2)});
    const double big = 2147483647.0, huge = 1e10;
    // Edges are neither clamped to the 4 x 4 image nor put in order, as the row with left above
    // right shows. NaN reads as 0, and -2.75 becomes -2, not -3. The expected values are doubles,
    // which hold every int32 exactly.
    const struct {
        double left, top, right, bottom;
        double expected[4];
    } cases[] = {
        {0, 0, big, big, {0, 0, big, big}},
        {-huge, -huge, huge, huge, {-2147483648.0, -2147483648.0, big, big}},
        {huge, huge, -huge, -huge, {big, big, -2147483648.0, -2147483648.0}},
        {-2147483648.0, 0, INFINITY, -INFINITY, {-2147483648.0, 0, big, -2147483648.0}},
        {1, 1, 3, 3, {1, 1, 3, 3}},
        {2.75, -2.75, 16777216, -16777216, {2, -2, 16777216, -16777216}},
        {NAN, 0, 1, 1, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.top << " " << c.right << " " << c.bottom);
        // All four edges are set anew for each case, so nothing carries over from the one before.
        Call("sprite_set_bbox", {Real(sprite), Real(c.left), Real(c.top), Real(c.right), Real(c.bottom)});
        const char* getters[] = {"sprite_get_bbox_left", "sprite_get_bbox_top", "sprite_get_bbox_right",
                                 "sprite_get_bbox_bottom"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Number(Call(getters[i], {Real(sprite)})), c.expected[i]) << getters[i];
    }
}

}  // namespace
