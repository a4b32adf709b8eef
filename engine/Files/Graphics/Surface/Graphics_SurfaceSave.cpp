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
    if (rect->x < 0) {
        rect->width += rect->x;
        rect->x = 0;
    }
    if (rect->y < 0) {
        rect->height += rect->y;
        rect->y = 0;
    }
    rect->width = std::min(rect->width, screenWidth - rect->x);
    rect->height = std::min(rect->height, screenHeight - rect->y);
    return rect->width >= 1 && rect->height >= 1;
}
