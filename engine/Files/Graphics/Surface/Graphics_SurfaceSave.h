// Saving a rectangle of a surface or of the screen as a PNG file of the save
// area. Each flushes the vertex batch first, so the file shows what was drawn.
#pragma once

#include <cstdint>

// False when nothing could be read back or written.
bool Surface_SaveRect(int32_t id, const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height);
// The back buffer's pixels, made opaque.
bool Screen_SaveRect(const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height);

struct ScreenRect {
    int32_t x, y, width, height;
};

// Clips the rectangle to a screen of the given size; false when no pixel is left.
bool Screen_ClipRect(ScreenRect* rect, int32_t screenWidth, int32_t screenHeight);
