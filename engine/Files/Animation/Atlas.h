// Texture atlases: page images and the named regions packed on them, read
// from atlas text (docs/skeleton-formats.md) or made by hand. Each page gets
// its image through the page hooks, which the skeleton sprites set.
#pragma once

#include <cstdint>

struct Atlas;
struct NameIndex;

struct AtlasPage {
    Atlas* atlas;
    char* name;
    int32_t width;
    int32_t height;
    // What the renderer made of the page's image (a texture id); set by the page hook.
    intptr_t rendererObject;
};

struct AtlasRegion {
    char* name;
    AtlasPage* page;
    int32_t x;
    int32_t y;
    // The image as shown, before any turn on the page.
    int32_t width;
    int32_t height;
    // The rectangle the region covers on its page, 0..1.
    float u;
    float v;
    float u2;
    float v2;
    // Stored turned a quarter turn clockwise.
    bool rotated;
    // Where the trimmed image lies in its full, untrimmed size (y down).
    int32_t offsetX;
    int32_t offsetY;
    int32_t fullWidth;
    int32_t fullHeight;
};

struct Atlas {
    AtlasPage** pages;
    int32_t pageCount;
    int32_t pageCapacity;
    AtlasRegion** regions;
    int32_t regionCount;
    int32_t regionCapacity;
    // Region names to the first region of each name.
    NameIndex* regionNames;
};

// The hooks get each page read from text, with the path of its image
// (directory and name), and each page of an atlas being disposed.
using AtlasPageCreateHook = void (*)(AtlasPage* page, const char* path);
using AtlasPageDisposeHook = void (*)(AtlasPage* page);
void Atlas_SetPageHooks(AtlasPageCreateHook create, AtlasPageDisposeHook dispose);

// Reads `length` bytes of atlas text; page image names are taken relative to
// `directory` (which keeps its trailing separator). Null on failure, with
// the reason in Skeleton_LastErrorText; pages made before it are disposed.
Atlas* Atlas_Parse(const char* text, int32_t length, const char* directory);

// An empty atlas, for pages and regions made by hand; null when memory is short.
Atlas* Atlas_Create();
AtlasPage* Atlas_AddPage(Atlas* atlas, const char* name, int32_t width, int32_t height, intptr_t rendererObject);
// A region of the page's rectangle u..u2, v..v2, neither trimmed nor turned.
AtlasRegion* Atlas_AddRegion(Atlas* atlas, AtlasPage* page, const char* name, float u, float v, float u2, float v2,
                             int32_t width, int32_t height);
// The first region of that name, or null.
AtlasRegion* Atlas_FindRegion(const Atlas* atlas, const char* name);
// Calls the dispose hook for every page, then frees the atlas.
void Atlas_Dispose(Atlas* atlas);
