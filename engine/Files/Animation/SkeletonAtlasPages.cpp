#include "Files/Animation/SkeletonAtlasPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Animation/Atlas.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/IO/Files/LoadSave.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

struct PageQueue {
    std::vector<SkeletonQueuedPage> pages;
    int32_t count = 0;
    int32_t next = 0;
};
PageQueue g_PageQueue;
bool g_OwnPages = false;

// A texture made from an image blob reads the blob when first used and keeps
// it unless it lies in the game data: any other blob is copied for it.
int32_t TextureFromQueued(const SkeletonQueuedPage& queued)
{
    if (!queued.bytes || queued.size == 0)
        return -1;
    if (GameData_Contains(queued.bytes, queued.size))
        return GR_Texture_CreateFromImage(queued.bytes, queued.size);
    auto* copy = static_cast<uint8_t*>(LX_ALLOC(queued.size, false));
    memcpy(copy, queued.bytes, queued.size);
    const int32_t texture = GR_Texture_CreateFromImage(copy, queued.size);
    if (texture < 0)
        MemoryManager_Free(copy);
    return texture;
}

void TakeQueuedPage(AtlasPage* page)
{
    const SkeletonQueuedPage& queued = g_PageQueue.pages[size_t(g_PageQueue.next)];
    page->width = queued.width;
    page->height = queued.height;
    page->rendererObject = TextureFromQueued(queued);
    if (g_PageQueue.next < g_PageQueue.count - 1)
        ++g_PageQueue.next;
}

void ReadPageFile(AtlasPage* page, const char* path)
{
    int32_t size = 0;
    uint8_t* file = LoadSave_ReadSaveOrBundleFile(path, &size);
    if (!file)
        return;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = PNG_Load(file, uint32_t(size), false, &width, &height);
    if (pixels && int64_t(width) * height * 4 <= INT32_MAX) {
        page->width = width;
        page->height = height;
        page->rendererObject = GR_Texture_CreateFromData(width, height, pixels, width * height * 4);
    }
    PNG_FreeDecoder();
    MemoryManager_Free(file);
}

}  // namespace

void SkeletonPageQueue_Fill(const SkeletonQueuedPage* pages, int32_t count)
{
    if (g_PageQueue.pages.size() < size_t(count))
        g_PageQueue.pages.resize(size_t(count));
    std::copy(pages, pages + count, g_PageQueue.pages.begin());
    g_PageQueue.count = count;
    g_PageQueue.next = 0;
}

void SkeletonPageQueue_Clear()
{
    g_PageQueue.count = 0;
    g_PageQueue.next = 0;
}

void SkeletonAtlas_CreatePageTexture(AtlasPage* page, const char* path)
{
    page->rendererObject = -1;
    if (g_PageQueue.count > 0)
        TakeQueuedPage(page);
    else
        ReadPageFile(page, path);
}

void SkeletonAtlas_DisposePageTexture(AtlasPage* page)
{
    if (g_OwnPages && page->rendererObject >= 0)
        GR_Texture_Free(int32_t(page->rendererObject));
    page->rendererObject = -1;
}

void SkeletonAtlas_InstallPageHooks()
{
    Atlas_SetPageHooks(SkeletonAtlas_CreatePageTexture, SkeletonAtlas_DisposePageTexture);
}

SkeletonAtlas_OwnPagesScope::SkeletonAtlas_OwnPagesScope() : m_saved(g_OwnPages)
{
    g_OwnPages = true;
    SkeletonAtlas_InstallPageHooks();
}

SkeletonAtlas_OwnPagesScope::~SkeletonAtlas_OwnPagesScope()
{
    g_OwnPages = m_saved;
}
