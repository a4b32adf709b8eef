// Keyboard and mouse events of instances from the frame's input state: the
// key's own events, then the any-key or no-key event of each of the three
// types; the global mouse events and their order.
#include <cstring>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Input/Gamepad.h"
#include "Files/Input/IO_State.h"
#include "Files/Run/IO_Events.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Window/Window.h"
#include "Window/WindowDisplay.h"
#include "host/window/Window.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// These two share the subtype field with real key codes. They cannot clash, since codes below 8
// never run an event of their own.
constexpr int32_t kNoKey = 0;
constexpr int32_t kAnyKey = 1;

// Tests write the frame's input state directly and call the handler themselves, so no device or
// message loop takes part and each call stands for one frame.
class InputEventsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        memset(&g_IOFrame, 0, sizeof(g_IOFrame));
    }
    void TearDown() override
    {
        // The input state is global, so a key left down here would be seen by whatever reads it
        // next.
        memset(&g_IOFrame, 0, sizeof(g_IOFrame));
        InstancesTest::TearDown();
    }

    // One frame's keys: held, pressed and released codes.
    std::vector<std::string> KeyboardFrame(std::vector<int> held, std::vector<int> pressed, std::vector<int> released)
    {
        // Each frame replaces the three key arrays completely, so a key stays held only if the
        // test names it again. The any-key flags are not touched here; a test that sets one has to
        // clear it.
        memset(g_IOFrame.keyHeld, 0, sizeof(g_IOFrame.keyHeld));
        memset(g_IOFrame.keyPressed, 0, sizeof(g_IOFrame.keyPressed));
        memset(g_IOFrame.keyReleased, 0, sizeof(g_IOFrame.keyReleased));
        for (int k : held)
            g_IOFrame.keyHeld[k] = 1;
        for (int k : pressed)
            g_IOFrame.keyPressed[k] = 1;
        for (int k : released)
            g_IOFrame.keyReleased[k] = 1;
        // Cleared just before the handler, so the result holds this frame's events and nothing
        // from the start of the game.
        g_TestEvents.log.clear();
        HandleKeyboard();
        return g_TestEvents.log;
    }

    // Gives one instance twelve events: for each of the three types the keys A and B, the any-key
    // form and the no-key form. A log entry such as "pressAny:100001" names type, form and
    // instance.
    void StartKeyboardGame()
    {
        std::vector<ObjectEventDesc> events;
        for (int32_t type : {EVENT_KEYBOARD, EVENT_KEY_PRESS, EVENT_KEY_RELEASE}) {
            const std::string name = type == EVENT_KEYBOARD ? "key" : type == EVENT_KEY_PRESS ? "press" : "release";
            events.push_back(Log(type, 'A', name + "A"));
            events.push_back(Log(type, 'B', name + "B"));
            events.push_back(Log(type, kAnyKey, name + "Any"));
            events.push_back(Log(type, kNoKey, name + "None"));
        }
        Start({ObjectNamed("keys", events)}, {RoomWith({Placed(0, 100001)})});
    }
};

// The handler goes key by key and runs held, pressed and released for one code before the next.
// After the keys, each type runs exactly one of its any-key and no-key forms.
TEST_F(InputEventsTest, KeyEventsAndTheAnyOrNoKeyEventOfEachType)
{
    StartKeyboardGame();
    using Log = std::vector<std::string>;
    // An idle frame is not silent: with no key in a type's array, its no-key event runs, and does
    // so for all three types.
    EXPECT_EQ(KeyboardFrame({}, {}, {}), (Log{"keyNone:100001", "pressNone:100001", "releaseNone:100001"}));
    EXPECT_EQ(KeyboardFrame({'A'}, {'A'}, {}),
              (Log{"keyA:100001", "pressA:100001", "keyAny:100001", "pressAny:100001", "releaseNone:100001"}));
    // A key held on counts for the held type alone, so the press type falls back to its no-key
    // form although A is still down.
    EXPECT_EQ(KeyboardFrame({'A'}, {}, {}),
              (Log{"keyA:100001", "keyAny:100001", "pressNone:100001", "releaseNone:100001"}));
    // A key pressed and let go between two frames counts as held in that frame.
    EXPECT_EQ(KeyboardFrame({}, {'B'}, {'A', 'B'}),
              (Log{"releaseA:100001", "keyB:100001", "pressB:100001", "releaseB:100001", "keyAny:100001",
                   "pressAny:100001", "releaseAny:100001"}));
}

TEST_F(InputEventsTest, CodesBelowEightAndThePlaybackFlags)
{
    StartKeyboardGame();
    using Log = std::vector<std::string>;
    // Codes 0 to 7 never run their own events, nor make the any-key form.
    EXPECT_EQ(KeyboardFrame({kAnyKey, 5}, {kAnyKey}, {}),
              (Log{"keyNone:100001", "pressNone:100001", "releaseNone:100001"}));
    // Input playback forces the any-key forms: held, released, pressed.
    g_IOFrame.anyKey[2] = 1;
    // This one flag brings the any-key form of both held and pressed, with no key in the arrays,
    // while the release type still takes its no-key form.
    EXPECT_EQ(KeyboardFrame({}, {}, {}), (Log{"keyAny:100001", "pressAny:100001", "releaseNone:100001"}));
    // KeyboardFrame leaves the flags alone, so the first must be cleared by hand before the second
    // can be seen on its own.
    g_IOFrame.anyKey[2] = 0;
    g_IOFrame.anyKey[1] = 1;
    EXPECT_EQ(KeyboardFrame({}, {}, {}), (Log{"keyNone:100001", "pressNone:100001", "releaseAny:100001"}));
}

// Global mouse events; the instances have no sprite, so the pointer is never over them.
class MouseEventsTest : public InputEventsTest {
protected:
    // HandleMouse asks the window and does nothing while it is hidden, so these tests need a real
    // one, made offscreen and then shown.
    void SetUp() override
    {
        InputEventsTest::SetUp();
        g_WindowSettings = WindowSettings{};
        g_WindowSettings.offscreen = true;
        Win32_CreateMainWindow(320, 240);
        Window_Handle()->Show(1);
    }
    void TearDown() override
    {
        // Goes in the reverse of the set-up: first the window, then what came with it, then the
        // base fixture.
        Win32_DestroyWindow(Window_Handle());
        // Making the window made the gamepads.
        Gamepad_Shutdown();
        InputEventsTest::TearDown();
    }

    // Buttons are numbered from 1 as in the game's own constants, while the arrays count from 0,
    // so the left button, 1, lands in element 0.
    std::vector<std::string> MouseFrame(std::vector<int> held, std::vector<int> pressed, std::vector<int> released,
                                        bool wheelUp = false)
    {
        memset(g_IOFrame.mouseHeld, 0, sizeof(g_IOFrame.mouseHeld));
        memset(g_IOFrame.mousePressed, 0, sizeof(g_IOFrame.mousePressed));
        memset(g_IOFrame.mouseReleased, 0, sizeof(g_IOFrame.mouseReleased));
        for (int b : held)
            g_IOFrame.mouseHeld[b - 1] = 1;
        for (int b : pressed)
            g_IOFrame.mousePressed[b - 1] = 1;
        for (int b : released)
            g_IOFrame.mouseReleased[b - 1] = 1;
        // Written on every call, so a wheel turn lasts for one frame only.
        g_IOFrame.wheelUp[0] = wheelUp;
        g_TestEvents.log.clear();
        HandleMouse();
        return g_TestEvents.log;
    }

    // The version picks the order in which held and pressed events run. The two instances stand
    // far apart, so a pointer can be over one and not the other.
    void StartMouseGame(int32_t majorVersion)
    {
        std::vector<ObjectEventDesc> events;
        const std::pair<int32_t, const char*> subtypes[] = {
            {0, "leftAtPointer"}, {3, "noButtonAtPointer"}, {4, "leftPressedAtPointer"},
            {12, "anyPressed"},   {13, "anyReleased"},      {50, "left"},
            {51, "right"},        {53, "leftPressed"},      {54, "rightPressed"},
            {56, "leftReleased"}, {60, "wheelUp"},          {61, "wheelDown"}};
        for (const auto& [subtype, name] : subtypes)
            events.push_back(Log(EVENT_MOUSE, subtype, name));
        Start({ObjectNamed("mouse", events)}, {RoomWith({Placed(0, 100001, 10, 10), Placed(0, 100002, 200, 200)})},
              majorVersion);
    }
};

// An event reaches both instances before the next event starts, so the log pairs 100001 and 100002
// throughout.
TEST_F(MouseEventsTest, GlobalEventsReachEveryInstanceInTheNewOrder)
{
    StartMouseGame(2);
    using Log = std::vector<std::string>;
    EXPECT_EQ(MouseFrame({}, {}, {}), Log{}) << "no button: the pointer event only, over nobody";
    // The any-button event runs once for each pressed button, directly before that button's own
    // event, hence twice here. Held buttons follow after all presses, and the wheel comes last.
    EXPECT_EQ(MouseFrame({1, 2}, {1, 2}, {}, true),
              (Log{"anyPressed:100001", "anyPressed:100002", "leftPressed:100001", "leftPressed:100002",
                   "anyPressed:100001", "anyPressed:100002", "rightPressed:100001", "rightPressed:100002",
                   "left:100001", "left:100002", "right:100001", "right:100002", "wheelUp:100001", "wheelUp:100002"}));
    EXPECT_EQ(MouseFrame({}, {}, {1}),
              (Log{"anyReleased:100001", "anyReleased:100002", "leftReleased:100001", "leftReleased:100002"}));
}

TEST_F(MouseEventsTest, OldGamesRunTheHeldButtonsFirstAndAHiddenWindowRunsNothing)
{
    StartMouseGame(1);
    using Log = std::vector<std::string>;
    // The same input in a version 1 game puts the held event in front of the two press events.
    EXPECT_EQ(MouseFrame({1}, {1}, {}),
              (Log{"left:100001", "left:100002", "anyPressed:100001", "anyPressed:100002", "leftPressed:100001",
                   "leftPressed:100002"}));
    // The input is the same as before, so the empty log can only come from the hidden window.
    Window_Handle()->Show(0);
    EXPECT_EQ(MouseFrame({1}, {1}, {}), Log{});
}

// The pointer events: instance 100001 wears a 16 by 16 block at (10, 10), 100002
// stands far away; a back buffer as large as the room maps the window onto it one to one.
class PointerEventsTest : public MouseEventsTest {
protected:
    void SetUp() override
    {
        MouseEventsTest::SetUp();
        // The pointer is given in window coordinates and mapped through these sizes. Without them
        // a point such as (17, 12) would not be known to fall on the same room position.
        g_Display.displayWidth = 640;
        g_Display.displayHeight = 480;
    }
    void TearDown() override
    {
        g_Display = GR_DisplaySizes{};
        MouseEventsTest::TearDown();
        Sprite_FreeAll();
    }

    // The block is made after the start and given to 100001 alone. Placed at (10, 10), it covers
    // 10 to 25 in both directions.
    void StartWithBlock()
    {
        StartMouseGame(2);
        const int32_t block = Sprite_AddEmpty();
        const std::vector<uint32_t> pixels(16 * 16, 0xFF0000FFu);
        Sprite_Get(block)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 16, 16, 1, false, true,
                                          false, 0, 0, true);
        Instance_FindById(100001)->SetSpriteIndex(block);
    }

    // The position stays until it is set again, because MouseFrame does not reset it; several
    // frames can follow one call.
    void PointAt(int32_t x, int32_t y)
    {
        g_IOFrame.deviceX[0] = x;
        g_IOFrame.deviceY[0] = y;
    }
};

TEST_F(PointerEventsTest, APressInsideRunsTheInstanceEventOncePlusTheGlobalOne)
{
    StartWithBlock();
    using Log = std::vector<std::string>;
    PointAt(17, 12);
    // For both pressed and held, the event at the pointer comes before the global ones, and
    // presses are finished before held buttons start. Only 100001 gets the pointer's events, while
    // the global ones reach both.
    EXPECT_EQ(MouseFrame({1}, {1}, {}),
              (Log{"leftPressedAtPointer:100001", "anyPressed:100001", "anyPressed:100002", "leftPressed:100001",
                   "leftPressed:100002", "leftAtPointer:100001", "left:100001", "left:100002"}));
    EXPECT_EQ(MouseFrame({1}, {}, {}), (Log{"leftAtPointer:100001", "left:100001", "left:100002"}))
        << "held on: no second press";
    // A click between two frames: pressed, held for that frame and released at once.
    EXPECT_EQ(MouseFrame({}, {1}, {1}),
              (Log{"leftPressedAtPointer:100001", "anyPressed:100001", "anyPressed:100002", "leftPressed:100001",
                   "leftPressed:100002", "leftAtPointer:100001", "left:100001", "left:100002", "anyReleased:100001",
                   "anyReleased:100002", "leftReleased:100001", "leftReleased:100002"}));
}

TEST_F(PointerEventsTest, OnlyTheInstanceUnderThePointerGetsItsEvents)
{
    StartWithBlock();
    using Log = std::vector<std::string>;
    struct Case {
        const char* where;
        int32_t x, y;
        Log idle;
    };
    // The block starts at 10 and is 16 wide, so 25 is its last pixel and 26 is already outside.
    // The far instance has no sprite and so no area to hit, even exactly at its position.
    const Case cases[] = {
        {"inside", 10, 10, {"noButtonAtPointer:100001"}},
        {"last pixel inside", 25, 25, {"noButtonAtPointer:100001"}},
        {"right edge is outside", 26, 12, {}},
        {"on the far instance, which has no sprite", 200, 200, {}},
    };
    for (const Case& c : cases) {
        PointAt(c.x, c.y);
        EXPECT_EQ(MouseFrame({}, {}, {}), c.idle) << c.where;
        // The same frame again: the no-button event goes on as long as the pointer rests there and
        // is not tied to its arrival.
        EXPECT_EQ(MouseFrame({}, {}, {}), c.idle) << c.where << ", every frame";
    }
    // This point is beyond the block's last pixel at 25, so none of the events at the pointer may
    // appear.
    PointAt(40, 40);
    EXPECT_EQ(MouseFrame({1}, {1}, {}),
              (Log{"anyPressed:100001", "anyPressed:100002", "leftPressed:100001", "leftPressed:100002", "left:100001",
                   "left:100002"}))
        << "a press outside runs only the global events";
}

}  // namespace
