// Loading a sprite's texture pages before they are drawn, and releasing them.
#pragma once

class CSprite;

// The texture pages of every frame of a bitmap sprite.
void Sprite_SetFramesResident(const CSprite& sprite, bool resident);
