// The surfaces a buffer copies pixels from and to, as the graphics layer
// gives them at start-up; until then no surface exists for a buffer.
#pragma once

#include <cstdint>

struct BufferSurfaceServices {
    bool (*exists)(int32_t surface);
    // The surface's size; false when it does not exist.
    bool (*size)(int32_t surface, int32_t* width, int32_t* height);
    // Its pixels as RGBA rows, a block the caller frees; null when they cannot be read.
    uint8_t* (*readPixels)(int32_t surface);
    // Uploads width x height RGBA pixels to it.
    void (*writePixels)(int32_t surface, const uint8_t* pixels);
};

extern BufferSurfaceServices g_BufferSurfaceServices;
