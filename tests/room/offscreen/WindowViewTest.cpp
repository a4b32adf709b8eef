// Window pixels to room coordinates: the letterbox, the window-view table
// that the draw stage fills, views with and without cameras, and mouse_x
// and mouse_y (device 0) read through them.
#include "Files/Room/WindowView.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Input/IO_State.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room_Draw.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;

// A window of a given size without a device; the display state is put back afterwards.
class WindowViews : public DrawStageTest {
protected:
    void SetUp() override
    {
        DrawStageTest::SetUp();
        // Saved once the base SetUp has run and put back before the base TearDown, so whatever the
        // base fixture does at either end sees its own display state.
        savedDisplay_ = g_Display;
        savedKeepAspect_ = g_D3D.appSurfaceFlag;
    }
    void TearDown() override
    {
        g_Display = savedDisplay_;
        g_D3D.appSurfaceFlag = savedKeepAspect_;
        // The display state above is put back from saved copies, but the device 0 position is
        // simply zeroed. Device 0 is the only one these tests write.
        g_IOFrame.deviceX[0] = g_IOFrame.deviceY[0] = 0;
        DrawStageTest::TearDown();
    }
    void SetWindow(int32_t width, int32_t height, bool keepAspect)
    {
        g_Display.displayWidth = width;
        g_Display.displayHeight = height;
        g_D3D.appSurfaceFlag = keepAspect;
    }
    // A game whose window and application surface have that size and whose room has these views.
    void StartWithViews(int32_t size, int32_t majorVersion, std::vector<lxdata::RoomViewDesc> views)
    {
        lxdata::RoomDesc room;
        room.name = "room";
        room.width = room.height = size;
        // This has to read views before the next line moves from it, because a moved-from vector
        // may already be empty. The flag is set only for a room that is given views.
        room.flags = views.empty() ? 0 : 1;
        room.views = std::move(views);
        StartGame(HeaderOfSize(size, size, majorVersion), {ObjectNamed("thing")}, {room});
        // Window and application surface get the same size, so that step is 1:1 and a test's
        // expected numbers come from the view alone. A test that wants a letterbox calls SetWindow
        // again afterwards.
        SetWindow(size, size, false);
        // The tests run no frame of their own, so the window-view table is filled here, once the
        // room and the window size are in place.
        Room_UpdateViews();
    }

private:
    GR_DisplaySizes savedDisplay_;
    bool savedKeepAspect_ = false;
};

TEST_F(WindowViews, TheApplicationSurfaceIsLetterboxedOnlyWhenTheAspectIsKept)
{
    StartWithViews(400, 2, {});
    struct Case {
        int32_t width, height;
        bool keepAspect;
        AppSurfaceRect rect;
    };
    // The surface is 400x400. In a 1000x500 window the smaller ratio, 500/400 = 1.25, scales it to
    // 500x500, and half of the 500 spare pixels gives left = 250 and right = 750. Without the
    // aspect kept it is stretched over the whole window.
    const Case cases[] = {
        {1000, 500, true, {250, 0, 750, 500}},
        {500, 1000, true, {0, 250, 500, 750}},
        {1000, 500, false, {0, 0, 1000, 500}},
        {400, 400, true, {0, 0, 400, 400}},
    };
    for (const Case& c : cases) {
        SetWindow(c.width, c.height, c.keepAspect);
        const AppSurfaceRect rect = Window_GetAppSurfaceRect();
        EXPECT_EQ(rect.left, c.rect.left) << c.width << "x" << c.height;
        EXPECT_EQ(rect.top, c.rect.top) << c.width << "x" << c.height;
        EXPECT_EQ(rect.right, c.rect.right) << c.width << "x" << c.height;
        EXPECT_EQ(rect.bottom, c.rect.bottom) << c.width << "x" << c.height;
    }
    g_DrawStage.appSurfaceEnabled = false;
    SetWindow(1000, 500, true);
    EXPECT_EQ(Window_GetAppSurfaceRect().left, 0) << "a disabled application surface is not letterboxed";
}

TEST_F(WindowViews, TheLetterboxBarsMapOntoTheRoomsEdges)
{
    StartWithViews(400, 2, {});
    SetWindow(1000, 500, true);
    // Starting at -1 makes a conversion that writes nothing fail the first check, where 0 is
    // expected.
    int32_t x = -1, y = -1;
    Window_ToRoomPosition(250, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The right edge, 750, is exclusive, so 749 is the last column of the picture: (749 - 250) *
    // 400 / 500 = 399.2, which gives 399.
    Window_ToRoomPosition(749, 499, &x, &y);
    EXPECT_EQ(x, 399);
    EXPECT_EQ(y, 399);
    Window_ToRoomPosition(500, 250, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 200);
}

TEST_F(WindowViews, MouseCoordinatesGoThroughTheViewPortWithAndWithoutCameras)
{
    for (const int32_t version : {1, 2}) {
        SCOPED_TRACE(version == 2 ? "cameras" : "views without cameras");
        StartWithViews(100, version, {View(10, 20, 50, 50, 0, 0, 100, 100)});
        g_IOFrame.deviceX[0] = 40;
        g_IOFrame.deviceY[0] = 60;
        // The view shows 50x50 room units from (10, 20) on a 100x100 port, so a window pixel is
        // half a unit: 10 + 40 / 2 = 30 and 20 + 60 / 2 = 50.
        EXPECT_EQ(Window_GetMouseRoomX(0), 30);
        EXPECT_EQ(Window_GetMouseRoomY(0), 50);
        EXPECT_EQ(Window_GetMouseRoomX(10), 0) << "there are ten devices";
        EXPECT_EQ(Window_ViewMouseX(0), 30);
        EXPECT_EQ(Window_ViewMouseY(0), 50);
        EXPECT_EQ(Window_ViewMouseX(1), 0) << "an entry not in use converts nothing";
        // Each version needs a fresh game. The qualified calls bypass this fixture's own
        // overrides, whose SetUp would save the altered display as the state to restore. Ending on
        // SetUp leaves a live fixture for the final TearDown.
        InstancesTest::TearDown();
        InstancesTest::SetUp();
    }
}

TEST_F(WindowViews, OverlappingViewsAnswerWithTheHigherNumber)
{
    for (const int32_t version : {1, 2}) {
        SCOPED_TRACE(version == 2 ? "cameras" : "views without cameras");
        // View 0 fills the window; view 1 shows the room's top left 50x50 at 1:1 in the lower
        // right quarter. The point (75, 60) is in both, and through view 1 it becomes (25, 10),
        // where view 0 would give (75, 60).
        StartWithViews(100, version, {View(0, 0, 100, 100, 0, 0, 100, 100), View(0, 0, 50, 50, 50, 50, 50, 50)});
        EXPECT_EQ(Window_FindViewAt(75, 75), 1);
        EXPECT_EQ(Window_FindViewAt(25, 25), 0);
        int32_t x = 0, y = 0;
        Window_ToRoomPosition(75, 60, &x, &y);
        EXPECT_EQ(x, 25);
        EXPECT_EQ(y, 10);
        InstancesTest::TearDown();
        InstancesTest::SetUp();
    }
}

TEST_F(WindowViews, ConversionsThroughAnEntryNotInUseLeaveThePointAlone)
{
    StartWithViews(100, 1, {View(10, 20, 50, 50, 0, 0, 100, 100)});
    int32_t x = 7, y = 8;
    EXPECT_FALSE(Window_ToViewPosition(32, 40, 60, &x, &y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // The inverse of the mouse conversion: (30 - 10) * 2 = 40 and (50 - 20) * 2 = 60.
    Window_FromViewPosition(0, 30.0f, 50.0f, &x, &y);
    EXPECT_EQ(x, 40) << "an entry in use converts";
    EXPECT_EQ(y, 60);
    // Entry 3 is not in use, so the point passes through unscaled, but it is still rounded to the
    // nearest integer.
    Window_FromViewPosition(3, 30.4f, 50.6f, &x, &y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 51);
}

// Window positions may be any 32-bit word (a replayed recording writes them)
// and room positions any real (draw_getpixel takes the game's): both ways,
// through views with and without cameras, turned or not, a conversion stops
// at the ends of 32 bits (the sanitizer tree stops at the first one that
// does not) and keeps its side.
TEST_F(WindowViews, PositionsPastThe32BitRangeConvertToItsEnds)
{
    for (const int32_t version : {1, 2}) {
        for (const float angle : {0.0f, 30.0f}) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", angle " << angle);
            StartWithViews(100, version, {View(10, 20, 50, 50, 0, 0, 100, 100)});
            // Set after StartWithViews, which fills the table and could otherwise overwrite the
            // angle.
            g_WindowViews.entries[0].angle = angle;
            for (const int32_t end : {INT32_MIN, INT32_MAX}) {
                g_IOFrame.deviceX[0] = g_IOFrame.deviceY[0] = end;
                // The sign also holds at 30 degrees: both coordinates are the same end, and the
                // cosine, 0.87, outweighs the sine, 0.5, whichever way the view turns.
                EXPECT_EQ(Window_GetMouseRoomX(0) > 0, end > 0);
                EXPECT_EQ(Window_ViewMouseY(0) > 0, end > 0);
                EXPECT_EQ(Window_FindViewAt(end, end), -1);
            }
            int32_t x = 0, y = 0;
            Window_FromViewPosition(0, 3e9f, 1e30f, &x, &y);
            // Unturned, (3e9 - 10) * 2 is far beyond INT32_MAX, so the exact end is known. A turn
            // mixes the two coordinates and 1e30 swamps 3e9, so there the call only has to
            // complete without overflowing.
            if (angle == 0.0f) {
                EXPECT_EQ(x, INT32_MAX);
                EXPECT_EQ(y, INT32_MAX);
            }
            Window_FromViewPosition(0, -3e9f, -1e30f, &x, &y);
            if (angle == 0.0f) {
                EXPECT_EQ(x, INT32_MIN);
                EXPECT_EQ(y, INT32_MIN);
            }
            InstancesTest::TearDown();
            InstancesTest::SetUp();
        }
    }
}

}  // namespace
