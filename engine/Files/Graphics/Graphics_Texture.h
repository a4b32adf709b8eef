// Texture pages, as far as the device uses them. Filled by the texture
// pages; the device makes its white page and tears the table down here.
#pragma once

#include <cstdint>

struct D3DTexture;

// A page from w x h RGBA pixels (size w x h x 4) or an image blob; -1 for none.
int32_t GR_Texture_CreateFromData(int32_t width, int32_t height, const uint8_t* data, int32_t size);
// Frees the page records and table, not the textures.
void GR_Texture_ResetTable();
// Releases the GPU objects of every texture but those kept, or of all of them.
void GR_Texture_FlushAll(bool all);
// One quad of a texture: corners TL, TR, BR, BL, texture coordinates from
// (u0, v0) to (u1, v1), a colour per corner.
void GR_Texture_DrawQuad(D3DTexture* texture, const float corners[4][2], float u0, float v0, float u1, float v1,
                         const uint32_t colours[4]);
// True for a blob of the runner's built-in image table.
bool GR_BuiltinImage_Contains(const uint8_t* blob);
