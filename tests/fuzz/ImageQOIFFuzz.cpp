// Outside bytes as a "fioq" or "2zoq" blob, and the same bytes behind each
// of the two magics; every pixel the decoder hands out is read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Files/Graphics_API/Image_Codec.h"

namespace {

constexpr int64_t kMaxPixels = int64_t(1) << 22;

void Decode(const uint8_t* blob, size_t size)
{
    if (size >= 12) {
        int32_t width;
        int32_t height;
        QOIF_GetSize(blob, &width, &height);
        if (int64_t(width) * height > kMaxPixels)
            return;
    }
    int32_t width;
    int32_t height;
    uint8_t* pixels = QOIF_Decode(blob, uint32_t(size), &width, &height);
    uint32_t sum = 0;
    for (int64_t i = 0; pixels && i < int64_t(width) * height * 4; ++i)
        sum += pixels[i];
    if (sum == 0xFFFFFFFFu)
        abort();
    Image_FreePixels(pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Decode(data, size);
    if (size < 4)
        return 0;
    for (const char* magic : {"fioq", "2zoq"}) {
        std::vector<uint8_t> blob(data, data + size);
        memcpy(blob.data(), magic, 4);
        Decode(blob.data(), blob.size());
    }
    return 0;
}
