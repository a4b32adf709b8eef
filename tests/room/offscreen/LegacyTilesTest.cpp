// A room of a first-version game: its legacy backgrounds tiled behind and in
// front, and its legacy tiles drawn by depth among the instances.
#include "Files/Room/Room_Draw.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;

// Plays rooms that have backgrounds and tiles of their own instead of layers. The helpers make the
// images and the room records, which StartGame turns into the current room's running tiles. One
// test draws overlapping pieces and reads their order from the colour left on top; the other needs
// no device and checks the running tiles' values and their sorting directly.
constexpr uint32_t kLegacyGreen = Rgba(0, 255, 0);
constexpr uint32_t kLegacyRed = Rgba(255, 0, 0);
constexpr uint32_t kLegacyBlue = Rgba(0, 0, 255);
constexpr uint32_t kLegacyYellow = Rgba(255, 255, 0);
constexpr uint32_t kLegacyWhite = Rgba(255, 255, 255);

ImageBackground SolidBackground(int32_t width, int32_t height, uint32_t colour)
{
    ImageBackground image;
    image.width = width;
    image.height = height;
    // Both sides are widened before multiplying, so the product is computed as size_t rather than
    // int32_t.
    image.pixels.assign(size_t(width) * size_t(height), colour);
    return image;
}

// 8 x 4: the left half red, the right half blue.
ImageBackground RedBlueBackground()
{
    ImageBackground image = SolidBackground(8, 4, kLegacyRed);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 4; x < 8; ++x)
            image.pixels[size_t(y) * 8 + size_t(x)] = kLegacyBlue;
    return image;
}

// The image is an index into the backgrounds given to StartGame, where 1 is the red and blue one.
// A left of 0 therefore cuts out its red half and 4 its blue half.
lxdata::RoomTileDesc LegacyTile(int32_t x, int32_t y, int32_t left, int32_t depth, float scale = 1.0f)
{
    lxdata::RoomTileDesc tile;
    tile.x = x;
    tile.y = y;
    tile.image = 1;
    tile.left = left;
    tile.top = 0;
    tile.width = tile.height = 4;
    tile.depth = depth;
    tile.xscale = tile.yscale = scale;
    return tile;
}

lxdata::RoomBackgroundDesc LegacyBackground(int32_t index, int32_t x, int32_t y, bool tiled, bool foreground)
{
    lxdata::RoomBackgroundDesc background;
    background.visible = true;
    background.foreground = foreground;
    background.index = index;
    background.x = x;
    background.y = y;
    background.htiled = background.vtiled = tiled;
    return background;
}

using LegacyTiles = DrawStageTest;

TEST_F(LegacyTiles, BackgroundsTilesAndInstancesDrawByDepthATileAtAnInstancesDepthAfterIt)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::ObjectDesc square = ObjectNamed("square", {On(EVENT_DRAW, 0, [](CInstance* self, VXObjectBase*) {
                                                FillRect(self->x, self->y, self->x + 3, self->y + 3, 0xFFFFFF);
                                            })});
    lxdata::RoomDesc room;
    room.name = "legacy";
    room.width = room.height = 16;
    room.colour = 0;
    room.recordVersion = 1;
    // A tiled green background behind everything and a yellow one in front, not tiled.
    room.backgrounds = {LegacyBackground(0, 1, 3, true, false), LegacyBackground(2, 12, 0, false, true)};
    room.instances = {Placed(0, 100001, 4, 4)};
    // Deeper than the instance (under it), at its depth (over it), in front and scaled.
    room.tiles = {LegacyTile(2, 2, 4, 0), LegacyTile(6, 6, 0, 10), LegacyTile(10, 10, 0, -5, 0.5f)};
    // The source is now 8x8, but the image has only 4 rows, so 8x4 pixels are drawn. At half scale
    // that is 4x2: red over (10, 10) to (11, 11) and blue over (12, 10) to (13, 11).
    room.tiles[2].width = room.tiles[2].height = 8;
    StartGame(HeaderOfSize(16, 16, 1), {square}, {room}, {},
              {SolidBackground(4, 4, kLegacyGreen), RedBlueBackground(), SolidBackground(2, 2, kLegacyYellow)});
    // With no layers made for the room, the order seen below comes from depths alone.
    ASSERT_EQ(Room_Current->layerCount, 0);
    ASSERT_EQ(Room_Current->runningTiles.length, 3);

    DrawRoom();

    // Later boxes cover earlier ones, so the list follows the drawing order. White hides red at
    // (6, 6) to (7, 7), and blue hides white at (4, 4) to (5, 5).
    const Expected expected{kLegacyGreen,
                            {{6, 6, 9, 9, kLegacyRed},
                             {4, 4, 7, 7, kLegacyWhite},
                             {2, 2, 5, 5, kLegacyBlue},
                             {10, 10, 11, 11, kLegacyRed},
                             {12, 10, 13, 11, kLegacyBlue},
                             {12, 0, 13, 1, kLegacyYellow}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
}

TEST_F(LegacyTiles, RunningTilesComeFromTheDefinitionsAndSortByDescendingDepth)
{
    lxdata::RoomDesc room;
    room.name = "legacy";
    room.recordVersion = 1;
    // Each x doubles as the tile's number, so the order after sorting can be read from the x
    // values.
    room.tiles = {LegacyTile(0, 0, 0, 5), LegacyTile(1, 0, 0, 20), LegacyTile(2, 0, 0, 5), LegacyTile(3, 0, 0, -1)};
    // The top byte is the alpha, 0x80 = 128 of 255, and the lower three are the blend colour.
    room.tiles[0].colour = 0x80102030;
    StartGame(HeaderOfSize(16, 16, 1), {}, {room});
    const cARRAY_STRUCTURE<RoomTile>& tiles = Room_Current->runningTiles;
    ASSERT_EQ(tiles.length, 4);
    // Read before sorting, while the tiles still stand in definition order; afterwards the tile of
    // depth 20 comes first.
    EXPECT_EQ(tiles.data[0].blend, 0x102030);
    EXPECT_FLOAT_EQ(tiles.data[0].alpha, 128.0f / 255.0f);
    EXPECT_TRUE(tiles.data[0].visible);
    Room_Current->SortTiles();
    std::vector<float> xs;
    for (int32_t i = 0; i < tiles.length; ++i)
        xs.push_back(tiles.data[i].x);
    EXPECT_EQ(xs, (std::vector<float>{1, 0, 2, 3})) << "equal depths keep their order";
    // The running tiles belong to the current room, which is separate from the stored one, so
    // sorting them leaves the stored room alone.
    EXPECT_EQ(Room_Get(0)->runningTiles.length, 0) << "the stored room has none";
}

}  // namespace
