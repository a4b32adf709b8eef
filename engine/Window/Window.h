// The game window: its creation from the game header and the options, the
// state the window procedure keeps, and the calls of the runner around it.
#pragma once

#include <cstdint>

namespace host {
class Window;
enum class SystemCursor : int32_t;
}  // namespace host

// What the window reads from the game header and the command line: start-up
// defaults until their owners fill it in before "Create Window".
struct WindowSettings {
    uint32_t headerFlags = 0;  // the game header's flags word (GAME_FLAG_*)
    uint64_t featureFlags = 0;  // the game header's feature flags
    const char* displayName = "";  // the game header's display name: the first caption
    bool noDirectInput = false;  // "-nodirectinput"
    bool offscreen = false;  // an offscreen window even with a display ("-headless" implies it)
};
extern WindowSettings g_WindowSettings;

// Feature flag: XInput pads are scanned.
constexpr uint64_t WINDOW_FEATURE_XINPUT = 0x4;

// The window's own record.
struct WindowState {
    host::Window* handle = nullptr;
    uint32_t style = 0;
    int32_t outerWidth = 0;
    int32_t outerHeight = 0;
    // The client size asked for at creation.
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    // Buttons held down in the window; the mouse is captured while above 0.
    int32_t captureCount = 0;
    // Set while the user drags the frame.
    bool inSizing = false;
    // Set once the window has been destroyed at shutdown.
    bool destroyed = false;
    // Size limits of the client area (window_set_min_width and friends); 0 or less: none.
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    // The cursor shown over the client area while the show-cursor option is on.
    host::SystemCursor cursor{};
};
extern WindowState g_Window;

// The 16 bytes the window shares with the display code. Process-local: the
// window of one running copy is no business of another.
struct WindowSharedFlags {
    uint8_t focus = 1;  // the game window has the keyboard focus
    uint8_t fullscreen = 0;  // written by the display code
    uint8_t unused[6] = {};
    uint64_t word = 0;  // cleared when the window is destroyed
};
extern WindowSharedFlags Window_SharedFlags;

// The game window; null before "Create Window" and after shutdown.
host::Window* Window_Handle();

// Creates the game window with the header's window size (client area).
void Win32_CreateMainWindow(int32_t width, int32_t height);
// The window's style out of fullscreen: the header's, a fullscreen start aside.
uint32_t Window_WindowedStyle();
// Sends the program's icon to the window again.
void Window_SendIcons(host::Window* window);
// True when the main window will be offscreen: asked for, or no display named.
bool Window_WillBeOffscreen();
void Win32_DestroyWindow(host::Window* window);
// Restores and raises the window and gives it the focus (the remote debugger's call).
void Win32_BringWindowToFront();
// A key with the modifier bits of that moment, to the input state.
void Win32_KeyDown(int32_t vk, bool autoRepeat);
void Win32_KeyUp(int32_t vk);
// Posts WM_QUIT to the game window.
void Win32_PostQuit();
