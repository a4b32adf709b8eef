// Touch gestures on a stepped clock at 96 DPI: per-frame device input as
// tables, the touches kept, the recognisers' events with their maps, and the
// instance and global event order.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Function/Interaction/Interaction_Register.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Input/Gamepad.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Run/Gesture.h"
#include "Files/Run/Gesture_Recognisers.h"
#include "Files/Run/IO_Events.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Support_EventData.h"
#include "Lumbrix/RunnerState.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "Window/WindowDisplay.h"
#include "host/window/MessageQueue.h"
#include "host/window/Window.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace lxdata;

// Times here are in microseconds: 16667 is one frame at 60 a second, and the settings tests store
// 0.25 s as 250000.
constexpr int64_t kFrame = 16667;
// Moves on only at the end of Frame or WindowFrame, so everything inside one update reads the same
// instant.
int64_t g_TestNow = 0;

int64_t TestClock()
{
    return g_TestNow;
}

// At 96 pixels to the inch, a 28 pixel move is about 0.29 inch, which is how the pixel distances
// in the tests compare with the settings in inches.
float TestDpi()
{
    return 96.0f;
}

// Reads a number out of the event's map, so it is of use only inside a handler; outside the events
// g_EventData is -1. The two odd results tell failures apart in a log line: -999 means there was
// no map, -998 that the map lacks the key.
double MapValue(const char* key)
{
    CDS_Map* map = DsMap_Get(g_EventData);
    if (!map)
        return -999.0;
    RValue name;
    RValue_SetUndefined(&name);
    RValue_SetString(&name, key);
    const DsMapNode* node = map->Find(&name);
    // The key is a local string value and is released before the node is read; the node belongs to
    // the map, not to the key.
    RValue_Free(&name);
    return node ? node->value.real : -998.0;
}

// One finger that is down in a frame: the index of its device and its position in raw pixels.
struct Finger {
    int32_t device, x, y;
};

// Fixture with a real but offscreen window and a clock that the tests step. Frame writes the
// device input directly, while WindowFrame lets it arrive through the window's messages; both
// return only the gesture events of that one update.
class GestureTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        DsMutex_Create();
        // The input frame is a global, so fingers or clicks left in it by another test would be
        // seen as touches here.
        memset(&g_IOFrame, 0, sizeof(g_IOFrame));
        ResetGestures();
        g_WindowSettings = WindowSettings{};
        g_WindowSettings.offscreen = true;
        Win32_CreateMainWindow(640, 480);
        Window_Handle()->Show(1);
        g_Display.displayWidth = 640;
        g_Display.displayHeight = 480;
    }
    void TearDown() override
    {
        ResetGestures();
        IO_Shutdown();
        g_Display = GR_DisplaySizes{};
        Win32_DestroyWindow(Window_Handle());
        // Making the window made the gamepads.
        Gamepad_Shutdown();
        memset(&g_IOFrame, 0, sizeof(g_IOFrame));
        // Instances go before the sprites, because 100001 still names the block sprite that
        // StartGame gave it.
        InstancesTest::TearDown();
        Sprite_FreeAll();
    }

    static void ResetGestures()
    {
        // The shutdown runs on the old state before it is overwritten. The assignment also wipes
        // the hooks, so the clock and both densities have to be set again after it.
        Gesture_Shutdown();
        g_Gestures = GestureState{};
        g_Gestures.clock = TestClock;
        g_Gestures.dpiX = TestDpi;
        g_Gestures.dpiY = TestDpi;
        g_TestNow = 1000000;
    }

    // One frame with these fingers down; the log of its events.
    std::vector<std::string> Frame(std::initializer_list<Finger> fingers, int64_t step = kFrame,
                                   void (*update)() = Gesture_Update)
    {
        // Nothing stays down by itself: a finger missing from the list counts as lifted, so
        // Frame({}) is the release. Its last position stays in deviceX and deviceY.
        memset(g_IOFrame.mouseHeld, 0, sizeof(g_IOFrame.mouseHeld));
        for (const Finger& f : fingers) {
            // Each device has IO_MOUSE_BUTTONS entries in a row, and a finger is the first of
            // them, so device 3 starts at 3 * IO_MOUSE_BUTTONS.
            g_IOFrame.mouseHeld[f.device * IO_MOUSE_BUTTONS] = 1;
            g_IOFrame.deviceX[f.device] = f.x;
            g_IOFrame.deviceY[f.device] = f.y;
        }
        g_TestEvents.log.clear();
        update();
        // Time steps after the update, so the first frame of a test runs at 1000000 and the second
        // at 1016667.
        g_TestNow += step;
        return g_TestEvents.log;
    }

    // One frame of the runner: the window's messages, the input update, the gestures.
    std::vector<std::string> WindowFrame()
    {
        // The order matters: messages must be handled before the snapshot and the input update can
        // pass them on, and the gestures read the result last. The log is cleared just before the
        // gestures so that only their events are returned.
        ProcessMessages();
        IO_CopyTouchSnapshot();
        IO_Update();
        g_TestEvents.log.clear();
        Gesture_Update();
        g_TestNow += kFrame;
        return g_TestEvents.log;
    }

    // An event that logs "<tag>:<id>" and one map value when a key is given.
    static ObjectEventDesc Logged(int32_t subtype, std::string tag, const char* key = nullptr)
    {
        // The tag is copied into the handler, but key is kept as a bare pointer, so pass a string
        // literal or something else that outlives the game.
        return On(EVENT_GESTURE, subtype, [tag, key](CInstance* self, VXObjectBase*) {
            std::string line = tag + ":" + std::to_string(self->id);
            if (key) {
                char value[32];
                // Rounded to one decimal and printed without trailing zeros, so 2.04 logs as "2"
                // and 1.97 also as "2".
                snprintf(value, sizeof(value), "%g", std::round(MapValue(key) * 10.0) / 10.0);
                line += " " + std::string(key) + "=" + value;
            }
            g_TestEvents.log.push_back(line);
        });
    }

    // Instance 100001 wears a 16 by 16 block at (10, 10); 100002 stands far away.
    void StartGame(std::vector<ObjectEventDesc> events, int32_t majorVersion = 2)
    {
        // Both instances are made from object 0 and so share the same handlers; the id in the log
        // line tells them apart.
        Start({ObjectNamed("touchable", std::move(events))},
              {RoomWith({Placed(0, 100001, 10, 10), Placed(0, 100002, 300, 300)})}, majorVersion);
        const int32_t block = Sprite_AddEmpty();
        const std::vector<uint32_t> pixels(16 * 16, 0xFF0000FFu);
        Sprite_Get(block)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 16, 16, 1, false, true,
                                          false, 0, 0, true);
        // With the block at (10, 10) reaching to about 26, a touch at (12, 12) lands on 100001,
        // while (40, 40) and (300, 300) miss it.
        Instance_FindById(100001)->SetSpriteIndex(block);
    }

    // A global event has the subtype of the instance event plus 64: 0 and 64 are both the tap, 4
    // and 68 both the end of a drag. A global one goes to both instances, wherever the touch is.
    void StartTapGame() { StartGame({Logged(0, "tap", "tapcount"), Logged(1, "double"), Logged(64, "globalTap")}); }
};

using Lines = std::vector<std::string>;

TEST_F(GestureTest, NothingIsTrackedWithoutGestureEventsOrWithAnOldGame)
{
    StartGame({Log(EVENT_STEP, 0, "step")});
    Frame({{0, 12, 12}});
    Frame({{0, 12, 12}});
    EXPECT_TRUE(g_Gestures.touches.empty());
    EXPECT_TRUE(g_Gestures.gestures.empty());
    // The count was made and found no object with a gesture event, unlike the -1 expected for an
    // old game below.
    EXPECT_EQ(g_Gestures.objectCount, 0);
}

TEST_F(GestureTest, AnOldGameProcessesNothing)
{
    StartGame({Logged(0, "tap")}, 1);
    Frame({{0, 12, 12}});
    EXPECT_TRUE(g_Gestures.touches.empty());
    EXPECT_EQ(g_Gestures.objectCount, -1);
}

TEST_F(GestureTest, AHeldFingerKeepsItsLatestSamplesAndItsStart)
{
    StartTapGame();
    for (int32_t i = 0; i < 70; ++i)
        Frame({{3, 100 + i, 50}});
    ASSERT_EQ(g_Gestures.touches.size(), 1u);
    // This refers to an entry of the touch list, which the second empty frame removes, so the
    // checks through it come before those frames.
    const GestureTouch& touch = *g_Gestures.touches[0];
    EXPECT_EQ(touch.device, 3);
    EXPECT_EQ(touch.Count(), 63);
    EXPECT_EQ(touch.start.rawX, 100);
    EXPECT_EQ(touch.Latest().rawX, 169);
    // With x running from 100 to 169 and 63 samples kept, the oldest one left is 169 - 62 = 107.
    // The start is held apart from the samples and stays at 100.
    EXPECT_EQ(touch.samples[touch.firstIndex].rawX, 107);
    EXPECT_FLOAT_EQ(touch.Latest().inchX, 169.0f / 96.0f);
    Frame({});
    EXPECT_TRUE(g_Gestures.touches[0]->ended) << "kept one more frame";
    Frame({});
    EXPECT_TRUE(g_Gestures.touches.empty());
}

TEST_F(GestureTest, DistancesAreInchesAtTheDisplayDensity)
{
    EXPECT_FLOAT_EQ(Gesture_DistanceInches(96, 0), 1.0f);
    EXPECT_FLOAT_EQ(Gesture_DistanceInches(3 * 96, 4 * 96), 5.0f);
    // 10 pixels are 10 / 96 = 0.104 inch and 9 pixels 0.094, one on each side of the limit.
    EXPECT_TRUE(Gesture_DistanceInches(10, 0) > 0.1f);
    EXPECT_TRUE(Gesture_DistanceInches(9, 0) < 0.1f) << "0.1 inch is 9.6 pixels";
}

TEST_F(GestureTest, AQuickClickIsOneTapInItsReleaseFrameInstanceFirst)
{
    StartTapGame();
    EXPECT_EQ(Frame({{0, 12, 12}}), Lines{});
    EXPECT_EQ(Frame({{0, 12, 12}}), Lines{});
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Frame({}), (Lines{"tap:100001 tapcount=1", "globalTap:100001", "globalTap:100002"}));
    // Ten quiet frames last about 0.167 s, longer than the wait for a second tap, so the gesture
    // must be gone without a late event.
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(Frame({}), Lines{});
    EXPECT_TRUE(g_Gestures.gestures.empty());
}

// The frame that saw a click down and up between two frames has it pressed
// and released, never held: a finger down for that one frame.
TEST_F(GestureTest, AClickShorterThanAFrameIsATapAsASlowOneIs)
{
    StartTapGame();
    g_IOFrame.deviceX[0] = 12;
    g_IOFrame.deviceY[0] = 12;
    // Frame clears and sets only the held state, so press and release are written by hand and stay
    // set until they are cleared below; left set, the next frame would see another click.
    g_IOFrame.mousePressed[0] = 1;
    g_IOFrame.mouseReleased[0] = 1;
    EXPECT_EQ(Frame({}), Lines{});
    g_IOFrame.mousePressed[0] = 0;
    g_IOFrame.mouseReleased[0] = 0;
    EXPECT_EQ(Frame({}), (Lines{"tap:100001 tapcount=1", "globalTap:100001", "globalTap:100002"}));
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(Frame({}), Lines{});
}

// A click down and up between two frames taps where it was made, though the
// mouse has moved on by the frame: near, onto another instance, and far.
TEST_F(GestureTest, AClickShorterThanAFrameTapsWhereItWasMade)
{
    StartTapGame();
    CInstance* other = Instance_FindById(100002);
    other->SetSpriteIndex(Instance_FindById(100001)->spriteIndex);
    // Now 100002 covers (40, 40), so a tap wrongly placed where the mouse moved to would be logged
    // for it. The second target, (300, 300), has no instance under it.
    other->SetPosition(36.0f, 36.0f);
    // Messages other tests left (their quits) are not this run's.
    host::MessageQueue_Clear();
    Runner_RecordMainThread();
    IO_Init();
    host::Window* window = Window_Handle();
    for (const auto& [x, y] : {std::pair{40, 40}, std::pair{300, 300}}) {
        SCOPED_TRACE(x);
        window->InputMouseMove(12, 12);
        // A frame runs before the press so that the mouse is already known to be at (12, 12).
        WindowFrame();
        window->InputMouseButton(1, true, 12, 12);
        window->InputMouseButton(1, false, 12, 12);
        window->InputMouseMove(x, y);
        Lines all;
        // Twelve frames are about 0.2 s: enough to catch a late or repeated event, and for the
        // double tap time to pass, so the next click counts as tap 1 again rather than 2.
        for (int32_t frame = 0; frame < 12; ++frame) {
            const Lines seen = WindowFrame();
            all.insert(all.end(), seen.begin(), seen.end());
        }
        EXPECT_EQ(all, (Lines{"tap:100001 tapcount=1", "globalTap:100001", "globalTap:100002"}));
    }
    // A click held over a frame taps where the finger was last seen down.
    window->InputMouseMove(12, 12);
    window->InputMouseButton(1, true, 12, 12);
    WindowFrame();
    window->InputMouseMove(40, 40);
    // Move and release arrive together before the next frame, so no frame sees the finger down at
    // (40, 40) and the tap still belongs to (12, 12).
    window->InputMouseButton(1, false, 40, 40);
    Lines all;
    for (int32_t frame = 0; frame < 12; ++frame) {
        const Lines seen = WindowFrame();
        all.insert(all.end(), seen.begin(), seen.end());
    }
    EXPECT_EQ(all, (Lines{"tap:100001 tapcount=1", "globalTap:100001", "globalTap:100002"}));
}

TEST_F(GestureTest, ThreeClicksCountTapsAndGiveOneDoubleTap)
{
    StartTapGame();
    Lines all;
    for (int32_t click = 0; click < 3; ++click) {
        // A braced list is evaluated from left to right, so the press frame always runs before the
        // release frame. Each click takes two frames, about 0.033 s, which keeps the three within
        // the double tap time.
        for (const Lines& frame : {Frame({{0, 12, 12}}), Frame({})})
            all.insert(all.end(), frame.begin(), frame.end());
    }
    std::erase_if(all, [](const std::string& line) { return line.starts_with("globalTap"); });
    EXPECT_EQ(all, (Lines{"tap:100001 tapcount=1", "tap:100001 tapcount=2", "double:100001", "tap:100001 tapcount=3"}));
}

TEST_F(GestureTest, WithoutCountingATapWaitsForTheDoubleTapTime)
{
    StartTapGame();
    g_Gestures.settings.tapCount = false;
    Frame({{0, 12, 12}});
    EXPECT_EQ(Frame({}), Lines{}) << "released: the tap waits";
    Lines seen;
    int32_t frames = 0;
    // The limit of 20 frames ends the loop if the tap never comes.
    while (seen.empty() && frames < 20) {
        seen = Frame({});
        ++frames;
    }
    EXPECT_EQ(seen, (Lines{"tap:100001 tapcount=1", "globalTap:100001", "globalTap:100002"}));
    // Five frames after the release only 0.083335 s have passed; the sixth makes 0.100002 s, the
    // first to exceed 0.1 s.
    EXPECT_EQ(frames, 6) << "more than 0.1 s after the release";
}

class DragTest : public GestureTest {
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        // Only the end of the drag is also logged as a global event, which shows where global
        // lines fall between the instance's own.
        StartGame({Logged(0, "tap"), Logged(2, "dragStart"), Logged(3, "dragging"), Logged(4, "dragEnd", "isflick"),
                   Logged(5, "flick"), Logged(68, "globalDragEnd")});
    }
};

TEST_F(DragTest, HoldingStillStartsADragWithoutATap)
{
    Lines all;
    // The twelfth frame is 11 * 16667 = 183337 microseconds after the first, long enough for
    // holding alone to start the drag. As the finger never moves, no "dragging" line may follow.
    for (int32_t i = 0; i < 12; ++i) {
        const Lines frame = Frame({{0, 12, 12}});
        all.insert(all.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(all, Lines{"dragStart:100001"});
    const Lines end = Frame({});
    EXPECT_EQ(end, (Lines{"dragEnd:100001 isflick=0", "globalDragEnd:100001", "globalDragEnd:100002"}));
}

TEST_F(DragTest, AFastReleaseFarAwayIsAFlickForTheStartInstance)
{
    Frame({{0, 12, 12}});
    // 28 pixels, about 0.29 inch, exceed the default drag distance of 0.1 inch, so movement starts
    // the drag long before time would.
    EXPECT_EQ(Frame({{0, 40, 12}}), Lines{"dragStart:100001"});
    // 60 pixels in one frame are 0.625 inch in 0.0167 s, about 37 inches a second against a
    // default flick speed of 2. The finger has left 100001 by now, yet the events stay with it.
    EXPECT_EQ(Frame({{0, 100, 12}}), Lines{"dragging:100001"});
    EXPECT_EQ(Frame({}),
              (Lines{"dragEnd:100001 isflick=1", "globalDragEnd:100001", "globalDragEnd:100002", "flick:100001"}));
}

// Positions at the ends of 32 bits, as a replayed recording may write them,
// and times at the ends of what the setters keep: the arithmetic stays
// defined (the sanitizer tree stops at the first undefined operation), a
// move to the left reads leftward, and gestures go on being recognised.
TEST_F(GestureTest, PositionsAndTimesAtTheEndsOfTheirRangesKeepGesturesGoing)
{
    std::vector<double> moves;
    int32_t pinches = 0;
    StartGame({On(EVENT_GESTURE, 67,
                  [&moves](CInstance* self, VXObjectBase*) {
                      // The global dragging event reaches both instances, so only one of them
                      // records; otherwise each move would be counted twice.
                      if (self->id == 100001)
                          moves.push_back(MapValue("rawdiffX"));
                  }),
               Logged(68, "dragEnd"), Logged(70, "pinchStart"),
               On(EVENT_GESTURE, 72, [&pinches](CInstance*, VXObjectBase*) { ++pinches; }), Logged(74, "rotateStart"),
               Logged(76, "rotateEnd"), Logged(64, "tap")});
    int32_t id = -1;
    // The functions are registered only if they are not yet known, as another test in the same run
    // may have done it.
    if (!Function_Find("gesture_rotate_time", &id))
        Gesture_RegisterFunctions();
    for (const double seconds : {-1e300, 1e300}) {
        SCOPED_TRACE(seconds);
        Call("gesture_rotate_time", {Real(seconds)});
        for (int32_t i = 0; i < 12; ++i)
            Frame({{0, 100, 100}}, kFrame, HandleMouse);
        Frame({{0, INT32_MAX, 100}}, kFrame, HandleMouse);
        // This step spans 4294967295 pixels, more than a 32-bit difference can hold; wrapped round
        // it would read as a small move to the right.
        Frame({{0, INT32_MIN, 100}}, kFrame, HandleMouse);
        Frame({{0, INT32_MIN, INT32_MAX}}, kFrame, HandleMouse);
        EXPECT_EQ(Frame({}, kFrame, HandleMouse), (Lines{"dragEnd:100001", "dragEnd:100002"}));
        // One entry for each of the three moves: right, left, then straight down. The list is
        // emptied for the next round.
        ASSERT_EQ(moves.size(), 3u);
        EXPECT_GT(moves[0], 0.0);
        EXPECT_LT(moves[1], 0.0) << "the move to the left";
        moves.clear();
        // Two fingers moving apart to the ends and turning there.
        Frame({{0, -1000, 0}, {1, 1000, 0}}, kFrame, HandleMouse);
        Frame({{0, INT32_MIN / 2, 0}, {1, INT32_MAX / 2, 0}}, kFrame, HandleMouse);
        Frame({{0, INT32_MIN, 0}, {1, INT32_MAX, 0}}, kFrame, HandleMouse);
        Frame({{0, INT32_MIN, INT32_MIN}, {1, INT32_MAX, INT32_MAX}}, kFrame, HandleMouse);
        Frame({{0, INT32_MAX, INT32_MIN}, {1, INT32_MIN, INT32_MAX}}, kFrame, HandleMouse);
        // Two empty frames: the first ends the touches, the second drops them, so the click below
        // starts with none.
        Frame({}, kFrame, HandleMouse);
        Frame({}, kFrame, HandleMouse);
        EXPECT_GT(pinches, 0);
        pinches = 0;
        moves.clear();
        // A click still taps.
        Frame({{0, 12, 12}}, kFrame, HandleMouse);
        EXPECT_EQ(Frame({}, kFrame, HandleMouse), (Lines{"tap:100001", "tap:100002"}));
        for (int32_t i = 0; i < 10; ++i)
            Frame({}, kFrame, HandleMouse);
    }
    Call("gesture_rotate_time", {Real(0.16)});
}

class TwoFingerTest : public GestureTest {
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        // These are all global subtypes, 70 to 75, so both instances log them although no finger
        // touches either.
        StartGame({Logged(70, "pinchStart", "rawmidpointX"), Logged(72, "pinchOut", "rawmidpointX"),
                   Logged(71, "pinchIn"), Logged(74, "rotateStart"), Logged(75, "rotating", "relativeangle")});
    }
};

TEST_F(TwoFingerTest, FingersMovingApartPinchOutAroundAFixedMidpoint)
{
    Frame({{0, 200, 200}, {1, 300, 200}});
    Lines all;
    for (int32_t i = 1; i <= 4; ++i) {
        // The fingers move 10 pixels outward each, so the gap grows by 20 a frame while the
        // midpoint stays at (200 + 300) / 2 = 250.
        const Lines frame = Frame({{0, 200 - 10 * i, 200}, {1, 300 + 10 * i, 200}});
        all.insert(all.end(), frame.begin(), frame.end());
    }
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0], "pinchStart:100001 rawmidpointX=250");
    EXPECT_EQ(all[1], "pinchStart:100002 rawmidpointX=250");
    EXPECT_EQ(all[2], "pinchOut:100001 rawmidpointX=250");
    EXPECT_EQ(all.back(), "pinchOut:100002 rawmidpointX=250");
    for (const std::string& line : all)
        EXPECT_EQ(line.find("pinchIn"), std::string::npos) << line;
}

TEST_F(TwoFingerTest, ATurnAcrossTheZeroLineGivesASmallRelativeAngle)
{
    // B below A is angle 0; the pair turns 2 degrees a frame from -30 to +30 degrees.
    constexpr double kRadius = 96.0;
    Lines rotating;
    for (int32_t i = 0; i <= 30; ++i) {
        const double phi = (-30.0 + 2.0 * i) * 3.14159265358979 / 180.0;
        const int32_t dx = int32_t(std::lround(kRadius * std::sin(phi)));
        const int32_t dy = int32_t(std::lround(kRadius * std::cos(phi)));
        // The fingers sit on opposite sides of (320, 240), 192 pixels apart, so the pair turns in
        // place and its length hardly changes.
        for (const std::string& line : Frame({{0, 320 - dx, 240 - dy}, {1, 320 + dx, 240 + dy}})) {
            if (line.starts_with("rotating:100001"))
                rotating.push_back(line);
        }
    }
    ASSERT_GE(rotating.size(), 14u) << "the rotation starts well before the zero line";
    // Whole pixels make the turn a frame 1.5 to 2.6 degrees, never one near 360.
    for (const std::string& line : rotating) {
        const double degrees = std::stod(line.substr(line.find('=') + 1));
        EXPECT_GT(degrees, 1.5) << line;
        EXPECT_LT(degrees, 2.6) << line;
    }
    // -6.1 radians wraps to about 0.183 and 6.1 to about -0.183, while pi itself is left as it is.
    EXPECT_NEAR(Gesture_WrapAngle(0.1f - 6.2f), 0.1f - 6.2f + 2.0f * 3.14159265f, 1e-5f);
    EXPECT_NEAR(Gesture_WrapAngle(6.2f - 0.1f), 6.2f - 0.1f - 2.0f * 3.14159265f, 1e-5f);
    EXPECT_FLOAT_EQ(Gesture_WrapAngle(3.14159265f), 3.14159265f);
}

TEST_F(TwoFingerTest, FingersSampledTogetherAreWalkedBackTogether)
{
    // Each frame B swings 3 degrees about A, then A swings back 1 degree about
    // B: the line turns 2 degrees a frame, though a sample of A one frame older
    // than B's would turn it the other way.
    constexpr double kRadius = 300.0;
    constexpr double kDegree = 3.14159265358979 / 180.0;
    const auto along = [](double degrees) {
        return std::pair{kRadius * std::sin(degrees * kDegree), kRadius * std::cos(degrees * kDegree)};
    };
    // The positions are kept as doubles and rounded only when passed to Frame, so rounding errors
    // do not build up over the frames.
    double ax = 200.0, ay = 100.0;
    double bx = ax, by = ay + kRadius;
    bool started = false;
    for (int32_t i = 1; i <= 16 && !started; ++i) {
        // In the first frame B swings the line from 0 to 3 degrees and A brings it back to 2; in
        // the second it goes to 5 and back to 4.
        const auto [sx, sy] = along(2.0 * (i - 1) + 3.0);
        bx = ax + sx;
        by = ay + sy;
        const auto [tx, ty] = along(2.0 * i);
        ax = bx - tx;
        ay = by - ty;
        for (const std::string& line : Frame({{0, int32_t(std::lround(ax)), int32_t(std::lround(ay))},
                                              {1, int32_t(std::lround(bx)), int32_t(std::lround(by))}}))
            started = started || line.starts_with("rotateStart");
    }
    EXPECT_TRUE(started) << "a 2 degree turn a frame over the rotate time starts a rotation";
}

class GestureEventsTest : public GestureTest { };

// The new instance is also of object 0 and so has a globalTap handler. The missing third globalTap
// line shows that the receivers were settled before the tap handler ran.
TEST_F(GestureEventsTest, AnInstanceMadeByTheEventMissesItsGlobalEvent)
{
    StartGame({On(EVENT_GESTURE, 0,
                  [](CInstance* self, VXObjectBase*) {
                      g_TestEvents.log.push_back("tap:" + std::to_string(self->id));
                      if (self->id == 100001)
                          Command_CreateInstanceDepth(0, 50.0f, 50.0f, 0, nullptr, nullptr);
                  }),
               Logged(64, "globalTap", "tapcount")});
    Frame({{0, 12, 12}});
    const Lines log = Frame({});
    EXPECT_EQ(log, (Lines{"tap:100001", "globalTap:100001 tapcount=1", "globalTap:100002 tapcount=1"}));
    EXPECT_EQ(g_EventData, -1) << "outside the events";
}

// A handler that destroys event_data and makes a map of its own, which takes
// the same slot, keeps it when the frame's events are freed.
TEST_F(GestureEventsTest, AMapTheEventMakesInItsMapsSlotOutlivesTheEvents)
{
    // Stays -1 if the handler never runs, which the check after the release catches.
    int32_t made = -1;
    StartGame({On(EVENT_GESTURE, 0, [&made](CInstance*, VXObjectBase*) {
        const int32_t map = g_EventData;
        Call("ds_map_destroy", {Real(map)});
        made = int32_t(Call("ds_map_create").v.real);
        EXPECT_EQ(made, map) << "the freed slot is taken again";
    })});
    Frame({{0, 12, 12}});
    Frame({});
    ASSERT_GE(made, 0);
    // One more frame, so that freeing the tap's events is surely over before the map is looked up.
    Frame({});
    EXPECT_NE(DsMap_Get(made), nullptr);
    // The map now belongs to the test, so the test has to destroy it.
    Call("ds_map_destroy", {Real(made)});
}

}  // namespace

namespace {

// The settings need neither window nor instances, but they live in the global gesture state, so
// they are put back to defaults both before and after each test.
class GestureSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int32_t id = -1;
        if (!Function_Find("gesture_get_tap_count", &id))
            Gesture_RegisterFunctions();
        g_Gestures.settings = GestureSettings{};
    }
    void TearDown() override { g_Gestures.settings = GestureSettings{}; }

    static double Get(const char* name) { return Call(name).v.real; }
};

TEST_F(GestureSettingsTest, TimesAreKeptInWholeMicroseconds)
{
    Call("gesture_drag_time", {Real(0.25)});
    EXPECT_EQ(g_Gestures.settings.dragTime, 250000);
    EXPECT_EQ(Get("gesture_get_drag_time"), 0.25);
    // 0.0000004 s is 0.4 of a microsecond, which is kept as 0.
    Call("gesture_double_tap_time", {Real(0.0000004)});
    EXPECT_EQ(g_Gestures.settings.doubleTapTime, 0);
    // 1e300 s is far beyond what 64 bits of microseconds can hold; the stored value must at least
    // keep its sign, here and for the negative one.
    Call("gesture_rotate_time", {Real(1e300)});
    EXPECT_GT(g_Gestures.settings.rotateTime, 0) << "held inside 64 bits";
    Call("gesture_rotate_time", {Real(-1e300)});
    EXPECT_LT(g_Gestures.settings.rotateTime, 0);
}

TEST_F(GestureSettingsTest, DefaultsAndTheOtherSettersRoundTrip)
{
    // 0.1 has no exact binary form, so it is compared with a tolerance; 2.0, 30 and 12.5 have one
    // and must come back exactly.
    EXPECT_NEAR(Get("gesture_get_drag_distance"), 0.1, 1e-7);
    EXPECT_EQ(Get("gesture_get_flick_speed"), 2.0);
    EXPECT_EQ(Get("gesture_get_tap_count"), 1.0);
    Call("gesture_tap_count", {Real(0)});
    EXPECT_EQ(Get("gesture_get_tap_count"), 0.0);
    Call("gesture_pinch_angle_away", {Real(30)});
    EXPECT_EQ(Get("gesture_get_pinch_angle_away"), 30.0);
    Call("gesture_rotate_angle", {Real(12.5)});
    EXPECT_EQ(Get("gesture_get_rotate_angle"), 12.5);
}

}  // namespace
