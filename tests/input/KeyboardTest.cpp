// Key messages between frames and the flags each frame sees.
#include <string>
#include <vector>

#include "tests/support/InputTestSupport.h"

using host::VK_LCONTROL;
using host::VK_LMENU;
using host::VK_LSHIFT;
using host::VK_RCONTROL;
using host::VK_RMENU;
using host::VK_RSHIFT;

namespace {

// One frame: the key messages before it ('D' key down, 'U' key up; a 'D'
// while the key is down is an auto-repeat) and what the frame then sees.
struct KeyFrame {
    const char* messages;
    // The flags are 0 or 1; pressed and released can both be 1 in one frame, and held tells how
    // the key ended.
    uint8_t held;
    uint8_t pressed;
    uint8_t released;
};

struct KeyCase {
    const char* name;
    std::vector<KeyFrame> frames;
};

class KeyFlagsTest : public InputFixture { };

TEST_F(KeyFlagsTest, MessagesBetweenFramesBecomeOneFrameOfEdges)
{
    const KeyCase cases[] = {
        {"press and release between two frames", {{"DU", 0, 1, 1}, {"", 0, 0, 0}}},
        {"held across frames", {{"D", 1, 1, 0}, {"", 1, 0, 0}, {"", 1, 0, 0}, {"U", 0, 0, 1}, {"", 0, 0, 0}}},
        {"auto-repeat never presses again", {{"DDD", 1, 1, 0}, {"DD", 1, 0, 0}, {"U", 0, 0, 1}}},
        {"released and pressed again between frames", {{"D", 1, 1, 0}, {"UD", 1, 1, 1}, {"", 1, 0, 0}}},
        {"released twice", {{"D", 1, 1, 0}, {"U", 0, 0, 1}, {"U", 0, 0, 1}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture. The fourth ends with A still down, so without this reset
        // the first D of the fifth would count as an auto-repeat and give pressed 0 instead of 1.
        IO_Clear();
        host::KeyState_Clear();
        int frame = 0;
        for (const KeyFrame& f : c.frames) {
            SCOPED_TRACE(frame++);
            for (const char* m = f.messages; *m; ++m)
                Key('A', *m == 'D');
            Frame();
            EXPECT_EQ(IO_KeyDown('A'), f.held);
            EXPECT_EQ(IO_KeyPressed('A'), f.pressed);
            // A second U with the key already up still reports a release: the flag follows the
            // message, not a change of state.
            EXPECT_EQ(IO_KeyReleased('A'), f.released);
        }
    }
}

TEST_F(KeyFlagsTest, ReleasingATappedKeyGivesTheHeldKeyBack)
{
    Key('A', true);
    Key('B', true);
    Frame();
    EXPECT_EQ(IO_GetKeyboardKey(), 'B');
    // The current key falls back to A, which is still held, while the last key stays B because
    // releases do not change it.
    Key('B', false);
    Frame();
    EXPECT_EQ(IO_GetKeyboardKey(), 'A');
    EXPECT_EQ(IO_GetLastKey(), 'B');
    Key('A', false);
    Frame();
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 'B');
}

TEST_F(KeyFlagsTest, ModifiersSetTheSharedAndTheSideCode)
{
    struct Case {
        uint8_t key;
        int32_t shared;
        int32_t side;
        int32_t otherSide;
    };
    const Case cases[] = {
        {VK_RMENU, 18, 0xA5, 0xA4},
        {VK_LMENU, 18, 0xA4, 0xA5},
        {VK_RCONTROL, 17, 0xA3, 0xA2},
        {VK_LCONTROL, 17, 0xA2, 0xA3},
        // Shift messages carry 16 only; the frame reads the side from the key state.
        {VK_LSHIFT, 16, 0xA0, 0xA1},
        {VK_RSHIFT, 16, 0xA1, 0xA0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Key(c.key, true);
        Frame();
        EXPECT_EQ(IO_KeyDown(c.shared), 1);
        EXPECT_EQ(IO_KeyPressed(c.side), 1);
        EXPECT_EQ(IO_KeyDown(c.side), 1);
        // The shared code must not light both sides: right Alt sets 18 and 0xA5 but leaves 0xA4 at
        // 0.
        EXPECT_EQ(IO_KeyDown(c.otherSide), 0);
        Key(c.key, false);
        Frame();
        EXPECT_EQ(IO_KeyDown(c.shared), 0);
        EXPECT_EQ(IO_KeyReleased(c.shared), 1);
        EXPECT_EQ(IO_KeyReleased(c.side), 1);
        EXPECT_EQ(IO_KeyReleased(c.otherSide), 0);
        Frame();
        EXPECT_EQ(IO_KeyReleased(c.side), 0);
    }
}

TEST_F(KeyFlagsTest, KeyMapRedirectsAndAMappingPast255DropsTheKey)
{
    IO_SetKeyMap('A', 'B');
    // The map accepts 300, but no key flag has that code, so C gives nothing. C comes after A, yet
    // the last key is still B.
    IO_SetKeyMap('C', 300);
    Key('A', true);
    Key('C', true);
    Frame();
    EXPECT_EQ(IO_KeyDown('B'), 1);
    EXPECT_EQ(IO_KeyDown('A'), 0);
    EXPECT_EQ(IO_KeyDown('C'), 0);
    EXPECT_EQ(IO_GetLastKey(), 'B');
    // A code outside 0 to 255 comes back unchanged.
    EXPECT_EQ(IO_GetKeyMap(-1), -1);
    EXPECT_EQ(IO_GetKeyMap(256), 256);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_GetKeyMap('C'), 'C');
}

TEST_F(KeyFlagsTest, InputBeforeTheFirstFrameIsDropped)
{
    // IO_Init returns to the state before the first frame, so a press that arrives ahead of that
    // frame sets neither flag.
    IO_Init();
    Key('A', true);
    Frame();
    EXPECT_EQ(IO_KeyDown('A'), 0);
    EXPECT_EQ(IO_KeyPressed('A'), 0);
}

TEST_F(KeyFlagsTest, ScriptSettersLastAsLongAsThePartSays)
{
    Key('A', true);
    Frame();
    IO_SetKeyboardKey('Q');
    EXPECT_EQ(IO_GetKeyboardKey(), 'Q');
    // 256 is out of range and ignored, so Q stays.
    IO_SetKeyboardKey(256);
    EXPECT_EQ(IO_GetKeyboardKey(), 'Q');
    Frame();
    EXPECT_EQ(IO_GetKeyboardKey(), 'A');  // the next frame's copy replaces it

    // A is still down, so the 0 read below comes from this call and not from a release.
    IO_SetLastKey('Z');
    Frame();
    EXPECT_EQ(IO_GetLastKey(), 'Z');  // both sides
    EXPECT_EQ(IO_GetKeyboardKey(), 0);  // the message side's current key went
}

TEST_F(KeyFlagsTest, QueriesOutOfRangeReadZero)
{
    // Keys run from 0 to 255, mouse buttons from 1 to 5 and devices from 0 to 9; each call goes
    // one step past an end.
    EXPECT_EQ(IO_KeyDown(-1), 0);
    EXPECT_EQ(IO_KeyPressed(256), 0);
    EXPECT_EQ(IO_MouseButtonDown(0, 0), 0);
    EXPECT_EQ(IO_MouseButtonDown(6, 0), 0);
    EXPECT_EQ(IO_MouseButtonPressed(1, 10), 0);
    EXPECT_EQ(IO_WheelUp(-1), 0);
    EXPECT_EQ(IO_GetMouseButton(10), 0);
}

}  // namespace
