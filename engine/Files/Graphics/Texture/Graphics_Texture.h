// Texture pages: one global table pairing each texture with the size of
// the image it holds; texture page entries (TPAG records) that cut frames
// out of pages; and the textured quad draws all sprite, background,
// surface and text drawing rests on. Page arguments accept any integer:
// an index outside the table or a free slot is absent.
#pragma once

#include <cstdint>

struct D3DTexture;

struct TexturePage {
    D3DTexture* texture;
    int16_t width;  // of the image held
    int16_t height;
    float inverseWidth;  // 1 / the texture's width, which may be larger than the image
    float inverseHeight;
    uint8_t inUse;
};

// A TPAG record, kept in place in the game data. `texture` is the page index
// once the TXTR chunk is loaded; read it through GR_TPE_Page, which also
// knows the pages of entries the runtime made past its 16 bits.
struct TexturePageEntry {
    int16_t x, y, w, h;
    int16_t x_offset, y_offset;
    int16_t crop_width, crop_height;
    int16_t original_width, original_height;
    int16_t texture;
};
static_assert(sizeof(TexturePageEntry) == 22);

// An entry the runtime makes, with its page whole: the record's 16-bit field
// holds a page up to 32767 and -1 past it, so that a reader of the field
// alone finds no page rather than another one.
struct RuntimePageEntry {
    TexturePageEntry entry;
    int32_t page;
};

// Kinds of GR_Texture_Create.
constexpr int32_t TEXKIND_R16F = 1;
constexpr int32_t TEXKIND_R32F = 2;
constexpr int32_t TEXKIND_RGBA8 = 4;
// One byte a texel, sampled as white with the byte as alpha; never a render target.
constexpr int32_t TEXKIND_A8 = 8;
// Extra flag of GR_Texture_Create: the texture survives GR_Texture_FlushAll(false).
constexpr uint32_t TEXEXTRA_KEEP = 8;

// The game data's TPAG chunk: its entry count, then the entries' file offsets.
extern const uint8_t* g_TexturePageChunk;
// Sets the chunk (null: none) and indexes its entries for GR_TPE_IsKnown.
void GR_TPE_SetChunk(const uint8_t* chunk);
// True for an entry of the game data's TPAG chunk or one the runtime made
// and has not given back: only those are read through a script's texture value.
bool GR_TPE_IsKnown(const TexturePageEntry* entry);
// A record's texture page entry at a file offset: inside the file and aligned
// for its 16-bit fields, else the load fails naming it ("%s at odd offset
// %u" with what).
TexturePageEntry* GR_TPE_AtFileOffset(uint32_t offset, const char* what);
// Once every chunk is read: fails the load when a record's entry is not one
// of TPAG's ("%s %d: its texture page entry at %td is not one of TPAG's"
// with the record's kind and index).
void GR_TPE_CheckFromData(const TexturePageEntry* entry, const char* kind, int32_t index);
// Entries the runtime made, `count` in a row from `first`, known until removed.
void GR_TPE_AddRuntime(const RuntimePageEntry* first, int32_t count);
void GR_TPE_RemoveRuntime(const RuntimePageEntry* first);
// A runtime entry of its own showing a whole page of this size, known until
// freed (null frees nothing).
TexturePageEntry* GR_TPE_NewWholePage(int32_t page, int16_t width, int16_t height);
void GR_TPE_FreeWholePage(TexturePageEntry* entry);
void GR_TPE_SetPage(RuntimePageEntry* entry, int32_t page);
// The whole page of a runtime entry whose field holds none; the field's value
// for any other entry.
int32_t GR_TPE_RuntimePage(const TexturePageEntry* entry);
// The page of any entry; a negative value for none.
inline int32_t GR_TPE_Page(const TexturePageEntry* entry)
{
    return entry->texture >= 0 ? entry->texture : GR_TPE_RuntimePage(entry);
}

extern TexturePage** g_TexturePages;
extern int32_t g_TexturePageCount;

int32_t GR_Texture_AllocSlot();
int32_t GR_Texture_Register(D3DTexture* texture, int32_t width, int32_t height);
// An empty texture; surfaces get a depth buffer while surface depth is on.
int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget, uint32_t extraFlags, int32_t kind);
// A page from w x h RGBA pixels (size w x h x 4) or from a copy of an image blob; -1 for none.
int32_t GR_Texture_CreateFromData(int32_t width, int32_t height, const uint8_t* data, int32_t size);
// A page from an image blob, never downscaled. The page's texture owns the
// blob unless it lies in the game data or the built-in image table.
int32_t GR_Texture_CreateFromImage(const uint8_t* blob, uint32_t size);
// White pixels with the given alpha bytes; -1 when the upload fails.
int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha);
class CBitmap32;
int32_t GR_Texture_CreateFromBitmap32(const CBitmap32* bitmap);

// The page of a script texture value: the number of a page in use is that
// page; -1, and any number not above the page count, is no page (-1); the
// address of a texture page entry of the game data names the entry's page,
// and false is returned when that page is not in use; any other value is no page.
bool GR_Texture_PageFromValue(int64_t value, int32_t* page);
// The texture coordinates of a script texture value: left, top, right,
// bottom, x offset, y offset, width ratio, height ratio. A known entry on a
// page in use gives its place on the page; anything else the whole page
// [0, 0, 1, 1, 0, 0, 1, 1].
void GR_Texture_ValueUVs(int64_t value, double uvs[8]);
// The same for an entry known to be one.
void GR_TPE_UVs(const TexturePageEntry* entry, double uvs[8]);

bool GR_Texture_Exists(int32_t page);
D3DTexture* GR_Texture_Get(int32_t page);
TexturePage* GR_Texture_GetPage(int32_t page);
// 1.0 for an absent page.
float GR_Texture_GetUVWidth(int32_t page);
float GR_Texture_GetUVHeight(int32_t page);
void GR_Texture_Free(int32_t page);
// Every page and its texture, then the surfaces' records.
void GR_Texture_FreeAll();
// Frees the page records and table, not the textures.
void GR_Texture_ResetTable();
// Releases the GPU objects of every texture but those kept, or of all of them.
void GR_Texture_FlushAll(bool all);
void GR_Texture_Preload(int32_t page);
void GR_Texture_SetPriority(int32_t page, int32_t priority);

// Textured quads. Angles in radians, colours 24-bit RGB (red in the low
// byte), alpha 0..1. True when something could be drawn (also when
// clipping leaves nothing), false for an absent page or entry.
bool GR_Texture_Draw(int32_t page, float x, float y);
bool GR_Texture_DrawExt(int32_t page, float xorig, float yorig, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int32_t page, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha);
// Colours of the corners TL, TR, BR, BL.
bool GR_Texture_DrawGeneral(int32_t page, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
bool GR_Texture_DrawTiled(int32_t page, float xorig, float yorig, float x, float y, float xscale, float yscale,
                          bool htiled, bool vtiled, float regionX, float regionY, float regionWidth, float regionHeight,
                          uint32_t colour, float alpha);
bool GR_TPE_Draw(TexturePageEntry* entry, float x, float y);
bool GR_TPE_DrawExt(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
bool GR_TPE_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_TPE_DrawGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
// The whole page rectangle onto four points: TL, TR, BR, BL.
bool GR_TPE_DrawPos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha);
bool GR_TPE_DrawTiled(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                      bool htiled, bool vtiled, uint32_t colour, float alpha);
// One quad of a texture: corners TL, TR, BR, BL, texture coordinates from
// (u0, v0) to (u1, v1), a colour per corner (alpha in the top byte).
void GR_Texture_DrawQuad(D3DTexture* texture, const float corners[4][2], float u0, float v0, float u1, float v1,
                         const uint32_t colours[4]);

// The built-in image table: i32 count, then per image a u32 byte size and a
// u32 offset from the table's start.
void GR_SetBuiltinImageTable(const uint8_t* table);
// A new texture of a built-in image, never downscaled; null past the last one.
D3DTexture* GR_GetBuiltinImageTexture(int32_t index);
// True for a pointer into the built-in images.
bool GR_IsBuiltinImageData(const uint8_t* data);
inline bool GR_BuiltinImage_Contains(const uint8_t* blob)
{
    return GR_IsBuiltinImageData(blob);
}
