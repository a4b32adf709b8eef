/*
 * Plays the part of a display for a window that has none: calls change plain members, and changes
 * a real display would announce are fed to the base class through its Input* calls. Size, place
 * and cursor are therefore answered from memory, while minimizing, restoring, resizing and focus
 * also reach the window's input path. The screen itself is a fixed one, shared by the metrics and
 * the display list.
 */
#include "host/window/offscreen/OffscreenWindow.h"

#include <algorithm>

#include "host/input/Input.h"

namespace host {

OffscreenWindow::OffscreenWindow(const WindowCreateInfo& info)
    : Window(info.procedure), m_x(info.x), m_y(info.y), m_width(info.width), m_height(info.height), m_style(info.style)
{ }

void OffscreenWindow::SetTitle(const char* utf8)
{
    m_title = utf8 ? utf8 : "";
}

// A minimized window has an empty client area; m_width and m_height keep the size it returns to,
// which GetOuterSize still gives.
void OffscreenWindow::GetClientSize(int32_t* width, int32_t* height) const
{
    *width = m_minimized ? 0 : m_width;
    *height = m_minimized ? 0 : m_height;
}

void OffscreenWindow::GetOuterSize(int32_t* width, int32_t* height) const
{
    *width = m_width;
    *height = m_height;
}

void OffscreenWindow::GetClientPosition(int32_t* x, int32_t* y) const
{
    *x = m_x;
    *y = m_y;
}

void OffscreenWindow::Show(int32_t command)
{
    const bool wasMinimized = m_minimized;
    m_visible = command != SW_HIDE;
    m_minimized = command == SW_MINIMIZE;
    // Only a change is reported: a second SW_MINIMIZE in a row says nothing more.
    if (m_minimized && !wasMinimized)
        InputSized(SIZE_MINIMIZED);
    else if (wasMinimized && !m_minimized && m_visible)
        InputSized(SIZE_RESTORED);
}

void OffscreenWindow::SetForeground()
{
    SetFocus();
}

void OffscreenWindow::SetFocus()
{
    if (!m_active)
        InputActivate(true);
}

void OffscreenWindow::GetCursorScreenPosition(int32_t* x, int32_t* y) const
{
    *x = m_x + m_mouseX;
    *y = m_y + m_mouseY;
}

// Without decorations the outer corner is the client corner.
void OffscreenWindow::MoveTo(int32_t x, int32_t y)
{
    m_x = x;
    m_y = y;
}

void OffscreenWindow::SetCursorScreenPosition(int32_t x, int32_t y)
{
    // Kept relative to the client area, so the cursor travels with the window: set to (150, 90)
    // with the window at (100, 50) it is stored as (50, 40), and after MoveTo(0, 0) it reads back
    // as (50, 40).
    m_mouseX = x - m_x;
    m_mouseY = y - m_y;
}

void OffscreenWindow::Resize(int32_t width, int32_t height)
{
    int32_t minWidth = 0;
    int32_t minHeight = 0;
    int32_t maxWidth = 0;
    int32_t maxHeight = 0;
    // Asked anew on each resize; std::clamp needs each minimum to be no larger than its maximum.
    ClientLimits(&minWidth, &minHeight, &maxWidth, &maxHeight);
    m_width = std::clamp(width, minWidth, maxWidth);
    m_height = std::clamp(height, minHeight, maxHeight);
    InputSized(SIZE_RESTORED);
}

namespace {

constexpr int32_t kOffscreenRefreshRate = 60;

}  // namespace

ScreenMetrics OffscreenWindow_ScreenMetrics()
{
    return ScreenMetrics{1920, 1080, 0, 0};
}

int32_t OffscreenWindow_Displays(DisplayInfo* displays, int32_t capacity)
{
    // Without room for one entry, displays is not touched.
    if (capacity < 1)
        return 0;
    const ScreenMetrics screen = OffscreenWindow_ScreenMetrics();
    displays[0] = DisplayInfo{0, 0, screen.width, screen.height, kOffscreenRefreshRate};
    return 1;
}

void OffscreenWindow::PumpEvents()
{
    if (Input_TakeDeviceChanges())
        InputDeviceChange();
}

}  // namespace host
