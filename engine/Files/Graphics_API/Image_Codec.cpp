#include "Files/Graphics_API/Image_Codec.h"

#include <cstring>

#include "Platform/MemoryManager.h"

void QOIF_GetSize(const uint8_t* blob, int32_t* width, int32_t* height)
{
    uint16_t sides[2];
    memcpy(sides, blob + 4, sizeof(sides));
    *width = sides[0];
    *height = sides[1];
}

uint8_t* QOIF_Decode(const uint8_t*, uint32_t, int32_t* width, int32_t* height)
{
    *width = -1;
    *height = -1;
    return nullptr;
}

bool PNG_GetSize(const uint8_t*, uint32_t, int32_t* width, int32_t* height)
{
    *width = -1;
    *height = -1;
    return false;
}

uint8_t* PNG_Load(const uint8_t*, uint32_t, bool, int32_t* width, int32_t* height)
{
    *width = -1;
    *height = -1;
    return nullptr;
}

void PNG_FreeDecoder() {}

void Image_FreePixels(uint8_t* pixels)
{
    MemoryManager_Free(pixels);
}
