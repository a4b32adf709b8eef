// The renderer's part in loading the game data and starting the graphics.
#pragma once

#include <cstdint>

// Makes a texture page from an image blob; the page id, or -1 for none.
int32_t GR_Texture_CreateFromImageScaled(const uint8_t* image, uint32_t size, bool scaleDown);
// Marks a page's texture with flag 0x10 and stores the value in it; false when the page has no texture.
bool GR_Texture_SetValue(int32_t pageId, uint32_t value);
// The texture pages of a skeleton sprite's atlas: their count and, through
// pages, their page ids.
using SkeletonAtlasPages = int32_t (*)(int32_t sprite, const int32_t** pages);
// TGIN: each group's textures are its file textures, then the atlas pages of its skeleton sprites.
bool TextureGroup_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data, SkeletonAtlasPages skeletonPages);
// Maps the texture-group page lists from texture record numbers to page ids.
void TextureGroup_MapPages(const int32_t* pageIds, int32_t count);
bool EmbeddedImage_Load(uint8_t* chunk, uint32_t size, uint8_t* data);
// The graphics start-up on the game window (offscreen when there is none).
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t flags);
// The initial render states, pushed once the game is prepared.
void RenderState_PushInitial();

// The current draw colour (red in the low byte).
void Draw_SetColour(uint32_t colour);
