#include "host/window/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "host/input/Input.h"
#include "host/input/sdl/SdlDevices.h"
#include "host/window/KeyState.h"
#include "host/window/sdl/SdlDirectKeys.h"
#include "host/window/sdl/SdlKeys.h"
#include "host/window/sdl/SdlVideo.h"

namespace host {

namespace {

constexpr const char* kWindowData = "lx.window";

SdlWindow* WindowOf(uint32_t windowId)
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    return window ? static_cast<SdlWindow*>(SDL_GetWindowData(window, kWindowData)) : nullptr;
}

// SDL numbers the buttons left, middle, right; the messages left, right, middle.
int32_t MessageButton(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 3;
    case SDL_BUTTON_X1:
        return 4;
    case SDL_BUTTON_X2:
        return 5;
    default:
        return 0;
    }
}

uint32_t WindowId(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT:
        return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return event.key.windowID;
    case SDL_TEXTINPUT:
        return event.text.windowID;
    case SDL_MOUSEMOTION:
        return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.windowID;
    case SDL_MOUSEWHEEL:
        return event.wheel.windowID;
    default:
        return 0;
    }
}

}  // namespace

// A GL window on an X display makes Mesa's GLX load its driver, whose one-time
// set-up keeps a block that the driver's unloading loses, so its stack cannot
// be named in a suppression: the leak check looks away while the window is made.
struct DriverLoadLeakPause {
#if defined(__SANITIZE_ADDRESS__)
    DriverLoadLeakPause()
    {
        __lsan_disable();
    }
    ~DriverLoadLeakPause()
    {
        __lsan_enable();
    }
#endif
};

Window* SdlWindow::Create(const WindowCreateInfo& info)
{
    SdlVideo_SetError("");
    if (!SdlVideo_Acquire())
        return nullptr;
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (info.style & WS_POPUP)
        flags |= SDL_WINDOW_BORDERLESS;
    if (info.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    if (info.openGL) {
        flags |= SDL_WINDOW_OPENGL;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    }
    SDL_Window* window = nullptr;
    {
        [[maybe_unused]] DriverLoadLeakPause pause;
        window = SDL_CreateWindow("", info.x, info.y, info.width, info.height, flags);
    }
    if (!window) {
        SdlVideo_SetError(SDL_GetError());
        SdlVideo_Release();
        return nullptr;
    }
    auto* created = new SdlWindow(info.procedure, window);
    created->m_style = info.style;
    SDL_SetWindowData(window, kWindowData, created);
    return created;
}

SdlWindow::SdlWindow(WindowProc procedure, SDL_Window* window) : Window(procedure), m_window(window)
{
    SdlDirectKeys_Attach(window);
}

SdlWindow::~SdlWindow()
{
    SdlDirectKeys_Detach(m_window);
    if (m_capture)
        SDL_CaptureMouse(SDL_FALSE);
    SDL_DestroyWindow(m_window);
    SdlVideo_Release();
}

void SdlWindow::SetTitle(const char* utf8)
{
    m_title = utf8 ? utf8 : "";
    SDL_SetWindowTitle(m_window, m_title.c_str());
}

void SdlWindow::GetClientSize(int32_t* width, int32_t* height) const
{
    int w = 0;
    int h = 0;
    if (!(SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED))
        SDL_GetWindowSize(m_window, &w, &h);
    *width = w;
    *height = h;
}

void SdlWindow::GetOuterSize(int32_t* width, int32_t* height) const
{
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // The window manager's frame; unknown (0) until it has decorated the window.
    if (SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    *width = w + left + right;
    *height = h + top + bottom;
}

void SdlWindow::GetClientPosition(int32_t* x, int32_t* y) const
{
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(m_window, &wx, &wy);
    *x = wx;
    *y = wy;
}

void SdlWindow::Show(int32_t command)
{
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(m_window);
        break;
    case SW_MINIMIZE:
        SDL_MinimizeWindow(m_window);
        break;
    case SW_RESTORE:
        SDL_ShowWindow(m_window);
        SDL_RestoreWindow(m_window);
        break;
    default:
        SDL_ShowWindow(m_window);
        break;
    }
}

bool SdlWindow::IsVisible() const
{
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) != 0;
}

void SdlWindow::BringToTop()
{
    SDL_RaiseWindow(m_window);
}

void SdlWindow::SetForeground()
{
    SetFocus();
}

void SdlWindow::SetTopmost(bool topmost)
{
    SDL_SetWindowAlwaysOnTop(m_window, topmost ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetFocus()
{
    // The display refuses the focus to a window that is not shown.
    if (IsVisible())
        SDL_SetWindowInputFocus(m_window);
}

void SdlWindow::SetCapture(bool capture)
{
    m_capture = capture;
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void SdlWindow::SetCursor(SystemCursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    SDL_Cursor* shape = SdlVideo_Cursor(cursor);
    if (shape)
        SDL_SetCursor(shape);
    SDL_ShowCursor(shape ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::SetIcon(const Icon& icon)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon.pixels), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_SetWindowIcon(m_window, surface);
    SDL_FreeSurface(surface);
}

void SdlWindow::SetStyle(uint32_t style)
{
    m_style = style;
    ApplyStyle();
}

// SDL2 leaves the frame of a fullscreen window as it is: a style asked for
// meanwhile is applied again on the way out.
void SdlWindow::ApplyStyle()
{
    SDL_SetWindowBordered(m_window, (m_style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(m_window, (m_style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    // The limits follow the style before the window is next sized.
    ApplyTrackingLimits();
}

// Without a window manager nothing lays a fullscreen window over its display:
// it is placed there on the way in, as the switch of the display's own mode would.
bool SdlWindow::SetFullscreen(bool fullscreen)
{
    SDL_Rect bounds{};
    if (fullscreen && !(SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) &&
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(m_window), 0), &bounds) == 0) {
        SDL_SetWindowPosition(m_window, bounds.x, bounds.y);
        SDL_SetWindowSize(m_window, bounds.w, bounds.h);
    }
    if (SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    if (!fullscreen)
        ApplyStyle();
    return true;
}

void SdlWindow::GetCursorScreenPosition(int32_t* x, int32_t* y) const
{
    int sx = 0;
    int sy = 0;
    SDL_GetGlobalMouseState(&sx, &sy);
    *x = sx;
    *y = sy;
}

void SdlWindow::SetCursorScreenPosition(int32_t x, int32_t y)
{
    SDL_WarpMouseGlobal(x, y);
}

// SDL places the client area; the frame's left and top borders lie before it.
void SdlWindow::MoveTo(int32_t x, int32_t y)
{
    int top = 0;
    int left = 0;
    SDL_GetWindowBordersSize(m_window, &top, &left, nullptr, nullptr);
    SDL_SetWindowPosition(m_window, x + left, y + top);
}

void SdlWindow::SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SDL_SetWindowSize(m_window, width, height);
    SDL_SetWindowPosition(m_window, x, y);
}

void SdlWindow::PumpEvents()
{
    ApplyTrackingLimits();
    bool devicesChanged = Input_TakeDeviceChanges();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (SdlInput_IsDeviceEvent(event)) {
            devicesChanged = true;
            continue;
        }
        SdlWindow* target = WindowOf(WindowId(event));
        if (target)
            target->Translate(event);
    }
    if (devicesChanged)
        InputDeviceChange();
}

// Limits can change at any time (window_set_min_width and friends); SDL
// keeps them for the window manager, so ask before each look at the events.
void SdlWindow::ApplyTrackingLimits()
{
    int32_t limits[4];
    ClientLimits(&limits[0], &limits[1], &limits[2], &limits[3]);
    if (limits[0] != m_limits[0] || limits[1] != m_limits[1])
        SDL_SetWindowMinimumSize(m_window, limits[0], limits[1]);
    if (limits[2] != m_limits[2] || limits[3] != m_limits[3])
        SDL_SetWindowMaximumSize(m_window, limits[2], limits[3]);
    for (int i = 0; i < 4; ++i)
        m_limits[i] = limits[i];
}

void SdlWindow::Translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(event);
        break;
    case SDL_TEXTINPUT:
        // Alt with a key is a menu shortcut on Windows, never a character.
        if (!KeyState_IsDown(VK_MENU) || KeyState_IsDown(VK_CONTROL))
            InputText(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        InputMouseMove(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateMouseButton(event);
        break;
    case SDL_MOUSEWHEEL: {
        const int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches != 0)
            InputWheel(notches * WHEEL_DELTA);
        break;
    }
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window.event);
        break;
    default:
        break;
    }
}

// AltGr, the right Alt of a layout that types with it, is Left Control and
// right Alt as Windows makes it: its characters are typed (Alt with Control is
// no menu key), and AltGr+F4 closes nothing. Left Control is held while AltGr
// or the player's own Left Control is, whichever went down first: AltGr stays
// AltGr when the player lets Control go, and the player's Control stays when
// AltGr goes up.
void SdlWindow::TranslateKey(const SDL_Event& event)
{
    const VirtualKey key = SdlKeys_ToVirtualKey(event.key.keysym);
    if (key.vk == 0)
        return;
    const bool down = event.type == SDL_KEYDOWN;
    if (key.vk == VK_LCONTROL) {
        m_leftControlDown = down;
        if (!down && m_altGrDown)
            return;
    }
    if (key.vk == VK_RMENU && down && !m_altGrDown && SdlDirectKeys_RightAltIsAltGr()) {
        m_altGrDown = true;
        if (!KeyState_IsDown(VK_LCONTROL))
            InputKey(VK_LCONTROL, true);
    }
    InputKey(key.vk, down, key.extended);
    if (key.vk == VK_RMENU && !down && m_altGrDown) {
        m_altGrDown = false;
        if (!m_leftControlDown)
            InputKey(VK_LCONTROL, false);
    }
}

void SdlWindow::TranslateMouseButton(const SDL_Event& event)
{
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    const uint32_t bit = SDL_BUTTON(event.button.button);
    if (m_forgottenButtons & bit) {
        m_forgottenButtons &= ~bit;
        // The release told at the focus loss.
        if (!down)
            return;
    }
    InputMouseButton(MessageButton(event.button.button), down, event.button.x, event.button.y);
}

// SDL2 lets its capture go at a focus loss and never sees the buttons come up
// over the other window: it would take the next press here for one it has
// seen and drop it. It is told they came up; the game is not.
void SdlWindow::ForgetHeldButtons()
{
    constexpr uint32_t kButtons = SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK | SDL_BUTTON_X1MASK |
        SDL_BUTTON_X2MASK;
    const uint32_t held = SDL_GetMouseState(nullptr, nullptr) & kButtons;
    if (held && SdlDirectKeys_ReleaseButtons(m_window, held))
        m_forgottenButtons |= held;
}

bool SdlWindow::LockOn(uint8_t vk) const
{
    const SDL_Keymod mods = SDL_GetModState();
    if (vk == VK_NUMLOCK)
        return (mods & KMOD_NUM) != 0;
    if (vk == VK_CAPITAL)
        return (mods & KMOD_CAPS) != 0;
    return Window::LockOn(vk);
}

// What the display's keyboard types by, and SDL2 maps the number pad by, is
// the display's own lock, which a message to the window does not turn.
void SdlWindow::PressKey(uint8_t vk, bool down)
{
    if (down && (vk == VK_NUMLOCK || vk == VK_CAPITAL) && !KeyState_IsDown(vk)) {
        const bool on = !LockOn(vk);
        SdlDirectKeys_SetLock(vk, on);
        const SDL_Keymod lock = vk == VK_NUMLOCK ? KMOD_NUM : KMOD_CAPS;
        const SDL_Keymod mods = SDL_GetModState();
        SDL_SetModState(SDL_Keymod(on ? (mods | lock) : (mods & ~lock)));
    }
    Window::PressKey(vk, down);
}

void SdlWindow::TranslateWindowEvent(uint8_t event)
{
    switch (event) {
    case SDL_WINDOWEVENT_CLOSE:
        InputClose();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        InputActivate(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_altGrDown = false;
        m_leftControlDown = false;
        ForgetHeldButtons();
        InputActivate(false);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        InputSized((SDL_GetWindowFlags(m_window) & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        InputSized(SIZE_MINIMIZED);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        InputSized(SIZE_RESTORED);
        break;
    default:
        break;
    }
}

int32_t SdlWindow::DisplayIndex() const
{
    return SDL_GetWindowDisplayIndex(m_window);
}

int32_t SdlWindow_Displays(DisplayInfo* displays, int32_t capacity)
{
    if (!SdlVideo_Acquire())
        return 0;
    const int32_t count = std::max(0, SDL_GetNumVideoDisplays());
    int32_t filled = 0;
    for (int32_t i = 0; i < count && filled < capacity; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            continue;
        SDL_DisplayMode mode{};
        const int32_t rate = SDL_GetCurrentDisplayMode(i, &mode) == 0 ? mode.refresh_rate : 0;
        displays[filled++] = DisplayInfo{bounds.x, bounds.y, bounds.w, bounds.h, rate};
    }
    SdlVideo_Release();
    return filled;
}

bool SdlWindow_ScreenMetrics(ScreenMetrics* metrics)
{
    if (!SdlVideo_Acquire())
        return false;
    SDL_Rect bounds{};
    const bool known = SDL_GetDisplayBounds(0, &bounds) == 0;
    SdlVideo_Release();
    if (!known)
        return false;
    // The window manager draws the frame outside the client area and keeps the
    // window on the screen; its size is not known before a window exists.
    *metrics = ScreenMetrics{bounds.w, bounds.h, 0, 0};
    return true;
}

bool SdlWindow_DisplayDpi(int32_t display, float* x, float* y)
{
    if (!SdlVideo_Acquire())
        return false;
    float horizontal = 0.0f;
    float vertical = 0.0f;
    const bool known = SDL_GetDisplayDPI(display, nullptr, &horizontal, &vertical) == 0;
    SdlVideo_Release();
    if (!known || horizontal <= 0.0f || vertical <= 0.0f)
        return false;
    *x = horizontal;
    *y = vertical;
    return true;
}

}  // namespace host
