/*
 * Turns script requests into host window calls or into state that other code picks up. Moves,
 * centring and cursor changes reach the host window at once, while a size is stored in
 * g_WindowDisplay with a countdown to the display reset. Colour and size limits are only stored.
 * Window_Handle() is asked anew on each use and may give null, so the getters fall back to 0 or
 * false. In fullscreen, moving and centring do nothing, and a new size is recorded without
 * starting the countdown.
 */
#include "Window/WindowRequests.h"

#include <algorithm>

#include "Files/Input/IO_State.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/Options.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Window/Window.h"
#include "Window/WindowDisplay.h"
#include "host/window/Window.h"

namespace {

// Caps the stack array that Window_GetVisibleRects fills, and so the number of displays it can
// report.
constexpr int32_t kMaxDisplays = 16;

// No cursor until the game start sets one.
int32_t g_Cursor = -1;
// Set by Window_SetRectangle and not cleared in this code.
bool g_RectangleSet = false;

// On false, width and height are left untouched, so callers set them to 0 first.
bool ReadClientSize(int32_t* width, int32_t* height)
{
    host::Window* window = Window_Handle();
    if (!window) {
        g_pDebugConsole->Output("GetClientRect failed (%d)\n", WINDOW_ERROR_INVALID_HANDLE);
        return false;
    }
    window->GetClientSize(width, height);
    return true;
}

bool Fullscreen()
{
    return g_WindowDisplay.fullscreen;
}

// Several constants may share a cursor, but each appears in one row. -20 has no row, so it takes
// the unknown path in Window_SetCursor.
struct CursorRow {
    int32_t constant;
    host::SystemCursor cursor;
};

// The cursor constants and the system cursors they show.
const CursorRow kCursors[] = {
    {0, host::SystemCursor::Arrow},     {-2, host::SystemCursor::Arrow},    {-1, host::SystemCursor::None},
    {-5, host::SystemCursor::None},     {-3, host::SystemCursor::Cross},    {-4, host::SystemCursor::IBeam},
    {-6, host::SystemCursor::SizeNESW}, {-7, host::SystemCursor::SizeNS},   {-8, host::SystemCursor::SizeNWSE},
    {-9, host::SystemCursor::SizeWE},   {-10, host::SystemCursor::UpArrow}, {-11, host::SystemCursor::Wait},
    {-12, host::SystemCursor::Hand},    {-21, host::SystemCursor::Hand},    {-13, host::SystemCursor::No},
    {-14, host::SystemCursor::No},      {-15, host::SystemCursor::No},      {-16, host::SystemCursor::No},
    {-17, host::SystemCursor::No},      {-18, host::SystemCursor::No},      {-19, host::SystemCursor::AppStarting},
    {-22, host::SystemCursor::SizeAll},
};

}  // namespace

void Window_SetSize(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    const bool known = ReadClientSize(&clientWidth, &clientHeight);
    // Recorded before the early return, so the request is kept even when no reset is started.
    g_WindowDisplay.requestedWidth = width;
    g_WindowDisplay.requestedHeight = height;
    // The game's size, which the window is given.
    g_WindowDisplay.resized = false;
    // Without a window the current size is unknown, so the request counts as a change.
    if ((known && width == clientWidth && height == clientHeight) || Fullscreen())
        return;
    int32_t& countdown = g_WindowDisplay.resetCountdown;
    // Restarts an idle or running countdown. One already at 1 is left to finish, and one longer
    // than WINDOW_RESET_FRAMES is not shortened.
    if (countdown <= WINDOW_RESET_FRAMES && countdown != 1)
        countdown = WINDOW_RESET_FRAMES;
}

void Window_SetPosition(int32_t x, int32_t y)
{
    host::Window* window = Window_Handle();
    if (Fullscreen() || !window)
        return;
    int32_t outerWidth = 0, outerHeight = 0, clientWidth = 0, clientHeight = 0;
    window->GetOuterSize(&outerWidth, &outerHeight);
    window->GetClientSize(&clientWidth, &clientHeight);
    // Side borders are taken as equal, so half the width difference is one border, also used as
    // the top one. With outer width 816, client width 800 and a caption of 30, a request for (100,
    // 100) moves the window to (92, 62).
    const int32_t frame = (outerWidth - clientWidth) / 2;
    const bool borderless = (g_WindowSettings.headerFlags & GAME_FLAG_BORDERLESS) != 0;
    const int32_t caption = borderless ? 0 : host::GetScreenMetrics(window->IsOffscreen()).captionHeight;
    window->MoveTo(x - frame, y - frame - caption);
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Window_SetPosition(x, y);
    Window_SetSize(width, height);
    // Set even when both calls above did nothing, as with a size below 1 in fullscreen.
    g_RectangleSet = true;
}

bool Window_GetRectangleSet()
{
    return g_RectangleSet;
}

void Window_Center()
{
    host::Window* window = Window_Handle();
    if (Fullscreen() || !window)
        return;
    // Uses the present outer size, so a size still waiting for its reset is not counted. A window
    // 816 wide on a 1920 screen goes to x 552; one larger than the screen gets a negative
    // position.
    const host::ScreenMetrics screen = host::GetScreenMetrics(window->IsOffscreen());
    int32_t outerWidth = 0, outerHeight = 0;
    window->GetOuterSize(&outerWidth, &outerHeight);
    window->MoveTo((screen.width - outerWidth) / 2, (screen.height - outerHeight) / 2);
}

int32_t Window_GetX()
{
    int32_t x = 0, y = 0;
    if (host::Window* window = Window_Handle())
        window->GetClientPosition(&x, &y);
    return x;
}

int32_t Window_GetY()
{
    int32_t x = 0, y = 0;
    if (host::Window* window = Window_Handle())
        window->GetClientPosition(&x, &y);
    return y;
}

int32_t Window_GetClientWidth()
{
    int32_t width = 0, height = 0;
    return ReadClientSize(&width, &height) ? width : 0;
}

int32_t Window_GetClientHeight()
{
    int32_t width = 0, height = 0;
    return ReadClientSize(&width, &height) ? height : 0;
}

void Window_SetMousePosition(int32_t x, int32_t y)
{
    host::Window* window = Window_Handle();
    if (!Window_SharedFlags.focus || !window)
        return;
    int32_t left = 0, top = 0;
    window->GetClientPosition(&left, &top);
    // x and y are relative to the client area, and the host wants screen coordinates.
    window->SetCursorScreenPosition(left + x, top + y);
}

int32_t Window_GetMouseX()
{
    // The position recorded for device 0 in the input frame, not a fresh query of the host.
    return g_IOFrame.deviceX[0];
}

int32_t Window_GetMouseY()
{
    return g_IOFrame.deviceY[0];
}

void Window_SetColour(uint32_t colour)
{
    // Alpha is forced to opaque here and masked off by the getter, so 0x0000FF is stored as
    // 0xFF0000FF and read back as 0x0000FF.
    g_Options.windowColour = colour | 0xFF000000u;
}

uint32_t Window_GetColour()
{
    return g_Options.windowColour & 0xFFFFFFu;
}

void Window_SetMinWidth(int32_t value)
{
    g_Window.minWidth = value;
}

void Window_SetMinHeight(int32_t value)
{
    g_Window.minHeight = value;
}

void Window_SetMaxWidth(int32_t value)
{
    g_Window.maxWidth = value;
}

void Window_SetMaxHeight(int32_t value)
{
    g_Window.maxHeight = value;
}

void Window_SetCursor(int32_t cursor)
{
    // Stored before the lookup, so Window_GetCursor returns even a constant that has no row.
    g_Cursor = cursor;
    const CursorRow* row = std::find_if(std::begin(kCursors), std::end(kCursors),
                                        [cursor](const CursorRow& r) { return r.constant == cursor; });
    if (row == std::end(kCursors))
        return;
    // Keeps the row's cursor even when the option makes the window show none.
    g_Window.cursor = row->cursor;
    // A game that hides the cursor draws its own: the system's never shows.
    host::Window* window = Window_Handle();
    if (window)
        window->SetCursor(Option_Is(OPTION_SHOW_CURSOR) ? row->cursor : host::SystemCursor::None);
}

int32_t Window_GetCursor()
{
    return g_Cursor;
}

int32_t Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** rects)
{
    host::Window* window = Window_Handle();
    host::DisplayInfo displays[kMaxDisplays];
    const int32_t count = host::GetDisplays(!window || window->IsOffscreen(), displays, kMaxDisplays);
    // Room for at least one display, so the caller gets an array to free even when the count is 0.
    auto* out = static_cast<double*>(LX_ALLOC(8 * sizeof(double) * uint64_t(std::max(count, 1)), true));
    for (int32_t i = 0; i < count; ++i) {
        const host::DisplayInfo& display = displays[i];
        const double left = display.left, top = display.top;
        const double right = left + display.width, bottom = top + display.height;
        double* rect = out + 8 * i;
        rect[4] = left;
        rect[5] = top;
        rect[6] = right;
        rect[7] = bottom;
        // Strict comparisons: a rectangle that only touches a screen's edge is not on it, and its
        // first four doubles keep the allocation's zeros. An x range of 1800 to 2000 over screens
        // 0 to 1920 and 1920 to 3840 gives 1800 to 1920 and 1920 to 2000.
        if (x2 > left && x1 < right && y2 > top && y1 < bottom) {
            rect[0] = std::max(x1, left);
            rect[1] = std::max(y1, top);
            rect[2] = std::min(x2, right);
            rect[3] = std::min(y2, bottom);
        }
    }
    *rects = out;
    return count;
}

bool Window_IsVisible()
{
    host::Window* window = Window_Handle();
    return window && window->IsVisible();
}
