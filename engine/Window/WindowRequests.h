// What script code asks of the game window: its size, position, colour,
// cursor and size limits, and where it lies on the screens. Size changes
// are applied by the display reset some frames later.
#pragma once

#include <cstdint>

// "GetClientRect failed (%d)\n" uses it when there is no window.
constexpr int32_t WINDOW_ERROR_INVALID_HANDLE = 1400;

// Nothing for a size below 1, the current client size or in fullscreen.
void Window_SetSize(int32_t width, int32_t height);
// The client area near (x, y); nothing in fullscreen.
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
bool Window_GetRectangleSet();
void Window_Center();
// The client area's top-left corner on the screen.
int32_t Window_GetX();
int32_t Window_GetY();
// 0, logged, without a window.
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
// Only while the game window has the focus.
void Window_SetMousePosition(int32_t x, int32_t y);
int32_t Window_GetMouseX();
int32_t Window_GetMouseY();
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
void Window_SetMinWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMaxHeight(int32_t value);
// A cursor constant (0, -1 .. -22); unknown ones are remembered and change nothing.
void Window_SetCursor(int32_t cursor);
int32_t Window_GetCursor();
// Per display, in SDL2's order, 8 doubles: the part of the rectangle on it (0s when none) and
// the screen's rectangle. The caller frees the array (MemoryManager_Free).
int32_t Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** rects);
// The window is shown (window_get_visible; the frame's mouse events need it).
bool Window_IsVisible();
