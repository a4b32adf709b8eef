/*
 * Holds the sprite drawers' global switches and clamps the anti-aliasing level.
 */
#include "Files/Sprite/Sprite_DrawOptions.h"

#include <algorithm>

SpriteDrawOptions g_SpriteDrawOptions;

void Sprite_SetVectorAntiAliasLevel(float level)
{
    g_SpriteDrawOptions.vectorAntiAliasLevel = std::clamp(level, 0.0f, 1.0f);
}
