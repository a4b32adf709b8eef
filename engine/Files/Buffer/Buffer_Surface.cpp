// Surface pixels into and out of a buffer, four bytes (RGBA) a pixel.
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/Buffer_SurfaceServices.h"
#include "Platform/MemoryManager.h"

namespace {

bool NoSurface(int32_t)
{
    return false;
}

bool NoSize(int32_t, int32_t*, int32_t*)
{
    return false;
}

uint8_t* NoPixels(int32_t)
{
    return nullptr;
}

void NoWrite(int32_t, const uint8_t*) { }

}  // namespace

BufferSurfaceServices g_BufferSurfaceServices = {NoSurface, NoSize, NoPixels, NoWrite};

// Appends at the cursor row by row through WriteArray, so nothing is aligned, a growing buffer is
// enlarged as needed, and any other type stops at the first row that does not fit whole, keeping
// the rows before it.
void IBuffer::GetSurface(int32_t surface)
{
    int32_t width;
    int32_t height;
    if (!g_BufferSurfaceServices.size(surface, &width, &height))
        return;
    uint8_t* pixels = g_BufferSurfaceServices.readPixels(surface);
    if (!pixels)
        return;
    const int32_t rowBytes = width * 4;
    for (int32_t row = 0; row < height; ++row) {
        if (WriteArray(BUFFER_U8, pixels + int64_t(row) * rowBytes, rowBytes) != BUFFER_OK)
            break;
    }
    MemoryManager_Free(pixels);
}

void IBuffer::SetSurface(int32_t surface, int32_t offset)
{
    int32_t width;
    int32_t height;
    if (!g_BufferSurfaceServices.size(surface, &width, &height) || offset < 0)
        return;
    // The whole image must lie in the block, as writePixels gets no length; a 16 x 8 surface needs
    // 512 bytes from offset. The sum is taken in 64 bits, since it can pass the int32_t range.
    if (int64_t(offset) + int64_t(width) * height * 4 > size)
        return;
    g_BufferSurfaceServices.writePixels(surface, data + offset);
}
