// Outside bytes as a GIF file; every pixel of the first frame is read.
#include <cstdint>
#include <cstdlib>

#include "Files/Graphics_API/Image_Codec.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int64_t kMaxPixels = int64_t(1) << 22;

int64_t Area(const uint8_t* sides)
{
    return int64_t(sides[0] | (sides[1] << 8)) * int64_t(sides[2] | (sides[3] << 8));
}

// The logical screen (bytes 6 to 9) and anything that may be an image
// descriptor (0x2C, then left, top, width, height) within bounds.
bool TooLarge(const uint8_t* data, size_t size)
{
    if (size >= 10 && Area(data + 6) > kMaxPixels)
        return true;
    for (size_t i = 10; i + 9 <= size; ++i)
        if (data[i] == 0x2C && Area(data + i + 5) > kMaxPixels)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (TooLarge(data, size))
        return 0;
    int32_t width;
    int32_t height;
    uint8_t* pixels = ReadGIF(data, uint32_t(size), &width, &height);
    uint32_t sum = 0;
    for (int64_t i = 0; pixels && i < int64_t(width) * height * 4; ++i)
        sum += pixels[i];
    if (sum == 0xFFFFFFFFu)
        abort();
    MemoryManager_Free(pixels);
    return 0;
}
