// The game window. Two backends: an SDL2 window when a display is available,
// and an offscreen window record of the same size when there is none (or when
// the caller asks for one). Both turn their input into Win32-style messages
// (host/window/Messages.h) in the one message queue of the process
// (host/window/MessageQueue.h), which the window procedure then receives.
#pragma once

#include <cstdint>

#include "host/window/Messages.h"

namespace host {

// The procedure that receives a window's messages.
using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Window styles, as the window code computes them.
inline constexpr uint32_t WS_POPUP = 0x80000000u;
inline constexpr uint32_t WS_CAPTION = 0x00C00000u;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000u;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000u;

// ShowWindow commands.
inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_MINIMIZE = 6;
inline constexpr int32_t SW_RESTORE = 9;
inline constexpr int32_t SW_SHOWDEFAULT = 10;

// The system cursors, in the order of the engine's cursor table.
enum class SystemCursor : int32_t {
    Arrow,
    None,
    Cross,
    IBeam,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    UpArrow,
    Wait,
    Hand,
    No,
    AppStarting,
    Help,
    SizeAll,
    Count
};

// An icon image: width x height pixels, 0xAARRGGBB, rows from the top.
struct Icon {
    int32_t width;
    int32_t height;
    const uint32_t* pixels;
};

struct WindowCreateInfo {
    int32_t x = 0;  // outer position on the screen
    int32_t y = 0;
    int32_t width = 0;  // client size
    int32_t height = 0;
    uint32_t style = 0;  // WS_* bits
    WindowProc procedure = nullptr;
    bool offscreen = false;  // no display even when one is available
    bool openGL = false;  // an OpenGL 4.5 core capable window (for the renderer)
};

// One display: its rectangle on the desktop and the refresh rate of its
// current mode (0 when unknown).
struct DisplayInfo {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

// What the window code needs to know of the screen before a window exists.
struct ScreenMetrics {
    int32_t width;
    int32_t height;
    int32_t captionHeight;  // title bar
    int32_t sizingFrameHeight;  // one horizontal sizing border
};

class Window {
public:
    explicit Window(WindowProc procedure);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    virtual bool IsOffscreen() const = 0;
    virtual void SetTitle(const char* utf8) = 0;
    virtual const char* Title() const = 0;
    virtual void GetClientSize(int32_t* width, int32_t* height) const = 0;
    virtual void GetOuterSize(int32_t* width, int32_t* height) const = 0;
    // The client area's top-left corner on the screen.
    virtual void GetClientPosition(int32_t* x, int32_t* y) const = 0;
    // SW_* commands.
    virtual void Show(int32_t command) = 0;
    virtual bool IsVisible() const = 0;
    virtual void BringToTop() = 0;
    virtual void SetForeground() = 0;
    virtual void SetTopmost(bool topmost) = 0;
    virtual void SetFocus() = 0;
    virtual void SetCapture(bool capture) = 0;
    virtual bool HasCapture() const = 0;
    virtual void SetCursor(SystemCursor cursor) = 0;
    virtual SystemCursor Cursor() const = 0;
    virtual void SetIcon(const Icon& icon) = 0;
    // WS_* bits: WS_POPUP gives a window without a frame.
    virtual void SetStyle(uint32_t style) = 0;
    virtual uint32_t Style() const = 0;
    // The system cursor's position on the screen.
    virtual void GetCursorScreenPosition(int32_t* x, int32_t* y) const = 0;
    virtual void SetCursorScreenPosition(int32_t x, int32_t y) = 0;
    // Moves the window's outer top-left corner there; the size stays.
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    // Moves pending device input into the message queue.
    virtual void PumpEvents() = 0;
    // The index (in GetDisplays' order) of the display that holds the window; -1 when unknown.
    virtual int32_t DisplayIndex() const = 0;
    // The state of a lock key (VK_NUMLOCK, VK_CAPITAL) that the keys follow:
    // on when toggled on and not held, from the window's own key messages.
    virtual bool LockOn(uint8_t vk) const;
    // Turns Num Lock on or off, when it is not already, with a press and a
    // release of the key (PressKey).
    void SetNumLock(bool on);
    // A key pressed or released as if on the keyboard (keybd_event): it comes
    // as the window's messages, and a lock key's press turns its lock.
    virtual void PressKey(uint8_t vk, bool down);

    WindowProc Procedure() const { return m_procedure; }

    // Device input, turned into the messages Windows would post for it.
    // vk is the key's own code: VK_LSHIFT or VK_RSHIFT, VK_LCONTROL or
    // VK_RCONTROL, VK_LMENU or VK_RMENU for the modifiers, which the messages
    // carry as VK_SHIFT, VK_CONTROL and VK_MENU.
    void InputKey(uint8_t vk, bool down, bool extended = false);
    // Typed text (UTF-8): one WM_CHAR per code point.
    void InputText(const char* utf8);
    void InputMouseMove(int32_t x, int32_t y);
    // button 1 left, 2 right, 3 middle, 4 and 5 the extra buttons.
    void InputMouseButton(int32_t button, bool down, int32_t x, int32_t y);
    // delta in WHEEL_DELTA units, positive away from the user.
    void InputWheel(int32_t delta);
    void InputActivate(bool active);
    // Game controllers came or went: WM_DEVICECHANGE.
    void InputDeviceChange();
    // The window has the keyboard focus (the active window).
    bool IsActive() const { return m_active; }
    // The close button of the frame.
    void InputClose();
    // The window's size changed (kind: SIZE_*).
    void InputSized(uintptr_t kind);

    // Asks the window procedure for its size limits (outer sizes).
    MinMaxInfo QueryTrackingLimits();

protected:
    // The client size limits that the procedure's outer limits come to.
    void ClientLimits(int32_t* minWidth, int32_t* minHeight, int32_t* maxWidth, int32_t* maxHeight);

    // The last mouse position in client coordinates.
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    // Set by InputActivate: the window has the keyboard focus.
    bool m_active = false;

private:
    uintptr_t MouseKeyFlags() const;

    WindowProc m_procedure;
};

// Creates a window: SDL2 when a display is available and info.offscreen is
// not set, else offscreen. Null only when the procedure is missing.
Window* CreateWindow(const WindowCreateInfo& info);
// True when windows would open on a display; false when they are offscreen.
bool DisplayNamed();
// Why the last window that could have used the display is offscreen: the
// display's refusal; empty when no display was named.
const char* DisplayError();
// Sends WM_DESTROY, drops the window's queued messages and frees it.
void DestroyWindow(Window* window);
// True when a live window has this address.
bool IsWindow(const Window* window);

ScreenMetrics GetScreenMetrics(bool offscreen);
// The displays in SDL2's order, at most capacity of them; their count.
// Offscreen: one display, the offscreen window's screen, at 60 Hz.
int32_t GetDisplays(bool offscreen, DisplayInfo* displays, int32_t capacity);
// The horizontal and vertical dots per inch of the display that shows the
// window; 96 for an offscreen window, none, or a display that does not say.
void GetDisplayDpi(const Window* window, float* x, float* y);
// Grows a client rectangle to the outer rectangle of a window of this style.
void AdjustWindowRect(uint32_t style, bool offscreen, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// The built-in icon of the program at one of the system's icon sizes, or
// null for a resource the program does not have.
const Icon* LoadIcon(int32_t resource, int32_t size);
int32_t IconSize(bool small);

}  // namespace host
