/*
 * Turns device input into the messages Windows would post and holds the functions that create,
 * destroy and measure windows for both backends. The Input methods update the shared key state
 * first where a key or button changes, then post to the process queue, so the procedure runs
 * later, when the message is dispatched. Size limits are the exception: they are asked of the
 * procedure at once. A window counts as live from WindowList_Add in CreateWindow until
 * WindowList_Remove in DestroyWindow, and sent messages reach only live windows.
 */
#include "host/window/Window.h"

#include <algorithm>

#include "host/window/KeyState.h"
#include "host/window/MessageQueue.h"
#include "host/window/WindowList.h"
#include "host/window/offscreen/OffscreenWindow.h"
#include "host/window/sdl/SdlVideo.h"
#include "host/window/sdl/SdlWindow.h"

namespace host {

namespace {

// Tracking limits the procedure leaves alone: none worth the name.
constexpr int32_t kNoLimit = 0x3FFF;

// Undoes the left and right split for the message; other codes pass through unchanged.
uint8_t SharedKey(uint8_t vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// A shared code names the left key; with the extended bit, the right one.
uint8_t SideKey(uint8_t vk, bool extended)
{
    switch (vk) {
    // The extended bit does not mark the right Shift key, so a caller that means it must pass
    // VK_RSHIFT.
    case VK_SHIFT:
        return VK_LSHIFT;
    case VK_CONTROL:
        return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return extended ? VK_RMENU : VK_LMENU;
    default:
        return vk;
    }
}

struct ButtonMessages {
    uint32_t down;
    uint32_t up;
    uint8_t vk;
    // Goes into the high word of wParam; 0 for the three ordinary buttons.
    uintptr_t xButton;
};

// Ordered by button number, starting at button 1: InputMouseButton indexes it with button - 1.
constexpr ButtonMessages kButtons[5] = {
    {WM_LBUTTONDOWN, WM_LBUTTONUP, VK_LBUTTON, 0},         {WM_RBUTTONDOWN, WM_RBUTTONUP, VK_RBUTTON, 0},
    {WM_MBUTTONDOWN, WM_MBUTTONUP, VK_MBUTTON, 0},         {WM_XBUTTONDOWN, WM_XBUTTONUP, VK_XBUTTON1, XBUTTON1},
    {WM_XBUTTONDOWN, WM_XBUTTONUP, VK_XBUTTON2, XBUTTON2},
};

// Decodes one UTF-8 code point; stops at the terminator inside a cut sequence.
uint32_t NextCodePoint(const char** cursor)
{
    // Read as unsigned, since a plain char may be negative from 0x80 up and would fail the
    // comparisons with the lead bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
    const uint32_t lead = *p++;
    int extra = 0;
    uint32_t value = lead;
    // The lead byte tells how many bytes follow. For C3 A9, one follows: 0x03 shifted by 6, joined
    // with 0x29, gives 0xE9. A byte below 0xC0 is returned as it is.
    if (lead >= 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    }
    for (; extra > 0 && *p; --extra)
        value = (value << 6) | (*p++ & 0x3F);
    *cursor = reinterpret_cast<const char*>(p);
    return value;
}

}  // namespace

Window::Window(WindowProc procedure) : m_procedure(procedure) { }

Window::~Window() = default;

// Works out which side key is meant, records it in the key state, and posts one message that
// carries the shared code. Alt+F4 becomes WM_SYSKEYDOWN with lParam 0x20000001, which
// DefWindowProc recognises.
void Window::InputKey(uint8_t vk, bool down, bool extended)
{
    const uint8_t side = SideKey(vk, extended);
    const uint8_t key = SharedKey(side);
    // Right Control and right Alt are extended keys, even when the caller names them by their side
    // code without setting the flag.
    if (side == VK_RCONTROL || side == VK_RMENU)
        extended = true;
    // The states are read before KeyState_Set changes them; afterwards every press would look like
    // a repeat.
    const bool wasDown = KeyState_IsDown(side);
    // Alt counts as held for its own messages too, so pressing and releasing it alone are system
    // keys.
    const bool alt = key == VK_MENU || KeyState_IsDown(VK_MENU);
    const bool control = key != VK_CONTROL && KeyState_IsDown(VK_CONTROL);
    // Control with Alt makes an ordinary key message, while F10 is a system key even alone.
    const bool system = (alt && !control) || key == VK_F10;
    KeyState_Set(side, down);

    // The low bits are the repeat count, 1 for each message.
    intptr_t lParam = 1;
    if (extended)
        lParam |= KF_EXTENDED;
    if (alt && !control)
        lParam |= KF_ALTDOWN;
    if (wasDown || !down)
        lParam |= KF_REPEAT;
    if (!down)
        lParam |= KF_UP;
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    PostMessage(this, message, key, lParam);
}

bool Window::LockOn(uint8_t vk) const
{
    // Bit 0 alone gives 1. A held key is negative and so counts as off until it is released.
    return GetKeyState(vk) > 0;
}

void Window::SetNumLock(bool on)
{
    if (on == LockOn(VK_NUMLOCK))
        return;
    // The press flips the toggle bit and the release leaves it alone. Both are posted, so the
    // procedure sees them like typed keys.
    PressKey(VK_NUMLOCK, true);
    PressKey(VK_NUMLOCK, false);
}

// The key state's toggle bit is the lock here: the press turns it.
void Window::PressKey(uint8_t vk, bool down)
{
    InputKey(vk, down);
}

void Window::InputText(const char* utf8)
{
    while (*utf8) {
        const uint32_t code = NextCodePoint(&utf8);
        // A code point above 0xFFFF stays whole in one message instead of being split into two
        // UTF-16 halves.
        PostMessage(this, WM_CHAR, code, 1);
    }
}

// Reads the key state as it is now, so a change of button has to be recorded before this is
// called.
uintptr_t Window::MouseKeyFlags() const
{
    uintptr_t flags = 0;
    if (KeyState_IsDown(VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (KeyState_IsDown(VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (KeyState_IsDown(VK_SHIFT))
        flags |= MK_SHIFT;
    if (KeyState_IsDown(VK_CONTROL))
        flags |= MK_CONTROL;
    if (KeyState_IsDown(VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (KeyState_IsDown(VK_XBUTTON1))
        flags |= MK_XBUTTON1;
    if (KeyState_IsDown(VK_XBUTTON2))
        flags |= MK_XBUTTON2;
    return flags;
}

void Window::InputMouseMove(int32_t x, int32_t y)
{
    m_mouseX = x;
    m_mouseY = y;
    int32_t width = 0;
    int32_t height = 0;
    GetClientSize(&width, &height);
    // Inside the client area the procedure is first given the chance to set the cursor. The
    // position may lie outside while the mouse is captured.
    if (x >= 0 && y >= 0 && x < width && y < height)
        PostMessage(this, WM_SETCURSOR, 0, MakeLParam(int32_t(HTCLIENT), int32_t(WM_MOUSEMOVE)));
    PostMessage(this, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(x, y));
}

void Window::InputMouseButton(int32_t button, bool down, int32_t x, int32_t y)
{
    if (button < 1 || button > 5)
        return;
    m_mouseX = x;
    m_mouseY = y;
    const ButtonMessages& messages = kButtons[button - 1];
    // Recorded before the flags are built, so a press includes its own button and a release does
    // not. Pressing the second extra button alone gives wParam 0x20040.
    KeyState_Set(messages.vk, down);
    const uintptr_t wParam = MouseKeyFlags() | (messages.xButton << 16);
    PostMessage(this, down ? messages.down : messages.up, wParam, MakeLParam(x, y));
}

void Window::InputWheel(int32_t delta)
{
    // The movement has to fit the signed high word; a step of -120 is stored there as 0xFF88.
    delta = std::clamp(delta, -32768, 32767);
    int32_t x = 0;
    int32_t y = 0;
    GetCursorScreenPosition(&x, &y);
    const uintptr_t wParam = (uintptr_t(uint16_t(int16_t(delta))) << 16) | MouseKeyFlags();
    PostMessage(this, WM_MOUSEWHEEL, wParam, MakeLParam(x, y));
}

void Window::InputDeviceChange()
{
    PostMessage(this, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
}

void Window::InputActivate(bool active)
{
    // Changes at once, while the messages below wait in the queue, so IsActive can be ahead of
    // what the procedure has been told.
    m_active = active;
    if (active) {
        PostMessage(this, WM_ACTIVATEAPP, 1, 0);
        PostMessage(this, WM_NCACTIVATE, 1, 0);
        PostMessage(this, WM_ACTIVATE, WA_ACTIVE, 0);
        PostMessage(this, WM_SETFOCUS, 0, 0);
        return;
    }
    // Keys let go while another window has the focus never reach this one.
    KeyState_Clear();
    PostMessage(this, WM_NCACTIVATE, 0, 0);
    PostMessage(this, WM_ACTIVATE, WA_INACTIVE, 0);
    PostMessage(this, WM_ACTIVATEAPP, 0, 0);
    PostMessage(this, WM_KILLFOCUS, 0, 0);
}

void Window::InputClose()
{
    // Posted as a command, so the procedure can refuse it before DefWindowProc turns it into
    // WM_CLOSE.
    PostMessage(this, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Window::InputSized(uintptr_t kind)
{
    int32_t width = 0;
    int32_t height = 0;
    GetClientSize(&width, &height);
    PostMessage(this, WM_SIZE, kind, MakeLParam(width, height));
}

MinMaxInfo Window::QueryTrackingLimits()
{
    MinMaxInfo info{};
    // These values stand when the procedure leaves the record alone, or when the window is not yet
    // in the list and the message is not delivered.
    info.minTrackSize = {1, 1};
    info.maxTrackSize = {kNoLimit, kNoLimit};
    SendMessage(this, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    return info;
}

void Window::ClientLimits(int32_t* minWidth, int32_t* minHeight, int32_t* maxWidth, int32_t* maxHeight)
{
    // As on Windows, only a window with a sizing frame or a caption keeps to
    // the limits: a fullscreen or borderless window is sized as it is asked.
    if (!(Style() & (WS_THICKFRAME | WS_CAPTION))) {
        *minWidth = *minHeight = 1;
        *maxWidth = *maxHeight = kNoLimit;
        return;
    }
    const MinMaxInfo info = QueryTrackingLimits();
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t outerWidth = 0;
    int32_t outerHeight = 0;
    GetClientSize(&clientWidth, &clientHeight);
    GetOuterSize(&outerWidth, &outerHeight);
    // The frame is what the outer size has beyond the client size: with 816 outside and 800 inside
    // it is 16, so an outer minimum of 640 becomes 624. The maximum is then kept from falling
    // below the minimum.
    const int32_t frameWidth = outerWidth - clientWidth;
    const int32_t frameHeight = outerHeight - clientHeight;
    *minWidth = std::max(1, info.minTrackSize.x - frameWidth);
    *minHeight = std::max(1, info.minTrackSize.y - frameHeight);
    *maxWidth = std::max(*minWidth, info.maxTrackSize.x - frameWidth);
    *maxHeight = std::max(*minHeight, info.maxTrackSize.y - frameHeight);
}

Window* CreateWindow(const WindowCreateInfo& info)
{
    if (!info.procedure)
        return nullptr;
    Window* window = nullptr;
    if (!info.offscreen)
        window = SdlWindow::Create(info);
    // Reached when offscreen was asked for or the SDL window could not be made, so a caller with a
    // procedure still gets a window. It is freed through DestroyWindow.
    if (!window)
        window = new OffscreenWindow(info);
    WindowList_Add(window);
    return window;
}

bool DisplayNamed()
{
    return SdlVideo_DisplayNamed();
}

const char* DisplayError()
{
    return SdlVideo_Error();
}

void DestroyWindow(Window* window)
{
    if (!WindowList_Contains(window))
        return;
    // The order matters: WM_DESTROY must go out while the window is still in the list, or
    // SendMessage would ignore it. The queue is cleared afterwards, to catch what the procedure
    // posted meanwhile, and the memory goes last.
    SendMessage(window, WM_DESTROY, 0, 0);
    WindowList_Remove(window);
    MessageQueue_DropWindow(window);
    delete window;
}

bool IsWindow(const Window* window)
{
    return WindowList_Contains(window);
}

ScreenMetrics GetScreenMetrics(bool offscreen)
{
    ScreenMetrics metrics{};
    if (!offscreen && SdlWindow_ScreenMetrics(&metrics))
        return metrics;
    return OffscreenWindow_ScreenMetrics();
}

int32_t GetDisplays(bool offscreen, DisplayInfo* displays, int32_t capacity)
{
    if (!offscreen) {
        // A count of 0 or less means SDL has no display to report, and the offscreen screen
        // answers instead.
        const int32_t count = SdlWindow_Displays(displays, capacity);
        if (count > 0)
            return count;
    }
    return OffscreenWindow_Displays(displays, capacity);
}

void GetDisplayDpi(const Window* window, float* x, float* y)
{
    constexpr float kDefaultDpi = 96.0f;
    // Checked from left to right: the window is used only once it is known not to be null.
    if (!window || window->IsOffscreen() || !SdlWindow_DisplayDpi(window->DisplayIndex(), x, y)) {
        *x = kDefaultDpi;
        *y = kDefaultDpi;
    }
}

// Grows the rectangle in place. With a caption of 22 and a border of 4, a client area at (0, 0)
// gets its outer corner at (-4, -26), and right and bottom each grow by 4.
void AdjustWindowRect(uint32_t style, bool offscreen, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    const ScreenMetrics metrics = GetScreenMetrics(offscreen);
    if (style & WS_CAPTION)
        *top -= metrics.captionHeight;
    if (style & WS_THICKFRAME) {
        *left -= metrics.sizingFrameHeight;
        *right += metrics.sizingFrameHeight;
        *top -= metrics.sizingFrameHeight;
        *bottom += metrics.sizingFrameHeight;
    }
}

}  // namespace host
