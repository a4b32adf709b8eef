// The sprite table: sprites by index with their names. Slots are never
// removed: deleting a sprite empties its slot; run-time sprites are
// appended and named "__newsprite%d" with their index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSprite;

// The sprites by index, null for an empty slot; read through Sprite_Get,
// which the per-point collision tests call inline.
extern std::vector<CSprite*> g_SpriteSlots;

// Null outside the table and for an empty slot.
inline CSprite* Sprite_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_SpriteSlots.size())
        return nullptr;
    return g_SpriteSlots[size_t(index)];
}

bool Sprite_Exists(int32_t index);
// "<undefined>" outside the table and for an empty slot.
const char* Sprite_GetName(int32_t index);
// The lowest index with exactly this name, or -1.
int32_t Sprite_Find(const char* name);
int32_t Sprite_Count();
int32_t Sprite_CountUsed();

// Appends a slot with a new empty sprite, named and entered in the name map.
int32_t Sprite_AddEmpty();
// Appends a slot with a new empty sprite and its name, not yet in the name map.
int32_t Sprite_AppendSlot();
// Takes back the last slot after a run-time load failed.
void Sprite_DropLastSlot();
// Sets the sprite's index and name from its slot and enters the name.
void Sprite_NameSlot(int32_t index);
// Puts a sprite in a slot that has none (the slot keeps its name).
CSprite* Sprite_FillEmptySlot(int32_t index);

// Deleting, assigning or merging into a sprite gives the instances that show
// or collide with it a new box.
bool Sprite_Delete(int32_t index);
bool Sprite_Assign(int32_t destination, int32_t source);
// Appends the source's frames (CSprite::Merge); nothing when either is missing.
void Sprite_Merge(int32_t index, int32_t source);
int32_t Sprite_Duplicate(int32_t index);
// Marks every instance that shows or collides with the sprite for a new box
// and hands it to the collision tree, which holds its old box until then.
void Sprite_InvalidateInstanceBBoxes(int32_t index);
// The same in one walk for every sprite whose flag is set.
void Sprite_InvalidateInstanceBBoxesOf(const std::vector<bool>& sprites);

// Deletes every sprite and name.
void Sprite_FreeAll();
// Empties the table and makes count empty slots (the data file's sprites).
void Sprite_SetCount(int32_t count);
// Puts a sprite and a copy of its name in a slot, replacing what was there.
void Sprite_SetSlot(int32_t index, CSprite* sprite, const char* name);
