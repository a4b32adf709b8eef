// What the texture groups ask the sprite table about skeleton sprites.
#pragma once

#include <cstdint>

// The page indexes of a skeleton sprite's atlas; 0 (and null) for a sprite
// without a skeleton, which is every sprite: no skeleton runtime is linked
// into this runner, so no skeleton loads.
int32_t Sprite_GetSkeletonAtlasPages(int32_t spriteIndex, const int32_t** pages);
