// The virtual-key builtins over the slot table, and the recorder driven by
// its three builtins: a recorded click saved and replayed.
#include <filesystem>

#include "Files/Base/Random.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/InputRecorder.h"
#include "Files/Input/VirtualKeys.h"
#include "Platform/ErrorPrint.h"
#include "tests/vexa/VexaTestSupport.h"

namespace {

using namespace vexatest;

// Each test gets a freshly created slot table, so the first key added takes handle 1. Freeing the
// slots in TearDown keeps one test's keys from showing up in the next.
class VexaVirtualKeyTest : public VexaTest {
protected:
    void SetUp() override
    {
        VexaTest::SetUp();
        IO_VirtualKeyCreateSlots();
    }
    void TearDown() override { IO_VirtualKeyFreeSlots(); }

    // Calls the builtin by name, as compiled code does, and returns the handle it gives. A result
    // that is not a real comes back as -12345, which matches no expected handle.
    static double Add(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key)
    {
        return RealOf(Call("virtual_key_add", {Real(x), Real(y), Real(w), Real(h), Real(key)}));
    }
};

TEST_F(VexaVirtualKeyTest, AddFillsTheFirstFreeSlotUntilNoneIsLeft)
{
    ASSERT_EQ(Add(10, 20, 30, 40, 65), 1);
    const VirtualKey& key = g_VirtualKeys.slots[0];
    EXPECT_EQ(key.flags, VIRTUAL_KEY_IN_USE) << "in use, not shown";
    // The slot stores edges rather than sizes: 10 + 30 gives right 40, and 20 + 40 gives bottom
    // 60.
    EXPECT_EQ(key.right, 40);
    EXPECT_EQ(key.bottom, 60);
    EXPECT_EQ(key.key, 65);
    EXPECT_EQ(key.button, 0);
    // Handle 1 is already taken, so the count starts at 2. Adding by the other name proves that
    // both builtins fill the same table.
    for (int32_t handle = 2; handle <= VIRTUAL_KEY_SLOTS; ++handle)
        ASSERT_EQ(RealOf(Call("Vexa_AddVirtualKey", {Real(0), Real(0), Real(1), Real(1), Real(1)})), handle);
    EXPECT_EQ(Add(0, 0, 1, 1, 1), -1);
    // With the table full, handle 7 is the only one the next add can return.
    Call("virtual_key_delete", {Real(7)});
    EXPECT_EQ(Add(0, 0, 1, 1, 1), 7) << "a deleted slot is reused";
}

TEST_F(VexaVirtualKeyTest, ShowAndHideChangeOnlyTheShownBit)
{
    Add(0, 0, 1, 1, 65);
    Call("virtual_key_show", {Real(1)});
    EXPECT_EQ(g_VirtualKeys.slots[0].flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_SHOWN);
    Call("Vexa_HideVirtualKey", {Real(1)});
    EXPECT_EQ(g_VirtualKeys.slots[0].flags, VIRTUAL_KEY_IN_USE);
    // Handle 5 is slots[4], since handles count from 1. It was never added, yet the call sets its
    // shown bit without the in-use bit.
    Call("Vexa_ShowVirtualKey", {Real(5)});
    EXPECT_EQ(g_VirtualKeys.slots[4].flags, VIRTUAL_KEY_SHOWN) << "a free slot is not checked";
}

// Held at file scope because the report function is a plain function pointer and has no context to
// carry a string.
std::string g_Reported;

void CollectReport(const char* message)
{
    g_Reported += message;
}

TEST_F(VexaVirtualKeyTest, HandlesOutsideTheTableAreReported)
{
    Add(0, 0, 1, 1, 65);
    Error_SetReportFunction(CollectReport);
    for (const char* name : {"virtual_key_delete", "virtual_key_show", "virtual_key_hide"}) {
        // Zero is just below the first handle. 2147483648 is one past INT32_MAX, -2147483648 is
        // INT32_MIN itself, and NaN compares false with every bound.
        for (double handle : {0.0, 129.0, 2147483648.0, -2147483648.0, double(NAN)}) {
            g_Reported.clear();
            Call(name, {Real(handle)});
            EXPECT_NE(g_Reported.find("Illegal virtual key handle"), std::string::npos) << name << " " << handle;
        }
    }
    // The collector is taken out again so that later tests do not report into g_Reported.
    Error_SetReportFunction(nullptr);
    EXPECT_EQ(g_VirtualKeys.slots[0].flags, VIRTUAL_KEY_IN_USE);
}

// A key whose corner lies past the int32 range ends at the range's end.
TEST_F(VexaVirtualKeyTest, EdgesPastTheIntegerRangeStopAtItsEnd)
{
    // The sums would be 4294967294 for the right edge and -4294967296 for the bottom, so a
    // wrapping addition would give neither expected value.
    Add(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 65);
    EXPECT_EQ(g_VirtualKeys.slots[0].right, INT32_MAX);
    EXPECT_EQ(g_VirtualKeys.slots[0].bottom, INT32_MIN);
}

class VexaPlaybackTest : public VexaTest {
protected:
    void SetUp() override
    {
        VexaTest::SetUp();
        // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
        std::string pattern = (std::filesystem::temp_directory_path() / "lx_playback_XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        file = m_dir + "/click.rec";
        // Saving needs the directory in the write list and replaying needs it in the read list.
        FileSandbox_AddPath(&g_FileSandboxRead, m_dir.c_str(), true);
        FileSandbox_AddPath(&g_FileSandboxWrite, m_dir.c_str(), true);
        IO_Init();
        IO_Update();
    }
    void TearDown() override
    {
        // The recorder is a global, so it is reset here to keep a recording or playback from
        // running into the next test.
        g_InputRecorder.Reset();
        IO_Shutdown();
        Async_FreeAll();
        std::filesystem::remove_all(m_dir);
    }

    std::string file;

private:
    std::string m_dir;
};

TEST_F(VexaPlaybackTest, ARecordedClickIsSavedAndReplayed)
{
    TestConsole lines{g_pDebugConsole};
    Call("qnc_record_input_playback", {Real(INPUT_RECORD_MOUSE)});
    // Each IO_Update closes one frame: the first is recorded empty, the second holds the press and
    // the third the release. The replay below must show them in the same three steps.
    IO_Update();
    IO_OnMouseButtonDown(1, 12, 34);
    IO_Update();
    IO_OnMouseButtonUp(1, 12, 34);
    IO_Update();
    Call("qnc_save_input_playback", {Str(file.c_str())});
    ASSERT_TRUE(std::filesystem::exists(file)) << lines.Text();

    Call("qnc_input_playback", {Str(file.c_str())});
    ASSERT_TRUE(g_InputRecorder.playing) << lines.Text();
    IO_Update();
    EXPECT_EQ(IO_MouseButtonPressed(1, 0), 0);
    IO_Update();
    EXPECT_EQ(IO_MouseButtonPressed(1, 0), 1);
    IO_Update();
    EXPECT_EQ(IO_MouseButtonReleased(1, 0), 1);
}

}  // namespace
