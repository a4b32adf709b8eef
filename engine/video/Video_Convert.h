// The video frames' pixel conversion: YUY2 samples (Y0 U Y1 V per pixel
// pair) to 32-bit RGBA by the integer BT.601 formula.
#pragma once

#include <cstddef>
#include <cstdint>

// The width of the converted frames: H.264 decoders hand over rows padded to
// whole 16-pixel blocks.
int32_t Video_FrameWidth(int32_t width, bool h264);

// Converts height rows of width / 2 pixel pairs, rows starting every stride
// bytes of the sample, into rgba (R, G, B, 255 per pixel, the pixels one
// after the other). A short sample stops at its last whole 4-byte group.
void Video_ConvertYUY2(const uint8_t* sample, size_t length, int32_t width, int32_t height, int32_t stride,
                       uint8_t* rgba);
