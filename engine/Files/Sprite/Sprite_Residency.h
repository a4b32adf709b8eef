// Loading a sprite's texture pages before they are drawn, and releasing them.
#pragma once

#include <cstdint>

class CSprite;

// The texture pages of every frame of a bitmap sprite.
void Sprite_SetFramesResident(const CSprite& sprite, bool resident);
// One texture page; nothing for a page without a record.
void Sprite_SetPageResident(int32_t page, bool resident);
