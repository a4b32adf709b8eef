// The clipboard as text: a process-local store beside an offscreen window,
// the display's clipboard beside a window on a virtual X display.
#include <string>

#include "Platform/MemoryManager.h"
#include "Window/WindowPlatform.h"
#include "tests/support/InputTestSupport.h"
#include "tests/support/XvfbTestSupport.h"

namespace {

std::string ClipboardText()
{
    char* text = Clipboard_GetText();
    std::string result = text;
    MemoryManager_Free(text);
    return result;
}

// A round trip of text outside ASCII, then an empty text that empties it.
void ExpectRoundTripAndEmptying()
{
    const std::string text = "Grüße, 世界 \U0001F600";
    Clipboard_SetText(text.c_str());
    EXPECT_TRUE(Clipboard_HasText());
    EXPECT_EQ(ClipboardText(), text);
    Clipboard_SetText("");
    EXPECT_FALSE(Clipboard_HasText());
    EXPECT_EQ(ClipboardText(), "");
}

class ClipboardTest : public WindowFixture { };

TEST_F(ClipboardTest, OffscreenTheTextStaysInTheProcess)
{
    OpenWindow();
    ExpectRoundTripAndEmptying();
}

TEST_F(ClipboardTest, OnAVirtualDisplayTheDisplaysClipboardHoldsTheText)
{
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    ScopedEnvironment environment;
    environment.Set("DISPLAY", display.Name().c_str());
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("SDL_VIDEODRIVER", "x11");
    g_WindowSettings.offscreen = false;
    Win32_CreateMainWindow(160, 120);
    ASSERT_NE(Window_Handle(), nullptr);
    ASSERT_FALSE(Window_Handle()->IsOffscreen()) << "SDL2 could not open a window on " << display.Name();
    ExpectRoundTripAndEmptying();
    Win32_DestroyWindow(Window_Handle());
}

}  // namespace
