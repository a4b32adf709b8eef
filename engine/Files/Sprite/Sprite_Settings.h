// The changes scripts make to a sprite's collision mask, origin, bounding box
// and nine-slice settings. Changes that move the bounding box mark the
// instances that show or collide with the sprite for a new box.
#pragma once

#include <cstdint>

#include "Files/Sprite/Sprite.h"

// Masks of every kind but the rectangle are used; the tolerance is an alpha of 0..255.
void Sprite_SetCollisionMask(CSprite* sprite, bool separate, int32_t mode, const SpriteBox& box, int32_t kind,
                             uint32_t tolerance);
// These change the sprite at a table index; an empty slot is left alone.
void Sprite_SetOffset(int32_t index, int32_t xoffset, int32_t yoffset);
void Sprite_SetBBoxMode(int32_t index, int32_t mode);
void Sprite_SetBBox(int32_t index, const SpriteBox& box);
// The sprite's nine-slice settings, made when it has none.
CNineSliceData* Sprite_GetNineSlice(CSprite* sprite);
// Attaches the settings (null detaches them): enabled ones shape the box.
void Sprite_SetNineSlice(CSprite* sprite, CNineSliceData* data);
// After a change of settings that shapes the box: the instances of every
// sprite that holds them.
void Sprite_InvalidateNineSliceBBoxes(const CNineSliceData* data);
