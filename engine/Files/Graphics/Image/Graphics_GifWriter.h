// Animated GIFs recorded from surfaces: the table of open GIFs, frames in the
// fixed 3-3-2 palette or quantised per frame, and the finished file written
// through giflib into a growing buffer.
#pragma once

#include <cstdint>

// The largest side a GIF may have: the largest surface this device makes.
constexpr int32_t GIF_MAX_SIZE = 16384;

// The 3-3-2 palette index of a colour (red in the low byte).
uint8_t Gif_Index332(uint32_t colour);
// A new GIF of the size with the background colour; -1 when the size is out
// of range or the writer cannot be made.
int32_t Gif_Open(int32_t width, int32_t height, uint32_t background);
// Appends the surface's area at (xoff, yoff) of the GIF's size as a frame
// with the delay in hundredths of a second; -1 for a bad GIF or surface.
// Quantised frames of fewer than 503 pixels report "Gif too small".
int32_t Gif_AddSurface(int32_t gif, int32_t surface, int32_t delay, int32_t xoff, int32_t yoff, bool quantise);
// Writes the GIF into its buffer and closes it; the buffer's handle, or -1
// (buffer freed) for a bad GIF or a failed write.
int32_t Gif_Finish(int32_t gif);
