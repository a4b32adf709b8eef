// Keyboard events of instances from the frame's input state: the key's own
// events, then the any-key or no-key event of each of the three types.
#include <cstring>

#include "Files/IO/IO_Events.h"
#include "Files/IO/IO_State.h"
#include "tests/instances/InstancesTestSupport.h"

namespace {

using namespace lxdata;

constexpr int32_t kNoKey = 0;
constexpr int32_t kAnyKey = 1;

class InputEventsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        memset(&g_IOFrame, 0, sizeof(g_IOFrame));
    }
    void TearDown() override
    {
        memset(&g_IOFrame, 0, sizeof(g_IOFrame));
        InstancesTest::TearDown();
    }

    // One frame's keys: held, pressed and released codes.
    std::vector<std::string> KeyboardFrame(std::vector<int> held, std::vector<int> pressed, std::vector<int> released)
    {
        memset(g_IOFrame.keyHeld, 0, sizeof(g_IOFrame.keyHeld));
        memset(g_IOFrame.keyPressed, 0, sizeof(g_IOFrame.keyPressed));
        memset(g_IOFrame.keyReleased, 0, sizeof(g_IOFrame.keyReleased));
        for (int k : held)
            g_IOFrame.keyHeld[k] = 1;
        for (int k : pressed)
            g_IOFrame.keyPressed[k] = 1;
        for (int k : released)
            g_IOFrame.keyReleased[k] = 1;
        g_TestEvents.log.clear();
        HandleKeyboard();
        return g_TestEvents.log;
    }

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

TEST_F(InputEventsTest, KeyEventsAndTheAnyOrNoKeyEventOfEachType)
{
    StartKeyboardGame();
    using Log = std::vector<std::string>;
    EXPECT_EQ(KeyboardFrame({}, {}, {}), (Log{"keyNone:100001", "pressNone:100001", "releaseNone:100001"}));
    EXPECT_EQ(KeyboardFrame({'A'}, {'A'}, {}),
              (Log{"keyA:100001", "pressA:100001", "keyAny:100001", "pressAny:100001", "releaseNone:100001"}));
    EXPECT_EQ(KeyboardFrame({'A'}, {}, {}), (Log{"keyA:100001", "keyAny:100001", "pressNone:100001",
                                                "releaseNone:100001"}));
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
    EXPECT_EQ(KeyboardFrame({}, {}, {}), (Log{"keyAny:100001", "pressAny:100001", "releaseNone:100001"}));
    g_IOFrame.anyKey[2] = 0;
    g_IOFrame.anyKey[1] = 1;
    EXPECT_EQ(KeyboardFrame({}, {}, {}), (Log{"keyNone:100001", "pressNone:100001", "releaseAny:100001"}));
}

}  // namespace
