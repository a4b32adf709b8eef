// The virtual-key table: touches inside a key become key or button input
// (pressed, then held, then released), and the table in a saved state.
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Input/VirtualKeys.h"
#include "tests/support/InputTestSupport.h"

namespace {

constexpr int32_t kKey = 65;
constexpr uint32_t kDown = 0x80000000u;

class VirtualKeysTest : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        g_VirtualKeys.previousHits = 0;
    }
    void TearDown() override
    {
        g_VirtualKeys.windowToGui = m_windowToGui;
        IO_VirtualKeyFreeSlots();
        InputFixture::TearDown();
    }

    static VirtualKey& Add(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key)
    {
        VirtualKey* slot = IO_VirtualKeyFindFree();
        EXPECT_NE(slot, nullptr);
        *slot = VirtualKey{VIRTUAL_KEY_IN_USE, slot->id, x, y, x + w, y + h, w, h, {0, 0}, key, 0};
        return *slot;
    }

    // One frame with these touch points down (window pixels, the identity GUI mapping).
    void TouchFrame(std::initializer_list<std::pair<int32_t, int32_t>> points)
    {
        ProcessMessages();
        int32_t i = 1;
        for (const auto& [x, y] : points)
            g_IOTouchFrame[i++] = IOTouchPoint{kDown, x, y, 0, 0};
        IO_Update();
    }

    struct Edges {
        uint8_t pressed, held, released;
        bool operator==(const Edges&) const = default;
    };
    static Edges KeyEdges(int32_t key) { return {IO_KeyPressed(key), IO_KeyDown(key), IO_KeyReleased(key)}; }

private:
    decltype(g_VirtualKeys.windowToGui) m_windowToGui = g_VirtualKeys.windowToGui;
};

TEST_F(VirtualKeysTest, TouchInsideGivesPressedThenHeldThenReleased)
{
    Add(0, 0, 100, 100, kKey);
    TouchFrame({{99, 99}});
    EXPECT_EQ(KeyEdges(kKey), (Edges{1, 0, 0}));
    TouchFrame({{50, 50}});
    EXPECT_EQ(KeyEdges(kKey), (Edges{0, 1, 0}));
    TouchFrame({});
    EXPECT_EQ(KeyEdges(kKey), (Edges{0, 0, 1}));
    TouchFrame({});
    EXPECT_EQ(KeyEdges(kKey), (Edges{0, 0, 0}));
}

TEST_F(VirtualKeysTest, EdgeOfTheRectangleMisses)
{
    Add(0, 0, 100, 100, kKey);
    TouchFrame({{100, 50}});
    EXPECT_EQ(KeyEdges(kKey), (Edges{0, 0, 0}));
    TouchFrame({{50, 100}});
    EXPECT_EQ(KeyEdges(kKey), (Edges{0, 0, 0}));
}

// A GUI scale the game may set (display_set_gui_maximise takes any real)
// maps window pixels far past 32 bits: such a touch misses every key and the
// conversion stays defined (the sanitizer tree stops at one that is not),
// while a touch that maps inside still hits.
TEST_F(VirtualKeysTest, ATouchTheGuiScaleMapsPast32BitsMissesEveryKey)
{
    struct Scaled {
        static void Map(float x, float y, float* guiX, float* guiY)
        {
            *guiX = x * 1e8f;
            *guiY = y * 1e8f;
        }
    };
    g_VirtualKeys.windowToGui = Scaled::Map;
    Add(0, 0, 100, 100, kKey);
    Add(INT32_MIN, INT32_MIN, 100, 100, kKey + 1);
    TouchFrame({{300, 300}, {-300, -300}});
    EXPECT_EQ(KeyEdges(kKey), (Edges{0, 0, 0}));
    EXPECT_EQ(KeyEdges(kKey + 1), (Edges{0, 0, 0})) << "past the left end is not at it";
    TouchFrame({{0, 0}});
    EXPECT_EQ(KeyEdges(kKey), (Edges{1, 0, 0}));
}

TEST_F(VirtualKeysTest, TwoTouchesOnOneKeyCountOnceAndAreUsedOnce)
{
    Add(0, 0, 100, 100, kKey);
    TouchFrame({{10, 10}, {20, 20}});
    EXPECT_EQ(KeyEdges(kKey), (Edges{1, 0, 0}));
    EXPECT_EQ(g_IOTouchFrame[1].flags, 0u);
    EXPECT_EQ(g_IOTouchFrame[2].flags, 0u);
}

TEST_F(VirtualKeysTest, HiddenShownAndMouseButtonKeys)
{
    VirtualKey& shown = Add(0, 0, 50, 50, kKey);
    shown.flags |= VIRTUAL_KEY_SHOWN;
    Add(100, 0, 50, 50, kKey + 1);  // hidden: reacts all the same
    VirtualKey& button = Add(200, 0, 50, 50, 0);
    button.button = 2;
    Add(300, 0, 50, 50, 0);  // button 0: no button at all
    TouchFrame({{10, 10}, {110, 10}, {210, 10}, {310, 10}});
    EXPECT_EQ(KeyEdges(kKey), (Edges{1, 0, 0}));
    EXPECT_EQ(KeyEdges(kKey + 1), (Edges{1, 0, 0}));
    EXPECT_EQ(IO_MouseButtonPressed(2, 0), 1);
    for (int32_t b = 1; b <= IO_MOUSE_BUTTONS; ++b) {
        if (b == 2)
            continue;
        EXPECT_EQ(IO_MouseButtonPressed(b, 0) | IO_MouseButtonDown(b, 0), 0) << b;
    }
}

TEST_F(VirtualKeysTest, TheThirtyThirdSlotNeverHits)
{
    for (int32_t i = 0; i < 32; ++i)
        Add(1000, 1000, 1, 1, 1);
    Add(0, 0, 100, 100, kKey);
    TouchFrame({{10, 10}});
    EXPECT_EQ(KeyEdges(kKey), (Edges{0, 0, 0}));
}

TEST_F(VirtualKeysTest, RealMouseTouchGoesThroughTheTouchTable)
{
    Add(0, 0, 100, 100, kKey);
    window->InputMouseButton(1, true, 30, 40);
    ProcessMessages();
    IO_CopyTouchSnapshot();
    IO_Update();
    EXPECT_EQ(IO_KeyPressed(kKey), 1);
}

// A click down and up before the frame's snapshot presses the key for that
// frame and releases it in the next, as a click held over a frame does.
TEST_F(VirtualKeysTest, AClickBetweenTwoFramesGivesTheKeyItsEdges)
{
    Add(0, 0, 100, 100, kKey);
    const auto click = [this](int32_t x, bool down) {
        window->InputMouseMove(x, 40);
        window->InputMouseButton(1, down, x, 40);
    };
    const auto frame = [] {
        ProcessMessages();
        IO_CopyTouchSnapshot();
        IO_Update();
        return KeyEdges(kKey);
    };
    click(30, true);
    click(30, false);
    EXPECT_EQ(frame(), (Edges{1, 0, 0}));
    EXPECT_EQ(frame(), (Edges{0, 0, 1}));
    EXPECT_EQ(frame(), (Edges{0, 0, 0}));
    // Outside the key, nothing.
    click(130, true);
    click(130, false);
    EXPECT_EQ(frame(), (Edges{0, 0, 0}));
    // Held over a frame: pressed, held, then released.
    click(30, true);
    EXPECT_EQ(frame(), (Edges{1, 0, 0}));
    EXPECT_EQ(frame(), (Edges{0, 1, 0}));
    click(30, false);
    EXPECT_EQ(frame(), (Edges{0, 0, 1}));
}

// A click that came and went before the frame counts on the key it was made
// on, also when the mouse moved on to another key before the frame.
TEST_F(VirtualKeysTest, AClickBetweenTwoFramesCountsWhereItWasMade)
{
    Add(0, 0, 100, 100, kKey);
    Add(120, 0, 100, 100, kKey + 1);
    window->InputMouseMove(30, 40);
    window->InputMouseButton(1, true, 30, 40);
    window->InputMouseButton(1, false, 30, 40);
    window->InputMouseMove(150, 40);
    ProcessMessages();
    IO_CopyTouchSnapshot();
    IO_Update();
    EXPECT_EQ(KeyEdges(kKey), (Edges{1, 0, 0}));
    EXPECT_EQ(KeyEdges(kKey + 1), (Edges{0, 0, 0}));
}

TEST_F(VirtualKeysTest, DeleteClearAllAndFindFree)
{
    VirtualKey& first = Add(0, 0, 1, 1, kKey);
    Add(0, 0, 1, 1, kKey);
    IO_VirtualKeyDelete(first.id);
    IO_VirtualKeyDelete(-1);
    IO_VirtualKeyDelete(VIRTUAL_KEY_SLOTS);
    EXPECT_EQ(IO_VirtualKeyFindFree(), &first);
    IO_VirtualKeyClearAll();
    for (int32_t i = 0; i < VIRTUAL_KEY_SLOTS; ++i)
        EXPECT_EQ(g_VirtualKeys.slots[i].flags, 0);
}

class VirtualKeysStateTest : public VirtualKeysTest {
protected:
    void SetUp() override
    {
        VirtualKeysTest::SetUp();
        buffer = new Buffer_Standard(1024, BUFFER_GROW, 1);
    }
    void TearDown() override
    {
        delete buffer;
        VirtualKeysTest::TearDown();
    }
    void WriteS32(int32_t value)
    {
        RValue v;
        RValue_SetReal(&v, value);
        buffer->Write(BUFFER_S32, &v);
    }
    IBuffer* buffer = nullptr;
};

TEST_F(VirtualKeysStateTest, SaveAndLoadRestoreFlagsAndRectangles)
{
    VirtualKey& key = Add(5, 6, 70, 80, kKey);
    key.flags |= VIRTUAL_KEY_SHOWN;
    VirtualKey& button = Add(1, 2, 3, 4, 0);
    button.button = 3;
    const VirtualKey savedKey = key;
    const VirtualKey savedButton = button;
    IO_SaveVirtualKeys(buffer);
    IO_VirtualKeyClearAll();
    key.left = 0;
    buffer->Seek(BUFFER_SEEK_START, 0);
    ASSERT_TRUE(IO_LoadVirtualKeys(buffer));
    EXPECT_EQ(memcmp(&key, &savedKey, sizeof(key)), 0);
    EXPECT_EQ(memcmp(&button, &savedButton, sizeof(button)), 0);
    EXPECT_EQ(g_VirtualKeys.count, VIRTUAL_KEY_SLOTS);
}

TEST_F(VirtualKeysStateTest, LoadChecksTheMarkAndHoldsTheCount)
{
    WriteS32(851);
    EXPECT_FALSE(IO_LoadVirtualKeys(buffer));
    // 44 bytes a slot; the buffer holds 300 of them after the two words.
    buffer->Resize(8 + 300 * 44);
    const struct {
        int32_t saved;
        bool loads;
        int32_t kept;
    } cases[] = {{300, true, VIRTUAL_KEY_SLOTS}, {2, true, 2}, {-1, false, 2}, {301, false, 2}};
    for (const auto& c : cases) {
        buffer->Seek(BUFFER_SEEK_START, 0);
        WriteS32(VIRTUAL_KEY_SAVE_MARK);
        WriteS32(c.saved);
        buffer->Seek(BUFFER_SEEK_START, 0);
        EXPECT_EQ(IO_LoadVirtualKeys(buffer), c.loads) << c.saved;
        EXPECT_EQ(g_VirtualKeys.count, c.kept) << c.saved;
    }
}

}  // namespace
