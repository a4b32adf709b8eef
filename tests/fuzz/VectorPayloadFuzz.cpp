// Outside bytes as a vector sprite payload: parsed, and when accepted,
// every frame drawn into the batch and its box read.
#include <cstddef>
#include <cstdint>

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_DrawOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSprite sprite;
    const char* error = nullptr;
    if (sprite.ParseVectorData(data, size, 1, 2, &error)) {
        sprite.type = SPRITE_TYPE_VECTOR;
        g_SpriteDrawOptions.vectorAntiAlias = true;
        for (int32_t frame = 0; frame < sprite.num_subimages && frame < 8; ++frame) {
            sprite.DrawVector(frame, 1, 2, 10, 10, 1.5f, -1, 30, 0xFFFFFF, 0.5f);
            sprite.GetFrameRect(frame);
        }
        sprite.ComputeBoundingBox();
    }
    sprite.Free();
    GR_Texture_FreeAll();
    return 0;
}
