// Copying out of surfaces: a rectangle into another surface, one pixel into
// a colour.
#pragma once

#include <cstdint>

// The source rectangle replaces the destination's pixels at (x, y), with
// blending and depth testing off for the copy. Only the part of the
// rectangle that the source has and the destination can hold is copied; a
// source that is a render target at the time (the destination itself, say)
// is copied through memory.
void Surface_CopyRect(int32_t dest, int32_t x, int32_t y, int32_t source, int32_t sourceX, int32_t sourceY,
                      int32_t width, int32_t height);
// Red in the low byte and alpha on top, after flushing the vertex batch; 0
// when nothing could be read.
uint32_t Surface_GetPixel(int32_t id, int32_t x, int32_t y);
