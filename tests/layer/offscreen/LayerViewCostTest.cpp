// What a layer costs is what shows in the window, whatever lies outside it:
// a tilemap of 512 x 512 cells on a trimmed tile set against one of 64 x 64
// (the benchmark takes 2,048 x 2,048), and a background tiled both ways whose
// tiles shrink far below a pixel against tiles of a pixel. Each is read back
// whole, and its frames are timed.
#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "Files/Function/Camera/Camera_Register.h"
#include "Files/Graphics/Texture/Graphics_TileCover.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Variable/Variable_Rows.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/TestValues.h"

namespace layerviewcost {

using namespace drawtest;

constexpr int32_t kWindow = 64;
constexpr uint32_t kRoomRed = 0x0000FF;
constexpr uint32_t kRed = Rgba(255, 0, 0);
constexpr uint32_t kGreen = Rgba(0, 255, 0);

class LayerViewCost : public DrawStageTest {
protected:
    void SetUp() override
    {
        DrawStageTest::SetUp();
        int32_t id;
        if (!Function_Find("view_get_camera", &id))
            Camera_RegisterBuiltins();
        if (Variable_BuiltIn_Find("view_xport") < 0)
            Variable_BuiltIn_Init();
    }

    void TearDown() override
    {
        g_TileCoverOn = true;
        DrawStageTest::TearDown();
    }

    // One frame, read back, in seconds.
    double FrameSeconds()
    {
        const auto start = std::chrono::steady_clock::now();
        DrawRoom();
        ApplicationSurface();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The shortest frame of each setting, its frames taken in turns with the
    // others' so that a loaded machine slows them all alike.
    template <typename Apply>
    std::vector<double> ShortestFramesInTurns(size_t settings, Apply apply)
    {
        std::vector<double> best(settings, std::numeric_limits<double>::max());
        for (int32_t round = 0; round < 7; ++round) {
            for (size_t i = 0; i < settings; ++i) {
                apply(i);
                best[i] = std::min(best[i], FrameSeconds());
            }
        }
        return best;
    }

    // Every pixel of the window in one colour; "" when so.
    std::string AllOf(uint32_t colour) { return Differences(ApplicationSurface(), {colour, {}}); }

    static lxdata::RoomDesc RedRoom(std::vector<lxdata::LayerDesc> layers)
    {
        lxdata::RoomDesc room;
        room.name = "room";
        room.width = room.height = kWindow;
        room.colour = kRoomRed;
        room.layers = std::move(layers);
        return room;
    }
};

// A tile layer of size x size cells of tile 1, hidden until shown.
lxdata::LayerDesc GreenTiles(int32_t id, int32_t size)
{
    lxdata::LayerDesc tiles;
    tiles.id = id;
    tiles.type = 4;
    tiles.visible = false;
    tiles.tileSet = 0;
    tiles.width = tiles.height = size;
    tiles.cells.assign(size_t(size) * size_t(size), 1);
    return tiles;
}

// Tiles of 4 x 4 in an 8 x 4 image, trimmed to its right half: tile 1, green.
ImageBackground TrimmedTileSet()
{
    ImageBackground image;
    image.width = image.height = 4;
    image.pixels.assign(16, kGreen);
    image.xOffset = 4;
    image.originalWidth = 8;
    image.originalHeight = 4;
    image.record.name = "trimmed";
    image.record.tileWidth = image.record.tileHeight = 4;
    image.record.columns = 2;
    image.record.tileCount = 2;
    image.record.frameTable = {0, 1};
    return image;
}

// 16 x 16 cells of 4 x 4 show in the window whatever the map's size.
TEST_F(LayerViewCost, ATrimmedTileSetsTilemapCostsTheCellsInView)
{
    if (!OpenDevice(kWindow, kWindow))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartGame(HeaderOfSize(kWindow, kWindow), {}, {RedRoom({GreenTiles(1, 64), GreenTiles(2, 512)})}, {},
              {TrimmedTileSet()});
    const auto show = [](size_t i) {
        const int32_t layer = int32_t(i) + 1;
        Call("layer_set_visible", {Real(layer), Real(1)});
        Call("layer_set_visible", {Real(3 - layer), Real(0)});
    };
    for (size_t i = 0; i < 2; ++i) {
        show(i);
        DrawRoom();
        EXPECT_EQ(AllOf(kGreen), "") << "layer " << i + 1;
    }
    const std::vector<double> seconds = ShortestFramesInTurns(2, show);
    EXPECT_LT(seconds[1], 4.0 * seconds[0]) << "64 x 64: " << seconds[0] << " s, 512 x 512: " << seconds[1] << " s";
}

// A 4 x 4 green sprite tiled both ways over the red room at each scale; below
// a scale of 0.0001 nothing draws.
TEST_F(LayerViewCost, ATiledBackgroundCostsWhatCoversTheWindowHoweverSmallItsTiles)
{
    if (!OpenDevice(kWindow, kWindow))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::LayerDesc backdrop;
    backdrop.name = "Backdrop";
    backdrop.id = 1;
    backdrop.type = 1;
    backdrop.background.sprite = 0;
    backdrop.background.htiled = backdrop.background.vtiled = true;
    StartGame(HeaderOfSize(kWindow, kWindow), {}, {RedRoom({backdrop})}, {{{0xFF00FF00}}});
    const Val element = Call("layer_background_get_id", {Real(1)});
    ASSERT_GE(Number(element), 0.0);
    struct Case {
        double scale;
        uint32_t colour;
    };
    const Case cases[] = {{1.0, kGreen}, {0.25, kGreen}, {0.01, kGreen}, {0.0002, kGreen}, {0.00005, kRed}};
    const auto scale = [&](size_t i) {
        Call("layer_background_xscale", {element, Real(cases[i].scale)});
        Call("layer_background_yscale", {element, Real(cases[i].scale)});
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        scale(i);
        DrawRoom();
        EXPECT_EQ(AllOf(cases[i].colour), "") << "scale " << cases[i].scale;
    }
    const std::vector<double> seconds = ShortestFramesInTurns(std::size(cases), scale);
    // A tile a pixel at 0.25.
    for (size_t i : {size_t(2), size_t(3)})
        EXPECT_LT(seconds[i], 3.0 * seconds[1])
            << "scale " << cases[i].scale << ": " << seconds[i] << " s, 0.25: " << seconds[1] << " s";
}

// A 4 x 4 sprite of sixteen colours tiled both ways in the window, at
// scales below a pixel a tile, offset, mirrored, stretched one way and under
// turned views: the pixels are those drawing every tile gives.
TEST_F(LayerViewCost, ATiledBackgroundShowsThePixelsEveryTileWouldShow)
{
    if (!OpenDevice(kWindow, kWindow))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    SolidSprite sprite;
    sprite.images = {{}};
    for (uint32_t i = 0; i < 16; ++i)
        sprite.images[0].push_back(Rgba(i % 4 * 80, i / 4 * 80, i * 15));
    lxdata::LayerDesc backdrop;
    backdrop.name = "Backdrop";
    backdrop.id = 1;
    backdrop.type = 1;
    backdrop.background.sprite = 0;
    backdrop.background.htiled = backdrop.background.vtiled = true;
    lxdata::RoomDesc room = RedRoom({backdrop});
    room.flags = 1;
    room.views = {View(0, 0, kWindow, kWindow, 0, 0, kWindow, kWindow)};
    StartGame(HeaderOfSize(kWindow, kWindow), {}, {room}, {sprite});
    const Val element = Call("layer_background_get_id", {Real(1)});
    const Val camera = Call("view_get_camera", {Real(0)});
    struct Case {
        double xscale, yscale, x, y, angle;
    };
    const Case cases[] = {{0.2, 0.2, -5.5, 3.25, 0}, {0.13, 0.13, 0.37, 0.11, 0}, {-0.2, 0.13, 0, 0, 0},
                          {1.0, 0.05, 0.3, 0.3, 0},  {0.2, 0.26, 0.2, 0.1, 10},   {0.15, 0.195, 0.2, 0.1, 30},
                          {0.2, 0.26, 0.2, 0.1, 45}, {0.11, 0.11, 0, 0, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.xscale) + " x " + std::to_string(c.yscale) + " at " + std::to_string(c.x) + ", " +
                     std::to_string(c.y) + " turned " + std::to_string(c.angle));
        Call("layer_background_xscale", {element, Real(c.xscale)});
        Call("layer_background_yscale", {element, Real(c.yscale)});
        Call("layer_x", {Real(1), Real(c.x)});
        Call("layer_y", {Real(1), Real(c.y)});
        Call("camera_set_view_angle", {camera, Real(c.angle)});
        DrawRoom();
        const Pixels shown = ApplicationSurface();
        g_TileCoverOn = false;
        DrawRoom();
        const Pixels everyTile = ApplicationSurface();
        g_TileCoverOn = true;
        EXPECT_EQ(shown.data, everyTile.data);
    }
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
}

// Under a view turned by 30 degrees, green tiles far below a pixel cover the
// window as tiles of a pixel do (but for its last pixel or so, which the
// tiling's span leaves out of a turned view's corners whatever the scale).
TEST_F(LayerViewCost, ATiledBackgroundUnderATurnedViewCoversTheWindowHoweverSmallItsTiles)
{
    if (!OpenDevice(kWindow, kWindow))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::LayerDesc backdrop;
    backdrop.name = "Backdrop";
    backdrop.id = 1;
    backdrop.type = 1;
    backdrop.background.sprite = 0;
    backdrop.background.htiled = backdrop.background.vtiled = true;
    lxdata::RoomDesc room = RedRoom({backdrop});
    room.flags = 1;
    room.views = {View(0, 0, kWindow, kWindow, 0, 0, kWindow, kWindow)};
    StartGame(HeaderOfSize(kWindow, kWindow), {}, {room}, {{{0xFF00FF00}}});
    const Val element = Call("layer_background_get_id", {Real(1)});
    Call("camera_set_view_angle", {Call("view_get_camera", {Real(0)}), Real(30)});
    for (double scale : {0.25, 0.01, 0.001, 0.0002}) {
        Call("layer_background_xscale", {element, Real(scale)});
        Call("layer_background_yscale", {element, Real(scale)});
        DrawRoom();
        const Pixels pixels = ApplicationSurface();
        int32_t uncovered = 0;
        for (int32_t y = 0; y < kWindow - 2; ++y) {
            for (int32_t x = 0; x < kWindow - 2; ++x)
                uncovered += pixels.At(x, y) != kGreen;
        }
        EXPECT_EQ(uncovered, 0) << "scale " << scale;
    }
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
}

}  // namespace layerviewcost
