// Tiled nine-slice draws through the builtins, read back from a surface: the
// tiles of each mode in a draw whose geometry is kept and in draws made again
// at each draw, what a large draw holds, and regions past the tile limit.
#include <fstream>

#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameHeader.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace tiled_nineslice {
namespace {

using gfxtest::Rgba;

constexpr int32_t kSide = 64;  // the surface drawn on

class NineSliceTiledDraw : public gfxtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        int32_t id;
        if (!Function_Find("surface_create", &id))
            InitGraphicFunctions();
        if (!Function_Find("sprite_add", &id)) {
            const bool saved = g_GameVersion2;
            g_GameVersion2 = true;
            InitResourceFunctions();
            g_GameVersion2 = saved;
        }
        surface = Number(Call("surface_create", {Real(kSide), Real(kSide)}));
    }
    void TearDown() override
    {
        Sprite_FreeAll();
        DeviceTest::TearDown();
    }

    double AddSprite(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
    {
        const std::vector<uint8_t> bytes = gfxtest::MakeRGBAPNG(width, height, pixels);
        std::ofstream(area.save / "slices.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return Number(Call("sprite_add", {Str("slices.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)}));
    }

    // Margins of 1 and the five tile modes, set as a game sets them.
    CNineSliceData* Slices(double sprite, const int32_t (&modes)[5])
    {
        const Val slices = Call("sprite_nineslice_create");
        const auto write = [&slices](const char* name, double value, int32_t index) {
            const RValue written = Real(value).v;
            RValue_StoreElement(slices.v.obj->GetMemberForWrite(Variable_FindOrAllocSlot(nullptr, name)), &written,
                                slices.v.obj, index);
        };
        for (const char* margin : {"left", "top", "right", "bottom"})
            write(margin, 1, ARRAY_INDEX_NO_INDEX);
        write("enabled", 1, ARRAY_INDEX_NO_INDEX);
        for (int32_t i = 0; i < 5; ++i)
            write("tilemode", modes[i], i);
        Call("sprite_set_nineslice", {Real(sprite), slices});
        return dynamic_cast<CNineSliceData*>(slices.v.obj);
    }

    // The surface after the sprite is stretched over (x, y, side, side) on it.
    std::vector<uint32_t> Drawn(double sprite, double x, double y, double side)
    {
        Call("surface_set_target", {Real(surface)});
        Call("draw_clear_alpha", {Real(0), Real(0)});
        Call("draw_sprite_stretched", {Real(sprite), Real(0), Real(x), Real(y), Real(side), Real(side)});
        Call("surface_reset_target");
        return SurfacePixels(int32_t(surface));
    }

    TempGameFolder area{"GraphicsTest"};
    ErrorCapture errors;
    double surface = -1;
};

// The source pixel that one axis of a region shows at offset i into the
// region: its 2-pixel middle repeated, or mirrored every second tile.
int32_t MiddleSource(int32_t mode, int32_t i)
{
    const int32_t tile = i / 2, within = i % 2;
    return 1 + (mode == NINESLICE_MIRROR && tile % 2 == 1 ? 1 - within : within);
}

// Where a pixel of a 4 x 4 frame with margins 1 stretched to side x side
// comes from, for the modes of the left, top, right and bottom edges and the
// centre: corners stretch (here 1 pixel to 1), the others tile.
std::pair<int32_t, int32_t> SourcePixel(const int32_t (&modes)[5], int32_t side, int32_t x, int32_t y)
{
    const int32_t column = x == 0 ? 0 : (x == side - 1 ? 2 : 1);
    const int32_t row = y == 0 ? 0 : (y == side - 1 ? 2 : 1);
    const int32_t edge = column == 1 ? 3 * (row / 2) : 3 * (column / 2);  // 0 or 3: the margin's own pixel
    if (column != 1 && row != 1)
        return {column == 0 ? 0 : 3, row == 0 ? 0 : 3};
    if (row != 1)
        return {MiddleSource(modes[row == 0 ? 1 : 3], x - 1), edge};
    if (column != 1)
        return {edge, MiddleSource(modes[column == 0 ? 0 : 2], y - 1)};
    return {MiddleSource(modes[4], x - 1), MiddleSource(modes[4], y - 1)};
}

// Repeated and mirrored regions show the same tiles whether the draw keeps
// its geometry (41 pixels square) or makes it again at each draw (301, past
// what is kept): the top-left and the bottom-right of the large draw, with
// its last tiles cut to a pixel.
TEST_F(NineSliceTiledDraw, RepeatedAndMirroredTilesAreTheSameAtEverySize)
{
    std::vector<uint32_t> frame;
    for (uint32_t i = 0; i < 16; ++i)
        frame.push_back(Rgba(16 * i + 5, 255 - 9 * i, (i * 77) & 0xFF));
    const double sprite = AddSprite(4, 4, frame);
    ASSERT_GE(sprite, 0);
    const int32_t modes[5] = {NINESLICE_REPEAT, NINESLICE_MIRROR, NINESLICE_MIRROR, NINESLICE_REPEAT, NINESLICE_MIRROR};
    CNineSliceData* slices = Slices(sprite, modes);
    ASSERT_NE(slices, nullptr);
    const struct {
        int32_t side, x, y;
        bool kept;
    } draws[] = {{41, 0, 0, true}, {301, 0, 0, false}, {301, kSide - 301, kSide - 301, false}, {41, 0, 0, true}};
    for (const auto& d : draws) {
        SCOPED_TRACE(testing::Message() << d.side << " at " << d.x);
        const std::vector<uint32_t> pixels = Drawn(sprite, d.x, d.y, d.side);
        EXPECT_EQ(slices->streamed, !d.kept);
        EXPECT_EQ(slices->positions.capacity() > 0, d.kept);
        for (int32_t py = 0; py < kSide; ++py) {
            for (int32_t px = 0; px < kSide; ++px) {
                const int32_t x = px - d.x, y = py - d.y;
                uint32_t expected = 0;
                if (x < d.side && y < d.side) {
                    const auto [sx, sy] = SourcePixel(modes, d.side, x, y);
                    expected = frame[size_t(sy * 4 + sx)];
                }
                ASSERT_EQ(pixels[size_t(py * kSide + px)], expected) << px << "," << py;
            }
        }
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// Kept tiles follow the sprite as it is now: an origin set after they were
// made moves them, and the settings attached again to a sprite filled anew
// at the same index show its new frame at a size drawn before.
TEST_F(NineSliceTiledDraw, KeptTilesFollowTheSpriteAsItIsNow)
{
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0), blue = Rgba(0, 0, 255);
    const double sprite = AddSprite(4, 4, std::vector<uint32_t>(16, red));
    ASSERT_GE(sprite, 0);
    const int32_t modes[5] = {NINESLICE_REPEAT, NINESLICE_REPEAT, NINESLICE_REPEAT, NINESLICE_REPEAT, NINESLICE_REPEAT};
    ASSERT_NE(Slices(sprite, modes), nullptr);
    const Val kept = Call("sprite_get_nineslice", {Real(sprite)});
    const auto drawnAt = [&](double x, double y) {
        Call("surface_set_target", {Real(surface)});
        Call("draw_clear_alpha", {Real(0), Real(0)});
        Call("draw_sprite_ext",
             {Real(sprite), Real(0), Real(x), Real(y), Real(5), Real(5), Real(0), Real(0xFFFFFF), Real(1)});
        Call("surface_reset_target");
        return SurfacePixels(int32_t(surface));
    };
    const auto at = [](const std::vector<uint32_t>& pixels, int32_t x, int32_t y) {
        return pixels[size_t(y * kSide + x)];
    };
    std::vector<uint32_t> pixels = drawnAt(20, 20);
    EXPECT_EQ(at(pixels, 20, 20), red);
    EXPECT_EQ(at(pixels, 19, 20), 0u);
    Call("sprite_set_offset", {Real(sprite), Real(2), Real(2)});
    pixels = drawnAt(20, 20);
    EXPECT_EQ(at(pixels, 10, 10), red) << "the origin scaled by 5";
    EXPECT_EQ(at(pixels, 29, 29), red);
    EXPECT_EQ(at(pixels, 9, 10), 0u);
    EXPECT_EQ(at(pixels, 30, 29), 0u);

    Drawn(sprite, 0, 0, 41);
    std::vector<uint32_t> halves(64);
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = i % 8 < 4 ? green : blue;
    const std::vector<uint8_t> bytes = gfxtest::MakeRGBAPNG(8, 8, halves);
    std::ofstream(area.save / "halves.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Call("sprite_replace", {Real(sprite), Str("halves.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)});
    Call("sprite_set_nineslice", {Real(sprite), kept});
    pixels = Drawn(sprite, 0, 0, 41);
    for (int32_t x = 0; x < 41; ++x) {
        // Column 0, then the middle six columns repeated, then column 7.
        const int32_t source = x == 0 ? 0 : (x == 40 ? 7 : 1 + (x - 1) % 6);
        for (int32_t y = 0; y < 41; ++y)
            ASSERT_EQ(at(pixels, x, y), source < 4 ? green : blue) << x << "," << y;
    }
}

uint64_t RingBytes()
{
    uint64_t total = 0;
    for (const VertexRingBuffer* record = g_VertexBatch.ringHead; record; record = record->next)
        total += record->size;
    return total;
}

// One-pixel tiles at 100, 200, 10000 and 4100 x 4200 pixels, then 100 again: every
// draw shows the sprite's colour; what a draw keeps stays within the cache's
// bound and the vertex ring within its own, and a centre of 9998 x 9998
// tiles, past the tile limit, is stretched with one console line, which
// later draws past the limit at other sizes do not repeat.
TEST_F(NineSliceTiledDraw, LargeDrawsOfOnePixelTilesHoldBoundedMemory)
{
    const uint32_t colour = Rgba(0x21, 0x55, 0x00);
    const double sprite = AddSprite(3, 3, std::vector<uint32_t>(9, colour));
    ASSERT_GE(sprite, 0);
    const int32_t modes[5] = {NINESLICE_REPEAT, NINESLICE_REPEAT, NINESLICE_REPEAT, NINESLICE_REPEAT, NINESLICE_REPEAT};
    CNineSliceData* slices = Slices(sprite, modes);
    ASSERT_NE(slices, nullptr);
    const uint64_t ring = std::max<uint64_t>(RingBytes(), VERTEX_RING_MAX_BUFFERS * VERTEX_RING_BYTES);
    const std::string stretched =
        "Nine-slice draw of 10000 x 10000: 1 of its regions have more than 16777216 tiles and are drawn stretched\n";
    const struct {
        double width, height;
        bool kept;
        std::string line;
        int32_t coloured;
    } draws[] = {{100, 100, true, "", kSide * kSide},
                 {200, 200, false, "", kSide * kSide},
                 {10000, 10000, false, stretched, kSide * kSide},
                 {10000, 10000, false, "", kSide * kSide},
                 {4100, 4200, false, "", kSide * kSide},
                 {NAN, 1e30, true, "", kSide},
                 {NAN, 1e30, true, "", kSide},
                 {100, 100, true, "", kSide * kSide}};
    for (const auto& d : draws) {
        SCOPED_TRACE(testing::Message() << d.width << " x " << d.height);
        log.Clear();
        Call("surface_set_target", {Real(surface)});
        Call("draw_clear_alpha", {Real(0), Real(0)});
        Call("draw_sprite_stretched", {Real(sprite), Real(0), Real(0), Real(0), Real(d.width), Real(d.height)});
        Call("surface_reset_target");
        const std::vector<uint32_t> pixels = SurfacePixels(int32_t(surface));
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), colour), d.coloured);
        EXPECT_EQ(log.Text(), d.line);
        EXPECT_EQ(slices->streamed, !d.kept);
        EXPECT_LE(slices->positions.capacity(), size_t(2 * NINESLICE_CACHE_VERTICES));
        EXPECT_LE(slices->uvs.capacity(), size_t(2 * NINESLICE_CACHE_VERTICES));
        EXPECT_LE(RingBytes(), ring);
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

}  // namespace
}  // namespace tiled_nineslice
