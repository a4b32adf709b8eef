/*
 * Reads the texture group and embedded image tables from the game data and keeps track of which
 * addresses are valid texture page entries. A group's lists point into the loaded data; only its
 * texture array is allocated, since skeleton atlas pages are appended to it. After loading,
 * TextureGroup_MapPages turns the file's texture indexes into page indexes, which
 * TextureGroup_FindByPage then searches. Entries count as known if they start at an address listed
 * in the chunk or lie in a run registered at runtime, so the chunk must be set and runs registered
 * before entries are checked.
 */
#include "Files/Graphics/Texture/Graphics_TextureGroup.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <vector>

#include "Files/Graphics/Graphics_Load.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

TextureGroup* g_TextureGroups = nullptr;
int32_t g_TextureGroupCount = 0;
const uint8_t* g_TexturePageChunk = nullptr;
EmbeddedImage* g_EmbeddedImages = nullptr;
int32_t g_EmbeddedImageCount = 0;

namespace {

constexpr uint32_t kTextureGroupVersion = 1;
constexpr uint32_t kEmbeddedImageVersion = 1;
// Six 32-bit offsets: the name and five lists, which Group_Read takes from bytes 0 to 20.
constexpr uint32_t kGroupRecordSize = 24;
constexpr uint32_t kEntrySize = 22;

// A u32 count and that many words at an absolute offset; the count.
int32_t List_At(uint32_t offset, const uint8_t** values, const char* what)
{
    // Only the count can be asked for at first, because the length of the list depends on it; the
    // second call covers the whole list.
    const uint8_t* list = GameData_At(offset, 4, what);
    const uint32_t count = GameData_ReadU32(list);
    if (count > INT32_MAX)
        GameData_Fail("%s: count %u", what, count);
    // The size is 64 bits wide because four times a large count does not fit 32: a count of
    // 2147483647 needs 8589934592 bytes.
    GameData_At(offset, 4 + 4 * uint64_t(count), what);
    *values = list + 4;
    return int32_t(count);
}

void Group_Read(TextureGroup* group, const uint8_t* record, SkeletonAtlasPages skeletonPages)
{
    group->name = GameData_String(GameData_ReadU32(record), "texture group name");
    const uint8_t* textures;
    const int32_t fileTextures = List_At(GameData_ReadU32(record + 4), &textures, "texture group textures");
    group->spriteCount = List_At(GameData_ReadU32(record + 8), &group->sprites, "texture group sprites");
    group->skeletonCount = List_At(GameData_ReadU32(record + 12), &group->skeletons, "texture group skeletons");
    group->fontCount = List_At(GameData_ReadU32(record + 16), &group->fonts, "texture group fonts");
    group->tilesetCount = List_At(GameData_ReadU32(record + 20), &group->tilesets, "texture group tilesets");
    // First pass: adds up the atlas pages to size the array. With 3 file textures and skeletons of
    // 2 and 1 pages, 6 slots are needed.
    int64_t count = fileTextures;
    for (int32_t i = 0; i < group->skeletonCount; ++i) {
        const int32_t* pages;
        count += skeletonPages(GameData_ReadS32(group->skeletons + 4 * i), &pages);
    }
    group->fileTextureCount = fileTextures;
    group->textureCount = int32_t(count);
    group->textures = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * uint64_t(count), false));
    memcpy(group->textures, textures, sizeof(int32_t) * size_t(fileTextures));
    int32_t at = fileTextures;
    // Second pass: fills the slots behind the file textures. The callback must report the same
    // page counts as in the first pass, or the writes would run past the array.
    for (int32_t i = 0; i < group->skeletonCount; ++i) {
        const int32_t* pages;
        const int32_t pageCount = skeletonPages(GameData_ReadS32(group->skeletons + 4 * i), &pages);
        for (int32_t p = 0; p < pageCount; ++p)
            group->textures[at++] = pages[p];
    }
}

// The texture arrays must go before the table that holds their pointers. The other lists belong to
// the game data and are left alone.
void Groups_Free()
{
    for (int32_t i = 0; i < g_TextureGroupCount; ++i)
        MemoryManager_Free(g_TextureGroups[i].textures);
    MemoryManager_Free(g_TextureGroups);
    g_TextureGroups = nullptr;
    g_TextureGroupCount = 0;
}

}  // namespace

bool TextureGroup_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t*, SkeletonAtlasPages skeletonPages)
{
    // Versions 0 and 1 are accepted. A refused chunk returns before Groups_Free, so the groups
    // loaded earlier stay in place.
    if (GameData_ChunkU32(chunk, size, 0, "texture group version") > kTextureGroupVersion)
        return false;
    const uint32_t count = GameData_ChunkU32(chunk, size, 4, "texture group count");
    GameData_CheckInChunk(chunk, size, chunk + 8, count, 4, "texture groups");
    Groups_Free();
    g_TextureGroups = static_cast<TextureGroup*>(LX_ALLOC(sizeof(TextureGroup) * uint64_t(count), true));
    g_TextureGroupCount = int32_t(count);
    // The chunk holds absolute offsets of the records, starting at byte 8 after version and count.
    for (uint32_t i = 0; i < count; ++i)
        Group_Read(&g_TextureGroups[i],
                   GameData_At(GameData_ReadU32(chunk + 8 + 4 * uint64_t(i)), kGroupRecordSize, "texture group"),
                   skeletonPages);
    return true;
}

// Only the texture indexes from TGIN name TXTR records; atlas pages are page indexes already.
void TextureGroup_MapPages(const int32_t* pageIds, int32_t count)
{
    for (int32_t g = 0; g < g_TextureGroupCount; ++g) {
        TextureGroup& group = g_TextureGroups[g];
        // Must run once per load: a second run would take the page indexes it wrote for file
        // indexes and map them again.
        for (int32_t i = 0; i < group.fileTextureCount; ++i) {
            const uint32_t value = uint32_t(group.textures[i]);
            // The unsigned comparison also leaves negative values alone, as -1 becomes 4294967295.
            // With pageIds[5] equal to 9, a texture 5 becomes 9.
            if (value < uint32_t(count))
                group.textures[i] = pageIds[value];
        }
    }
}

bool EmbeddedImage_Load(uint8_t* chunk, uint32_t size, uint8_t*)
{
    // Needs exactly version 1, whereas the texture groups also take 0.
    if (GameData_ChunkU32(chunk, size, 0, "embedded image version") != kEmbeddedImageVersion)
        return false;
    const uint32_t count = GameData_ChunkU32(chunk, size, 4, "embedded image count");
    GameData_CheckInChunk(chunk, size, chunk + 8, count, 8, "embedded images");
    MemoryManager_Free(g_EmbeddedImages);
    g_EmbeddedImages = static_cast<EmbeddedImage*>(LX_ALLOC(sizeof(EmbeddedImage) * uint64_t(count), true));
    g_EmbeddedImageCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Each image is a pair of offsets, the name first and then its texture page entry. An
        // entry offset of 0 means the image has none; otherwise the pointer leads into the game
        // data and is not owned here.
        const uint8_t* pair = chunk + 8 + 8 * uint64_t(i);
        const uint32_t entry = GameData_ReadU32(pair + 4);
        g_EmbeddedImages[i].name = GameData_String(GameData_ReadU32(pair), "embedded image name");
        g_EmbeddedImages[i].entry = entry
            ? reinterpret_cast<TexturePageEntry*>(GameData_At(entry, kEntrySize, "embedded image entry"))
            : nullptr;
    }
    return true;
}

TextureGroup* TextureGroup_FindByName(const char* name)
{
    if (!name)
        return nullptr;
    for (int32_t i = 0; i < g_TextureGroupCount; ++i)
        if (g_TextureGroups[i].name && strcmp(g_TextureGroups[i].name, name) == 0)
            return &g_TextureGroups[i];
    return nullptr;
}

// Searches the appended atlas pages as well as the file textures. If several groups hold the page,
// the first one wins.
TextureGroup* TextureGroup_FindByPage(int32_t page)
{
    for (int32_t g = 0; g < g_TextureGroupCount; ++g)
        for (int32_t i = 0; i < g_TextureGroups[g].textureCount; ++i)
            if (g_TextureGroups[g].textures[i] == page)
                return &g_TextureGroups[g];
    return nullptr;
}

EmbeddedImage* EmbeddedImage_FindByName(const char* name, bool substring)
{
    if (!name)
        return nullptr;
    for (int32_t i = 0; i < g_EmbeddedImageCount; ++i) {
        const char* own = g_EmbeddedImages[i].name;
        // In substring mode the stored name has to contain the one asked for, so "logo" finds
        // "intro_logo"; the first match in file order is returned.
        if (own && (substring ? strstr(own, name) != nullptr : strcmp(own, name) == 0))
            return &g_EmbeddedImages[i];
    }
    return nullptr;
}

void TextureGroup_FreeAll()
{
    Groups_Free();
    MemoryManager_Free(g_EmbeddedImages);
    g_EmbeddedImages = nullptr;
    g_EmbeddedImageCount = 0;
}

namespace {

// Runs of entries the runtime made, by address of the first: the address one past the last.
std::map<uintptr_t, uintptr_t>& RuntimeEntries()
{
    static std::map<uintptr_t, uintptr_t> runs;
    return runs;
}

// The addresses of the TPAG chunk's entries, sorted.
std::vector<uintptr_t>& ChunkEntries()
{
    static std::vector<uintptr_t> entries;
    return entries;
}

// Only compares addresses and never reads through the pointer. upper_bound gives the first run
// that starts after the address, so the run before it is the only candidate. The remainder test
// rejects addresses inside an entry: with 32-byte entries and a run at 1000, 1032 passes and 1040
// does not.
bool TextureEntries_IsRuntime(const TexturePageEntry* entry)
{
    const auto address = reinterpret_cast<uintptr_t>(entry);
    const std::map<uintptr_t, uintptr_t>& runs = RuntimeEntries();
    auto run = runs.upper_bound(address);
    if (run == runs.begin())
        return false;
    --run;
    return address < run->second && (address - run->first) % sizeof(RuntimePageEntry) == 0;
}

}  // namespace

void GR_TPE_AddRuntime(const RuntimePageEntry* first, int32_t count)
{
    if (first && count > 0)
        RuntimeEntries()[reinterpret_cast<uintptr_t>(first)] = reinterpret_cast<uintptr_t>(first + count);
}

// Drops the whole run that starts at this address; a pointer to a later entry of the run removes
// nothing.
void GR_TPE_RemoveRuntime(const RuntimePageEntry* first)
{
    RuntimeEntries().erase(reinterpret_cast<uintptr_t>(first));
}

void GR_TPE_SetPage(RuntimePageEntry* entry, int32_t page)
{
    entry->page = page;
    // The entry's own field has 16 bits. Page 40000 is stored there as -1, and the full number is
    // kept beside it for GR_TPE_RuntimePage.
    entry->entry.texture = page >= 0 && page <= INT16_MAX ? int16_t(page) : int16_t(-1);
}

int32_t GR_TPE_RuntimePage(const TexturePageEntry* entry)
{
    // The record is the first member of its runtime entry.
    if (TextureEntries_IsRuntime(entry))
        return reinterpret_cast<const RuntimePageEntry*>(entry)->page;
    return entry->texture;
}

// Makes an entry that covers a whole page with no trimmed border. It is registered so that its
// full page number can be found, and must be released with GR_TPE_FreeWholePage.
TexturePageEntry* GR_TPE_NewWholePage(int32_t page, int16_t width, int16_t height)
{
    auto* made = static_cast<RuntimePageEntry*>(LX_ALLOC(sizeof(RuntimePageEntry), true));
    if (!made)
        return nullptr;
    made->entry = {0, 0, width, height, 0, 0, width, height, width, height, -1};
    GR_TPE_SetPage(made, page);
    GR_TPE_AddRuntime(made, 1);
    return &made->entry;
}

void GR_TPE_FreeWholePage(TexturePageEntry* entry)
{
    if (!entry)
        return;
    auto* made = reinterpret_cast<RuntimePageEntry*>(entry);
    // Unregistered before the memory is freed, so that a later allocation at the same address is
    // not taken for a runtime entry. Only the result of GR_TPE_NewWholePage may be passed, because
    // the pointer itself is freed.
    GR_TPE_RemoveRuntime(made);
    MemoryManager_Free(made);
}

void GR_TPE_SetChunk(const uint8_t* chunk)
{
    g_TexturePageChunk = chunk;
    std::vector<uintptr_t>& sorted = ChunkEntries();
    sorted.clear();
    if (!chunk)
        return;
    const uint32_t count = GameData_ReadU32(chunk);
    sorted.reserve(count);
    // The offsets count from the start of the game data, so g_pWadData must already be set.
    // Sorting allows the binary search in GR_TPE_IsKnown.
    for (uint32_t i = 0; i < count; ++i)
        sorted.push_back(reinterpret_cast<uintptr_t>(g_pWadData + GameData_ReadU32(chunk + 4 + 4 * uint64_t(i))));
    std::sort(sorted.begin(), sorted.end());
}

bool GR_TPE_IsKnown(const TexturePageEntry* entry)
{
    if (!entry)
        return false;
    if (TextureEntries_IsRuntime(entry))
        return true;
    if (!g_TexturePageChunk)
        return false;
    const std::vector<uintptr_t>& sorted = ChunkEntries();
    return std::binary_search(sorted.begin(), sorted.end(), reinterpret_cast<uintptr_t>(entry));
}

TexturePageEntry* GR_TPE_AtFileOffset(uint32_t offset, const char* what)
{
    // The entry is used in place and has 16-bit fields, so it has to start at an even offset.
    if (offset % 2 != 0)
        GameData_Fail("%s at odd offset %u", what, offset);
    return reinterpret_cast<TexturePageEntry*>(GameData_At(offset, sizeof(TexturePageEntry), what));
}

void GR_TPE_CheckFromData(const TexturePageEntry* entry, const char* kind, int32_t index)
{
    // A null entry passes. For others the message gives the distance from the start of the game
    // data, which is the file offset when the pointer lies in that data.
    if (entry && !GR_TPE_IsKnown(entry))
        GameData_Fail("%s %d: its texture page entry at %td is not one of TPAG's", kind, index,
                      reinterpret_cast<const uint8_t*>(entry) - g_pWadData);
}
