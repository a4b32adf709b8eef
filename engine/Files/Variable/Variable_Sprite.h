// What sprite_width and sprite_height need of the sprite table: a sprite's size.
#pragma once

#include <cstdint>

// False when there is no such sprite.
bool VariableSprite_GetSize(int32_t sprite, int32_t* width, int32_t* height);
