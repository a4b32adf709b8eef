/*
 * Writes a sprite's CPU-side frame bitmaps to PNG, either one bitmap as it is or all frames copied
 * side by side into one buffer. The frame lookup returns null instead of failing, and both the
 * all-frames test and the strip writer build on it.
 */
#include "Files/Sprite/Sprite_Save.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Graphics/Image/Bitmap32.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Sprite/Sprite.h"

const CBitmap32* Sprite_GetOwnFrameBitmap(const CSprite& sprite, int32_t frame)
{
    // Checked against both counts, because the bitmap list can be shorter than the number of
    // frames.
    const bool inRange = frame >= 0 && frame < sprite.num_subimages && size_t(frame) < sprite.bitmaps.size();
    return inRange ? sprite.bitmaps[size_t(frame)].get() : nullptr;
}

bool Sprite_HasOwnFrameBitmaps(const CSprite& sprite)
{
    // A sprite with no frames passes, as nothing fails the test.
    for (int32_t frame = 0; frame < sprite.num_subimages; ++frame) {
        if (!Sprite_GetOwnFrameBitmap(sprite, frame))
            return false;
    }
    return true;
}

bool Sprite_SaveBitmap(const CBitmap32& bitmap, const char* fileName)
{
    int32_t size;
    const uint32_t* pixels = bitmap.GetData(&size);
    return write_png_file(fileName, reinterpret_cast<const uint8_t*>(pixels), bitmap.GetWidth(), bitmap.GetHeight());
}

bool Sprite_SaveStrip(const CSprite& sprite, const char* fileName)
{
    const int32_t stripWidth = sprite.width * sprite.num_subimages;
    // Starts as opaque black, which stays visible wherever a frame is smaller than the sprite.
    std::vector<uint32_t> strip(size_t(stripWidth) * size_t(sprite.height), 0xFF000000u);
    for (int32_t frame = 0; frame < sprite.num_subimages; ++frame) {
        const CBitmap32* bitmap = Sprite_GetOwnFrameBitmap(sprite, frame);
        // Leaves before the write, so a missing frame produces no file.
        if (!bitmap)
            return false;
        const int32_t rows = std::min(bitmap->height, sprite.height);
        const int32_t columns = std::min(bitmap->width, sprite.width);
        // Rows are copied singly because the two widths differ: with three frames 32 wide, row 1
        // of frame 2 starts at pixel 1 * 96 + 2 * 32 = 160.
        for (int32_t y = 0; y < rows; ++y)
            memcpy(&strip[size_t(y) * size_t(stripWidth) + size_t(frame) * size_t(sprite.width)],
                   bitmap->pixels + size_t(y) * size_t(bitmap->width), size_t(columns) * 4);
    }
    return write_png_file(fileName, reinterpret_cast<const uint8_t*>(strip.data()), stripWidth, sprite.height);
}
