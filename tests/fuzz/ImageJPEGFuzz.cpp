// Outside bytes as a JPEG file; every pixel is read. Failures are logged on
// the debug console, which is quiet here.
#include <cstdint>
#include <cstdlib>

#include "Files/Graphics_API/Image_Codec.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int64_t kMaxSide = 4096;

// Any start-of-frame marker (a later one replaces the first) of a large size.
bool FrameTooLarge(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 9 < size; ++i) {
        if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xCF || data[i + 1] == 0xC4 || data[i + 1] == 0xC8 ||
            data[i + 1] == 0xCC)
            continue;
        const int64_t height = (data[i + 5] << 8) | data[i + 6];
        const int64_t width = (data[i + 7] << 8) | data[i + 8];
        if (width > kMaxSide || height > kMaxSide)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FrameTooLarge(data, size))
        return 0;
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    int32_t width;
    int32_t height;
    uint8_t* pixels = ReadJPEG(data, uint32_t(size), &width, &height);
    uint32_t sum = 0;
    for (int64_t i = 0; pixels && i < int64_t(width) * height * 4; ++i)
        sum += pixels[i];
    if (sum == 0xFFFFFFFFu)
        abort();
    MemoryManager_Free(pixels);
    return 0;
}
