// What the texture groups ask the sprite table about skeleton sprites.
#pragma once

#include <cstdint>

// The texture ids of a skeleton sprite's atlas pages, in page order, through
// *pages (valid until the next call); 0 (and null) for any other sprite.
int32_t Sprite_GetSkeletonAtlasPages(int32_t spriteIndex, const int32_t** pages);
