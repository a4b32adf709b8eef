#include "Files/Animation/SkeletonAtlasPages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// What a page file gave its first page; a file that did not decode gives
// later pages nothing either.
struct PageFile {
    bool decoded;
    int32_t width;
    int32_t height;
    intptr_t texture;
};

// While a skeleton sprite's pages are made or disposed: the page files read,
// so that an image named by several pages is decoded once and its texture
// shared, and the textures freed, so that pages sharing one free it once.
struct OwnPages {
    std::unordered_map<std::string, PageFile> read;
    std::unordered_set<intptr_t> freed;
};
OwnPages g_OwnPageFiles;

// The path with its empty and "." parts dropped: the spellings of one file
// that a page name can use, as "./a.png" or "sub//a.png" for "sub/a.png".
std::string PageFileKey(const char* path)
{
    std::string key;
    for (const char* part = path; *part;) {
        const char* stop = strchr(part, '/');
        const size_t length = stop ? size_t(stop - part) : strlen(part);
        if (length > 0 && !(length == 1 && part[0] == '.')) {
            if (!key.empty())
                key += '/';
            key.append(part, length);
        }
        if (!stop)
            break;
        part = stop + 1;
    }
    return path[0] == '/' ? '/' + key : key;
}

// A texture made from an image blob reads the blob when first used and keeps
// it unless it lies in the game data: any other blob is copied for it.
int32_t TextureFromQueued(const SkeletonQueuedPage& queued)
{
    if (!queued.bytes || queued.size == 0)
        return -1;
    if (GameData_Contains(queued.bytes, queued.size))
        return GR_Texture_CreateFromImage(queued.bytes, queued.size);
    auto* copy = static_cast<uint8_t*>(LX_ALLOC(queued.size, false));
    if (!copy)
        return -1;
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

// False, leaving the page, when the file cannot be read or decoded.
bool ReadPageFile(AtlasPage* page, const char* path)
{
    int32_t size = 0;
    uint8_t* file = LoadSave_ReadSaveOrBundleFile(path, &size);
    if (!file)
        return false;
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* pixels = PNG_Load(file, uint32_t(size), false, &width, &height);
    const bool decoded = pixels && int64_t(width) * height * 4 <= INT32_MAX;
    if (decoded) {
        page->width = width;
        page->height = height;
        page->rendererObject = GR_Texture_CreateFromData(width, height, pixels, width * height * 4);
    }
    PNG_FreeDecoder();
    MemoryManager_Free(file);
    return decoded;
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
    if (g_PageQueue.count > 0) {
        TakeQueuedPage(page);
        return;
    }
    if (!g_OwnPages) {
        ReadPageFile(page, path);
        return;
    }
    const auto [entry, isNew] = g_OwnPageFiles.read.try_emplace(PageFileKey(path));
    PageFile& file = entry->second;
    if (isNew) {
        const bool decoded = ReadPageFile(page, path);
        file = {decoded, page->width, page->height, page->rendererObject};
        return;
    }
    if (!file.decoded)
        return;
    page->width = file.width;
    page->height = file.height;
    page->rendererObject = file.texture;
}

void SkeletonAtlas_DisposePageTexture(AtlasPage* page)
{
    if (g_OwnPages && page->rendererObject >= 0 && g_OwnPageFiles.freed.insert(page->rendererObject).second)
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
    if (!g_OwnPages)
        g_OwnPageFiles = OwnPages();
}
