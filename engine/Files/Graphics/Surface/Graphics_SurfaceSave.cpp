#include "Files/Graphics/Surface/Graphics_SurfaceSave.h"

#include <algorithm>

#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/MemoryManager.h"

bool Surface_SaveRect(int32_t id, const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height)
{
    VertexBuilder_Flush();
    uint8_t* pixels = GR_D3D_ReadPixels(GR_Texture_Get(Surface_GetTexture(id)), x, y, width, height);
    if (!pixels)
        return false;
    const bool saved = write_png_file(fileName, pixels, width, height);
    MemoryManager_Free(pixels);
    return saved;
}

bool Screen_SaveRect(const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height)
{
    uint8_t* pixels = GR_D3D_ReadScreenPixels(x, y, width, height);
    if (!pixels)
        return false;
    for (size_t i = 3; i < size_t(width) * size_t(height) * 4; i += 4)
        pixels[i] = 255;
    const bool saved = write_png_file(fileName, pixels, width, height);
    MemoryManager_Free(pixels);
    return saved;
}

bool Screen_ClipRect(ScreenRect* rect, int32_t screenWidth, int32_t screenHeight)
{
    // In 64 bits, so that corners at the ends of the range cannot overflow.
    int64_t x = rect->x;
    int64_t y = rect->y;
    int64_t width = rect->width;
    int64_t height = rect->height;
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min(width, int64_t(screenWidth) - x);
    height = std::min(height, int64_t(screenHeight) - y);
    if (width < 1 || height < 1)
        return false;
    *rect = {int32_t(x), int32_t(y), int32_t(width), int32_t(height)};
    return true;
}
