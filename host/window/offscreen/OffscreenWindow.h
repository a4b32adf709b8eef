// A window without a display: an in-memory record of what a real window
// would be (place, size, style, title, visibility, cursor, capture, focus).
// Its input comes from the Input* calls of host::Window, from tests and
// recordings.
#pragma once

#include <string>

#include "host/window/Window.h"

namespace host {

class OffscreenWindow : public Window {
public:
    explicit OffscreenWindow(const WindowCreateInfo& info);

    bool IsOffscreen() const override { return true; }
    void SetTitle(const char* utf8) override;
    const char* Title() const override { return m_title.c_str(); }
    void GetClientSize(int32_t* width, int32_t* height) const override;
    void GetOuterSize(int32_t* width, int32_t* height) const override;
    void GetClientPosition(int32_t* x, int32_t* y) const override;
    void Show(int32_t command) override;
    bool IsVisible() const override { return m_visible; }
    void BringToTop() override { }
    void SetForeground() override;
    void SetTopmost(bool topmost) override { m_topmost = topmost; }
    void SetFocus() override;
    void SetCapture(bool capture) override { m_capture = capture; }
    bool HasCapture() const override { return m_capture; }
    void SetCursor(SystemCursor cursor) override { m_cursor = cursor; }
    SystemCursor Cursor() const override { return m_cursor; }
    void SetIcon(const Icon& icon) override { m_icon = icon; }
    void SetStyle(uint32_t style) override { m_style = style; }
    uint32_t Style() const override { return m_style; }
    void GetCursorScreenPosition(int32_t* x, int32_t* y) const override;
    void SetCursorScreenPosition(int32_t x, int32_t y) override;
    void MoveTo(int32_t x, int32_t y) override;
    // Only game controllers come from the system here.
    void PumpEvents() override;
    int32_t DisplayIndex() const override { return 0; }

    // The user drags the frame until the client area is width x height, as
    // far as the procedure's size limits allow.
    void Resize(int32_t width, int32_t height);
    bool IsTopmost() const { return m_topmost; }
    bool HasFocus() const { return m_active; }
    const Icon& IconShown() const { return m_icon; }

private:
    std::string m_title;
    int32_t m_x;
    int32_t m_y;
    int32_t m_width;
    int32_t m_height;
    uint32_t m_style;
    bool m_visible = false;
    bool m_minimized = false;
    bool m_topmost = false;
    bool m_capture = false;
    SystemCursor m_cursor = SystemCursor::Arrow;
    Icon m_icon{};
};

// The screen an offscreen window lives on: 1920 x 1080 without decorations.
ScreenMetrics OffscreenWindow_ScreenMetrics();
// That screen as the one display, at 60 Hz.
int32_t OffscreenWindow_Displays(DisplayInfo* displays, int32_t capacity);

}  // namespace host
