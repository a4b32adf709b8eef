// Sprites made while the game runs: from image files or URLs, replacing a
// sprite's images, and the placeholder image.
#pragma once

#include <cstdint>

class IBitmap;

// A new sprite from an image file of the save area or the program's files;
// -1 (the slot taken back) when the file is in neither place or is not an
// image. A URL gives a new empty sprite at once, filled when its download
// has arrived (Files/Sprite/Sprite_Download.h).
int32_t Sprite_Add(const char* source, int32_t frames, bool useMask, bool transparent, bool smooth, int32_t xorigin,
                   int32_t yorigin);
// Refills a sprite from a file; false when it cannot be found or loaded. A
// URL starts a download into the sprite and gives false.
bool Sprite_Replace(int32_t index, const char* source, int32_t frames, bool useMask, bool transparent, bool smooth,
                    int32_t xorigin, int32_t yorigin);
// Appends a frame made from the image (CSprite::AddFrameFromBitmap) to the
// sprite, whose instances get a new box.
void Sprite_AddFrame(int32_t index, IBitmap* image, bool transparent, bool smooth);
// Fills the sprite with a 64 x 64 disc in the draw colour, and its instances
// get a new box; -1 without a surface.
int32_t Sprite_MakePlaceholder(int32_t index);
