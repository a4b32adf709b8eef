// draw_path and mp_grid_draw read back from the application surface: a
// writer-made path drawn one vertex every 4 pixels, stopping a step short of
// its end, where it lies or moved to start at a point; very long paths with a
// bounded strip; grid cells red and green.
#include <iterator>

#include "Files/Function/Game/Game_Register.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Path/MotionPlanning_Grid.h"
#include "Files/Path/Path.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "Files/Room/Room_Draw.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;

constexpr uint32_t kPathRed = 0x0000FF;

class PathDraws : public DrawStageTest {
protected:
    void SetUp() override
    {
        DrawStageTest::SetUp();
        int32_t id;
        if (!Function_Find("draw_path", &id))
            InitGraphicFunctions();
        if (!Function_Find("mp_grid_draw", &id))
            InitGameFunctions();
    }

    void TearDown() override
    {
        MP_GridFreeAll();
        DrawStageTest::TearDown();
    }

    // Runs the draw stage with a Draw event that makes these calls.
    void DrawWith(std::function<void()> draw)
    {
        lxdata::ObjectDesc object = ObjectNamed("drawer", {On(EVENT_DRAW, 0, [draw](CInstance*, VXObjectBase*) {
                                                    GR_Draw_SetColour(kPathRed);
                                                    draw();
                                                })});
        lxdata::RoomDesc room;
        room.name = "room";
        room.width = 48;
        room.height = 16;
        room.colour = 0;
        room.instances = {Placed(0, 100001)};
        room.layers = {InstanceLayer(1, 0, {100001})};
        lxdata::PathDesc line;
        line.name = "line";
        line.closed = 0;
        line.points = {{0, 5.5f, 100}, {40, 5.5f, 100}};
        startPaths = {line};
        StartGame(HeaderOfSize(48, 16), {object}, {room});
        DrawRoom();
    }

    // The columns of a row whose pixel is red.
    static std::vector<int32_t> RedColumns(const Pixels& pixels, int32_t row)
    {
        std::vector<int32_t> columns;
        for (int32_t x = 0; x < pixels.width; ++x)
            if (pixels.At(x, row) == Rgba(255, 0, 0))
                columns.push_back(x);
        return columns;
    }
};

TEST_F(PathDraws, APathIsDrawnWhereItLiesUpToItsLastStep)
{
    if (!OpenDevice(48, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    DrawWith([] { Call("draw_path", {Real(0), Real(30), Real(30), Real(1)}); });
    const Pixels pixels = ApplicationSurface();
    const std::vector<int32_t> red = RedColumns(pixels, 5);
    ASSERT_FALSE(red.empty());
    // Length 40: ten vertices from x 0 to 36, the last 4 pixels left out.
    EXPECT_LE(red.front(), 1);
    EXPECT_GE(red.back(), 34);
    EXPECT_LE(red.back(), 36);
    EXPECT_GE(red.size(), 34u);
    for (int32_t row : {4, 6})
        EXPECT_TRUE(RedColumns(pixels, row).empty()) << row;
}

TEST_F(PathDraws, ARelativePathStartsAtThePoint)
{
    if (!OpenDevice(48, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    DrawWith([] { Call("draw_path", {Real(0), Real(4), Real(10.5), Real(0)}); });
    const Pixels pixels = ApplicationSurface();
    EXPECT_TRUE(RedColumns(pixels, 5).empty());
    const std::vector<int32_t> red = RedColumns(pixels, 10);
    ASSERT_FALSE(red.empty());
    EXPECT_LE(red.front(), 5);
    EXPECT_GE(red.back(), 38);
    EXPECT_LE(red.back(), 40);
}

TEST_F(PathDraws, AnUnknownPathIsReportedAndDrawsNothing)
{
    if (!OpenDevice(48, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    DrawWith([] { Call("draw_path", {Real(7), Real(0), Real(0), Real(1)}); });
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"Trying to drawn non-existing path."});
    EXPECT_EQ(Differences(ApplicationSurface(), {Rgba(0, 0, 0), {}}), "");
}

// Paths far longer than a vertex every 4 pixels can be drawn with: the strip
// gets a bounded number of vertices, spaced further apart, so that its
// memory is reserved whole and it draws in bounded time; the line still
// shows where it lies. A closed path whose strip would pass 2^28 vertices
// (2^32 bytes), a zigzag of many points as long, and paths 2e6 and 2e8
// pixels long all reserve the same.
TEST_F(PathDraws, VeryLongPathsDrawWithABoundedStrip)
{
    if (!OpenDevice(48, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    const struct {
        const char* name;
        std::vector<float> xs;  // along its own row; the zigzag when empty
        bool closed;
    } paths[] = {
        {"2^28 vertices and more, 2e9 pixels", {0, 1e9f}, true},
        {"zigzag 1.1e9 pixels long", {}, false},
        {"2e6 pixels", {0, 1e6f}, true},
        {"2e8 pixels", {0, 1e8f}, true},
    };
    std::vector<int32_t> reserved;
    DrawWith([&] {
        for (size_t row = 0; row < std::size(paths); ++row) {
            const float y = float(row * 3 + 1) + 0.5f;
            const int32_t index = Path_Add();
            CPath* path = Path_Get(index);
            path->SetClosed(paths[row].closed);
            if (paths[row].xs.empty()) {
                for (int32_t i = 0; i < 25000; ++i)
                    path->AddPoint(i % 2 ? 44000.0f : 0.0f, y, 100.0f);
            } else {
                for (const float x : paths[row].xs)
                    path->AddPoint(x, y, 100.0f);
            }
            VertexBuilder_Flush();
            Call("draw_path", {Real(index), Real(0), Real(0), Real(1)});
            reserved.push_back(g_VertexBatch.count);
            VertexBuilder_Flush();
        }
    });
    const Pixels pixels = ApplicationSurface();
    ASSERT_EQ(reserved.size(), std::size(paths));
    for (size_t row = 0; row < std::size(paths); ++row) {
        SCOPED_TRACE(paths[row].name);
        EXPECT_GT(reserved[row], 1000);
        EXPECT_LE(reserved[row], (1 << 18) + 1);
        EXPECT_GE(RedColumns(pixels, int32_t(row * 3 + 1)).size(), 40u);
    }
}

TEST_F(PathDraws, GridCellsAreRedWhenBlockedAndGreenOtherwise)
{
    if (!OpenDevice(48, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    const int32_t grid = MP_GridCreate(8, 4, 3, 1, 8, 8);
    MP_GridAddCell(grid, 1, 0);
    DrawWith([grid] { Call("mp_grid_draw", {Real(grid)}); });
    // Column by column, each cell's right edge under the next cell.
    const Expected expected{
        Rgba(0, 0, 0),
        {{8, 4, 15, 12, Rgba(0, 128, 0)}, {16, 4, 23, 12, Rgba(255, 0, 0)}, {24, 4, 32, 12, Rgba(0, 128, 0)}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
}

}  // namespace
