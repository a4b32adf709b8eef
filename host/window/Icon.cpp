/*
 * Draws the program's icon in code and hands it out as static images, 32 and 16 pixels square.
 * LoadIcon fills both pixel arrays on the first request it accepts and from then on returns
 * pointers into that same storage, so a caller must not free them.
 */
#include <cstdlib>

#include "host/window/Window.h"

namespace host {

namespace {

constexpr int32_t kProgramIcon = 152;
constexpr int32_t kLargeSize = 32;
constexpr int32_t kSmallSize = 16;

// The program's icon, drawn at start: a blue tile with a light diagonal band.
void DrawIcon(uint32_t* pixels, int32_t size)
{
    const int32_t last = size - 1;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const bool corner = (x == 0 || x == last) && (y == 0 || y == last);
            // The band reaches size / 8 pixels to either side of the diagonal: 4 at size 32 and 2
            // at size 16.
            const bool band = abs(x - y) <= size / 8;
            uint32_t colour = band ? 0xFFE8F0FFu : 0xFF2050A0u;
            if (corner)
                colour = 0;
            pixels[y * size + x] = colour;
        }
    }
}

}  // namespace

int32_t IconSize(bool small)
{
    return small ? kSmallSize : kLargeSize;
}

const Icon* LoadIcon(int32_t resource, int32_t size)
{
    static uint32_t large[kLargeSize * kLargeSize];
    static uint32_t smallPixels[kSmallSize * kSmallSize];
    static const Icon icons[2] = {{kLargeSize, kLargeSize, large}, {kSmallSize, kSmallSize, smallPixels}};
    static bool drawn = false;
    if (resource != kProgramIcon || (size != kLargeSize && size != kSmallSize))
        return nullptr;
    if (!drawn) {
        DrawIcon(large, kLargeSize);
        DrawIcon(smallPixels, kSmallSize);
        drawn = true;
    }
    return size == kLargeSize ? &icons[0] : &icons[1];
}

}  // namespace host
