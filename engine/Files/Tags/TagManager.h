// Asset tags: the tags of the TAGS chunk and those added at run time. Every
// tag text is interned once, so tags compare by pointer.
#pragma once

#include <cstdint>

struct TagList {
    int32_t count;
    int32_t capacity;
    const char** tags;  // canonical tag pointers
};

constexpr int32_t TAGS_VERSION = 1;

// The asset key: (type << 24) | (index & 0xFFFFFF).
inline int32_t TagManager_AssetKey(int32_t index, int32_t type)
{
    return int32_t((uint32_t(type) << 24) | (uint32_t(index) & 0xFFFFFF));
}

// False for an unknown version.
bool TagManager_LoadChunk(const uint8_t* chunk, uint32_t size);
// True when at least one tag was added.
bool TagManager_AddTags(int32_t index, int32_t type, const char** texts, int32_t count);
// all: every tag held; otherwise any of them.
bool TagManager_HasTags(int32_t index, int32_t type, const char** texts, int32_t count, bool all);
// True when at least one tag was removed.
bool TagManager_RemoveTags(int32_t index, int32_t type, const char** texts, int32_t count);
bool TagManager_ClearTags(int32_t index, int32_t type);
const TagList* TagManager_GetTags(int32_t index, int32_t type);
// The indexes of the assets of a type (-1: any) that hold any of the tags;
// the caller frees the array. Null with n = 0 when no tag resolves.
int32_t* TagManager_GetAssetIds(const char** texts, int32_t count, int32_t type, int32_t* n);
// The names of the assets that hold any of the tags, each asset once; assets
// without a name (a deleted one) are left out. The caller frees the array,
// not the names. Null with n = 0 when no tag resolves.
const char** TagManager_GetAssetNames(const char** texts, int32_t count, int32_t* n);
// Writes the canonical pointers of the known texts back into texts, from its
// start; with create, unknown non-empty texts are added. The number written.
int32_t TagManager_Resolve(const char** texts, int32_t count, bool create);
void TagManager_Free();
