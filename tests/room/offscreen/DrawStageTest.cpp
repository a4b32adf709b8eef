// The draw stage on writer-made rooms: what lands in the application
// surface and the back buffer, the order of the draw events per view, the
// views with their ports and cameras, and the stage's refusals.
#include "Files/Room/DrawStage.h"
#include "Files/Code/GC/GC.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Input/VirtualKeys.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/VirtualKeys_Draw.h"
#include "Files/Room/WindowView.h"
#include "Files/Run/Run_Frame.h"
#include "Lumbrix/CommandLine.h"
#include "host/d3d11/gl/Texture.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;

// Drawing colours keep red in the low byte and blue in the high one: 0x0000FF drawn here is
// expected back as Rgba(255, 0, 0).
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
// Subtypes of EVENT_DRAW. The plain Draw event is subtype 0 and is written as such; the layer
// tests further down write 72 and 76 as bare numbers.
constexpr int32_t kDrawBegin = 72, kDrawEnd = 73, kGUI = 64, kGUIBegin = 74, kGUIEnd = 75, kPreDraw = 76,
                  kPostDraw = 77;

// An object whose Draw event fills a 4 x 4 square at the instance's position.
lxdata::ObjectDesc Square(const char* name, uint32_t colour)
{
    // The colour is captured by value because the handler runs long after Square has returned.
    // FillRect includes both corners, so x to x + 3 is four pixels: an instance at (4, 4) covers 4
    // to 7 both ways.
    return ObjectNamed(name, {On(EVENT_DRAW, 0, [colour](CInstance* self, VXObjectBase*) {
                           FillRect(self->x, self->y, self->x + 3, self->y + 3, colour);
                       })});
}

// Leaves instances, layers and views empty and the flags at their default, so a test adds just
// what it is about.
lxdata::RoomDesc ColouredRoom(int32_t width, int32_t height, uint32_t colour)
{
    lxdata::RoomDesc room;
    room.name = "room";
    room.width = width;
    room.height = height;
    room.colour = colour;
    return room;
}

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class DrawStage : public DrawStageTest { };

TEST_F(DrawStage, InstancesOnTheirLayersDrawWhereTheyStandInTheApplicationSurfaceAndTheWindow)
{
    // The device has to be open before StartGame and DrawRoom. Without a suitable one the test is
    // skipped, not failed, so a machine that lacks the renderer still passes the suite.
    if (!OpenDevice(48, 32))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(48, 32, kGreen);
    // Placed takes the object's index in the list given to StartGame, then the instance id and its
    // position. Index 0 is red, 1 is the plain object without a Draw event and 2 is blue.
    room.instances = {Placed(0, 100001, 4, 4), Placed(1, 100002, 30, 20), Placed(2, 100003, 20, 10),
                      Placed(0, 100004, 40, 20), Placed(0, 100005, 10, 20)};
    // The blue square lies on a deeper layer, under the red one it overlaps.
    room.layers = {InstanceLayer(1, 0, {100001, 100002, 100004}), InstanceLayer(2, 10, {100003}),
                   InstanceLayer(3, -10, {100005}, false)};
    StartGame(HeaderOfSize(48, 32), {Square("red", kRed), ObjectNamed("plain"), Square("blue", kBlue)}, {room});
    // Both changes are made after the start, on the live instances. Hiding 100004 must remove the
    // red square at (40, 20), and moving the plain instance must leave no mark. The square of
    // 100005 is missing for another reason: its layer is made invisible.
    Instance_FindById(100004)->instanceFlags &= ~INSTANCE_FLAG_VISIBLE;
    Instance_FindById(100002)->SetPosition(18, 8);

    DrawRoom();

    // The first colour fills the picture and the boxes are laid over it in list order, so where
    // two overlap the later one counts.
    const Expected expected{Rgba(0, 255, 0), {{20, 10, 23, 13, Rgba(0, 0, 255)}, {4, 4, 7, 7, Rgba(255, 0, 0)}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
    EXPECT_EQ(Differences(BackBuffer(), expected), "") << "the window is the application surface's size";
}

TEST_F(DrawStage, AFrontInstanceOnADeeperLayerIsDrawnFirst)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(16, 16, 0);
    room.instances = {Placed(0, 100001, 2, 2), Placed(1, 100002, 4, 4)};
    // A larger depth lies further back and is drawn earlier. The depths 100 and -100 put red first
    // and blue over it.
    room.layers = {InstanceLayer(1, 100, {100001}), InstanceLayer(2, -100, {100002})};
    StartGame(HeaderOfSize(16, 16), {Square("red", kRed), Square("blue", kBlue)}, {room});
    DrawRoom();
    // The squares share the pixels 4 to 5 both ways. Blue is expected there, which is what tells
    // the two drawing orders apart.
    const Expected expected{Rgba(0, 0, 0), {{2, 2, 5, 5, Rgba(255, 0, 0)}, {4, 4, 7, 7, Rgba(0, 0, 255)}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
}

TEST_F(DrawStage, ARoomWithoutLayersDrawsItsInstancesFromTheDeepest)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::ObjectDesc front = Square("front", kBlue);
    front.depth = -5;
    lxdata::ObjectDesc back = Square("back", kRed);
    back.depth = 5;
    lxdata::RoomDesc room = ColouredRoom(16, 16, 0);
    // The front object's instance is placed first on purpose: drawing in placement order would
    // leave red on top in the shared pixels, while drawing by depth leaves blue there.
    room.instances = {Placed(0, 100001, 4, 4), Placed(1, 100002, 2, 2)};
    // Header version 1 with a room that has no layers, so the order has to come from the objects'
    // own depths, 5 before -5.
    StartGame(HeaderOfSize(16, 16, 1), {front, back}, {room});
    DrawRoom();
    const Expected expected{Rgba(0, 0, 0), {{2, 2, 5, 5, Rgba(255, 0, 0)}, {4, 4, 7, 7, Rgba(0, 0, 255)}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
}

TEST_F(DrawStage, DrawEventsRunInTheirOrderOncePerView)
{
    if (!OpenDevice(32, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    // Builds a handler that logs its tag and, if asked, the view being drawn at that moment. The
    // tag is kept as a pointer, which is fine for the string literals passed here but would dangle
    // for a temporary string.
    auto log = [](const char* tag, bool withView) {
        return [tag, withView](CInstance*, VXObjectBase*) {
            std::string line = tag;
            if (withView)
                line += ":" + std::to_string(g_DrawStage.viewCurrent);
            g_TestEvents.log.push_back(line);
        };
    };
    lxdata::ObjectDesc logger = ObjectNamed(
        "logger",
        {On(EVENT_DRAW, kPreDraw, log("pre", true)), On(EVENT_DRAW, kDrawBegin, log("begin", true)),
         On(EVENT_DRAW, 0, log("draw", true)), On(EVENT_DRAW, kDrawEnd, log("end", true)),
         On(EVENT_DRAW, kPostDraw, log("post", true)), On(EVENT_DRAW, kGUIBegin, log("gui begin", false)),
         On(EVENT_DRAW, kGUI, log("gui", false)), On(EVENT_DRAW, kGUIEnd, log("gui end", false))});
    lxdata::RoomDesc room = ColouredRoom(32, 16, 0);
    // Flag value 1 turns the room's views on; without it the view list would not drive the
    // drawing.
    room.flags = 1;
    // The middle view is left at its defaults and is not shown. The log must therefore jump from
    // view 0 to view 2, which also proves that the index is the view's slot and not a running
    // count of drawn views.
    room.views = {View(0, 0, 16, 16, 0, 0, 16, 16), lxdata::RoomViewDesc{}, View(16, 0, 16, 16, 16, 0, 16, 16)};
    room.instances = {Placed(0, 100001)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(32, 16), {logger}, {room});

    DrawRoom();

    // The view loop leaves view_current at its last view until the stage ends.
    const std::vector<std::string> expected = {"pre:0", "begin:0", "draw:0",    "end:0", "begin:2", "draw:2",
                                               "end:2", "post:7",  "gui begin", "gui",   "gui end"};
    // Begin, Draw and End repeat for both shown views, while Pre-Draw, Post-Draw and the three GUI
    // events come once a frame. The whole list is compared, so an extra event fails as surely as a
    // missing one.
    EXPECT_EQ(g_TestEvents.log, expected);
    EXPECT_EQ(g_DrawStage.viewCurrent, 0);
}

TEST_F(DrawStage, ViewsShowTheirPartOfTheRoomInTheirPortsThroughTheirCameras)
{
    if (!OpenDevice(64, 32))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(32, 16, kGreen);
    room.flags = 1;
    // View takes the part of the room first (x, y, width, height) and then the port in the same
    // order.
    room.views = {View(0, 0, 16, 16, 0, 0, 32, 32), View(16, 0, 16, 16, 32, 0, 32, 32)};
    // The blue instance at (20, 4) stands 4 right of the second view's left edge at 16. Doubled
    // and moved by the port's 32 that gives x 40, and y 4 becomes 8; its four pixels become eight,
    // 40 to 47. The red one at (2, 2) lands at 4 to 11.
    room.instances = {Placed(0, 100001, 2, 2), Placed(1, 100002, 20, 4)};
    room.layers = {InstanceLayer(1, 0, {100001, 100002})};
    StartGame(HeaderOfSize(64, 32), {Square("red", kRed), Square("blue", kBlue)}, {room});

    DrawRoom();

    // Both views magnify twice; the second port starts at x 32.
    const Expected expected{Rgba(0, 255, 0), {{4, 4, 11, 11, Rgba(255, 0, 0)}, {40, 8, 47, 15, Rgba(0, 0, 255)}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
    // The port scale is the surface's width over the width the ports span together. Here both are
    // 64, so the magnification inside the views must not show up in it.
    EXPECT_EQ(g_DrawStage.portScaleX, 1.0f);
}

// Ports at the ends of the int range: their sums are made wide, the port
// scales stay finite (positive where the ports span something), and the
// stage draws the frame to its end.
TEST_F(DrawStage, PortsAtTheEndsOfTheIntRangeKeepFinitePortScales)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    const int32_t most = INT32_MAX, least = INT32_MIN;
    // The sums of position and size leave the 32-bit range in several rows: the port at INT32_MAX
    // with width 1 already ends one past it. The rows marked false have a zero or negative extent
    // in at least one direction.
    const struct {
        int32_t xport, yport, wport, hport;
        bool spans;
    } ports[] = {
        {most, 0, most, 16, true}, {0, most, 16, most, true},  {most, most, most, most, true},
        {most, 0, 1, 16, true},    {least, 0, most, 16, true}, {least, least, -1, -1, false},
        {0, 0, 0, 16, false},      {most, most, 0, 0, false},  {least, 0, least, 16, false},
    };
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.flags = 1;
    room.views = {View(0, 0, 16, 16, 0, 0, 16, 16)};
    StartGame(HeaderOfSize(16, 16), {}, {room});
    for (const auto& p : ports) {
        SCOPED_TRACE(std::to_string(p.xport) + " " + std::to_string(p.yport) + " " + std::to_string(p.wport) + " " +
                     std::to_string(p.hport));
        // The live room's view is changed, not the description, so a single started game serves
        // all the rows and each frame picks up the new port.
        RoomView& view = Room_Current->views[0];
        view.xport = p.xport;
        view.yport = p.yport;
        view.wport = p.wport;
        view.hport = p.hport;
        DrawRoom();
        // A port of width 0 gives a span of zero, and dividing by it would make the scale
        // infinite; this check holds for the rows without a span too.
        EXPECT_TRUE(std::isfinite(g_DrawStage.portScaleX) && std::isfinite(g_DrawStage.portScaleY))
            << g_DrawStage.portScaleX << " " << g_DrawStage.portScaleY;
        // For a port that spans nothing no sign is promised, just a finite value.
        if (p.spans) {
            EXPECT_TRUE(g_DrawStage.portScaleX > 0.0f && g_DrawStage.portScaleY > 0.0f)
                << g_DrawStage.portScaleX << " " << g_DrawStage.portScaleY;
        }
        // The view loop leaves the index at its last view, so finding 0 again shows that the stage
        // got past the loop and did its closing steps.
        EXPECT_EQ(g_DrawStage.viewCurrent, 0) << "the stage ran to its end";
    }
}

TEST_F(DrawStage, KeepingTheAspectLetterboxesTheApplicationSurfaceInTheWindowColour)
{
    // The flag asks for the aspect to be kept. The window is twice as wide as the 20 x 20 surface
    // but equally high, so the two choices give different pictures.
    if (!OpenDevice(40, 20, GR_FLAG_APP_SURFACE))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(20, 20, kGreen);
    room.instances = {Placed(0, 100001, 0, 0)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(20, 20), {Square("red", kRed)}, {room});

    DrawRoom();

    // The height allows a scale of 1, so the picture stays 20 wide and the remaining 20 pixels are
    // split into bars of 10. Green covers 10 to 29, and the square at the room's origin starts at
    // x 10. The bars are white.
    const Expected expected{Rgba(255, 255, 255), {{10, 0, 29, 19, Rgba(0, 255, 0)}, {10, 0, 13, 3, Rgba(255, 0, 0)}}};
    EXPECT_EQ(Differences(BackBuffer(), expected), "");
}

TEST_F(DrawStage, WithTheApplicationSurfaceOffTheRoomIsDrawnIntoTheWindow)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.instances = {Placed(0, 100001, 8, 8)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(16, 16), {Square("red", kRed)}, {room});
    DrawRoom();
    // The surface must exist before it is turned off, or the checks after the next frame would
    // hold without anything having been released.
    ASSERT_TRUE(Surface_Exists(g_Surfaces.applicationSurface));

    // The switch takes effect in the next frame: that frame gives up the surface, resets its
    // handle and draws the room straight into the back buffer.
    g_DrawStage.appSurfaceEnabled = false;
    DrawRoom();
    EXPECT_EQ(g_Surfaces.applicationSurface, SURFACE_NO_APPLICATION);
    EXPECT_FALSE(g_DrawStage.appSurfaceInUse);
    EXPECT_EQ(Differences(BackBuffer(), {Rgba(0, 255, 0), {{8, 8, 11, 11, Rgba(255, 0, 0)}}}), "");

    g_DrawStage.appSurfaceEnabled = true;
    // The restore size is unlike both the window and the header, so 8 x 4 can come from nowhere
    // but these two fields.
    g_DrawStage.restoreWidth = 8;
    g_DrawStage.restoreHeight = 4;
    DrawRoom();
    EXPECT_EQ(Surface_GetWidth(g_Surfaces.applicationSurface), 8) << "made again at the restore size";
    EXPECT_EQ(Surface_GetHeight(g_Surfaces.applicationSurface), 4);
}

TEST_F(DrawStage, AfterAGameEndTheApplicationSurfaceIsMadeAgainAtTheWindowSize)
{
    if (!OpenDevice(24, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    // Header, room and window have three different sizes (8, 16 and 24 wide), so the surface's
    // width tells which of them it was made from.
    StartGame(HeaderOfSize(8, 8), {Square("red", kRed)}, {ColouredRoom(16, 16, kGreen)});
    DrawRoom();
    // The handle is kept because the reset clears the global one, and the test still has to ask
    // whether the old surface is gone.
    const int32_t first = g_Surfaces.applicationSurface;
    EXPECT_EQ(Surface_GetWidth(first), 8);
    DrawStage_Reset();
    EXPECT_FALSE(Surface_Exists(first));
    EXPECT_EQ(g_Surfaces.applicationSurface, SURFACE_NO_APPLICATION);
    // -1 stands for no size set. With the header's size forgotten, the next frame falls back to
    // the window's 24 x 16.
    EXPECT_EQ(g_Surfaces.applicationWidth, -1);
    DrawRoom();
    EXPECT_EQ(Surface_GetWidth(g_Surfaces.applicationSurface), 24);
    EXPECT_EQ(Surface_GetHeight(g_Surfaces.applicationSurface), 16);
}

TEST_F(DrawStage, APendingResizeOfTheApplicationSurfaceTakesEffectBeforeTheRoomIsDrawn)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.instances = {Placed(0, 100001, 0, 0)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(16, 16), {Square("red", kRed)}, {room});
    // The request is three fields: the flag and the size wanted. The next frame serves it and
    // clears the flag. The room is 16 wide and the surface becomes 32, so the square's pixels 0 to
    // 3 grow to 0 to 7 in that same frame.
    g_DrawStage.resizePending = true;
    g_DrawStage.resizeWidth = 32;
    g_DrawStage.resizeHeight = 32;
    DrawRoom();
    EXPECT_FALSE(g_DrawStage.resizePending);
    // The room now fills a surface twice its size.
    EXPECT_EQ(Differences(ApplicationSurface(), {Rgba(0, 255, 0), {{0, 0, 7, 7, Rgba(255, 0, 0)}}}), "");
}

// A resize the device has no room for keeps the application surface at its
// size, where the room goes on being drawn, never at one pixel.
TEST_F(DrawStage, AResizeOfTheApplicationSurfaceWithoutRoomKeepsItsSize)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.instances = {Placed(0, 100001, 0, 0)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(16, 16), {Square("red", kRed)}, {room});
    // A first frame at 16 x 16 makes the surface, so the failing request below is a true resize
    // and not a first creation.
    DrawRoom();
    // The flag is global, so its old value is kept and put back once the failing frame is over.
    const bool headless = g_CommandLine.headless;
    g_CommandLine.headless = true;
    // While this hook is set and returns true, making texture storage fails. It is a plain
    // function pointer, hence the lambda without captures, and it must be cleared before the
    // frames that are meant to succeed.
    host::d3d11::GLTexture_FailStorage = [] { return true; };
    g_DrawStage.resizePending = true;
    g_DrawStage.resizeWidth = 32;
    g_DrawStage.resizeHeight = 32;
    DrawRoom();
    host::d3d11::GLTexture_FailStorage = nullptr;
    g_CommandLine.headless = headless;
    EXPECT_EQ(Surface_GetWidth(g_Surfaces.applicationSurface), 16);
    EXPECT_EQ(Surface_GetHeight(g_Surfaces.applicationSurface), 16);
    // The stored window size must follow what was really made, not the 32 that was asked for.
    EXPECT_EQ(Window_GetStoredWidth(), 16);

    // The device has room again, yet the size stays: a failed request is dropped and not tried
    // again by later frames.
    DrawRoom();
    EXPECT_EQ(Surface_GetWidth(g_Surfaces.applicationSurface), 16) << "the room is back: still the old size";
    EXPECT_EQ(Window_GetStoredWidth(), 16);
    // The square covers 0 to 3, so the room is still drawn at scale 1 and not at the scale of the
    // size refused.
    EXPECT_EQ(Differences(ApplicationSurface(), {Rgba(0, 255, 0), {{0, 0, 3, 3, Rgba(255, 0, 0)}}}), "");
    // Setting the flag is enough, as the width and height of 32 are still in their fields from the
    // first request.
    g_DrawStage.resizePending = true;
    DrawRoom();
    EXPECT_EQ(Surface_GetWidth(g_Surfaces.applicationSurface), 32) << "a later request is served";
}

// Without room for the application surface itself the frame is drawn into
// the window, and the surface is made at its size the next frame.
TEST_F(DrawStage, AnApplicationSurfaceWithoutRoomIsMadeTheNextFrame)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.instances = {Placed(0, 100001, 8, 8)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(16, 16), {Square("red", kRed)}, {room});
    const bool headless = g_CommandLine.headless;
    g_CommandLine.headless = true;
    // The hook is set before the first frame, so what fails here is the first making of the
    // surface.
    host::d3d11::GLTexture_FailStorage = [] { return true; };
    DrawRoom();
    host::d3d11::GLTexture_FailStorage = nullptr;
    g_CommandLine.headless = headless;
    // The handle must not name a half-made surface. The picture is then checked in the back
    // buffer, where the room went instead.
    EXPECT_FALSE(Surface_Exists(g_Surfaces.applicationSurface));
    EXPECT_EQ(Differences(BackBuffer(), {Rgba(0, 255, 0), {{8, 8, 11, 11, Rgba(255, 0, 0)}}}), "");

    // Nothing is requested in between: unlike a failed resize, a missing surface is tried again by
    // the next frame.
    DrawRoom();
    ASSERT_TRUE(Surface_Exists(g_Surfaces.applicationSurface));
    EXPECT_EQ(Surface_GetWidth(g_Surfaces.applicationSurface), 16);
    EXPECT_EQ(Differences(ApplicationSurface(), {Rgba(0, 255, 0), {{8, 8, 11, 11, Rgba(255, 0, 0)}}}), "");
}

// A window size and the picture expected in it.
struct FrameWithoutRoomCase {
    int32_t windowWidth, windowHeight;
    bool keepAspect;
    // One picture serves both ways of drawing, straight into the window and through the surface,
    // because the two must look the same.
    Expected expected;
};

// The draw stage at window sizes unlike the application surface's.
class DrawStageSized : public DrawStageTest {
protected:
    // A HUD drawn through a surface in Draw GUI: a surface target set and
    // reset, then a fill of the GUI's top-left quarter (the GUI is the
    // application surface's size, or the window's without one). The fill
    // covers the quarter of the part of the window that shows the GUI, at
    // every window size, kept aspect or not, with and without the application
    // surface.
    void ExpectTheGUIsScaleAfterARoundTrip(int32_t version)
    {
        // GTEST_SKIP returns from this helper alone and not from the test that called it. The
        // tests using it do nothing after the call, and they must stay that way.
        if (!OpenDevice(160, 120))
            GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
        lxdata::ObjectDesc hud = ObjectNamed("hud", {On(EVENT_DRAW, kGUI, [](CInstance*, VXObjectBase*) {
                                                 // The target is reset before the surface is freed,
                                                 // and blue goes into the surface alone, so a blue
                                                 // pixel in the window means that the clear missed
                                                 // its target. The reset has to bring back the GUI's
                                                 // own scale; if it brought back the window's, the
                                                 // red fill below would have the wrong size.
                                                 const int32_t surface = Surface_Create(8, 8, -1);
                                                 Surface_SetTarget(0, surface);
                                                 GR_Draw_Clear(kBlue);
                                                 Surface_ResetTarget();
                                                 Surface_Free(surface, false);
                                                 const bool app = g_DrawStage.appSurfaceEnabled;
                                                 const float width = app ? 160.0f : float(DrawStage_WindowWidth());
                                                 const float height = app ? 120.0f : float(DrawStage_WindowHeight());
                                                 // Both corners are included, hence the minus 1. With
                                                 // a GUI of 160 x 120 the fill is 0 to 39 by 0 to 29,
                                                 // exactly a quarter in each direction.
                                                 FillRect(0, 0, width / 4 - 1, height / 4 - 1, kRed);
                                             })});
        lxdata::RoomDesc room = ColouredRoom(160, 120, kGreen);
        room.instances = {Placed(0, 100001)};
        room.layers = {InstanceLayer(1, 0, {100001})};
        StartGame(HeaderOfSize(160, 120, version), {hud}, {room});
        // The bar is worked out by hand: a 400 x 240 window could scale 160 x 120 by 2.5 across
        // but by just 2 down. The smaller one wins, 320 pixels are shown, and the 80 left over
        // make two bars of 40. The same window without kept aspect is stretched and has none.
        const struct {
            int32_t width, height;
            bool keepAspect;
            bool appSurface;
            int32_t bar;  // the letterbox's side bars
        } cases[] = {
            {160, 120, false, true, 0},  {320, 240, false, true, 0}, {480, 360, false, true, 0},
            {400, 240, true, true, 40},  {400, 240, false, true, 0}, {320, 240, false, false, 0},
            {240, 240, false, false, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                         (c.keepAspect ? " kept aspect" : "") +
                         (c.appSurface ? "" : " without the application surface"));
            // The window is resized within one running game, so a scale left over from the
            // previous row would show as a wrong picture here.
            ResizeBackBuffer(c.width, c.height);
            g_D3D.appSurfaceFlag = c.keepAspect;
            g_DrawStage.appSurfaceEnabled = c.appSurface;
            DrawRoom();
            // In the row with bars 400 - 80 = 320 pixels show the GUI, so the red quarter runs
            // from x 40 to 119 and from y 0 to 59.
            const int32_t shown = c.width - 2 * c.bar;
            // The green ground comes first, then the bars, then the red box, in the order in which
            // later boxes cover earlier ones.
            Expected expected{Rgba(0, 255, 0), {}};
            if (c.bar > 0)
                expected.boxes = {{0, 0, c.bar - 1, c.height - 1, DrawStage_WindowColour()},
                                  {c.width - c.bar, 0, c.width - 1, c.height - 1, DrawStage_WindowColour()}};
            expected.boxes.push_back({c.bar, 0, c.bar + shown / 4 - 1, c.height / 4 - 1, Rgba(255, 0, 0)});
            EXPECT_EQ(Differences(BackBuffer(), expected), "");
        }
        g_D3D.appSurfaceFlag = false;
    }

    // Frames for which the device has no room for the application surface are
    // drawn into the window where the surface would show and at its scale: the
    // picture is the one the surface gives once there is room, at window sizes
    // unlike the surface's, kept aspect or not, with and without views. The
    // shortage is reported once, not every frame.
    void ExpectFramesWithoutRoomAsTheSurfaces(const std::vector<FrameWithoutRoomCase>& cases)
    {
        // The flag is global and is put back at the end. The loop uses EXPECT checks, which do not
        // return early; an ASSERT here could leave the flag or the storage hook set for later
        // tests.
        const bool headless = g_CommandLine.headless;
        g_CommandLine.headless = true;
        for (const FrameWithoutRoomCase& c : cases) {
            SCOPED_TRACE(std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight) +
                         (c.keepAspect ? " kept aspect" : ""));
            ResizeBackBuffer(c.windowWidth, c.windowHeight);
            g_D3D.appSurfaceFlag = c.keepAspect;
            DrawRoom();
            // After an ordinary frame at the new window size the surface is taken away and its
            // handle cleared, so each of the next frames has to try to make it again.
            Surface_Free(g_Surfaces.applicationSurface, true);
            g_Surfaces.applicationSurface = SURFACE_NO_APPLICATION;
            // Emptied for each case, so the count below covers this case's shortage alone and not
            // the one before it.
            consoles.error.Clear();
            host::d3d11::GLTexture_FailStorage = [] { return true; };
            // Three frames, because a single one could neither show that the picture holds nor
            // that the report is not repeated.
            for (int32_t frame = 0; frame < 3; ++frame) {
                DrawRoom();
                EXPECT_FALSE(Surface_Exists(g_Surfaces.applicationSurface));
                EXPECT_EQ(Differences(BackBuffer(), c.expected), "") << "frame " << frame << " without room";
            }
            host::d3d11::GLTexture_FailStorage = nullptr;
            // Three frames failed but one message is expected. The ordinary frame at the start of
            // the next case ends the shortage, so that case reports once again.
            EXPECT_EQ(consoles.error.Count("Win32 function failed"), 1) << consoles.error.Text();
            // With the hook cleared, this frame makes the surface without being asked, and the
            // picture must not change when it does.
            DrawRoom();
            EXPECT_TRUE(Surface_Exists(g_Surfaces.applicationSurface));
            EXPECT_EQ(Differences(BackBuffer(), c.expected), "") << "through the surface";
        }
        g_D3D.appSurfaceFlag = false;
        g_CommandLine.headless = headless;
    }

    // The next frame's back buffer at a new size, as a display reset makes
    // it between frames; the surfaces stay.
    static void ResizeBackBuffer(int32_t width, int32_t height)
    {
        // Called with a frame open and returns with a new one open, so DrawRoom can follow
        // directly. The reset sits between the two, and the pending size has to be set before it.
        End_Frame(false);
        g_Display.pendingWidth = width;
        g_Display.pendingHeight = height;
        GR_D3D_ResetDisplayMode();
        Start_Frame();
    }
};

TEST_F(DrawStageSized, AfterASurfaceRoundTripInDrawGUIDrawingKeepsTheGUIsScaleWithCameras)
{
    // Header version 2 runs the game with cameras; the test below passes 1 for a game without
    // them. The expected pictures are the same for both.
    ExpectTheGUIsScaleAfterARoundTrip(2);
}

TEST_F(DrawStageSized, AfterASurfaceRoundTripInDrawGUIDrawingKeepsTheGUIsScaleWithoutCameras)
{
    ExpectTheGUIsScaleAfterARoundTrip(1);
}

TEST_F(DrawStageSized, AFrameWithoutRoomForASmallerApplicationSurfaceFillsItsPlaceInTheWindow)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.instances = {Placed(0, 100001, 8, 8)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(16, 16), {Square("red", kRed)}, {room});
    // The bar colour is asked from the stage instead of being written out, so the test does not
    // depend on which colour the window has.
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0), bar = DrawStage_WindowColour();
    // The surface is 16 x 16 and the square starts at (8, 8). At 32 x 32 all doubles: 16 to 23. At
    // 32 x 16 just x doubles. With the aspect kept the scale is 1 behind a bar of 8, so x is 8 + 8
    // = 16 to 19. The last case has equal sizes and no scaling.
    ExpectFramesWithoutRoomAsTheSurfaces(
        {{32, 32, false, {green, {{16, 16, 23, 23, red}}}},
         {32, 16, false, {green, {{16, 8, 23, 11, red}}}},
         {32, 16, true, {green, {{0, 0, 7, 15, bar}, {24, 0, 31, 15, bar}, {16, 8, 19, 11, red}}}},
         {16, 16, false, {green, {{8, 8, 11, 11, red}}}}});
}

TEST_F(DrawStageSized, AFrameWithoutRoomForALargerApplicationSurfaceShowsAllOfItsViews)
{
    if (!OpenDevice(32, 32))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(64, 32, kGreen);
    room.flags = 1;
    // The right half of the room in the port: the instance at (56, 24) lands at (24, 24).
    room.views = {View(32, 0, 32, 32, 0, 0, 32, 32)};
    room.instances = {Placed(0, 100001, 56, 24)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(32, 32), {Square("red", kRed)}, {room});
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0);
    // At half size the square at (24, 24) begins at 12 and is two pixels wide, 12 to 13. At double
    // size it covers 48 to 55. If the port were taken in window pixels, the 16 x 16 window would
    // cut the square off.
    ExpectFramesWithoutRoomAsTheSurfaces(
        {{16, 16, false, {green, {{12, 12, 13, 13, red}}}}, {64, 64, false, {green, {{48, 48, 55, 55, red}}}}});
}

// The GUI keeps the application surface's size and scale in the frames for
// which the device has no room for the surface: a HUD stays where the frames
// through the surface put it.
TEST_F(DrawStageSized, TheGUIKeepsItsScaleInFramesWithoutRoomForTheApplicationSurface)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.instances = {Placed(0, 100001)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    // The HUD fills the last four pixels of a 16 x 16 GUI in both directions, so a wrong scale
    // moves it off the corner or leaves a gap there.
    lxdata::ObjectDesc hud = ObjectNamed(
        "hud", {On(EVENT_DRAW, kGUI, [](CInstance*, VXObjectBase*) { FillRect(12, 12, 15, 15, kRed); })});
    StartGame(HeaderOfSize(16, 16), {hud}, {room});
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0);
    // At 32 x 32 the corner 12 to 15 becomes 24 to 31. At 48 x 32 x grows three times, to 36 to
    // 47, and y twice, so the two directions must be scaled on their own.
    ExpectFramesWithoutRoomAsTheSurfaces(
        {{32, 32, false, {green, {{24, 24, 31, 31, red}}}}, {48, 32, false, {green, {{36, 24, 47, 31, red}}}}});
}

TEST_F(DrawStage, APostDrawEventThatLeavesATargetSetEndsTheStageBeforeTheGUI)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    // Post-Draw sets a target and never resets it; the GUI event is there just to show whether the
    // stage went on.
    lxdata::ObjectDesc object = ObjectNamed(
        "leaky",
        {On(EVENT_DRAW, kPostDraw, [](CInstance*, VXObjectBase*) { Surface_SetTarget(0, Surface_Create(4, 4, -1)); }),
         Log(EVENT_DRAW, kGUI, "gui")});
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.instances = {Placed(0, 100001)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(16, 16), {object}, {room});
    DrawRoom();
    // The stage looks at the surface stack after Post-Draw, reports the leftover target and
    // returns, so the log stays without the GUI entry.
    EXPECT_EQ(errors.Last(), "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    EXPECT_TRUE(g_TestEvents.log.empty());
}

TEST_F(DrawStage, WithDrawEventsOffTheFrameRunsNoDrawEventAndLeavesThePictureAlone)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    int32_t id;
    // The function table outlasts a single test, so the graphics functions are registered just
    // when an earlier test has not done it yet.
    if (!Function_Find("draw_enable_drawevent", &id))
        InitGraphicFunctions();
    lxdata::ObjectDesc object = Square("red", kRed);
    // The square's own Draw event fills without logging, and these seven subtypes log without
    // drawing. A full frame therefore leaves seven entries, not eight.
    for (int32_t subtype : {kPreDraw, kDrawBegin, kDrawEnd, kPostDraw, kGUIBegin, kGUI, kGUIEnd})
        object.events.push_back(Log(EVENT_DRAW, subtype, std::to_string(subtype)));
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.instances = {Placed(0, 100001, 2, 2)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(16, 16), {object}, {room});
    const Expected atStart{Rgba(0, 255, 0), {{2, 2, 5, 5, Rgba(255, 0, 0)}}};
    ASSERT_TRUE(Draw_EventsEnabled) << "on at start";
    Run_DrawForRollback();
    // The baseline: it shows that the handlers do run, so the zero counts below mean something.
    ASSERT_EQ(g_TestEvents.log.size(), 7u);

    // With the events off the surface keeps the frame drawn at the start, with the square still at
    // 2. Once they are on again the ground is cleared and the square appears at 9 alone.
    const struct {
        bool enabled;
        size_t events;
        int32_t squareAt;  // where the picture shows the square
    } frames[] = {{false, 0, 2}, {false, 0, 2}, {true, 7, 9}};
    for (const auto& frame : frames) {
        g_TestEvents.log.clear();
        // The instance is moved even while nothing is drawn, so a frame that drew after all would
        // show the square at 9 instead of 2.
        Instance_FindById(100001)->SetPosition(9, 9);
        Call("draw_enable_drawevent", {Bool(frame.enabled)});
        Run_DrawForRollback();
        EXPECT_EQ(Draw_EventsEnabled, frame.enabled);
        EXPECT_EQ(g_TestEvents.log.size(), frame.events) << frame.enabled;
        const int32_t at = frame.squareAt;
        EXPECT_EQ(Differences(ApplicationSurface(), {Rgba(0, 255, 0), {{at, at, at + 3, at + 3, Rgba(255, 0, 0)}}}), "")
            << frame.enabled;
    }
}

TEST_F(DrawStage, ViewsOnButNoneVisibleLeaveNegativePortScales)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room = ColouredRoom(16, 16, kGreen);
    room.flags = 1;
    StartGame(HeaderOfSize(16, 16), {Square("red", kRed)}, {room});
    DrawRoom();
    // The search for the ports' extent starts with the left edge at 999999 and the right edge at
    // -999999. With no view to narrow it the span stays -1999998, and 16 over that is a tiny
    // negative scale. The value is pinned, sign included.
    EXPECT_FLOAT_EQ(g_DrawStage.portScaleX, 16.0f / (-999999.0f - 999999.0f));
    EXPECT_FLOAT_EQ(g_DrawStage.portScaleY, 16.0f / (-999999.0f - 999999.0f));
}

}  // namespace

namespace {

using namespace drawtest;

// Tests that walk the layers directly. Those whose events merely log, or that call no event, open
// no device.
class LayerWalks : public DrawStageTest { };

TEST_F(LayerWalks, PreDrawClearsOnlyBeforeAnEventThatRuns)
{
    if (!OpenDevice(8, 8))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    lxdata::RoomDesc room;
    room.name = "room";
    room.width = room.height = 8;
    room.instances = {Placed(0, 100001)};
    room.layers = {InstanceLayer(1, 0, {100001})};
    StartGame(HeaderOfSize(8, 8), {ObjectNamed("quiet", {Log(EVENT_DRAW, 0, "draw")})}, {room});
    const GR_Area window{0, 0, 8, 8};
    // Asking for the clear is not enough: with no handler for the subtype the call returns false.
    EXPECT_FALSE(Layers_PerformPreDraw(window, EVENT_DRAW, 76, true)) << "no Pre-Draw event anywhere";
    EXPECT_TRUE(Layers_PerformPreDraw(window, EVENT_DRAW, 0, true));
    // The event still runs, but with the last argument false nothing is cleared and the result is
    // false. The count of two below proves that both calls for subtype 0 reached the handler.
    EXPECT_FALSE(Layers_PerformPreDraw(window, EVENT_DRAW, 0, false));
    EXPECT_EQ(g_TestEvents.log.size(), 2u);
}

TEST_F(LayerWalks, AnInvisibleLayersInstancesGetNoDrawEvents)
{
    lxdata::RoomDesc room;
    room.name = "room";
    room.instances = {Placed(0, 100001), Placed(0, 100002)};
    room.layers = {InstanceLayer(1, 0, {100001}), InstanceLayer(2, 10, {100002}, false)};
    StartGame(HeaderOfSize(8, 8), {ObjectNamed("logger", {Log(EVENT_DRAW, 72, "begin")})}, {room});
    // Layer 2 is invisible although its instance is not, so the layer's state alone decides. Log
    // adds the instance id to the tag, which shows whose event ran.
    Layers_PerformEvent({0, 0, 8, 8}, EVENT_DRAW, 72);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"begin:100001"});
}

TEST_F(LayerWalks, ALayerScriptMakesTheHiddenScriptInstance)
{
    lxdata::RoomDesc room;
    room.name = "room";
    room.layers = {InstanceLayer(1, 0, {})};
    StartGame(HeaderOfSize(8, 8), {ObjectNamed("none")}, {room});
    CLayer* layer = Layer_FindByID(Room_Current, 1);
    RValue none;
    // -1 means no script. Setting it must not make the instance, which exists just for layers that
    // have a script to run.
    RValue_SetReal(&none, -1.0);
    Layer_SetBeginScript(layer, &none);
    EXPECT_EQ(Layer_GetScriptInstance(), nullptr);
    RValue script;
    RValue_SetReal(&script, 3.0);
    Layer_SetEndScript(layer, &script);
    ASSERT_NE(Layer_GetScriptInstance(), nullptr);
    // The instance is the engine's own: its id is 0, outside the ids given to the room's
    // instances, and its object is the internal one.
    EXPECT_EQ(Layer_GetScriptInstance()->id, 0);
    EXPECT_EQ(Layer_GetScriptInstance()->objectIndex, g_InternalObjectIndex);
}

// The script instance goes with the room that needed it: in the next room an
// event of one instance walks that instance's layer alone, and the draw depth
// is its layer's, not the front layer's of a walk over every layer.
TEST_F(LayerWalks, TheNextRoomWalksOnlyTheLayerOfASingleInstance)
{
    lxdata::RoomDesc scripted;
    scripted.name = "scripted";
    scripted.layers = {InstanceLayer(1, 0, {})};
    lxdata::RoomDesc next;
    next.name = "next";
    next.instances = {Placed(0, 100001)};
    // The empty layer 2 lies in front at depth -10. A walk over every layer would end there and
    // leave -10 as the draw depth, while a walk over the instance's own layer leaves 0.
    next.layers = {InstanceLayer(1, 0, {100001}), InstanceLayer(2, -10, {})};
    StartGame(HeaderOfSize(8, 8), {ObjectNamed("logger", {Log(EVENT_DRAW, 72, "begin")})}, {scripted, next});
    RValue script;
    RValue_SetReal(&script, 3.0);
    Layer_SetEndScript(Layer_FindByID(Room_Current, 1), &script);
    ASSERT_NE(Layer_GetScriptInstance(), nullptr);

    // The room is left before the next is started, and the script instance must already be gone in
    // between, not merely replaced by the start of the next room.
    Run_EndRoom(false);
    EXPECT_EQ(Layer_GetScriptInstance(), nullptr);
    Run_StartRoom(1, false);
    Layers_PerformEvent({0, 0, 8, 8}, EVENT_DRAW, 72);
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"begin:100001"});
    EXPECT_EQ(g_DrawDepth, 0.0f);
}

// A persistent room comes back with its layer scripts and the instance they run in.
TEST_F(LayerWalks, APersistentRoomWithALayerScriptGetsItsScriptInstanceBack)
{
    lxdata::RoomDesc scripted;
    scripted.name = "scripted";
    scripted.persistent = true;
    scripted.layers = {InstanceLayer(1, 0, {})};
    lxdata::RoomDesc other;
    other.name = "other";
    other.layers = {InstanceLayer(1, 0, {})};
    StartGame(HeaderOfSize(8, 8), {ObjectNamed("none")}, {scripted, other});
    RValue script;
    RValue_SetReal(&script, 3.0);
    // Set on the live layer after the start and not in the description, so it can come back later
    // just because the persistent room was kept.
    Layer_SetBeginScript(Layer_FindByID(Room_Current, 1), &script);
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    // The other room has a layer with the same id, 1, but no script on it. Finding an instance
    // here would mean that the script had leaked across by id.
    EXPECT_EQ(Layer_GetScriptInstance(), nullptr);
    Run_EndRoom(false);
    Run_StartRoom(0, false);
    EXPECT_NE(Layer_GetScriptInstance(), nullptr);
}

// Entered many times over, with collections between, the persistent room
// makes its script instance again on each visit and the other room has none.
TEST_F(LayerWalks, APersistentRoomEnteredManyTimesMakesOneScriptInstancePerVisit)
{
    lxdata::RoomDesc scripted;
    scripted.name = "scripted";
    scripted.persistent = true;
    // The begin script goes on one layer and the end script on the other, so two layers ask for
    // the same single instance.
    scripted.layers = {InstanceLayer(1, 0, {}), InstanceLayer(2, 5, {})};
    lxdata::RoomDesc other;
    other.name = "other";
    other.persistent = true;
    other.layers = {InstanceLayer(1, 0, {})};
    StartGame(HeaderOfSize(8, 8), {ObjectNamed("none")}, {scripted, other});
    RValue script;
    RValue_SetReal(&script, 3.0);
    Layer_SetBeginScript(Layer_FindByID(Room_Current, 1), &script);
    Layer_SetEndScript(Layer_FindByID(Room_Current, 2), &script);
    for (int32_t visit = 0; visit < 20; ++visit) {
        SCOPED_TRACE(visit);
        Run_EndRoom(false);
        EXPECT_EQ(Layer_GetScriptInstance(), nullptr);
        // The collection runs while the room's instance is gone and before another is made. A
        // reference kept to the old one would then point at collected memory and come to light in
        // one of the twenty rounds.
        GC_Collect(-1);
        Run_StartRoom(1, false);
        EXPECT_EQ(Layer_GetScriptInstance(), nullptr);
        Run_EndRoom(false);
        GC_Collect(-1);
        Run_StartRoom(0, false);
        const CInstance* made = Layer_GetScriptInstance();
        // An ASSERT, because the pointer is read on the next line.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->objectIndex, g_InternalObjectIndex);
        // Walks the layers with the new instance in place, so that it is used and not just found.
        Layers_PerformEvent({0, 0, 8, 8}, EVENT_DRAW, 72);
    }
}

TEST_F(DrawStage, AShownVirtualKeyIsDrawnWhiteOverTheFrameAtItsRectangle)
{
    if (!OpenDevice(32, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartGame(HeaderOfSize(32, 16), {ObjectNamed("none")}, {ColouredRoom(32, 16, kGreen)});
    IO_VirtualKeyCreateSlots();
    // Fills a free slot by hand. The right and bottom edges lie one past the last pixel: a key at
    // left 4 with width 8 has right 12 and is drawn from 4 to 11.
    const auto place = [](int16_t flags, int32_t left, int32_t top) {
        VirtualKey* key = IO_VirtualKeyFindFree();
        *key = {};
        key->flags = flags;
        key->left = left, key->top = top, key->width = 8, key->height = 6;
        key->right = left + 8, key->bottom = top + 6;
    };
    place(VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN, 4, 2);
    // In use but not shown, so its place at (20, 8) must stay green.
    place(VIRTUAL_KEY_IN_USE, 20, 8);

    DrawRoom();
    // Called after the room, since the keys go over the finished picture in the back buffer; drawn
    // earlier they would be covered by the frame.
    IO_VirtualKeyDraw();

    const Expected expected{Rgba(0, 255, 0), {{4, 2, 11, 7, Rgba(255, 255, 255)}}};
    EXPECT_EQ(Differences(BackBuffer(), expected), "") << "the hidden key draws nothing";
    // The slots were made by this test and belong to no room, so they are freed here.
    IO_VirtualKeyFreeSlots();
}

}  // namespace
