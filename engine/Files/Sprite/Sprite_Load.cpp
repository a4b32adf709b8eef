/*
 * Turns the sprite chunk into table slots and later walks them to create textures; a sprite's
 * index is its position in the offset list, so skipped records do not shift the rest.
 */
#include "Files/Sprite/Sprite_Load.h"

#include <memory>

#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Skeleton.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameData.h"

void Sprite_ClearTable()
{
    Sprite_FreeAll();
}

bool Sprite_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "sprite count");
    // The whole offset list, 4 bytes a sprite after the 4-byte count, is checked before the count
    // sizes the table or drives the loop.
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "sprite records");
    Sprite_SetCount(int32_t(count));
    Skeleton_ResetLoadErrors();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        if (offset == 0)
            continue;
        const uint8_t* record = GameData_At(offset, 4, "sprite record");
        const char* name = GameData_String(GameData_ReadU32(record), "sprite name");
        auto sprite = std::make_unique<CSprite>();
        sprite->LoadFromChunk(record, data);
        Sprite_SetSlot(int32_t(i), sprite.release(), name);
    }
    return true;
}

void Sprite_InitTextures()
{
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
        CSprite* sprite = Sprite_Get(i);
        if (!sprite)
            continue;
        sprite->CreateTextures();
        sprite->BuildOwnEntries();
    }
}
