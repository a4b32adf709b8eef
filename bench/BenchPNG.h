// An RGBA image encoded as a PNG in memory, for the image benchmarks.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

// Runs libpng's write sequence with a callback that appends each piece of output to the returned
// vector. The pixels must be 8-bit RGBA rows, packed without padding, top row first.
inline std::vector<uint8_t> Bench_EncodePNG(const uint8_t* pixels, int32_t width, int32_t height)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The vector's address travels as libpng's io pointer. The empty flush callback matters: given
    // null, libpng would use its default, which treats that pointer as a FILE.
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(writer));
            bytes->insert(bytes->end(), data, data + length);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, pixels + size_t(y) * size_t(width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}
