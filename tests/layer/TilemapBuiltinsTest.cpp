// The tile_* and tilemap_* builtins through the builtin table: their results,
// their messages on the error print and the debug console, and silence where
// nothing is said; resizing within the cell limit and the animation step.
#include "Files/Background/Background.h"
#include "Files/Background/Background_Table.h"
#include "Files/Layer/Tilemap.h"
#include "Platform/MemoryManager.h"
#include "tests/layer/LayerFamily.h"
#include "tests/support/TestValues.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using namespace lxdata;

// 64 tiles of 16 x 16, one frame each, and a second set animated over 4 frames.
GameDataFile TileSetGame()
{
    GameHeaderDesc header;
    header.majorVersion = 2;
    GameDataFile file = GameWith(header);
    BackgroundDesc tiles;
    tiles.name = "tiles";
    tiles.tileWidth = tiles.tileHeight = 16;
    tiles.columns = 8;
    // With one frame for each tile the frame table needs 64 entries, and entry t is simply tile t.
    tiles.framesPerTile = 1;
    tiles.tileCount = 64;
    for (uint32_t t = 0; t < 64; ++t)
        tiles.frameTable.push_back(t);
    // Starts as a copy and keeps the tile size and columns. Whatever differs is overwritten below,
    // the whole frame table included.
    BackgroundDesc animated = tiles;
    animated.name = "animated";
    animated.framesPerTile = 4;
    animated.tileCount = 2;
    // Microseconds for one frame, so 250000 gives four frames a second.
    animated.frameTime = 250000;
    // Two tiles of four frames each need 2 * 4 = 8 entries.
    animated.frameTable = {0, 0, 0, 0, 1, 2, 3, 4};
    // The order fixes the indices that the tests use as tile set numbers: 0 is the plain set and 1
    // the animated one.
    file.Add("BGND", BuildBackgrounds({tiles, animated}));
    return file;
}

// A running room with one layer offset by (5, 0) holding a 10 x 10 tilemap
// of the first tile set at (100, 50).
class TilemapBuiltins : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Loaded before the tilemap is made, as its tile set number refers to this data.
        ASSERT_TRUE(Load(TileSetGame()));
        savedRoom = Room_Current;
        // The builtins look up elements in the current room, so the fixture's room has to be the
        // current one during the test.
        Room_Current = &room;
        layer = Layer_Create(&room, 0, "tiles");
        // Pixel lookups add the layer's offset to the tilemap's own position, so the left edge
        // lies at 100 + 5 = 105 and the top at 50.
        layer->x = 5.0f;
        tilemap = static_cast<CLayerTilemapElement*>(ElementPool_Take(LAYER_ELEMENT_TILEMAP));
        tilemap->tileSet = 0;
        tilemap->x = 100.0f;
        tilemap->y = 50.0f;
        // Gives the tilemap its cells. At 16 pixels a tile, 10 by 10 cells cover 105 to 265 across
        // and 50 to 210 down.
        Tilemap_Resize(tilemap, 10, 10);
        id = Layer_AddElement(&room, layer, tilemap, true);
        Tilemap_GlobalMask = 0x7FFFFFFF;
        // The tests compare the entire text of both consoles, so anything printed during setup
        // must go first.
        consoles.debug.Clear();
        consoles.error.Clear();
    }
    void TearDown() override
    {
        // Several tests change this global mask, and it would otherwise reach into the next test.
        Tilemap_GlobalMask = 0x7FFFFFFF;
        Room_Current = savedRoom;
        // The layers and their elements are released while the world that WorldTest set up still
        // exists, so this comes before the base TearDown.
        Room_ClearLayers(&room);
        WorldTest::TearDown();
    }

    // The tilemap's handle as a builtin argument.
    Val Tm() const { return Real(id); }

    CRoom room;
    CRoom* savedRoom = nullptr;
    CLayer* layer = nullptr;
    CLayerTilemapElement* tilemap = nullptr;
    // Known only after SetUp has added the tilemap, which is why the static table below needs a
    // placeholder for it.
    int32_t id = -1;
};

// No row uses this number as a real argument, and it is exact as a double, so it can be recognised
// with a plain comparison.
constexpr double kTilemapArg = -1e9;  // stands for the tilemap's element id

struct TilemapCallCase {
    const char* name;
    const char* builtin;
    std::vector<double> args;
    // Compared exactly. Tile words come back as signed 32-bit numbers, so setting rotate on
    // 0x80000005 gives 0xC0000005 as a negative number, whereas the masks are returned unsigned.
    double result;
    // Whether the result must be a boolean and not a real, which the number alone would not tell.
    bool boolResult;
    const char* error;  // on the error print, each line ended by it
    const char* console;  // on the debug console
    // Changes the tilemap or a global just before the call. Null leaves the fixture's state as it
    // is.
    void (*prepare)(CLayerTilemapElement*) = nullptr;
};

// Tile 5 with two flags set, to show that the index and the flags can be changed apart from each
// other.
constexpr uint32_t kMirrorFlip5 = TILE_MIRROR | TILE_FLIP | 5;

// Tile 70 is outside the set of 64, but a mask of 0x3F turns it into 70 - 64 = 6, which passes.
// For pixels, the left edge is 105: 120.9 is 15.9 pixels in and gives column 0, 121 gives 16 / 16
// = 1, 264.99 gives 9, and 265 would be column 10 and is outside. Vertically, 66 gives (66 - 50) /
// 16 = 1. Tile set 9 does not exist and stands for a tilemap without a tile set.
const TilemapCallCase kTilemapCallCases[] = {
    {"SetIndexKeepsTheFlags", "tile_set_index", {kMirrorFlip5, 7}, TILE_MIRROR | TILE_FLIP | 7, false, "", ""},
    {"GetIndex", "tile_get_index", {TILE_MIRROR | TILE_FLIP | 7}, 7, false, "", ""},
    {"SetEmptyKeepsTheFlags", "tile_set_empty", {kMirrorFlip5}, TILE_MIRROR | TILE_FLIP, false, "", ""},
    {"GetEmptyOfAnEmptyWord", "tile_get_empty", {TILE_MIRROR | TILE_FLIP}, 1, false, "", ""},
    {"GetEmptyOfATile", "tile_get_empty", {5}, 0, false, "", ""},
    {"SetIndexDoesNotMaskTheIndex", "tile_set_index", {0, 0x80001}, 0x80001, false, "", ""},
    {"FlipAtOneHalfStaysClear", "tile_set_flip", {5, 0.5}, 5, false, "", ""},
    {"FlipAboveOneHalfIsSet", "tile_set_flip", {5, 0.51}, TILE_FLIP | 5, false, "", ""},
    {"MirrorCleared", "tile_set_mirror", {TILE_MIRROR | 5, 0}, 5, false, "", ""},
    {"RotateSet", "tile_set_rotate", {5, 1}, TILE_ROTATE | 5, false, "", ""},
    {"RotateSetReadsAsSigned",
     "tile_set_rotate",
     {double(int32_t(0x80000005u)), 1},
     double(int32_t(0xC0000005u)),
     false,
     "",
     ""},
    {"GetFlip", "tile_get_flip", {TILE_FLIP}, 1, false, "", ""},
    {"GetMirror", "tile_get_mirror", {TILE_FLIP}, 0, false, "", ""},
    {"GetRotate", "tile_get_rotate", {TILE_ROTATE}, 1, false, "", ""},
    {"TileSetterCount", "tile_set_flip", {5}, -1, false, "tile_set_flip() - wrong number of arguments\n", ""},
    {"TileGetterCountNamesTheTilemapForm",
     "tile_get_index",
     {},
     -1,
     false,
     "tilemap_tile_get_index() - wrong number of arguments\n",
     ""},
    {"TileGetEmptyCount",
     "tile_get_empty",
     {1, 2},
     -1,
     false,
     "tilemap_tile_get_empty() - wrong number of arguments\n",
     ""},
    {"SetIndexPastTheTileSet",
     "tilemap_set",
     {kTilemapArg, 70, 0, 0},
     0,
     true,
     "",
     "tilemap_set() - tile index outside tile set size\n"},
    {"SetIndexMaskedIntoTheTileSet",
     "tilemap_set",
     {kTilemapArg, 70, 0, 0},
     1,
     true,
     "",
     "",
     [](CLayerTilemapElement*) { Tilemap_GlobalMask = 0x3F; }},
    {"SetIndexMaskedByTheTilemap",
     "tilemap_set",
     {kTilemapArg, 70, 0, 0},
     1,
     true,
     "",
     "",
     [](CLayerTilemapElement* t) { t->tileMask = 0x3F; }},
    {"SetOutsideTheGridIsSilent", "tilemap_set", {kTilemapArg, 1, 10, 0}, 0, true, "", ""},
    {"SetWithoutATileSetIsUnchecked",
     "tilemap_set",
     {kTilemapArg, 70, 0, 0},
     1,
     true,
     "",
     "",
     [](CLayerTilemapElement* t) { t->tileSet = 9; }},
    {"SetOnAnEmptyTilemap",
     "tilemap_set",
     {kTilemapArg, 1, 0, 0},
     0,
     true,
     "",
     "tilemap_set() - tilemap is 0 by 0, not setting anything\n",
     [](CLayerTilemapElement* t) {
         // The pointer is cleared after the free so that releasing the tilemap in TearDown does
         // not free the cells again. Width and height stay at 10, yet the message speaks of 0 by
         // 0, so it is the missing cells that count.
         MemoryManager_Free(t->tileData);
         t->tileData = nullptr;
     }},
    {"SetCountEndsItsOwnLine",
     "tilemap_set",
     {kTilemapArg},
     0,
     true,
     "tilemap_set() - wrong number of arguments\n\n",
     ""},
    {"SetOnAMissingTilemap",
     "tilemap_set",
     {99999, 1, 0, 0},
     0,
     true,
     "",
     "tilemap_set() - couldn't find specified tilemap\n"},
    {"GetAtTheWidthIsSilent", "tilemap_get", {kTilemapArg, 10, 0}, -1, false, "", ""},
    {"GetBeforeTheFirstColumnIsSilent", "tilemap_get", {kTilemapArg, -1, 0}, -1, false, "", ""},
    {"GetOnAMissingTilemap",
     "tilemap_get",
     {99999, 0, 0},
     -1,
     false,
     "",
     "tilemap_get() - couldn't find specified tilemap\n"},
    {"CellXAtTheLayerOffset", "tilemap_get_cell_x_at_pixel", {kTilemapArg, 105, 60}, 0, false, "", ""},
    {"CellXJustBeforeTheNextTile", "tilemap_get_cell_x_at_pixel", {kTilemapArg, 120.9, 60}, 0, false, "", ""},
    {"CellXAtTheNextTile", "tilemap_get_cell_x_at_pixel", {kTilemapArg, 121, 60}, 1, false, "", ""},
    {"CellXInTheLastColumn", "tilemap_get_cell_x_at_pixel", {kTilemapArg, 264.99, 60}, 9, false, "", ""},
    {"CellXPastTheTilemapIsSilent", "tilemap_get_cell_x_at_pixel", {kTilemapArg, 265, 60}, -1, false, "", ""},
    {"CellYBelowTheTilemapIsSilent", "tilemap_get_cell_y_at_pixel", {kTilemapArg, 105, 49}, -1, false, "", ""},
    {"CellY", "tilemap_get_cell_y_at_pixel", {kTilemapArg, 105, 66}, 1, false, "", ""},
    {"CellWithoutATileSet",
     "tilemap_get_cell_x_at_pixel",
     {kTilemapArg, 105, 60},
     -1,
     false,
     "tilemap_get_cell_x_at_pixel() - could not find tileset for this map\n",
     "",
     [](CLayerTilemapElement* t) { t->tileSet = 9; }},
    {"CellWithoutALayerIsNotFound",
     "tilemap_get_cell_y_at_pixel",
     {kTilemapArg, 105, 60},
     -1,
     false,
     "",
     "tilemap_get_cell_y_at_pixel() - couldn't find specified tilemap\n",
     [](CLayerTilemapElement* t) { t->layer = nullptr; }},
    {"GetAtPixelCorrupted",
     "tilemap_get_at_pixel",
     {kTilemapArg, 105, 60},
     -1,
     false,
     "tilemap_get_at_pixel() - tilemap element corrupted\n",
     "",
     [](CLayerTilemapElement* t) {
         // The same state as for tilemap_set on an empty tilemap, but this builtin calls it
         // corrupted and reports on the error print instead of the debug console.
         MemoryManager_Free(t->tileData);
         t->tileData = nullptr;
     }},
    {"SetAtPixelPastTheTileSet",
     "tilemap_set_at_pixel",
     {kTilemapArg, 70, 105, 60},
     0,
     true,
     "",
     "tilemap_set_at_pixel() - tile index outside tile set count\n"},
    {"SetAtPixel", "tilemap_set_at_pixel", {kTilemapArg, 63, 105, 60}, 1, true, "", ""},
    {"SetAtPixelOutsideIsSilent", "tilemap_set_at_pixel", {kTilemapArg, 63, 104, 60}, 0, true, "", ""},
    {"SetAtPixelWithoutATileSet",
     "tilemap_set_at_pixel",
     {kTilemapArg, 1, 105, 60},
     0,
     true,
     "tilemap_set_at_pixel() - could not find tileset for this map\n\n",
     "",
     [](CLayerTilemapElement* t) { t->tileSet = 9; }},
    {"ClearReturnsMinusOne", "tilemap_clear", {kTilemapArg, 3}, -1, false, "", ""},
    {"ClearCorrupted",
     "tilemap_clear",
     {kTilemapArg, 3},
     -1,
     false,
     "tilemap_clear() - tilemap element corrupted\n",
     "",
     [](CLayerTilemapElement* t) {
         // Clearing needs cells to write to. The result is -1 as after a successful clear, so only
         // the message tells the two apart.
         MemoryManager_Free(t->tileData);
         t->tileData = nullptr;
     }},
    {"TileWidth", "tilemap_get_tile_width", {kTilemapArg}, 16, false, "", ""},
    {"TileHeightWithoutATileSet",
     "tilemap_get_tile_height",
     {kTilemapArg},
     -1,
     false,
     "tilemap_get_tile_height() - could not find tileset for this map\n",
     "",
     [](CLayerTilemapElement* t) { t->tileSet = 9; }},
    {"Width", "tilemap_get_width", {kTilemapArg}, 10, false, "", ""},
    {"X", "tilemap_get_x", {kTilemapArg}, 100, false, "", ""},
    {"MaskAsUnsigned",
     "tilemap_get_mask",
     {kTilemapArg},
     0xFFFFFFFFu,
     false,
     "",
     "",
     [](CLayerTilemapElement* t) { t->tileMask = 0xFFFFFFFFu; }},
    {"GlobalMaskAsUnsigned", "tilemap_get_global_mask", {}, 0x7FFFFFFF, false, "", ""},
    {"FrameOfAMissingTilemap",
     "tilemap_get_frame",
     {99999},
     -1,
     false,
     "",
     "tilemap_get_frame() - couldn't find specified tilemap\n"},
    {"MaskOfAMissingTilemapIsSilent", "tilemap_get_mask", {99999}, -1, false, "", ""},
    {"SetMaskOfAMissingTilemap",
     "tilemap_set_mask",
     {99999, 1},
     -1,
     false,
     "",
     "tilemap_set_mask() - couldn't find specified tilemap\n"},
    {"TilesetCount",
     "tilemap_tileset",
     {kTilemapArg},
     -1,
     false,
     "tilemap_tileset() - wrong number of arguments\n",
     ""},
};

// Each row gets a fixture of its own, so what one prepare function does to the tilemap or the mask
// cannot reach another row.
class TilemapCalls : public TilemapBuiltins, public ::testing::WithParamInterface<TilemapCallCase> { };

TEST_P(TilemapCalls, GiveTheirResultAndExactlyTheirMessages)
{
    const TilemapCallCase& c = GetParam();
    // Runs after SetUp has cleared the consoles and before the call, so the texts compared below
    // come from these two steps alone.
    if (c.prepare)
        c.prepare(tilemap);
    std::vector<Val> args;
    // Puts the element id, which is known only now, in place of the placeholder. All other numbers
    // pass unchanged.
    for (double arg : c.args)
        args.push_back(Real(arg == kTilemapArg ? double(id) : arg));
    const Val result = Call(c.builtin, args);
    // The kind is checked on its own because the next line reads the number field directly for
    // booleans and reals alike.
    EXPECT_EQ(result.Kind(), c.boolResult ? VALUE_BOOL : VALUE_REAL);
    EXPECT_EQ(result.v.real, c.result);
    // An empty string in the row demands silence, so a message on the wrong console fails the test
    // too.
    EXPECT_EQ(consoles.error.Text(), c.error);
    EXPECT_EQ(consoles.debug.Text(), c.console);
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, TilemapCalls, ::testing::ValuesIn(kTilemapCallCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(TilemapBuiltins, AreRegisteredWithTheirCountsInTheFamilysOrder)
{
    // Covers the stretch of the layer family's table from the first of these names to the last.
    EXPECT_TRUE(RegisteredInOrder(FamilyRun(kLayerFamily, "tilemap_tileset", "tile_get_rotate")));
}

TEST_F(TilemapBuiltins, WritesReachTheCellsAndStoreTheWordUnmasked)
{
    // With this mask 70 is checked as 6 and accepted. The cell still receives the full word, flip
    // flag included, so the mask serves the check and does not alter what is stored.
    Tilemap_GlobalMask = 0x3F;
    EXPECT_EQ(Call("tilemap_set", {Tm(), Real(70 | TILE_FLIP), Real(2), Real(3)}).v.real, 1.0);
    EXPECT_EQ(Number(Call("tilemap_get", {Tm(), Real(2), Real(3)})), 70 | TILE_FLIP);
    // The pixel falls in the last cell: (264.99 - 105) / 16 is 9.99 and (209.5 - 50) / 16 is 9.97,
    // both cut down to 9.
    Call("tilemap_set_at_pixel", {Tm(), Real(9), Real(264.99), Real(209.5)});
    EXPECT_EQ(Number(Call("tilemap_get", {Tm(), Real(9), Real(9)})), 9);
    EXPECT_EQ(Number(Call("tilemap_get_at_pixel", {Tm(), Real(264.99), Real(209.5)})), 9);
    // Read back at the cell just set to 9, which shows that clearing overwrites cells already in
    // use.
    Call("tilemap_clear", {Tm(), Real(4)});
    EXPECT_EQ(Number(Call("tilemap_get", {Tm(), Real(9), Real(9)})), 4);
    // This value does not fit a signed 32-bit integer, so it must be taken as unsigned to arrive
    // with all its bits.
    Call("tilemap_set_global_mask", {Real(0xFFFFFFFFu)});
    EXPECT_EQ(Tilemap_GlobalMask, 0xFFFFFFFFu);
    Call("tilemap_set_mask", {Tm(), Real(0x7F)});
    EXPECT_EQ(tilemap->tileMask, 0x7Fu);
    Call("tilemap_tileset", {Tm(), Real(1)});
    Call("tilemap_x", {Tm(), Real(-2.5)});
    Call("tilemap_y", {Tm(), Real(7)});
    EXPECT_EQ(Number(Call("tilemap_get_tileset", {Tm()})), 1);
    EXPECT_EQ(Number(Call("tilemap_get_x", {Tm()})), -2.5);
    EXPECT_EQ(Number(Call("tilemap_get_y", {Tm()})), 7);
    // All the calls above succeed, and success prints nothing on either console.
    EXPECT_EQ(consoles.error.Text() + consoles.debug.Text(), "");
}

TEST_F(TilemapBuiltins, AnElementOfAnotherKindOrRoomIsNotATilemap)
{
    // A valid element id on the same layer, so only its kind can make the lookup fail.
    const int32_t sprite = Layer_AddElement(&room, layer, ElementPool_Take(LAYER_ELEMENT_SPRITE), true);
    EXPECT_EQ(Number(Call("tilemap_get_width", {Real(sprite)})), -1);
    // The tilemap and its id still exist, but without a current room they are not found. TearDown
    // puts the saved room back.
    Room_Current = nullptr;
    EXPECT_EQ(Number(Call("tilemap_get_width", {Tm()})), -1) << "no room is running";
    EXPECT_EQ(consoles.error.Text() + consoles.debug.Text(), "");
}

TEST_F(TilemapBuiltins, ResizingKeepsTheSharedCellsAndBelowOneGivesOne)
{
    // Three cells with different tiles: one in the corner that survives every resize, one to its
    // right that the narrowing cuts off, and one below it.
    Call("tilemap_set", {Tm(), Real(9), Real(0), Real(0)});
    Call("tilemap_set", {Tm(), Real(8), Real(1), Real(0)});
    Call("tilemap_set", {Tm(), Real(7), Real(0), Real(1)});
    // A width of 0 is raised to 1, so the tilemap keeps its first column.
    Call("tilemap_set_width", {Tm(), Real(0)});
    EXPECT_EQ(Number(Call("tilemap_get_width", {Tm()})), 1);
    EXPECT_EQ(Number(Call("tilemap_get", {Tm(), Real(0), Real(0)})), 9);
    // The cells are carried over by column and row, not as one run of memory. With the width going
    // from 10 to 1, the start of row 1 moves from position 10 to position 1.
    EXPECT_EQ(Number(Call("tilemap_get", {Tm(), Real(0), Real(1)})), 7);
    Call("tilemap_set_width", {Tm(), Real(3)});
    // This cell held 8 before the narrowing. A column that was cut off does not come back when the
    // tilemap grows again.
    EXPECT_EQ(Number(Call("tilemap_get", {Tm(), Real(1), Real(0)})), 0) << "grown cells are empty";
    EXPECT_EQ(Number(Call("tilemap_get", {Tm(), Real(2), Real(1)})), 0);
    // Negative heights are raised to 1 like zero.
    Call("tilemap_set_height", {Tm(), Real(-4)});
    EXPECT_EQ(Number(Call("tilemap_get_height", {Tm()})), 1);
    EXPECT_EQ(Number(Call("tilemap_get", {Tm(), Real(0), Real(0)})), 9);
}

TEST_F(TilemapBuiltins, MoreThanTwoToTheTwentyFourCellsAreRefusedAndLeaveTheTilemap)
{
    Call("tilemap_set", {Tm(), Real(5), Real(3), Real(3)});
    // The limit is on cells, not on one side: 2^24 columns by 10 rows at 4 bytes a cell make the
    // 671088640 bytes of the message.
    Call("tilemap_set_width", {Tm(), Real(1 << 24)});
    EXPECT_EQ(consoles.error.Text(), "Memory allocation failed: Attempting to allocate 671088640 bytes\n\n");
    // The refusal comes before anything is changed, so the size and the old cells are both intact.
    EXPECT_EQ(tilemap->width, 10);
    EXPECT_EQ(Number(Call("tilemap_get", {Tm(), Real(3), Real(3)})), 5);
    // With a single row the width equals the number of cells, so the limit can be tested to the
    // exact cell.
    Call("tilemap_set_height", {Tm(), Real(1)});
    Call("tilemap_set_width", {Tm(), Real((1 << 24) + 1)});
    EXPECT_EQ(tilemap->width, 10);
    Call("tilemap_set_width", {Tm(), Real(1 << 24)});
    EXPECT_EQ(tilemap->width, 1 << 24) << "exactly the limit is allowed";
}

// Sizes are read whole: past 32 bits is past the cell limit rather than wrapped
// into a small tilemap; NaN and negative sizes give one cell, as below one does.
TEST_F(TilemapBuiltins, SizesPastThirtyTwoBitsAreRefusedNotWrapped)
{
    for (const char* builtin : {"tilemap_set_width", "tilemap_set_height"}) {
        // The first size is 2^32 + 5 and would wrap to a width of 5. The second is 2^53, whose low
        // 32 bits are all zero, and the third has no integer value at all.
        for (const double size : {4294967301.0, 9007199254740992.0, double(INFINITY)}) {
            // Cleared in each pass, as the text is compared whole and would otherwise pile up.
            consoles.error.Clear();
            Call(builtin, {Tm(), Real(size)});
            // All three sizes give the same text because each is held at 2147483647 before the
            // product is taken: 2147483647 * 10 * 4 = 85899345880 bytes.
            EXPECT_EQ(consoles.error.Text(), "Memory allocation failed: Attempting to allocate 85899345880 bytes\n\n")
                << builtin << " " << size;
            // Still 10 by 10, so each pass starts from the same tilemap and the other side is
            // always 10.
            EXPECT_EQ(tilemap->width * tilemap->height, 100) << builtin << " " << size;
        }
    }
    consoles.error.Clear();
    // Creation follows the same rule as resizing. The other side is again 10, hence the same
    // number of bytes, and the call returns -1 in place of an element id.
    const Val made = Call("layer_tilemap_create",
                          {Real(layer->id), Real(0), Real(0), Real(0), Real(4294967301.0), Real(10)});
    EXPECT_EQ(Number(made), -1);
    EXPECT_EQ(consoles.error.Text(), "Memory allocation failed: Attempting to allocate 85899345880 bytes\n\n");
    // NaN compares false with everything, so a plain range check could let it through. It has to
    // end up as one cell.
    Call("tilemap_set_width", {Tm(), Real(NAN)});
    EXPECT_EQ(tilemap->width, 1);
    Call("tilemap_set_height", {Tm(), Real(-1)});
    EXPECT_EQ(tilemap->height, 1);
}

TEST_F(TilemapBuiltins, TheGlobalMaskSurvivesNewLayersAndElements)
{
    Call("tilemap_set_global_mask", {Real(0x3F)});
    Layer_Create(&room, 1, "more");
    // Taken and given back at once without joining a layer, so only the setup of a fresh tilemap
    // element could touch the mask.
    ElementPool_Release(ElementPool_Take(LAYER_ELEMENT_TILEMAP));
    EXPECT_EQ(Tilemap_GlobalMask, 0x3Fu);
}

struct AnimationCase {
    const char* name;
    // In microseconds for one frame. Zero or less means that the animation stands still.
    int64_t frameTime;
    // Steps a second. One step lasts 1000000 / fps microseconds.
    double fps;
    float start;
    float expected;
};

// At 30 steps a second one step is 33333 microseconds, which is 33333 / 250000 or 4 / 30 of a
// frame. At 1 step a second it is four whole frames, so 3.5 goes to 7.5 and wraps at the count of
// 4 back to 3.5. A frame time or game speed of zero would mean a division by zero, so the frame is
// left alone.
const AnimationCase kAnimationCases[] = {
    {"FourFramesASecondAtThirty", 250000, 30.0, 0.0f, float(4.0 / 30.0)},
    {"WrapsAtTheFrameCount", 250000, 1.0, 3.5f, 3.5f},
    {"ZeroFrameTimeLeavesTheFrame", 0, 30.0, 1.5f, 1.5f},
    {"NegativeFrameTimeLeavesTheFrame", -5, 30.0, 1.5f, 1.5f},
    {"ZeroGameSpeedLeavesTheFrame", 250000, 0.0, 1.5f, 1.5f},
};

class TilemapAnimation : public TilemapBuiltins, public ::testing::WithParamInterface<AnimationCase> { };

TEST_P(TilemapAnimation, AdvancesByTheFrameTimeAtTheGameSpeed)
{
    const AnimationCase& c = GetParam();
    // Background_Get returns a const pointer to the loaded data, so the cast is needed to set the
    // row's frame time. The fixture loads the game anew for each test, and the change does not
    // last.
    const_cast<CBackground*>(Background_Get(1))->tiles.frameTime = c.frameTime;
    tilemap->tileSet = 1;
    tilemap->animationFrame = c.start;
    // Called directly with the game speed as an argument, so the test needs no running game loop.
    Tilemap_Animate(tilemap, c.fps);
    EXPECT_FLOAT_EQ(tilemap->animationFrame, c.expected);
    // The builtin must return the stored float widened to a double. This comparison is exact,
    // while the one above allows for a tiny rounding difference.
    EXPECT_EQ(Number(Call("tilemap_get_frame", {Tm()})), double(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, TilemapAnimation, ::testing::ValuesIn(kAnimationCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
