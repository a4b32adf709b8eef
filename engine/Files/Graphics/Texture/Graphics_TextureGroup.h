// Texture groups (TGIN) and embedded images (EMBI) of the game data.
#pragma once

#include <cstdint>

struct TexturePageEntry;

struct TextureGroup {
    const char* name;
    int32_t textureCount;  // TGIN texture indexes, then the skeleton sprites' atlas pages
    int32_t spriteCount;
    int32_t skeletonCount;
    int32_t fontCount;
    int32_t tilesetCount;
    int32_t* textures;  // owned; page indexes once the TXTR chunk is loaded
    const uint8_t* sprites;  // u32 lists in the data file
    const uint8_t* skeletons;
    const uint8_t* fonts;
    const uint8_t* tilesets;
    int32_t fileTextureCount;  // how many of the textures came from TGIN
};

struct EmbeddedImage {
    const char* name;
    TexturePageEntry* entry;  // null for offset 0
};

extern TextureGroup* g_TextureGroups;
extern int32_t g_TextureGroupCount;
extern EmbeddedImage* g_EmbeddedImages;
extern int32_t g_EmbeddedImageCount;

// Null for a null name.
TextureGroup* TextureGroup_FindByName(const char* name);
// The first group whose texture list holds the page.
TextureGroup* TextureGroup_FindByPage(int32_t page);
// With substring set, the first image whose name contains the text.
EmbeddedImage* EmbeddedImage_FindByName(const char* name, bool substring);
// Frees the groups and the embedded images (the next game starts clean).
void TextureGroup_FreeAll();
