/*
 * Keeps the sprites and their names in two parallel vectors, with a hash map from name to index
 * for lookups. Both vectors grow and shrink together, so one index is valid in both. A new slot is
 * appended first and entered in the map by Sprite_NameSlot afterwards, which lets a failed load be
 * dropped before its name can be found. The table owns its sprites and name strings, and changes
 * to a live sprite end by marking the instances that use it.
 */
#include "Files/Sprite/Sprite_Table.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Object/Instance_SpriteLists.h"
#include "Files/Sprite/Sprite.h"

std::vector<CSprite*> g_SpriteSlots;

namespace {

struct SpriteTable {
    // Owned by the table, and the same length as g_SpriteSlots.
    std::vector<std::string*> names;  // null for an empty slot
    std::unordered_map<std::string, int32_t> nameMap;
};

SpriteTable g_Sprites;

void EnterName(int32_t index)
{
    const std::string* name = g_Sprites.names[size_t(index)];
    if (!name)
        return;
    auto found = g_Sprites.nameMap.find(*name);
    // The lowest live index keeps a shared name: with the name held by 5, entering 3 takes it over
    // and entering 7 does not. A holder whose slot is now empty is replaced whatever its index.
    if (found == g_Sprites.nameMap.end() || found->second > index || !Sprite_Exists(found->second))
        g_Sprites.nameMap[*name] = index;
}

void RemoveName(int32_t index)
{
    const std::string* name = g_Sprites.names[size_t(index)];
    if (!name)
        return;
    auto found = g_Sprites.nameMap.find(*name);
    // With duplicate names the entry may belong to another slot, and then it has to stay.
    if (found != g_Sprites.nameMap.end() && found->second == index)
        g_Sprites.nameMap.erase(found);
}

}  // namespace

bool Sprite_Exists(int32_t index)
{
    return Sprite_Get(index) != nullptr;
}

const char* Sprite_GetName(int32_t index)
{
    // The existence test comes first because it also proves the index is in range for the names.
    if (!Sprite_Exists(index) || !g_Sprites.names[size_t(index)])
        return "<undefined>";
    return g_Sprites.names[size_t(index)]->c_str();
}

int32_t Sprite_Find(const char* name)
{
    // The map lookup builds a std::string, which must not be given a null pointer.
    if (!name)
        return -1;
    auto found = g_Sprites.nameMap.find(name);
    return found == g_Sprites.nameMap.end() ? -1 : found->second;
}

int32_t Sprite_Count()
{
    return int32_t(g_SpriteSlots.size());
}

int32_t Sprite_CountUsed()
{
    int32_t used = 0;
    for (const CSprite* sprite : g_SpriteSlots)
        used += sprite ? 1 : 0;
    return used;
}

int32_t Sprite_AppendSlot()
{
    const int32_t index = Sprite_Count();
    char name[256];
    snprintf(name, sizeof(name), "__newsprite%d", index);
    g_SpriteSlots.push_back(new CSprite());
    g_Sprites.names.push_back(new std::string(name));
    return index;
}

void Sprite_DropLastSlot()
{
    if (g_SpriteSlots.empty())
        return;
    // Needs the name string, so it runs before the deletes; a slot never entered in the map is
    // simply not found.
    RemoveName(Sprite_Count() - 1);
    delete g_SpriteSlots.back();
    delete g_Sprites.names.back();
    g_SpriteSlots.pop_back();
    g_Sprites.names.pop_back();
}

void Sprite_NameSlot(int32_t index)
{
    CSprite* sprite = Sprite_Get(index);
    if (!sprite)
        return;
    sprite->index = index;
    sprite->name = Sprite_GetName(index);
    EnterName(index);
}

CSprite* Sprite_FillEmptySlot(int32_t index)
{
    if (index < 0 || index >= Sprite_Count())
        return nullptr;
    // A reference to the slot itself, so the assignment below fills the table.
    CSprite*& slot = g_SpriteSlots[size_t(index)];
    if (!slot)
        slot = new CSprite();
    // A deleted sprite took its name with it, so such a slot gets the default name for its index.
    if (!g_Sprites.names[size_t(index)]) {
        char name[256];
        snprintf(name, sizeof(name), "__newsprite%d", index);
        g_Sprites.names[size_t(index)] = new std::string(name);
    }
    return slot;
}

int32_t Sprite_AddEmpty()
{
    const int32_t index = Sprite_AppendSlot();
    Sprite_NameSlot(index);
    return index;
}

bool Sprite_Delete(int32_t index)
{
    if (!Sprite_Exists(index))
        return false;
    // Runs while the name still exists, as the map is searched by its text.
    RemoveName(index);
    delete g_SpriteSlots[size_t(index)];
    g_SpriteSlots[size_t(index)] = nullptr;
    delete g_Sprites.names[size_t(index)];
    g_Sprites.names[size_t(index)] = nullptr;
    Sprite_InvalidateInstanceBBoxes(index);
    return true;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    const CSprite* from = Sprite_Get(source);
    if (!from || destination < 0 || destination >= Sprite_Count())
        return false;
    // Comes after every check, so a refused call never leaves a new sprite behind.
    CSprite* to = Sprite_FillEmptySlot(destination);
    to->Assign(from);
    // Sets the index and name for the destination slot after the copy, whatever Assign did to
    // them.
    Sprite_NameSlot(destination);
    Sprite_InvalidateInstanceBBoxes(destination);
    return true;
}

void Sprite_Merge(int32_t index, int32_t source)
{
    CSprite* sprite = Sprite_Get(index);
    const CSprite* from = Sprite_Get(source);
    if (!sprite || !from)
        return;
    sprite->Merge(from);
    Sprite_InvalidateInstanceBBoxes(index);
}

int32_t Sprite_Duplicate(int32_t index)
{
    const CSprite* source = Sprite_Get(index);
    if (!source)
        return -1;
    // Appending may move the slot vector, but source points at the sprite object and not into the
    // vector, so it stays valid.
    const int32_t copyIndex = Sprite_AddEmpty();
    CSprite* copy = Sprite_Get(copyIndex);
    copy->Assign(source);
    // Only for a copy without bitmaps whose pixels can be read back; it then gets texture entries
    // of its own in place of the source's.
    if (copy->bitmaps.empty() && copy->ReadBitmapsFromTextures()) {
        // Copied by value before the rebuild below replaces the entries; a null entry is kept as
        // zeros.
        std::vector<TexturePageEntry> kept;
        for (const TexturePageEntry* entry : copy->frames)
            kept.push_back(entry ? *entry : TexturePageEntry{});
        if (!copy->owns_frames)
            copy->frames.clear();
        copy->DeferTextures();
        copy->BuildOwnEntries();
        for (size_t i = 0; i < kept.size() && i < copy->frames.size(); ++i) {
            // The whole-number factor between the old crop width and the width on the page, with
            // the fraction dropped: 200 over 100 gives 2, 150 over 100 gives 1.
            const TexturePageEntry& old = kept[i];
            // Width 0 keeps the sizes (scale 1): the division would give no factor at all.
            const int16_t scale = old.w > 0 ? int16_t(float(old.crop_width) / float(old.w)) : 1;
            TexturePageEntry* entry = copy->frames[i];
            entry->crop_width = int16_t(entry->crop_width * scale);
            entry->crop_height = int16_t(entry->crop_height * scale);
            entry->original_width = entry->crop_width;
            entry->original_height = entry->crop_height;
        }
    }
    Sprite_NameSlot(copyIndex);
    return copyIndex;
}

void Sprite_InvalidateInstanceBBoxes(int32_t index)
{
    InstanceSprites_MarkBoxes(index);
}

void Sprite_InvalidateInstanceBBoxesOf(const std::vector<bool>& sprites)
{
    for (size_t index = 0; index < sprites.size(); ++index)
        if (sprites[index])
            InstanceSprites_MarkBoxes(int32_t(index));
}

void Sprite_SetCount(int32_t count)
{
    // The old contents must be freed first, since assign would only overwrite the pointers. The
    // count must not be negative.
    Sprite_FreeAll();
    g_SpriteSlots.assign(size_t(count), nullptr);
    g_Sprites.names.assign(size_t(count), nullptr);
}

void Sprite_SetSlot(int32_t index, CSprite* sprite, const char* name)
{
    if (index < 0 || index >= Sprite_Count())
        return;
    // The table takes over the sprite, which must not be the one already in this slot, because
    // that one is deleted before the new pointer is stored.
    RemoveName(index);
    delete g_SpriteSlots[size_t(index)];
    delete g_Sprites.names[size_t(index)];
    g_SpriteSlots[size_t(index)] = sprite;
    g_Sprites.names[size_t(index)] = sprite ? new std::string(name ? name : "") : nullptr;
    // Does nothing for a null sprite, which leaves the slot empty and out of the name map.
    Sprite_NameSlot(index);
}

void Sprite_FreeAll()
{
    for (std::string* name : g_Sprites.names)
        delete name;
    // All textures are released before the first sprite is deleted, so every other sprite still
    // exists during each FreeTextures call.
    for (CSprite* sprite : g_SpriteSlots) {
        if (sprite)
            sprite->FreeTextures();
    }
    for (CSprite* sprite : g_SpriteSlots)
        delete sprite;
    g_SpriteSlots.clear();
    g_Sprites.names.clear();
    g_Sprites.nameMap.clear();
}
