// The font table: fonts by index with their resource names. Slots emptied by
// a delete are never compacted, so indexes stay stable.
#pragma once

#include <cstdint>

class CFontLX;

CFontLX* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
// "<undefined>" for an index without a font.
const char* Font_GetName(int32_t index);
int32_t Font_Find(const char* name);
// Slots that hold a font.
int32_t Font_Count();
// Slots in the table, empty ones included.
int32_t Font_SlotCount();

// The largest point size of a font-file font: at 96 dots an inch its em,
// and glyph metrics of up to four ems, still fit a glyph record's 16-bit fields.
constexpr float FONT_MAX_SIZE = float(INT16_MAX / 4) * 72.0f / 96.0f;
// A finite size no larger than FONT_MAX_SIZE either way (FreeType takes a
// size below 1 pixel as 1 pixel).
bool Font_SizeUsable(float size);

// A font from a font file; its index, or -1 when the file or the size cannot be used.
int32_t Font_Add(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
// Sprite fonts: one glyph per frame, for consecutive characters from first or
// for the characters of a UTF-8 map. The index, or -1 for a sprite without
// texture page entries and, with a console line, for consecutive characters
// past U+10FFFF.
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation);
// A valid sprite font replaces the slot's font and keeps its name; false otherwise.
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional, int32_t separation);
bool Font_Delete(int32_t index);
// Game end: every font and name, and the table itself.
void Font_FreeAll();

// The table's slots for the loader and the sprite fonts.
void Font_SetCount(int32_t count);
void Font_SetSlot(int32_t index, CFontLX* font, char* name);
// Appends a valid font named "__newfont<index>"; deletes an invalid one. The index or -1.
int32_t Font_Append(CFontLX* font);
// Puts a valid font in the place of the slot's font, keeping the name; deletes an invalid one.
bool Font_Replace(int32_t index, CFontLX* font);

// The one FreeType library of all font-file fonts; null when it failed to start.
struct FT_LibraryRec_;
FT_LibraryRec_* Font_FreeTypeLibrary();
