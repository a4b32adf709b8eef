// The image blob decoders the textures call. Filled by the image codecs;
// until then only "RAW " blobs (read in place by the textures) decode.
#pragma once

#include <cstdint>

// The two 16-bit size fields of a "fioq" or "2zoq" blob.
void QOIF_GetSize(const uint8_t* blob, int32_t* width, int32_t* height);
// Pixels (RGBA, the caller frees them with Image_FreePixels) or null.
uint8_t* QOIF_Decode(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);
// The size from a PNG header; false with -1 x -1 when it cannot be read.
bool PNG_GetSize(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height);
// The decoder's pixels, kept until PNG_FreeDecoder; null when it fails.
uint8_t* PNG_Load(const uint8_t* blob, uint32_t size, bool downscale, int32_t* width, int32_t* height);
void PNG_FreeDecoder();
void Image_FreePixels(uint8_t* pixels);
