// Skeleton sprites: the skeletal animation a sprite of the skeleton kind
// shows, read from game data or from an ".atlas" and a ".json" file, with its
// atlas pages as textures. Instances pose their own skeletons from its data.
#pragma once

#include <cstdint>

struct Atlas;
struct AtlasPage;
struct SkeletonClipping;
struct SkeletonData;
struct SkeletonJson;

struct SkeletonSprite {
    SkeletonJson* json;
    SkeletonData* data;
    Atlas* atlas;
    // Made by the first drawing that meets a clipping attachment.
    SkeletonClipping* clipper;
    // The atlas textures hold premultiplied alpha.
    bool premultiplied;
};

// A new empty skeleton sprite (zero-filled), and its end.
SkeletonSprite* SkeletonSprite_Create();
void SkeletonSprite_Delete(SkeletonSprite* sprite);

// Data versions 2 and 3: `bytes` holds the scrambled JSON text, the scrambled
// atlas text and `textureCount` page records (s32 width, s32 height, u32 byte
// size, the image file's bytes), within `size` bytes. True when loaded; on
// failure the reason is in Skeleton_LastErrorText.
bool SkeletonSprite_LoadFromData(SkeletonSprite* sprite, const uint8_t* bytes, uint64_t size, uint32_t jsonLength,
                                 uint32_t atlasLength, uint32_t textureCount);
// Data versions 0 and 1: the texts, then one page image of `imageSize` bytes.
bool SkeletonSprite_LoadFromDataSingle(SkeletonSprite* sprite, const uint8_t* bytes, uint64_t size, uint32_t jsonLength,
                                       uint32_t atlasLength, uint32_t imageSize, int32_t width, int32_t height);
// The path of a skeleton's ".json" file: its folder (up to the last "/" or
// "\", which it keeps) and its name without extension go to
// SkeletonSprite_LoadFromFiles. A path without a folder fails.
bool SkeletonSprite_LoadFromPath(SkeletonSprite* sprite, const char* path);
// Reads "<directory><name>.atlas" and "<directory><name>.json", each from the
// save area when it is there, else from the program's files; true when the
// skeleton data was read.
bool SkeletonSprite_LoadFromFiles(SkeletonSprite* sprite, const char* name, const char* directory);

// JSON reader, skeleton data and atlas all present.
bool SkeletonSprite_IsLoaded(const SkeletonSprite* sprite);
// Disposes everything the sprite holds, the page textures too.
void SkeletonSprite_Free(SkeletonSprite* sprite);
int32_t SkeletonSprite_GetAtlasPageCount(const SkeletonSprite* sprite);
// Page n's texture id: the first page's for n <= 0 or past the last page;
// -1 without atlas or pages.
int32_t SkeletonSprite_GetAtlasTexture(const SkeletonSprite* sprite, int32_t n);
bool SkeletonSprite_IsPremultiplied(const SkeletonSprite* sprite);
