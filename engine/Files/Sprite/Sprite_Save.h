// Saving a run-time sprite's own frame bitmaps as PNG files of the save area:
// one frame, or every frame side by side in a strip.
#pragma once

#include <cstdint>

class CBitmap32;
class CSprite;

// The frame's own bitmap; null for a frame out of range or without one.
const CBitmap32* Sprite_GetOwnFrameBitmap(const CSprite& sprite, int32_t frame);
// True when every frame has a bitmap of its own.
bool Sprite_HasOwnFrameBitmaps(const CSprite& sprite);
bool Sprite_SaveBitmap(const CBitmap32& bitmap, const char* fileName);
// Frames are cropped or padded to the sprite's size; only when every frame
// has a bitmap of its own.
bool Sprite_SaveStrip(const CSprite& sprite, const char* fileName);
