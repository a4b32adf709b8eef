// The video frames' pixel conversion: YUY2 samples (Y0 U Y1 V per pixel
// pair) to 32-bit RGBA by the integer BT.601 formula.
#pragma once

#include <cstddef>
#include <cstdint>

// The width of the converted frames: H.264 decoders hand over rows padded to
// whole 16-pixel blocks.
int32_t Video_FrameWidth(int32_t width, bool h264);

// Converts height rows of width pixels, rows starting every stride bytes of
// the sample, into rgba rows of width pixels (R, G, B, 255 per pixel): the
// width / 2 pixel pairs, and for an odd width a last pixel of its own group's
// Y0, U and V when the stride holds that group (else it is left as it was).
// A short sample stops at its last whole 4-byte group.
void Video_ConvertYUY2(const uint8_t* sample, size_t length, int32_t width, int32_t height, int32_t stride,
                       uint8_t* rgba);
