// Tilemaps and single tiles checked on the vertices the batch receives:
// what draws nothing, the corners of mirrored, flipped and rotated tiles on
// both paths, reservations past the batch capacity, the animation frame and
// the global mask; and a room's tilemap layer read back offscreen.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "Files/Background/Background.h"
#include "Files/Background/Background_Table.h"
#include "Files/Function/Function_Families.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Layer/Tilemap.h"
#include "Files/Layer/Tilemap_Draw.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Scroll.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/MemoryManager.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using gfxtest::BatchTest;
using gfxtest::BatchVertices;

// Slots that SetUp fills in the background table. The first tile set has no page entry and uses
// the texture directly, the second lost its outermost column and row when stored, and the third is
// stored at half size. Points picks its conversion by these numbers.
constexpr int32_t kWholeTexture = 0, kTrimmed = 1, kHalfScale = 2;
// Side of the texture page in pixels. As a power of two it lets a coordinate such as 31 / 64 pass
// through a float and back without rounding, which the exact comparisons below depend on.
constexpr float kPage = 64.0f;
// Wide enough that no tile is culled by it: the largest tilemap drawn here, 70 x 50 cells of 8,
// ends at (560, 400).
constexpr GR_Area kEverywhere = {-1000.0f, -1000.0f, 5000.0f, 5000.0f};

// Tiles of 8 x 8 with a border of 1 in 4 columns of a 40 x 20 image, 8
// tiles of 4 frames: tile 0 shows nothing, tile 1 the texture tiles 1 to
// 4, tile 2 alternates 5 and nothing, tile t above shows t.
const uint32_t kFrameTable[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 0, 5, 0, 3, 3, 3, 3,
                                4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7};

// The border lies on both sides of a tile, so tiles are 8 + 2 = 10 pixels apart and texture tile t
// starts at (t % 4 * 10 + 1, t / 4 * 10 + 1). Tile 3 is at (31, 1) and tile 5 at (11, 11), which
// are the numbers the tests expect.
TileSetLayout Layout()
{
    TileSetLayout layout;
    layout.tileWidth = layout.tileHeight = 8;
    layout.borderX = layout.borderY = 1;
    layout.columns = 4;
    layout.framesPerTile = 4;
    layout.tileCount = 8;
    // The layout carries a bare pointer, so the table is static. It needs tileCount *
    // framesPerTile = 32 words, and frame f of tile t is word t * 4 + f.
    layout.frameTable = reinterpret_cast<const uint8_t*>(kFrameTable);
    return layout;
}

// A tilemap element owning its cells.
struct Cells {
    // Words fill the cells row by row: with width 2, word 3 lands in column 1 of row 1. Cells
    // without a word stay as Tilemap_Resize leaves them, which the tests take as empty. The width
    // must not be 0 when words are given, since it divides the index.
    Cells(int32_t tileSet, int32_t width, int32_t height, std::vector<uint32_t> words = {})
    {
        tilemap.tileSet = tileSet;
        Tilemap_Resize(&tilemap, width, height);
        for (size_t i = 0; i < words.size(); ++i)
            Tilemap_SetCell(&tilemap, int32_t(i % size_t(width)), int32_t(i / size_t(width)), words[i]);
    }
    // The cell block belongs to the runtime's allocator, so it goes back through
    // MemoryManager_Free and not through delete.
    ~Cells() { MemoryManager_Free(tilemap.tileData); }
    // A copy would hold the same tileData pointer and free the block a second time.
    Cells(const Cells&) = delete;
    Cells& operator=(const Cells&) = delete;

    CLayerTilemapElement tilemap;
};

// A vertex's texture coordinates as a point of the tile set's image.
struct ImagePoint {
    // x and y are the screen position, px and py the image pixel shown there.
    float x, y, px, py;
    bool operator==(const ImagePoint&) const = default;
};

// Draws through three tile sets that describe the same 40 x 20 image on one page, then reads the
// batched vertices back as image pixels. That lets one set of expected corners serve all storage
// layouts.
class TilemapVertices : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        // The tests on this fixture look at vertices and not at rendered pixels, so the page needs
        // no pattern.
        const std::vector<uint32_t> pixels(64 * 64, gfxtest::Rgba(255, 255, 255));
        page = GR_Texture_CreateFromData(64, 64, reinterpret_cast<const uint8_t*>(pixels.data()), 64 * 64 * 4);
        // The page entries and slot 0 below store this id, so a failed upload has to stop here.
        ASSERT_GE(page, 0);
        // The whole 40 x 20 image trimmed by its first column and row, and
        // the image stored at half its size, untrimmed.
        trimmed = {0, 0, 39, 19, 1, 1, 39, 19, 40, 20, int16_t(page)};
        // Image pixel p lies at 24 + p / 2 across and 32 + p / 2 down: image x 31 is page x 39.5.
        halfScale = {24, 32, 20, 10, 0, 0, 40, 20, 40, 20, int16_t(page)};
        // Three slots, so slot 7 in a later test lies past the end of the table.
        Background_SetCount(3);
        Background_SetSlot(kWholeTexture, TileSet(nullptr), nullptr);
        // With a null entry there is no page to name the texture, so the id is set on the
        // background itself.
        Background_Get(kWholeTexture)->textureId = page;
        Background_SetSlot(kTrimmed, TileSet(&trimmed), nullptr);
        Background_SetSlot(kHalfScale, TileSet(&halfScale), nullptr);
        // The depth is a global that some tests change, so each test starts from 0.
        g_DrawDepth = 0.0f;
    }
    void TearDown() override
    {
        // Detaches the page from slot 0 first, so that freeing the backgrounds finds no texture id
        // there.
        Background_Get(kWholeTexture)->textureId = -1;
        Background_FreeAll();
        // Back to a mask that keeps all bits but the top one, because one test narrows it to 3.
        Tilemap_GlobalMask = 0x7FFFFFFF;
        BatchTest::TearDown();
    }

    // Makes a tile set with the shared layout. A null entry means the whole texture is the image.
    // The pointer goes straight into a slot and is not deleted here.
    static CBackground* TileSet(TexturePageEntry* entry)
    {
        auto* tileSet = new CBackground;
        tileSet->entry = entry;
        tileSet->SetTileSet(Layout());
        return tileSet;
    }

    // The batch's vertices with their texture coordinates in image pixels of the tile set.
    static std::vector<ImagePoint> Points(int32_t tileSet)
    {
        std::vector<ImagePoint> points;
        for (const VertexTextured& v : BatchVertices<VertexTextured>()) {
            // Texture coordinates run from 0 to 1 over the page, so scaling by its side gives page
            // pixels.
            float px = v.u * kPage, py = v.v * kPage;
            // The stored part begins at image pixel (1, 1) but at page pixel (0, 0), so page x 30
            // is image x 31.
            if (tileSet == kTrimmed)
                px += 1.0f, py += 1.0f;
            // Reverses the half size storage at (24, 32): page x 39.5 becomes (39.5 - 24) * 2 =
            // 31.
            if (tileSet == kHalfScale)
                px = (px - 24.0f) * 2.0f, py = (py - 32.0f) * 2.0f;
            points.push_back({v.x, v.y, px, py});
        }
        return points;
    }

    int32_t page = -1;
    TexturePageEntry trimmed{}, halfScale{};
};

// Cell 0 is empty, and tile 2 at frame 1 reads table word 2 * 4 + 1 = 9, which is 0. Both must be
// skipped before any space is reserved, so the allocation counter has to stand still as well as
// the vertex count.
TEST_F(TilemapVertices, EmptyCellsAndFrameTableZeroesUseNoVertices)
{
    Cells cells(kWholeTexture, 2, 1, {0, 2});
    cells.tilemap.animationFrame = 1.0f;
    const int64_t allocations = g_VertexBatch.allocations;
    DrawTilemapElement(kEverywhere, nullptr, &cells.tilemap, 0, 0, 0);
    EXPECT_EQ(g_VertexBatch.count, 0);
    EXPECT_EQ(g_VertexBatch.allocations, allocations) << "nothing reserved";
    DrawTile(&kEverywhere, Background_Get(kWholeTexture), 0, 0, 0, 0, 0);
    DrawTile(&kEverywhere, Background_Get(kWholeTexture), 2, 1, 0, 0, 0);
    EXPECT_EQ(g_VertexBatch.count, 0);
}

// Valid indexes are 0 to 7, so DrawTile gets 8, the first one outside. Reading the frame table for
// tile 9 would start at word 36 of 32. The trimmed tile set repeats the check on the other drawing
// path.
TEST_F(TilemapVertices, ATileIndexPastTheTileCountDrawsNothing)
{
    Cells cells(kWholeTexture, 1, 1, {9});
    DrawTilemapElement(kEverywhere, nullptr, &cells.tilemap, 0, 0, 0);
    DrawTile(&kEverywhere, Background_Get(kWholeTexture), 8, 0, 0, 0, 0);
    Cells trimmedCells(kTrimmed, 1, 1, {9});
    DrawTilemapElement(kEverywhere, nullptr, &trimmedCells.tilemap, 0, 0, 0);
    EXPECT_EQ(g_VertexBatch.count, 0);
}

// A null area, a null tile set and a tilemap naming a slot that does not exist are all accepted
// quietly and draw nothing. Tile 3 would be visible otherwise.
TEST_F(TilemapVertices, NothingWithoutAnAreaOrATileSet)
{
    DrawTile(nullptr, Background_Get(kWholeTexture), 3, 0, 0, 0, 0);
    DrawTile(&kEverywhere, nullptr, 3, 0, 0, 0, 0);
    Cells cells(7, 1, 1, {3});
    DrawTilemapElement(kEverywhere, nullptr, &cells.tilemap, 0, 0, 0);
    EXPECT_EQ(g_VertexBatch.count, 0);
}

// The image corner each screen corner shows: L and R the tile's left and
// right edge, T and B its top and bottom.
struct CornerCase {
    const char* name;
    uint32_t flags;
    // Two letters and a terminator. ExpectedCorners reads the first letter as the horizontal edge
    // and the second as the vertical one.
    char tl[3], tr[3], bl[3], br[3];
};

// Mirror swaps L and R, and flip swaps T and B. Rotate is a clockwise quarter turn applied after
// both: with mirror and rotate, the bottom left corner is RB after mirroring, and the turn carries
// it to the top left.
const CornerCase kCornerCases[] = {
    {"Plain", 0, "LT", "RT", "LB", "RB"},
    {"Mirror", TILE_MIRROR, "RT", "LT", "RB", "LB"},
    {"Flip", TILE_FLIP, "LB", "RB", "LT", "RT"},
    {"MirrorFlip", TILE_MIRROR | TILE_FLIP, "RB", "LB", "RT", "LT"},
    {"Rotate", TILE_ROTATE, "LB", "LT", "RB", "RT"},
    {"RotateMirror", TILE_ROTATE | TILE_MIRROR, "RB", "RT", "LB", "LT"},
    {"RotateFlip", TILE_ROTATE | TILE_FLIP, "LT", "LB", "RT", "RB"},
    {"RotateMirrorFlip", TILE_ROTATE | TILE_MIRROR | TILE_FLIP, "RT", "RB", "LT", "LB"},
};

// Tile 3 (texture tile 3: column 3, row 0) in the cell at (16, 24).
std::vector<ImagePoint> ExpectedCorners(const CornerCase& c)
{
    // Texture tile 3 spans x 31 to 39 and y 1 to 9, so each letter picks one of two numbers.
    auto image = [](const char* corner, float x, float y) {
        return ImagePoint{x, y, corner[0] == 'L' ? 31.0f : 39.0f, corner[1] == 'T' ? 1.0f : 9.0f};
    };
    // Two triangles sharing the diagonal from bottom left to top right: top left, top right,
    // bottom left, then bottom left, top right, bottom right.
    return {image(c.tl, 16, 24), image(c.tr, 24, 24), image(c.bl, 16, 32),
            image(c.bl, 16, 32), image(c.tr, 24, 24), image(c.br, 24, 32)};
}

// The four corners, whichever diagonal the two triangles share.
std::vector<ImagePoint> Corners(std::vector<ImagePoint> points)
{
    // Ordering by all four fields puts equal points side by side, which std::unique needs. Six
    // vertices of one quad shrink to its four corners in an order that no longer depends on the
    // triangles.
    std::sort(points.begin(), points.end(), [](const ImagePoint& a, const ImagePoint& b) {
        return std::tie(a.x, a.y, a.px, a.py) < std::tie(b.x, b.y, b.px, b.py);
    });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

class TileCorners : public TilemapVertices, public ::testing::WithParamInterface<CornerCase> { };

// The whole texture and the half size image must both give exact corners in a fixed vertex order.
// With no layer passed, the depth argument 5 reaches the vertices, and the colour is opaque white.
TEST_P(TileCorners, TheExactPathWritesTheCornersInTriangleOrder)
{
    const CornerCase& c = GetParam();
    for (int32_t tileSet : {kWholeTexture, kHalfScale}) {
        Cells cells(tileSet, 3, 4);
        // Column 2, row 3 of 8 pixel cells is (16, 24) on screen, where ExpectedCorners places the
        // tile.
        Tilemap_SetCell(&cells.tilemap, 2, 3, 3 | c.flags);
        DrawTilemapElement(kEverywhere, nullptr, &cells.tilemap, 0, 0, 5.0f);
        EXPECT_EQ(Points(tileSet), ExpectedCorners(c)) << tileSet;
        for (const VertexTextured& v : BatchVertices<VertexTextured>()) {
            EXPECT_EQ(v.colour, 0xFFFFFFFFu);
            EXPECT_EQ(v.z, 5.0f);
        }
        // Empties the batch, or the second tile set's vertices would follow those of the first.
        VertexBuilder_Flush();
    }
}

TEST_P(TileCorners, TheTrimmedPathShowsTheSameCornersInsideTheCell)
{
    const CornerCase& c = GetParam();
    Cells cells(kTrimmed, 3, 4);
    Tilemap_SetCell(&cells.tilemap, 2, 3, 3 | c.flags);
    DrawTilemapElement(kEverywhere, nullptr, &cells.tilemap, 0, 0, 5.0f);
    std::vector<ImagePoint> points = Points(kTrimmed);
    // This path may place its corners slightly inside the pixel edges, so positions and image
    // pixels are rounded before they are compared.
    for (ImagePoint& point : points)
        point = {std::round(point.x), std::round(point.y), std::round(point.px), std::round(point.py)};
    EXPECT_EQ(Corners(points), Corners(ExpectedCorners(c)));
    // Corners drops duplicates and would hide a quad drawn twice, so the raw count is checked too.
    EXPECT_EQ(points.size(), 6u);
}

// GoogleTest wants unique names of letters and digits, which the name field of the cases provides.
INSTANTIATE_TEST_SUITE_P(Table, TileCorners, ::testing::ValuesIn(kCornerCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// With a layer given, the position is the layer's offset plus the element's, 5 + 10 = 15 and -4 +
// 20 = 16. The 100, 100 and depth 3 passed in are ignored, and the depth comes from g_DrawDepth.
TEST_F(TilemapVertices, ALayerPlacesTheTilemapAtItsOffsetAndTheDrawDepth)
{
    Cells cells(kWholeTexture, 1, 1, {3});
    cells.tilemap.x = 10.0f;
    cells.tilemap.y = 20.0f;
    CLayer layer;
    layer.x = 5.0f;
    layer.y = -4.0f;
    g_DrawDepth = -7.0f;
    DrawTilemapElement(kEverywhere, &layer, &cells.tilemap, 100.0f, 100.0f, 3.0f);
    const std::vector<VertexTextured> vertices = BatchVertices<VertexTextured>();
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[0].x, 15.0f);
    EXPECT_EQ(vertices[0].y, 16.0f);
    EXPECT_EQ(vertices[0].z, -7.0f);
}

TEST_F(TilemapVertices, ATilemapPastTheBatchCapacityDrawsEveryNonEmptyCellInOrder)
{
    const int32_t width = 70, height = 50;
    Cells cells(kWholeTexture, width, height);
    std::vector<std::pair<int32_t, int32_t>> drawn;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Leaves scattered holes, so that the order and the count cannot come out right by
            // walking the cells blindly.
            if ((x * 7 + y * 3) % 11 == 0)
                continue;
            Tilemap_SetCell(&cells.tilemap, x, y, 3);
            drawn.push_back({x, y});
        }
    }
    // Six vertices make a tile, so more tiles than this cannot fit in one reservation. Without it
    // the test would not reach the split it is about.
    ASSERT_GT(drawn.size(), size_t(VertexBuilder_GetMaxVertices() / 6));
    const int64_t allocations = g_VertexBatch.allocations;
    DrawTilemapElement(kEverywhere, nullptr, &cells.tilemap, 0, 0, 0);
    EXPECT_EQ(g_VertexBatch.allocations - allocations, 2) << "one reservation per batch capacity";
    const std::vector<VertexTextured> vertices = BatchVertices<VertexTextured>();
    ASSERT_EQ(vertices.size(), drawn.size() * 6);
    for (size_t quad = 0; quad < drawn.size(); ++quad) {
        const VertexTextured& topLeft = vertices[quad * 6];
        // Vertex 0 of a quad is its top left and vertex 5 its bottom right, in the triangle order
        // of the exact path. A tile lost or repeated at the split would shift the quads after it.
        const VertexTextured& bottomRight = vertices[quad * 6 + 5];
        ASSERT_EQ(topLeft.x, float(drawn[quad].first * 8)) << quad;
        ASSERT_EQ(topLeft.y, float(drawn[quad].second * 8)) << quad;
        ASSERT_EQ(bottomRight.x, topLeft.x + 8.0f) << quad;
        ASSERT_EQ(bottomRight.y, topLeft.y + 8.0f) << quad;
    }
}

// The view spans x 20.5 to 31 and y 9 to 15, which touches columns 20 / 8 = 2 to 31 / 8 = 3 in row
// 1. The fraction of the origin does not count in choosing cells but stays in the vertices: 2 * 8
// + 0.75 = 16.75.
TEST_F(TilemapVertices, OnlyTheVisibleCellsAreDrawn)
{
    Cells cells(kWholeTexture, 10, 10, std::vector<uint32_t>(100, 3));
    const GR_Area view = {20.5f, 9.0f, 31.0f, 15.0f};
    DrawTilemapElement(view, nullptr, &cells.tilemap, 0.75f, 0, 0);
    // The origin 0.75 truncates to 0: columns 2 and 3 of row 1.
    const std::vector<VertexTextured> vertices = BatchVertices<VertexTextured>();
    ASSERT_EQ(vertices.size(), 6u * 2);
    EXPECT_EQ(vertices[0].x, 16.75f);
    EXPECT_EQ(vertices[0].y, 8.0f);
    VertexBuilder_Flush();
    // These edges are far past the range of int32_t, so a cell range taken from them has to be
    // limited before it is converted.
    const GR_Area far = {1e30f, -1e30f, 3e38f, 1e30f};
    DrawTilemapElement(far, nullptr, &cells.tilemap, 0, 0, 0);
    EXPECT_EQ(g_VertexBatch.count, 0) << "far outside: nothing, and no overflow";
}

// The frame is truncated and not rounded: rounding 2.7 would give frame 3, whose texture tile 4
// starts at (1, 11).
TEST_F(TilemapVertices, AnimationFrameTwoPointSevenSelectsFrameTwo)
{
    Cells cells(kWholeTexture, 1, 1, {1});
    cells.tilemap.animationFrame = 2.7f;
    DrawTilemapElement(kEverywhere, nullptr, &cells.tilemap, 0, 0, 0);
    // Frame 2 of tile 1 is texture tile 3: column 3 of row 0.
    EXPECT_EQ(Points(kWholeTexture)[0].px, 31.0f);
    EXPECT_EQ(Points(kWholeTexture)[0].py, 1.0f);
}

struct TileFrameCase {
    int32_t frame;
    float left, top;  // of the texture tile shown
};

TEST_F(TilemapVertices, DrawTileWrapsTheFrameIntoTheTilesFrames)
{
    // Tile 1 shows texture tiles 1 to 4: (11, 1), (21, 1), (31, 1), (1, 11).
    const TileFrameCase cases[] = {{-1, 1, 11}, {0, 11, 1}, {5, 21, 1}, {-6, 31, 1}, {4, 11, 1}};
    // Frames wrap modulo 4 and stay positive: -1 becomes 3, -6 becomes 2, 5 becomes 1 and 4
    // becomes 0.
    for (const TileFrameCase& c : cases) {
        DrawTile(&kEverywhere, Background_Get(kWholeTexture), 1, c.frame, 2.0f, 3.0f, 4.0f);
        const std::vector<ImagePoint> points = Points(kWholeTexture);
        ASSERT_EQ(points.size(), 6u) << c.frame;
        EXPECT_EQ(points[0], (ImagePoint{2.0f, 3.0f, c.left, c.top})) << c.frame;
        EXPECT_EQ(points[5], (ImagePoint{10.0f, 11.0f, c.left + 8.0f, c.top + 8.0f})) << c.frame;
        VertexBuilder_Flush();
    }
}

TEST_F(TilemapVertices, DrawTileTakesTheDrawColourAndAlpha)
{
    GR_Draw_SetColour(0x123456);
    // 0.5 * 255 = 127.5 truncates to 127, which is the 0x7F in the top byte; the colour fills the
    // lower three bytes.
    GR_Draw_SetAlpha(0.5f);
    DrawTile(&kEverywhere, Background_Get(kWholeTexture), 3, 0, 0, 0, 9.0f);
    const std::vector<VertexTextured> vertices = BatchVertices<VertexTextured>();
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[0].colour, 0x7F123456u) << "alpha 0.5 as every draw colour takes it";
    EXPECT_EQ(vertices[0].z, 9.0f);
}

// On the exact path DrawTile uses the word as given, while the trimmed path and tilemaps apply the
// mask, 5 & 3 = 1. The row tells them apart: tile 5 starts at y 11 and tile 1 at y 1.
TEST_F(TilemapVertices, TheGlobalMaskAppliesToDrawTileOnlyOnThePerTilePath)
{
    // Word 5 masked by 3 is tile 1 (texture tile 1, row 0); unmasked, tile 5 (texture tile 5, row 1).
    Tilemap_GlobalMask = 3;
    DrawTile(&kEverywhere, Background_Get(kWholeTexture), 5, 0, 0, 0, 0);
    ASSERT_EQ(Points(kWholeTexture).size(), 6u);
    EXPECT_EQ(Points(kWholeTexture)[0].py, 11.0f) << "exact path: the word as given";
    VertexBuilder_Flush();
    DrawTile(&kEverywhere, Background_Get(kTrimmed), 5, 0, 0, 0, 0);
    std::vector<ImagePoint> points = Points(kTrimmed);
    ASSERT_EQ(points.size(), 6u);
    // The trimmed path promises no vertex order, so the top edge is found as the smallest y.
    const float top = std::min_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
                          return a.py < b.py;
                      })->py;
    EXPECT_FLOAT_EQ(top, 1.0f) << "per-tile path: masked";
    VertexBuilder_Flush();
    Cells cells(kWholeTexture, 1, 1, {5});
    DrawTilemapElement(kEverywhere, nullptr, &cells.tilemap, 0, 0, 0);
    EXPECT_EQ(Points(kWholeTexture)[0].py, 1.0f) << "a tilemap masks on every path";
}

// draw_tile and draw_tilemap through the builtin table, over the visible area.
class TileDrawBuiltins : public TilemapVertices {
protected:
    void SetUp() override
    {
        TilemapVertices::SetUp();
        // Fills the builtin table in which Call looks up draw_tile by name.
        InitLXLFunctions();
        g_VisibleArea = kEverywhere;
        // Drops whatever the setup printed, because the tests compare the console text as a whole.
        consoles.debug.Clear();
    }
    void TearDown() override
    {
        // Both are globals that would force the depth of later tests too.
        Layer_ForceDrawDepth = false;
        Layer_ForcedDepth = 0.0f;
        TilemapVertices::TearDown();
    }

    // Hides the free DrawTile within this fixture. The tile word travels as a double, as a script
    // would pass it, with frame 0 at the origin.
    static Val DrawTile(double tile)
    {
        return Call("draw_tile", {Real(kWholeTexture), Real(tile), Real(0), Real(0), Real(0)});
    }

    ConsoleCapture consoles;
};

TEST_F(TileDrawBuiltins, DrawTileRefusesIndexesPastTheTileSetAndDrawsNothingForTileZero)
{
    EXPECT_EQ(Number(DrawTile(8)), -1);
    EXPECT_EQ(consoles.debug.Text(), "draw_tile() - tile index outside tile set count\n");
    consoles.debug.Clear();
    DrawTile(0);
    EXPECT_EQ(BatchVertices<VertexTextured>().size(), 0u);
    // The flag bits are left out of the range check, so tile 7, the last one, still draws with all
    // three set.
    DrawTile(TILE_MIRROR | TILE_FLIP | TILE_ROTATE | 7);
    EXPECT_EQ(BatchVertices<VertexTextured>().size(), 6u);
    EXPECT_EQ(consoles.debug.Text(), "");
}

// The caller's depth 20000.7 is held to 16000. Once a depth is forced it replaces the caller's
// altogether.
TEST_F(TileDrawBuiltins, TilesDrawAtTheForcedDepthElseAtTheCallersClampedDepth)
{
    g_DrawDepth = 20000.7f;
    DrawTile(3);
    std::vector<VertexTextured> vertices = BatchVertices<VertexTextured>();
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[0].z, 16000.0f);
    VertexBuilder_Flush();
    Layer_ForceDrawDepth = true;
    Layer_ForcedDepth = -12.0f;
    DrawTile(3);
    vertices = BatchVertices<VertexTextured>();
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[0].z, -12.0f);
}

}  // namespace

namespace {

using drawtest::Expected;

constexpr uint32_t kTilemapRed = drawtest::Rgba(255, 0, 0);
constexpr uint32_t kTilemapBlue = drawtest::Rgba(0, 0, 255);
constexpr uint32_t kTilemapGreen = drawtest::Rgba(0, 255, 0);

// An 8 x 8 image of four 4 x 4 tiles: unused, red, blue, green; tiles 1 and
// 2 animate over two frames a quarter of a second each (red then blue, blue
// then green).
drawtest::ImageBackground AnimatedTileSet()
{
    drawtest::ImageBackground image;
    image.width = image.height = 8;
    const uint32_t quadrants[4] = {drawtest::Rgba(0, 0, 0), kTilemapRed, kTilemapBlue, kTilemapGreen};
    // Rows of quadrants come first: pixel (5, 1) gives 0 * 2 + 1 = 1, red, and pixel (1, 5) gives
    // 1 * 2 + 0 = 2, blue.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            image.pixels.push_back(quadrants[(y / 4) * 2 + x / 4]);
    image.record.name = "tiles";
    image.record.tileWidth = image.record.tileHeight = 4;
    image.record.columns = 2;
    image.record.framesPerTile = 2;
    image.record.tileCount = 4;
    image.record.frameTime = 250000;
    // Two words a tile: tile 1 reads words 2 and 3, which are 1 and 2, and tile 2 reads words 4
    // and 5, which are 2 and 3.
    image.record.frameTable = {0, 0, 1, 2, 2, 3, 3, 3};
    return image;
}

class TilemapRoom : public drawtest::DrawStageTest {
protected:
    void TearDown() override
    {
        GameSpeed_SetFPS(savedFps);
        drawtest::DrawStageTest::TearDown();
    }

    // Read when the fixture is constructed, before the test body changes the speed, so TearDown
    // can put it back.
    double savedFps = GameSpeed_GetFPS();
};

TEST_F(TilemapRoom, ATilemapLayerDrawsItsCellsAndAnimatesThemStepByStep)
{
    // The pixels are read back from a real context, so a machine without one skips the test and
    // does not fail it.
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room;
    room.name = "tilemap";
    room.width = room.height = 16;
    room.colour = 0;
    lxdata::LayerDesc tiles;
    tiles.id = 1;
    tiles.type = 4;
    tiles.x = 4.0f;
    tiles.y = 4.0f;
    tiles.tileSet = 0;
    tiles.width = 3;
    tiles.height = 1;
    // The mirror bit does not show on a plain tile, but it must not disturb the index. The empty
    // third cell must leave the background visible.
    tiles.cells = {1, 2 | TILE_MIRROR, 0};
    room.layers = {tiles};
    StartGame(drawtest::HeaderOfSize(16, 16), {}, {room}, {}, {AnimatedTileSet()});
    // One animation frame a step.
    GameSpeed_SetFPS(4.0);

    const uint32_t background = drawtest::Rgba(0, 0, 0);
    // Drawing alone does not advance the animation, so frame 0 is shown until the layers are
    // updated. With the layer at (4, 4) the tiles cover pixels 4 to 7 and 8 to 11, ends included.
    DrawRoom();
    EXPECT_EQ(drawtest::Differences(ApplicationSurface(),
                                    Expected{background, {{4, 4, 7, 7, kTilemapRed}, {8, 4, 11, 7, kTilemapBlue}}}),
              "");
    // One update at 4 steps a second adds 0.25 seconds, the 250000 of frameTime, so both tiles
    // move on to frame 1.
    Room_UpdateLayers(Room_Current);
    DrawRoom();
    EXPECT_EQ(drawtest::Differences(ApplicationSurface(),
                                    Expected{background, {{4, 4, 7, 7, kTilemapBlue}, {8, 4, 11, 7, kTilemapGreen}}}),
              "");
    Room_UpdateLayers(Room_Current);
    DrawRoom();
    EXPECT_EQ(drawtest::Differences(ApplicationSurface(),
                                    Expected{background, {{4, 4, 7, 7, kTilemapRed}, {8, 4, 11, 7, kTilemapBlue}}}),
              "")
        << "the frame wraps at the tile set's frame count";
}

}  // namespace
