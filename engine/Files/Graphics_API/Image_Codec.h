// Image blobs and image files: the decoders give width x height pixels of
// four bytes (red, green, blue, alpha), rows from the top, in a block of the
// memory manager. No decoder reads past the bytes it is given.
#pragma once

#include <cstdint>
#include <cstdio>

struct MemoryStream;

// Blob magics, read as little-endian words.
constexpr uint32_t IMAGE_MAGIC_RAW = 0x20574152;  // "RAW "
constexpr uint32_t IMAGE_MAGIC_PNG = 0x474E5089;  // 0x89 "PNG"
constexpr uint32_t IMAGE_MAGIC_FIOQ = 0x716F6966;  // "fioq"
constexpr uint32_t IMAGE_MAGIC_2ZOQ = 0x716F7A32;  // "2zoq"

// The most pixels a decoder makes of one image: 2^28, 1 GiB of RGBA. A
// larger declared size fails the decode before its pixels are allocated.
constexpr uint64_t IMAGE_MAX_PIXELS = uint64_t(1) << 28;

inline bool Image_SizeAllowed(uint32_t width, uint32_t height)
{
    return uint64_t(width) * height <= IMAGE_MAX_PIXELS;
}

// texture_global_scale: PNG pages that may be downscaled are halved while
// it is 2 or more (1 at start).
extern int32_t g_TextureGlobalScale;

// The two 16-bit size fields of a "fioq" or "2zoq" blob (at least 12 bytes).
void QOIF_GetSize(const uint8_t* blob, int32_t* width, int32_t* height);
// Pixels (the caller frees them with Image_FreePixels) or null.
uint8_t* QOIF_Decode(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);

// The size from a PNG header; false with -1 x -1 when it cannot be read.
// Leaves the decoder of PNG_Load alone.
bool PNG_GetSize(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);
// Every PNG comes out as 8-bit RGBA. The pixels belong to the decoder until
// PNG_FreeDecoder; while it holds an image it returns that one again. With
// downscale the image is halved by the texture scale. Null when it fails.
uint8_t* PNG_Load(const uint8_t* blob, uint32_t size, bool downscale, int32_t* width, int32_t* height);
// Hands the loaded pixels over to the caller, who frees them with
// Image_FreePixels, instead of copying them; PNG_FreeDecoder must follow.
uint8_t* PNG_TakePixels();
void PNG_FreeDecoder();
// The same decode read from an open file at its start, which is never held
// whole in memory. The caller owns the pixels (Image_FreePixels); null when
// it fails. Leaves the decoder of PNG_Load alone.
uint8_t* PNG_ReadFile(FILE* file, int32_t* width, int32_t* height);

// 2 x 2 box filter from a source at least twice the destination's size;
// destination and source may be the same block.
void Image_Downscale2x(int32_t width, int32_t height, uint8_t* destination, int32_t sourceWidth, int32_t sourceHeight,
                       const uint8_t* source);
void Image_FreePixels(uint8_t* pixels);

// The first frame of a GIF over its logical screen; null when it cannot be read.
uint8_t* ReadGIF(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);
// A JPEG image; null, with the reason logged, when it cannot be read or has
// no scan data.
uint8_t* ReadJPEG(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height);

// The pixels as an 8-bit RGBA PNG, appended at the stream's position; false
// (with what libpng stopped at logged) when it could not be encoded.
bool PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, MemoryStream* out);
// The PNG of the pixels written whole by the file layer's whole-file write
// (the save area, through the write sandbox); the file is replaced only when
// the whole image was written.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
