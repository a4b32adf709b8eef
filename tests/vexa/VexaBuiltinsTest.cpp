// The platform family's builtins over the input state, the draw stage's GUI
// settings, the platform services, pause detection and the hash builtins.
#include <cmath>

#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Input/IO_State.h"
#include "Files/Room/DrawStage.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Window/WindowPause.h"
#include "tests/support/LongText.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/vexa/VexaTestSupport.h"

namespace {

using namespace vexatest;

// The tests put values straight into the engine's global state, such as g_IOFrame, g_DrawStage and
// g_Surfaces, call a builtin by name and check its result or the state it changed. Those globals
// outlive a test, so whatever is written to them is put back at the end, by hand or in a fixture's
// TearDown. Answers that depend on the machine are checked only for their kind or range. The hash
// and base64 tests need no such state and compare with fixed texts.
TEST_F(VexaTest, RawDevicePositionsOfTheTenDevicesOnly)
{
    g_IOFrame.deviceX[3] = 17;
    g_IOFrame.deviceY[3] = 29;
    EXPECT_EQ(RealOf(Call("device_mouse_raw_x", {Real(3)})), 17);
    EXPECT_EQ(RealOf(Call("Vexa_MouseYRaw", {Real(3)})), 29);
    // The devices are 0 to 9, so these are the nearest values outside at each end. They read as 0
    // and do not raise an error.
    for (double device : {10.0, -1.0}) {
        EXPECT_EQ(RealOf(Call("device_mouse_raw_x", {Real(device)})), 0) << device;
        EXPECT_EQ(RealOf(Call("device_mouse_raw_y", {Real(device)})), 0) << device;
    }
    g_IOFrame.deviceX[3] = g_IOFrame.deviceY[3] = 0;
}

// The position is multiplied as a row vector, so the translation sits in row 3 and the result is
// rounded down. For x that is 5 + 2 + 3.3 = 10.3, giving 10; for y it is 5 - 1.2 = 3.8, giving 3.
// The off-diagonal 0.1 would expose a transposed matrix.
TEST_F(VexaTest, DevicePositionsOnTheGuiGoThroughTheWindowToGuiMatrix)
{
    g_IOFrame.deviceX[2] = 10;
    g_IOFrame.deviceY[2] = 20;
    Matrix& m = g_DrawStage.windowToGui;
    m = Matrix{};
    m.m[0][0] = 0.5f;
    m.m[1][1] = 0.25f;
    m.m[1][0] = 0.1f;
    m.m[3][0] = 3.3f;
    m.m[3][1] = -1.2f;
    EXPECT_EQ(RealOf(Call("device_mouse_x_to_gui", {Real(2)})), std::floor(10 * 0.5f + 20 * 0.1f + 3.3f));
    EXPECT_EQ(RealOf(Call("device_mouse_y_to_gui", {Real(2)})), std::floor(20 * 0.25f - 1.2f));
    // A device out of range gives undefined here, unlike the raw positions, which give 0.
    EXPECT_TRUE(Call("device_mouse_x_to_gui", {Real(10)}).IsUndefined());
    EXPECT_TRUE(Call("device_mouse_y_to_gui", {Real(-1)}).IsUndefined());
    g_IOFrame.deviceX[2] = g_IOFrame.deviceY[2] = 0;
    // The name is a reference, so this resets the draw stage's own matrix for the tests that
    // follow.
    m = Matrix{};
}

// The button argument has two special values: 0 asks whether no button is held and -1 whether any
// is. Real buttons count from 1, so button 2 of device 4 is slot 4 * IO_MOUSE_BUTTONS + 1.
TEST_F(VexaTest, DeviceButtonsNoneAnyAndOne)
{
    const int32_t device = 4;
    EXPECT_EQ(RealOf(Call("device_mouse_check_button", {Real(device), Real(0)})), 1) << "none held";
    EXPECT_EQ(RealOf(Call("device_mouse_check_button", {Real(device), Real(-1)})), 0);
    g_IOFrame.mouseHeld[device * IO_MOUSE_BUTTONS + 1] = 1;  // button 2
    EXPECT_EQ(RealOf(Call("device_mouse_check_button", {Real(device), Real(0)})), 0);
    EXPECT_EQ(RealOf(Call("device_mouse_check_button", {Real(device), Real(-1)})), 1);
    EXPECT_EQ(RealOf(Call("device_mouse_check_button", {Real(device), Real(2)})), 1);
    EXPECT_EQ(RealOf(Call("device_mouse_check_button", {Real(device), Real(1)})), 0);
    // A button number that is not held, even a high one, is simply answered with 0.
    EXPECT_EQ(RealOf(Call("device_mouse_check_button", {Real(device), Real(6)})), 0);
    EXPECT_EQ(RealOf(Call("device_mouse_check_button", {Real(0), Real(2)})), 0) << "another device";
    // Held and pressed are separate states: setting the held flag alone does not make the button
    // count as pressed in this frame.
    EXPECT_EQ(RealOf(Call("device_mouse_check_button_pressed", {Real(device), Real(2)})), 0);
    g_IOFrame.mouseHeld[device * IO_MOUSE_BUTTONS + 1] = 0;
}

// Every test here starts from a default draw stage and a 320 by 200 application surface, and
// clears both again so that later tests do not inherit a GUI size.
class GuiSettingsTest : public VexaTest {
protected:
    void SetUp() override
    {
        VexaTest::SetUp();
        g_DrawStage = DrawStageState{};
        g_Surfaces.applicationWidth = 320;
        g_Surfaces.applicationHeight = 200;
    }
    void TearDown() override
    {
        g_DrawStage = DrawStageState{};
        g_Surfaces.applicationWidth = 0;
        g_Surfaces.applicationHeight = 0;
    }
    // The width of -1 means that no GUI size is set. Maximising therefore also has to drop a size
    // set earlier, which is why it is checked along with the scales and offsets.
    static void ExpectMaximised(float sx, float sy, float ox, float oy)
    {
        EXPECT_TRUE(g_DrawStage.guiMaximise);
        EXPECT_EQ(g_DrawStage.guiScaleX, sx);
        EXPECT_EQ(g_DrawStage.guiScaleY, sy);
        EXPECT_EQ(g_DrawStage.guiOffsetX, ox);
        EXPECT_EQ(g_DrawStage.guiOffsetY, oy);
        EXPECT_EQ(g_DrawStage.guiWidth, -1);
    }
};

// The arguments are x scale, y scale, x offset and y offset, and those left out take the defaults
// 1, 1 and no offset.
TEST_F(GuiSettingsTest, MaximiseTakesWhatIsGivenAndMinusOneTwiceMeansTheDefaults)
{
    Call("display_set_gui_maximise", {Real(3), Real(4), Real(5), Real(6)});
    ExpectMaximised(3, 4, 5, 6);
    Call("display_set_gui_maximise", {Real(-1), Real(-1)});
    ExpectMaximised(1, 1, GUI_NO_OFFSET, GUI_NO_OFFSET);
    Call("display_set_gui_maximize", {Real(2)});
    ExpectMaximised(2, 1, GUI_NO_OFFSET, GUI_NO_OFFSET);
    // With an offset given as well, the pair of -1 is no longer a request for the defaults and is
    // stored as the scales themselves.
    Call("display_set_gui_maximise", {Real(-1), Real(-1), Real(7)});
    ExpectMaximised(-1, -1, 7, GUI_NO_OFFSET);
    Call("display_set_gui_maximise");
    ExpectMaximised(1, 1, GUI_NO_OFFSET, GUI_NO_OFFSET);
}

// While no size is set, the getters answer with the application surface's size. Setting 100 by 50
// fixes the answer, so a surface widened to 640 has no effect until maximising clears the size
// again.
TEST_F(GuiSettingsTest, TheGuiSizeFollowsTheApplicationSurfaceUntilSetAndAfterMaximise)
{
    EXPECT_EQ(RealOf(Call("display_get_gui_width")), 320);
    EXPECT_EQ(RealOf(Call("display_get_gui_height")), 200);
    EXPECT_EQ(RealOf(Call("display_set_gui_size", {Real(100), Real(50)})), 0);
    EXPECT_EQ(RealOf(Call("display_get_gui_width")), 100);
    EXPECT_EQ(RealOf(Call("display_get_gui_height")), 50);
    EXPECT_FALSE(g_DrawStage.guiMaximise);
    g_Surfaces.applicationWidth = 640;
    EXPECT_EQ(RealOf(Call("display_get_gui_width")), 100);
    Call("display_set_gui_maximise");
    EXPECT_EQ(RealOf(Call("display_get_gui_width")), 640);
    EXPECT_EQ(RealOf(Call("display_get_gui_height")), 200);
}

// The size is recorded at the moment the surface is switched off, so that it can be recreated just
// as large.
TEST_F(GuiSettingsTest, SwitchingTheApplicationSurfaceOffKeepsItsSizeForItsReturn)
{
    EXPECT_EQ(RealOf(Call("application_surface_is_enabled")), 1);
    Call("application_surface_enable", {Real(0)});
    EXPECT_EQ(RealOf(Call("application_surface_is_enabled")), 0);
    EXPECT_EQ(g_DrawStage.restoreWidth, 320);
    EXPECT_EQ(g_DrawStage.restoreHeight, 200);
    // A different width while the surface is off shows that switching it on does not record again:
    // the stored width has to stay 320.
    g_Surfaces.applicationWidth = 99;
    // Numbers become flags by a threshold between 0.4 and 0.6, so 0.6 switches the surface on and
    // the 0.4 below switches drawing off.
    Call("application_surface_enable", {Real(0.6)});
    EXPECT_EQ(g_DrawStage.restoreWidth, 320) << "only an enabled surface records its size";
    EXPECT_EQ(RealOf(Call("application_surface_is_enabled")), 1);
    Call("application_surface_draw_enable", {Real(0.4)});
    EXPECT_FALSE(g_DrawStage.appSurfaceAutoDraw);
}

// The flag works in reverse: release mode on means grid checks off. Ending with 0.4, which counts
// as false, also leaves the checks on for later tests.
TEST_F(VexaTest, ReleaseModeSwitchesTheGridChecksOff)
{
    Call("lxl_release_mode", {Real(1)});
    EXPECT_FALSE(g_DsGridChecks);
    Call("lxl_release_mode", {Real(0.4)});
    EXPECT_TRUE(g_DsGridChecks);
}

// Whether the machine is online is unknown, so only the kind of the answer is checked for the
// modes 0 to 2 and for the call without one. Mode 3 has a fixed answer, false, and is the only one
// to write to the log.
TEST_F(VexaTest, NetworkModesGiveABooleanAndAnUnknownModeIsReported)
{
    TestConsole lines{g_pDebugConsole};
    const Val modes[] = {Call("os_is_network_connected"), Call("os_is_network_connected", {Real(0)}),
                         Call("os_is_network_connected", {Real(1)}), Call("os_is_network_connected", {Real(2)})};
    for (const Val& connected : modes)
        EXPECT_EQ(RValue_Kind(&connected.v), VALUE_BOOL);
    EXPECT_EQ(lines.Text(), "");
    const Val unknown = Call("os_is_network_connected", {Real(3)});
    EXPECT_EQ(RValue_Kind(&unknown.v), VALUE_BOOL);
    EXPECT_EQ(unknown.v.real, 0.0);
    EXPECT_EQ(lines.Text(), "os_is_network_connected called with unsupported attempt_connection parameter (3)\n");
}

// A deactivation only leaves a mark; the next tick turns it into a paused frame and the tick after
// that ends it. The mark does not count, so two in a row still give one paused frame and one pair
// of log lines.
TEST_F(VexaTest, TwoDeactivationsInAFrameGiveOnePausedFrame)
{
    TestConsole lines{g_pDebugConsole};
    VexaFunctions_RegisterPause();
    VexaFunctions_RegisterPause();
    VexaFunctions_Tick();
    EXPECT_EQ(RealOf(Call("os_is_paused")), 1);
    VexaFunctions_Tick();
    EXPECT_EQ(RealOf(Call("os_is_paused")), 0);
    VexaFunctions_Tick();
    EXPECT_EQ(RealOf(Call("os_is_paused")), 0);
    EXPECT_EQ(lines.Text(), "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

// The map belongs to the caller, so a script that asks repeatedly has to destroy each one, as the
// test does at its end.
TEST_F(VexaTest, OsGetInfoGivesANewMapEachCall)
{
    const double first = RealOf(Call("os_get_info"));
    const double second = RealOf(Call("os_get_info"));
    ASSERT_GE(first, 0);
    EXPECT_NE(first, second);
    const CDS_Map* map = DsMap_Get(int32_t(first));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 13) << "eleven keys of the device, the identifier and the word size";
    for (const char* key : {"video_adapter_description", "video_adapter_vendorid", "video_adapter_sharedsystemmemory",
                            "video_d3d11_device", "video_d3d11_context", "video_d3d11_swapchain", "udid", "is64bit"}) {
        const Val name = Str(key);
        EXPECT_NE(map->Find(&name.v), nullptr) << key;
    }
    DsMap_Destroy(int32_t(first));
    DsMap_Destroy(int32_t(second));
}

// Fixed answers stand for things that are absent here, such as the focus of a window or a tilt
// sensor. The language and the timer vary, so only a minimum length and an order are asked for.
TEST_F(VexaTest, QueriesOfADesktop)
{
    EXPECT_EQ(RealOf(Call("Vexa_GetPlatform")), 0);
    EXPECT_EQ(RealOf(Call("Vexa_GetDevice")), -1);
    EXPECT_EQ(RealOf(Call("code_is_compiled")), 1);
    EXPECT_EQ(RealOf(Call("os_check_permission", {Str("camera")})), 0);
    EXPECT_EQ(RealOf(Call("display_get_dpi_x")), 96) << "no window on a display";
    EXPECT_EQ(RealOf(Call("device_get_tilt_z")), 0);
    EXPECT_EQ(RealOf(Call("window_has_focus")), 0) << "no game window";
    EXPECT_EQ(Text(Call("os_get_config")), "Default");
    EXPECT_EQ(Text(Call("os_get_language")).size() >= 2, true);
    const double before = RealOf(Call("get_timer"));
    EXPECT_GE(RealOf(Call("get_timer")), before);
}

// The utf8 builtins hash the bytes of the text, and the unicode ones hash each character as 16-bit
// units with the low byte first. The same "abc" therefore gives different digests.
TEST_F(VexaTest, DigestsOfTextsAreThePublishedVectors)
{
    EXPECT_EQ(Text(Call("md5_string_utf8", {Str("abc")})), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text(Call("sha1_string_utf8", {Str("abc")})), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Text(Call("md5_string_utf8", {Str("")})), "d41d8cd98f00b204e9800998ecf8427e");
    // The 16-bit units of "abc": 61 00 62 00 63 00.
    EXPECT_EQ(Text(Call("md5_string_unicode", {Str("abc")})), "ce1473cf80c6b3fda8e3dfc006adc315");
    EXPECT_EQ(Text(Call("sha1_string_unicode", {Str("abc")})), "9f04f41a848514162050e3d68c1a7abb441dc2b5");
    // U+1F600 as its low 16 bits, then its high 16 bits: 61 00 00 F6 01 00.
    EXPECT_EQ(Text(Call("md5_string_unicode", {Str("a\U0001F600")})), "258580ee252dca40e905b660d43e744f");
    // The two halves of the code point are not the surrogate pair D83D DE00 that UTF-16 would use,
    // so these digests differ from those of a UTF-16 tool for such characters.
    EXPECT_EQ(Text(Call("sha1_string_unicode", {Str("a\U0001F600")})), "c18880f707edfe8968142f6d3098c4d2bc826e4a");
}

TEST_F(VexaTest, Base64PadsToFourAndDecodesUpToTheFirstStop)
{
    const std::pair<const char*, const char*> encodings[] = {
        {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {"\xC3\xA9\xE2\x82\xAC", "w6nigqw="},
    };
    // Each pair is checked in both directions. The last text is 5 bytes long, which makes 8
    // characters with one sign of padding.
    for (const auto& [text, encoded] : encodings) {
        EXPECT_EQ(Text(Call("base64_encode", {Str(text)})), encoded) << text;
        EXPECT_EQ(Text(Call("base64_decode", {Str(encoded)})), text) << encoded;
    }
    // Decoding ends at the space with "YW", which carries 12 bits: 8 of them make the letter a and
    // the remaining 4 are dropped.
    EXPECT_EQ(Text(Call("base64_decode", {Str("YW Jj")})), "a") << "a space after the second character";
    // The four characters decode to the bytes 61 00 62, and the resulting string ends at the zero,
    // so the b is lost.
    EXPECT_EQ(Text(Call("base64_decode", {Str("YQBi")})), "a") << "a zero byte ends the text";
}

// 3 x 2^29 bytes encode to 2^31 characters, one past the longest string.
TEST_F(VexaTest, Base64OfATextTooLongToEncodeIsAnError)
{
    ErrorCapture errors;
    // Every 3 bytes become 4 characters, so 1610612736 bytes would need 2147483648, which is 2
    // over the limit in the message.
    LongText text(uint64_t(3) << 29, 'a');
    const Val encoded = Call("base64_encode", {Val(text.Value())});
    // The call fails as a whole: the result is undefined, not a shortened text.
    EXPECT_EQ(encoded.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(errors.Last(),
              "base64_encode :: resulting string of 2147483648 bytes is longer than the limit of 2147483646 bytes");
}

}  // namespace
