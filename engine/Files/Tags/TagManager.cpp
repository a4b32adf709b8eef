/*
 * Keeps two maps: one from a tag's text to its canonical pointer, one from an asset key to the
 * list of tags that asset holds. The chunk fills both, and scripts change the lists afterwards.
 * Calls that take texts first pass them through TagManager_Resolve, which overwrites the caller's
 * array with canonical pointers; from there on tags are compared by address. The maps are created
 * and freed together, so a resolved tag implies that the asset map exists too.
 */
#include "Files/Tags/TagManager.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Tags/Asset.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kTagManagerMapCapacity = 128;
constexpr int32_t kFirstResultCapacity = 256;

struct TagManager {
    CHashMap<const char*, const char*>* names;
    // Keyed by TagManager_AssetKey; type 3 with index 5 is 0x03000005. The lists belong to this
    // manager and go through TagManager_FreeList.
    CHashMap<int32_t, TagList*>* assets;
    // Texts added at run time, owned here.
    char** owned;
    // Length of owned. Chunk texts are not counted, as they are stored by the pointer
    // GameData_String gave.
    int32_t ownedCount;
};

TagManager g_Tags;

void TagManager_FreeList(TagList* list)
{
    MemoryManager_Free(list->tags);
    MemoryManager_Free(list);
}

void FreeReplacedList(int32_t*, CHashMapEntry<int32_t, TagList*>* entry)
{
    TagManager_FreeList(entry->value);
}

// Drops the old state first, so loading a chunk also discards tags added at run time, and
// canonical pointers to those texts end here.
void MakeMaps()
{
    TagManager_Free();
    g_Tags.names = new CHashMap<const char*, const char*>(kTagManagerMapCapacity);
    g_Tags.assets = new CHashMap<int32_t, TagList*>(kTagManagerMapCapacity, FreeReplacedList);
}

// A count of 0 leaves the tag array null; TagManager_AddTags allocates it when the first tags
// arrive.
TagList* NewList(int32_t count)
{
    auto* list = static_cast<TagList*>(LX_ALLOC(sizeof(TagList), true));
    list->count = count;
    list->capacity = count;
    list->tags = count ? static_cast<const char**>(LX_ALLOC(sizeof(char*) * uint64_t(count), true)) : nullptr;
    return list;
}

TagList* FindList(int32_t index, int32_t type)
{
    if (!g_Tags.assets)
        return nullptr;
    const auto* entry = g_Tags.assets->Find(TagManager_AssetKey(index, type));
    return entry ? entry->value : nullptr;
}

// The map's key and value are both the owned copy, so the entry does not depend on how long the
// caller's text lives.
const char* Intern(const char* text)
{
    char* copy = String_Duplicate(text);
    g_Tags.owned = static_cast<char**>(LX_REALLOC(g_Tags.owned, sizeof(char*) * (uint64_t(g_Tags.ownedCount) + 1)));
    g_Tags.owned[g_Tags.ownedCount++] = copy;
    g_Tags.names->Insert(copy, copy);
    return copy;
}

// Compares addresses, not characters, so the tag must already be canonical; an equal text at
// another address is not found.
bool Holds(const TagList* list, const char* tag)
{
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->tags[i] == tag)
            return true;
    }
    return false;
}

bool AnyHeld(const TagList* list, const char* const* tags, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (Holds(list, tags[i]))
            return true;
    }
    return false;
}

const char* TagText(const uint8_t* at)
{
    const char* text = GameData_String(GameData_ReadU32(at), "tag");
    return text ? text : "";
}

}  // namespace

// The chunk is a version, a tag count, that many string offsets, an asset count and that many
// record offsets. On an unknown version the maps are left empty but usable.
bool TagManager_LoadChunk(const uint8_t* chunk, uint32_t size)
{
    MakeMaps();
    const uint32_t version = GameData_ChunkU32(chunk, size, 0, "tags version");
    if (version != uint32_t(TAGS_VERSION)) {
        g_pOutputConsole->Output("unknown TAGS_VERSION:%d expected:%d\n", int32_t(version), TAGS_VERSION);
        return false;
    }
    const uint32_t tagCount = GameData_ChunkU32(chunk, size, 4, "tag count");
    GameData_CheckInChunk(chunk, size, chunk + 8, tagCount, 4, "tags");
    for (uint32_t i = 0; i < tagCount; ++i) {
        const char* text = TagText(chunk + 8 + 4 * uint64_t(i));
        g_Tags.names->Insert(text, text);
    }
    // With 3 tags the asset count stands at byte 20 and the record offsets start at byte 24.
    const uint64_t assetsAt = 8 + 4 * uint64_t(tagCount);
    const uint32_t assetCount = GameData_ChunkU32(chunk, size, assetsAt, "tagged asset count");
    GameData_CheckInChunk(chunk, size, chunk + assetsAt + 4, assetCount, 4, "tagged assets");
    for (uint32_t a = 0; a < assetCount; ++a) {
        const uint8_t* record = GameData_At(GameData_ReadU32(chunk + assetsAt + 4 + 4 * uint64_t(a)), 8,
                                            "asset record");
        // A record is the ready-made asset key, the tag count and then one 4-byte string offset
        // per tag. The count is checked for a negative value before it is widened to unsigned for
        // the size check.
        const int32_t key = GameData_ReadS32(record);
        const int32_t count = GameData_ReadS32(record + 4);
        if (count < 0)
            GameData_Fail("negative tag count %d", count);
        GameData_Check(record + 8, 4 * uint64_t(count), "asset tags");
        TagList* list = NewList(count);
        g_Tags.assets->Insert(key, list);
        for (int32_t i = 0; i < count; ++i)
            list->tags[i] = TagText(record + 8 + 4 * uint64_t(i));
    }
    return true;
}

// Works in place: the write position cannot pass the read position, so no unread text is lost.
// Without create, {"a", unknown, "b"} becomes the pointers of a and b with 2 returned, and the
// third element is left over from the input.
int32_t TagManager_Resolve(const char** texts, int32_t count, bool create)
{
    if (!g_Tags.names)
        MakeMaps();
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* text = texts[i];
        if (!text)
            continue;
        if (const auto* entry = g_Tags.names->Find(text))
            texts[written++] = entry->value;
        else if (create && *text)
            texts[written++] = Intern(text);
    }
    return written;
}

bool TagManager_AddTags(int32_t index, int32_t type, const char** texts, int32_t count)
{
    if (index < 0)
        return false;
    // Done before the new list is inserted: were it left to TagManager_Resolve, MakeMaps would
    // start from empty maps and free that list.
    if (!g_Tags.assets)
        MakeMaps();
    TagList* list = FindList(index, type);
    if (!list) {
        list = NewList(0);
        g_Tags.assets->Insert(TagManager_AssetKey(index, type), list);
    }
    const int32_t resolved = TagManager_Resolve(texts, count, true);
    // Room is made for the case that no tag is held yet. A full list of 2 with 3 resolved texts
    // grows to capacity 5, even if one is a duplicate and the count ends at 4.
    if (list->count + resolved > list->capacity) {
        const int32_t capacity = list->count + resolved;
        auto* grown = static_cast<const char**>(LX_ALLOC(sizeof(char*) * uint64_t(capacity), true));
        // An empty list may have a null array, which must not be passed to memcpy.
        if (list->count)
            memcpy(grown, list->tags, sizeof(char*) * size_t(list->count));
        MemoryManager_Free(list->tags);
        list->tags = grown;
        list->capacity = capacity;
    }
    const int32_t before = list->count;
    for (int32_t i = 0; i < resolved; ++i) {
        // The list is searched again for each text as it grows, so a text given twice is added
        // once.
        if (!Holds(list, texts[i]))
            list->tags[list->count++] = texts[i];
    }
    return list->count > before;
}

bool TagManager_HasTags(int32_t index, int32_t type, const char** texts, int32_t count, bool all)
{
    const TagList* list = FindList(index, type);
    if (!list)
        return false;
    const int32_t resolved = TagManager_Resolve(texts, count, false);
    // A text that no asset could hold was dropped by the resolve, and so was a null one; either
    // way the full set cannot be held.
    if (all && resolved < count)
        return false;
    for (int32_t i = 0; i < resolved; ++i) {
        const bool held = Holds(list, texts[i]);
        if (all && !held)
            return false;
        if (!all && held)
            return true;
    }
    // Reached with all set when nothing was missing, which includes a count of 0 on an asset that
    // has a list; without all, nothing matched.
    return all;
}

bool TagManager_RemoveTags(int32_t index, int32_t type, const char** texts, int32_t count)
{
    TagList* list = index < 0 ? nullptr : FindList(index, type);
    if (!list)
        return false;
    const int32_t resolved = TagManager_Resolve(texts, count, false);
    bool removed = false;
    for (int32_t i = 0; i < resolved; ++i) {
        for (int32_t j = 0; j < list->count; ++j) {
            if (list->tags[j] != texts[i])
                continue;
            // The last tag fills the gap, so the order is not kept: removing a from {a, b, c}
            // leaves {c, b}.
            list->tags[j] = list->tags[--list->count];
            removed = true;
            break;
        }
    }
    return removed;
}

// The list stays in the map with its capacity for later additions. The result tells that the asset
// has a list, not that it held tags.
bool TagManager_ClearTags(int32_t index, int32_t type)
{
    TagList* list = index < 0 ? nullptr : FindList(index, type);
    if (!list)
        return false;
    list->count = 0;
    return true;
}

const TagList* TagManager_GetTags(int32_t index, int32_t type)
{
    return FindList(index, type);
}

// When tags resolve but no asset matches, the result is an allocated array with n = 0, which the
// caller still has to free.
int32_t* TagManager_GetAssetIds(const char** texts, int32_t count, int32_t type, int32_t* n)
{
    *n = 0;
    const int32_t resolved = TagManager_Resolve(texts, count, false);
    if (resolved == 0)
        return nullptr;
    int32_t capacity = kFirstResultCapacity;
    auto* ids = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * uint64_t(capacity), false));
    for (const auto& entry : *g_Tags.assets) {
        // The shift is done unsigned so that the type comes back without sign bits; key 0x03000005
        // splits into type 3 and index 5.
        const int32_t assetType = int32_t(uint32_t(entry.key) >> 24);
        if ((type != -1 && assetType != type) || !AnyHeld(entry.value, texts, resolved))
            continue;
        if (*n == capacity) {
            capacity *= 2;
            ids = static_cast<int32_t*>(LX_REALLOC(ids, sizeof(int32_t) * uint64_t(capacity)));
        }
        ids[(*n)++] = entry.key & 0xFFFFFF;
    }
    return ids;
}

// An asset is one map entry and is tested once against the whole set, so holding several of the
// tags does not repeat its name.
const char** TagManager_GetAssetNames(const char** texts, int32_t count, int32_t* n)
{
    *n = 0;
    const int32_t resolved = TagManager_Resolve(texts, count, false);
    if (resolved == 0)
        return nullptr;
    int32_t capacity = kFirstResultCapacity;
    auto* names = static_cast<const char**>(LX_ALLOC(sizeof(char*) * uint64_t(capacity), false));
    for (const auto& entry : *g_Tags.assets) {
        if (!AnyHeld(entry.value, texts, resolved))
            continue;
        const char* name = Asset_GetName(entry.key & 0xFFFFFF, int32_t(uint32_t(entry.key) >> 24));
        if (!name)
            continue;
        if (*n == capacity) {
            capacity *= 2;
            names = static_cast<const char**>(LX_REALLOC(names, sizeof(char*) * uint64_t(capacity)));
        }
        names[(*n)++] = name;
    }
    return names;
}

// The lists are freed while the map can still be walked, and the names map goes before the owned
// texts its keys point to. The reset at the end lets later calls see null maps and build new ones.
void TagManager_Free()
{
    if (g_Tags.assets) {
        for (const auto& entry : *g_Tags.assets)
            TagManager_FreeList(entry.value);
    }
    delete g_Tags.assets;
    delete g_Tags.names;
    for (int32_t i = 0; i < g_Tags.ownedCount; ++i)
        MemoryManager_Free(g_Tags.owned[i]);
    MemoryManager_Free(g_Tags.owned);
    g_Tags = TagManager{};
}
