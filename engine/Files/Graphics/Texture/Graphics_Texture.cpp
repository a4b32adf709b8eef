/*
 * Keeps the global table of texture pages, whose indexes are the numbers the rest of the engine
 * holds. Each creation path makes a texture, enters it in a slot with the image's size, and undoes
 * its work if either step fails. Lookups go through one existence check, so a bad or freed number
 * reads as absent. Freeing a page queues its slot for reuse, which means a number held after the
 * free may later name another texture.
 */
#include "Files/Graphics/Texture/Graphics_Texture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

#include "Files/Graphics/Graphics_Load.h"
#include "Files/Graphics/Image/Bitmap32.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

// Records are allocated one by one, so a pointer to a record stays valid when the table itself
// moves to grow.
TexturePage** g_TexturePages = nullptr;
// Counts free slots too; it drops only when the table is reset.
int32_t g_TexturePageCount = 0;

namespace {

// Slots the table has room for; it grows by doubling, its count by one.
int32_t g_TexturePageCapacity = 0;

// The free slots, lowest first: every freed slot, once, until it is taken again.
std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>>& FreeSlots()
{
    static std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> slots;
    return slots;
}

bool Table_Grow()
{
    if (g_TexturePageCount < g_TexturePageCapacity)
        return true;
    if (g_TexturePageCapacity == INT32_MAX)
        return false;
    // The capacity goes 0, 16, 32, 64 and so on. Doubling in 64 bits and capping at INT32_MAX
    // keeps the step from 2^30 from overflowing.
    const int32_t capacity = std::max(16, int32_t(std::min<int64_t>(int64_t(g_TexturePageCapacity) * 2, INT32_MAX)));
    auto* grown = static_cast<TexturePage**>(LX_REALLOC(g_TexturePages, sizeof(TexturePage*) * uint64_t(capacity)));
    if (!grown)
        return false;
    // Pointer and capacity change together, and only after the allocation succeeded.
    g_TexturePages = grown;
    g_TexturePageCapacity = capacity;
    return true;
}

void Page_SetInverse(TexturePage* page, const D3DTexture* texture)
{
    page->inverseWidth = texture->width > 0 ? 1.0f / float(texture->width) : 0.0f;
    page->inverseHeight = texture->height > 0 ? 1.0f / float(texture->height) : 0.0f;
}

// The texture's new page; -1 when the table cannot grow.
int32_t Page_Enter(D3DTexture* texture, int32_t width, int32_t height)
{
    const int32_t index = GR_Texture_AllocSlot();
    if (index < 0)
        return -1;
    TexturePage* page = g_TexturePages[index];
    page->texture = texture;
    page->width = int16_t(width);
    page->height = int16_t(height);
    Page_SetInverse(page, texture);
    // Lookups treat the slot as absent until this is set, so it follows the fields they read.
    page->inUse = 1;
    texture->pageIndex = index;
    return index;
}

// A page for a texture made for it. When there is none the texture goes,
// but not its image blob, which stays the caller's.
int32_t Page_EnterMade(D3DTexture* texture, int32_t width, int32_t height)
{
    if (!texture)
        return -1;
    const int32_t index = Page_Enter(texture, width, height);
    if (index < 0) {
        texture->blob = nullptr;
        GR_D3D_FreeTexture(texture);
    }
    return index;
}

uint8_t* CopyBytes(const uint8_t* data, int32_t size)
{
    auto* copy = static_cast<uint8_t*>(LX_ALLOC(uint64_t(size), false));
    if (copy)
        memcpy(copy, data, size_t(size));
    return copy;
}

int32_t FromBlob(const uint8_t* blob, uint32_t size, bool scaled)
{
    D3DTextureInfo info;
    D3DTexture* texture = GR_D3D_CreateTextureFromImage(blob, int32_t(size), &info, scaled);
    return Page_EnterMade(texture, info.width, info.height);
}

}  // namespace

// Takes the lowest freed slot, or else appends a record: after 5 and 2 are freed, the next calls
// give 2, then 5, then the table's end. The slot is not yet marked in use; the caller has to fill
// in the record and set inUse, as Page_Enter does.
int32_t GR_Texture_AllocSlot()
{
    auto& free = FreeSlots();
    if (!free.empty()) {
        const int32_t slot = free.top();
        free.pop();
        return slot;
    }
    auto* page = static_cast<TexturePage*>(LX_ALLOC(sizeof(TexturePage), true));
    if (!page)
        return -1;
    // The record is made before the table grows and the count rises only once it is stored, so no
    // index below the count lacks a record.
    if (!Table_Grow()) {
        MemoryManager_Free(page);
        return -1;
    }
    g_TexturePages[g_TexturePageCount] = page;
    return g_TexturePageCount++;
}

int32_t GR_Texture_Register(D3DTexture* texture, int32_t width, int32_t height)
{
    const int32_t index = Page_Enter(texture, width, height);
    if (index < 0)
        return -1;
    TexturePage* page = g_TexturePages[index];
    // Replaces the inverses Page_Enter took from the texture's own size, so that the size given
    // here spans texture coordinates 0 to 1.
    page->inverseWidth = width > 0 ? 1.0f / float(width) : 0.0f;
    page->inverseHeight = height > 0 ? 1.0f / float(height) : 0.0f;
    return index;
}

int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget, uint32_t extraFlags, int32_t kind)
{
    if (width <= 0 || height <= 0)
        return -1;
    if (renderTarget && kind == TEXKIND_A8)
        return -1;
    int32_t format = kind == TEXKIND_R16F ? 12 : kind == TEXKIND_R32F ? 13 : TEXFMT_RGBA8;
    if (kind == TEXKIND_A8)
        format = TEXFMT_A8;
    // Extra flags sit three bits higher in the creation flags: TEXEXTRA_KEEP, 8, becomes 64.
    uint32_t flags = extraFlags << 3;
    if (renderTarget) {
        flags |= TEXCREATE_TARGET;
        if (g_SurfaceDepth)
            flags |= TEXCREATE_DEPTH;
    }
    D3DTexture* texture = GR_D3D_CreateTexture(width, height, 0, flags, format);
    if (texture && renderTarget) {
        // A target is made on the device now: one it has no room for is no target.
        SetupD3DTexture(texture, TEXMIP_NONE);
        const D3DTextureObjects* objects = texture->objects;
        // The depth view is required only when the texture carries the depth flag.
        if (!objects || !objects->targetView || ((texture->flags & TEXFLAG_DEPTH) && !objects->depthView)) {
            GR_D3D_FreeTexture(texture);
            return -1;
        }
    }
    return Page_EnterMade(texture, width, height);
}

int32_t GR_Texture_CreateFromData(int32_t width, int32_t height, const uint8_t* data, int32_t size)
{
    if (!data || width <= 0 || height <= 0 || size <= 0)
        return -1;
    D3DTexture* texture = nullptr;
    uint8_t* blob = nullptr;
    // The size alone tells raw pixels from an image blob: 2 x 2 with 16 bytes is raw. The product
    // is taken in 64 bits because sides such as 40000 x 40000 would overflow 32.
    if (int64_t(size) == int64_t(width) * height * 4) {
        texture = GR_D3D_CreateTextureFromRGBA(data, width, height, nullptr);
    } else {
        // The texture refers to this copy, so the caller's bytes need not outlive the call.
        blob = CopyBytes(data, size);
        texture = blob ? GR_D3D_CreateTextureFromImage(blob, size, nullptr, false) : nullptr;
    }
    const int32_t page = Page_EnterMade(texture, width, height);
    // Page_EnterMade detaches the blob from a texture it drops, so the copy is still ours to free
    // here.
    if (page < 0)
        MemoryManager_Free(blob);
    return page;
}

int32_t GR_Texture_CreateFromImage(const uint8_t* blob, uint32_t size)
{
    return FromBlob(blob, size, false);
}

int32_t GR_Texture_CreateFromImageScaled(const uint8_t* blob, uint32_t size, bool scaleDown)
{
    return FromBlob(blob, size, scaleDown);
}

int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* alpha)
{
    if (!alpha || width <= 0 || height <= 0)
        return -1;
    const uint64_t count = uint64_t(width) * uint64_t(height);
    auto* pixels = static_cast<uint32_t*>(LX_ALLOC(count * 4, false));
    if (!pixels)
        return -1;
    // Alpha goes in the top byte: 0x80 gives 0x80FFFFFF, which little-endian memory holds as FF FF
    // FF 80, the R, G, B, A order expected below.
    for (uint64_t i = 0; i < count; ++i)
        pixels[i] = 0x00FFFFFFu | (uint32_t(alpha[i]) << 24);
    const int32_t page = GR_Texture_CreateFromData(width, height, reinterpret_cast<const uint8_t*>(pixels),
                                                   int32_t(count * 4));
    MemoryManager_Free(pixels);
    // A page whose texture holds no pixels counts as a failure too. With page -1 the free finds no
    // record and does nothing, so one path serves both cases.
    if (page < 0 || !GR_Texture_Get(page)->pixels) {
        GR_Texture_Free(page);
        return -1;
    }
    return page;
}

int32_t GR_Texture_CreateFromBitmap32(const CBitmap32* bitmap)
{
    if (!bitmap)
        return -1;
    return GR_Texture_CreateFromData(bitmap->width, bitmap->height, reinterpret_cast<const uint8_t*>(bitmap->pixels),
                                     bitmap->width * bitmap->height * 4);
}

bool GR_Texture_SetValue(int32_t pageId, uint32_t value)
{
    D3DTexture* texture = GR_Texture_Get(pageId);
    if (!texture)
        return false;
    texture->flags |= TEXFLAG_MIPMAPS;
    texture->mipLimit = int32_t(value);
    return true;
}

bool GR_Texture_Exists(int32_t page)
{
    // The range tests must come first, as they guard the table access. A free slot keeps its
    // record, with inUse at 0.
    return page >= 0 && page < g_TexturePageCount && g_TexturePages[page]->inUse;
}

TexturePage* GR_Texture_GetPage(int32_t page)
{
    return GR_Texture_Exists(page) ? g_TexturePages[page] : nullptr;
}

D3DTexture* GR_Texture_Get(int32_t page)
{
    const TexturePage* record = GR_Texture_GetPage(page);
    return record ? record->texture : nullptr;
}

float GR_Texture_GetUVWidth(int32_t page)
{
    const TexturePage* record = GR_Texture_GetPage(page);
    // The share of the texture that the image covers: 100 pixels in a texture 128 wide give
    // 0.78125.
    return record ? float(record->width) * record->inverseWidth : 1.0f;
}

float GR_Texture_GetUVHeight(int32_t page)
{
    const TexturePage* record = GR_Texture_GetPage(page);
    return record ? float(record->height) * record->inverseHeight : 1.0f;
}

void GR_Texture_Free(int32_t page)
{
    TexturePage* record = GR_Texture_GetPage(page);
    if (!record)
        return;
    GR_D3D_FreeTexture(record->texture);
    record->texture = nullptr;
    record->inUse = 0;
    // A repeated free stops at the lookup above, so a slot is queued once; queued twice, it would
    // be handed to two textures.
    FreeSlots().push(page);
}

void GR_Texture_FreeAll()
{
    for (int32_t i = 0; i < g_TexturePageCount; ++i)
        GR_Texture_Free(i);
    // The loop above still needs the records to find the textures, so the table goes after it.
    // Surface records go last, since their page numbers no longer name anything.
    GR_Texture_ResetTable();
    Surface_ClearMap();
}

void GR_Texture_ResetTable()
{
    for (int32_t i = 0; i < g_TexturePageCount; ++i)
        MemoryManager_Free(g_TexturePages[i]);
    MemoryManager_Free(g_TexturePages);
    g_TexturePages = nullptr;
    g_TexturePageCount = 0;
    g_TexturePageCapacity = 0;
    // Slot numbers left in the queue would index a table that is gone.
    FreeSlots() = {};
}

// The device's teardown relies on it: GPU objects must not outlive the device.
void GR_Texture_FlushAll(bool all)
{
    // The loop reads next after the release, so releasing must leave the texture itself alive and
    // linked. Pages and their numbers are untouched.
    for (D3DTexture* texture = g_AllTextures; texture; texture = texture->next)
        if (all || !(texture->flags & TEXFLAG_KEEP))
            GR_D3D_ReleaseTextureObjects(texture);
}

void GR_Texture_Preload(int32_t page)
{
    GR_Texture_Exists(page);
}

void GR_Texture_SetPriority(int32_t page, int32_t)
{
    GR_Texture_Exists(page);
}
