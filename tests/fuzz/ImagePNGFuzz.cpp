// Outside bytes as a PNG blob: the header read, then the whole decode with
// and without halving; every pixel the decoder hands out is read.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "Files/Graphics_API/Image_Codec.h"

namespace {

// Keeps the decoder's allocations within what a fuzzing run can serve.
constexpr int64_t kMaxPixels = int64_t(1) << 22;

void Touch(const uint8_t* pixels, int32_t width, int32_t height)
{
    uint32_t sum = 0;
    for (int64_t i = 0; i < int64_t(width) * height * 4; ++i)
        sum += pixels[i];
    if (sum == 0xFFFFFFFFu)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t width;
    int32_t height;
    if (!PNG_GetSize(data, uint32_t(size), &width, &height) || int64_t(width) * height > kMaxPixels)
        return 0;
    for (bool downscale : {false, true}) {
        g_TextureGlobalScale = downscale ? 4 : 1;
        if (const uint8_t* pixels = PNG_Load(data, uint32_t(size), downscale, &width, &height))
            Touch(pixels, width, height);
        PNG_FreeDecoder();
    }
    g_TextureGlobalScale = 1;
    return 0;
}
