/*
 * Writes rectangles of pixels to PNG files. Pixels are read back from a surface or the back buffer
 * into a block of memory, encoded, and the block is freed whether or not the file was written. A
 * surface rectangle is cut only when a side exceeds the texture limit, while the screen path
 * passes its rectangle on as given.
 */
#include "Files/Graphics/Surface/Graphics_SurfaceSave.h"

#include <algorithm>

#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// No surface is larger than a texture side: a rectangle past that is cut to
// the surface, with a console line, before memory is reserved for its pixels.
// False when none of it is on the surface.
bool Surface_ClipOversizedRect(int32_t id, int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    // Within the limit nothing is cut, even where the rectangle hangs over the surface's edge, so
    // the file keeps the size asked for.
    if (*width <= GR_MAX_TEXTURE_SIDE && *height <= GR_MAX_TEXTURE_SIDE)
        return true;
    // Clipping works on a copy, so the console lines can still report the size asked for.
    ScreenRect rect{*x, *y, *width, *height};
    // A missing surface has size -1, which leaves no pixel and fails here too.
    if (!Screen_ClipRect(&rect, Surface_GetWidth(id), Surface_GetHeight(id))) {
        g_pDebugConsole->Output("surface_save_part: a rectangle of %d x %d is larger than %d pixels a side and lies "
                                "outside the surface: nothing is saved\n",
                                *width, *height, GR_MAX_TEXTURE_SIDE);
        return false;
    }
    g_pDebugConsole->Output("surface_save_part: a rectangle of %d x %d is larger than %d pixels a side: the %d x %d "
                            "of it on the surface is saved\n",
                            *width, *height, GR_MAX_TEXTURE_SIDE, rect.width, rect.height);
    *x = rect.x;
    *y = rect.y;
    *width = rect.width;
    *height = rect.height;
    return true;
}

}  // namespace

bool Surface_SaveRect(int32_t id, const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height)
{
    VertexBuilder_Flush();
    if (!Surface_ClipOversizedRect(id, &x, &y, &width, &height))
        return false;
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
    // Alpha is the last of each pixel's four bytes: indexes 3, 7, 11 and so on.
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
    // Moving the left edge to 0 shortens the width by as much: x -10 with width 30 becomes x 0
    // with width 20.
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    // A start past the far edge gives a negative size, rejected below: x 700 on a 640 wide screen
    // gives -60.
    width = std::min(width, int64_t(screenWidth) - x);
    height = std::min(height, int64_t(screenHeight) - y);
    if (width < 1 || height < 1)
        return false;
    *rect = {int32_t(x), int32_t(y), int32_t(width), int32_t(height)};
    return true;
}
