// BGND: a count and that many record offsets (0 = an empty slot). A record
// holds the name, three flags, the texture page entry and the tile-set
// version; from version 2 on, in games of the second format version, the
// tile-set fields follow at 24 and the frame table at 64.
#include "Files/Background/Background_Load.h"

#include <cstdio>
#include <cstring>

#include "Files/Background/Background.h"
#include "Files/Background/Background_Table.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint64_t kBackgroundRecordBytes = 24;
constexpr uint64_t kTileSetRecordBytes = 64;
constexpr int32_t kFirstTileSetVersion = 2;

int64_t BackgroundRecord_ReadS64(const uint8_t* p)
{
    int64_t value;
    memcpy(&value, p, 8);
    return value;
}

// Sizes below 1 or a negative count would divide by zero or read nothing
// sensible: such a record is a plain image.
bool BackgroundRecord_TileSetUsable(const TileSetLayout& layout)
{
    return layout.tileWidth >= 1 && layout.tileHeight >= 1 && layout.columns >= 1 && layout.framesPerTile >= 1 &&
        layout.tileCount >= 0;
}

TileSetLayout BackgroundRecord_ReadTileSet(const uint8_t* record, const char* what)
{
    GameData_Check(record, kTileSetRecordBytes, what);
    TileSetLayout layout;
    layout.tileWidth = GameData_ReadS32(record + 24);
    layout.tileHeight = GameData_ReadS32(record + 28);
    layout.borderX = GameData_ReadS32(record + 32);
    layout.borderY = GameData_ReadS32(record + 36);
    layout.columns = GameData_ReadS32(record + 40);
    layout.framesPerTile = GameData_ReadS32(record + 44);
    layout.tileCount = GameData_ReadS32(record + 48);
    layout.frameTime = BackgroundRecord_ReadS64(record + 56);
    if (!BackgroundRecord_TileSetUsable(layout))
        return TileSetLayout{};
    const uint64_t words = uint64_t(layout.tileCount) * uint64_t(layout.framesPerTile);
    GameData_Check(record + kTileSetRecordBytes, words * 4, what);
    layout.frameTable = record + kTileSetRecordBytes;
    return layout;
}

char* BackgroundRecord_CopyName(const char* name)
{
    return name ? String_Duplicate(name) : nullptr;
}

void BackgroundRecord_Load(int32_t index, uint32_t offset)
{
    char what[128];
    snprintf(what, sizeof(what), "background %d record", index);
    const uint8_t* record = GameData_At(offset, kBackgroundRecordBytes, what);
    snprintf(what, sizeof(what), "background %d name", index);
    const char* name = GameData_String(GameData_ReadU32(record), what);
    snprintf(what, sizeof(what), "background %d (%.64s) texture page entry", index, name ? name : "");
    const uint32_t entryOffset = GameData_ReadU32(record + 16);
    // Background_CheckEntries later makes sure it is one of TPAG's.
    TexturePageEntry* entry = entryOffset ? GR_TPE_AtFileOffset(entryOffset, what) : nullptr;
    // In the table before the tile set is read, so that a corrupt record leaves nothing behind.
    auto* background = new CBackground();
    Background_SetSlot(index, background, BackgroundRecord_CopyName(name));
    background->LoadFromRecord(record, entry);
    if (!g_GameVersion2 || GameData_ReadS32(record + 20) < kFirstTileSetVersion)
        return;
    snprintf(what, sizeof(what), "background %d (%.64s) tile set", index, name ? name : "");
    background->SetTileSet(BackgroundRecord_ReadTileSet(record, what));
}

}  // namespace

bool Background_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*)
{
    const uint32_t count = GameData_ChunkU32(chunk, size, 0, "background count");
    GameData_CheckInChunk(chunk, size, chunk + 4, count, 4, "background records");
    if (!Background_SetCount(int32_t(count)))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_ReadU32(chunk + 4 + 4 * uint64_t(i));
        if (offset == 0)
            Background_SetSlot(int32_t(i), nullptr, nullptr);
        else
            BackgroundRecord_Load(int32_t(i), offset);
    }
    return true;
}

void Background_CheckEntries()
{
    for (int32_t i = 0; i < Background_Count(); ++i) {
        if (const CBackground* background = Background_Get(i))
            GR_TPE_CheckFromData(background->entry, "background", i);
    }
}

void Background_InitTextures()
{
    for (int32_t i = 0; i < Background_Count(); ++i) {
        if (CBackground* background = Background_Get(i)) {
            background->CreateTexture();
            background->MakeOwnEntry();
        }
    }
}
