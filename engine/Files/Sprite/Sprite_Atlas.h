// What the texture groups ask the sprite table about skeleton sprites.
#pragma once

#include <cstdint>

// The page indexes of a skeleton sprite's atlas; 0 (and null) for a sprite
// without a skeleton. Filled by the sprite table.
int32_t Sprite_GetSkeletonAtlasPages(int32_t spriteIndex, const int32_t** pages);
