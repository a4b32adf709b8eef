// The game window on a display, through SDL2 (X11 or Wayland). SDL events
// become the messages a Win32 window would receive.
#pragma once

#include <string>

#include "host/window/Window.h"

struct SDL_Window;
union SDL_Event;

namespace host {

class SdlWindow : public Window {
public:
    // Null when no display is available or SDL2 cannot open the window.
    static Window* Create(const WindowCreateInfo& info);
    ~SdlWindow() override;

    bool IsOffscreen() const override { return false; }
    void SetTitle(const char* utf8) override;
    const char* Title() const override { return m_title.c_str(); }
    void GetClientSize(int32_t* width, int32_t* height) const override;
    void GetOuterSize(int32_t* width, int32_t* height) const override;
    void GetClientPosition(int32_t* x, int32_t* y) const override;
    void Show(int32_t command) override;
    bool IsVisible() const override;
    void BringToTop() override;
    void SetForeground() override;
    void SetTopmost(bool topmost) override;
    void SetFocus() override;
    void SetCapture(bool capture) override;
    bool HasCapture() const override { return m_capture; }
    void SetCursor(SystemCursor cursor) override;
    SystemCursor Cursor() const override { return m_cursor; }
    void SetIcon(const Icon& icon) override;
    void SetStyle(uint32_t style) override;
    uint32_t Style() const override { return m_style; }
    void GetCursorScreenPosition(int32_t* x, int32_t* y) const override;
    void SetCursorScreenPosition(int32_t x, int32_t y) override;
    void MoveTo(int32_t x, int32_t y) override;
    void PumpEvents() override;
    int32_t DisplayIndex() const override;
    // SDL2's modifier state: what its key events map the number pad by.
    bool LockOn(uint8_t vk) const override;
    // A press of Num Lock or Caps Lock turns the display's lock, and SDL2's
    // state with it.
    void PressKey(uint8_t vk, bool down) override;

    // The SDL window, for the renderer's OpenGL context.
    SDL_Window* Handle() const { return m_window; }
    // Places the client area at (x, y) with that size.
    void SetClientRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Into the desktop's fullscreen or back; false when SDL2 refuses.
    bool SetFullscreen(bool fullscreen);

private:
    SdlWindow(WindowProc procedure, SDL_Window* window);
    void Translate(const SDL_Event& event);
    void TranslateWindowEvent(uint8_t event);
    void ApplyTrackingLimits();
    void ApplyStyle();
    void TranslateKey(const SDL_Event& event);
    void TranslateMouseButton(const SDL_Event& event);
    void ForgetHeldButtons();

    SDL_Window* m_window;
    std::string m_title;
    bool m_capture = false;
    SystemCursor m_cursor = SystemCursor::Arrow;
    uint32_t m_style = 0;
    int32_t m_limits[4] = {0, 0, 0, 0};
    // The AltGr key is down, and with it Left Control (as Windows makes it).
    bool m_altGrDown = false;
    // The player's own Left Control key is down.
    bool m_leftControlDown = false;
    // SDL2 buttons (SDL_BUTTON masks) told released at a focus loss: their
    // releases are not passed on.
    uint32_t m_forgottenButtons = 0;
};

// The primary display's size; false when no display is available.
bool SdlWindow_ScreenMetrics(ScreenMetrics* metrics);
// The displays in SDL2's order (at most capacity); 0 when no display is available.
int32_t SdlWindow_Displays(DisplayInfo* displays, int32_t capacity);
// The display's horizontal and vertical dots per inch; false when SDL2 cannot tell.
bool SdlWindow_DisplayDpi(int32_t display, float* x, float* y);

}  // namespace host
