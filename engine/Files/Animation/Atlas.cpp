/*
 * Builds, searches and frees atlases. An atlas owns its pages and regions, and its name index maps
 * a region's name to its position in the regions array. The hand-made path (Atlas_AddPage,
 * Atlas_AddRegion) and the text reader share the same makers, Atlas_NewPage and Atlas_NewRegion.
 * The page hooks are global to all atlases, and whichever are set at the moment of a call are
 * used.
 */
#include "Files/Animation/Atlas.h"

#include <cmath>
#include <cstring>

#include "Files/Animation/Atlas_Internal.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Animation/Skeleton_NameIndex.h"

namespace {

AtlasPageCreateHook g_CreatePage = nullptr;
AtlasPageDisposeHook g_DisposePage = nullptr;

void FreeRegion(AtlasRegion* region)
{
    MemoryManager_Free(region->name);
    MemoryManager_Free(region);
}

}  // namespace

void Atlas_SetPageHooks(AtlasPageCreateHook create, AtlasPageDisposeHook dispose)
{
    g_CreatePage = create;
    g_DisposePage = dispose;
}

void Atlas_CallCreateHook(AtlasPage* page, const char* path)
{
    if (g_CreatePage)
        g_CreatePage(page, path);
}

Atlas* Atlas_Create()
{
    // The counts and arrays are not set here, so this relies on SKELETON_NEW giving zeroed memory.
    Atlas* atlas = SKELETON_NEW(Atlas);
    if (!atlas)
        return nullptr;
    atlas->regionNames = NameIndex_Create();
    if (!atlas->regionNames) {
        MemoryManager_Free(atlas);
        return nullptr;
    }
    return atlas;
}

AtlasPage* Atlas_NewPage(const char* name, int64_t nameLength)
{
    AtlasPage* page = SKELETON_NEW(AtlasPage);
    if (!page)
        return nullptr;
    page->name = Skeleton_CopyTextN(name, nameLength);
    if (!page->name) {
        MemoryManager_Free(page);
        return nullptr;
    }
    return page;
}

void Atlas_FreePage(AtlasPage* page)
{
    MemoryManager_Free(page->name);
    MemoryManager_Free(page);
}

bool Atlas_AppendPage(Atlas* atlas, AtlasPage* page)
{
    // On failure the page still belongs to the caller, who must free it.
    if (!Skeleton_Reserve(&atlas->pages, &atlas->pageCapacity, atlas->pageCount + 1))
        return false;
    page->atlas = atlas;
    atlas->pages[atlas->pageCount++] = page;
    return true;
}

AtlasRegion* Atlas_NewRegion(Atlas* atlas, AtlasPage* page, const char* name, int64_t nameLength)
{
    // Room is made before the name is indexed, so nothing can fail between adding the name and
    // storing the region. Otherwise the index could point at a position that holds no region.
    if (!Skeleton_Reserve(&atlas->regions, &atlas->regionCapacity, atlas->regionCount + 1))
        return nullptr;
    AtlasRegion* region = SKELETON_NEW(AtlasRegion);
    if (!region)
        return nullptr;
    region->name = Skeleton_CopyTextN(name, nameLength);
    if (!region->name) {
        MemoryManager_Free(region);
        return nullptr;
    }
    // A later region of a taken name stays out of the index: lookups find the first.
    const bool first = NameIndex_Find(atlas->regionNames, region->name) < 0;
    if (first && !NameIndex_Add(atlas->regionNames, region->name, atlas->regionCount)) {
        FreeRegion(region);
        return nullptr;
    }
    region->page = page;
    atlas->regions[atlas->regionCount++] = region;
    return region;
}

AtlasPage* Atlas_AddPage(Atlas* atlas, const char* name, int32_t width, int32_t height, intptr_t rendererObject)
{
    // The create hook is not called for a page made by hand, since the caller brings the renderer
    // object. The dispose hook still gets the page in Atlas_Dispose.
    if (!atlas || !name)
        return nullptr;
    AtlasPage* page = Atlas_NewPage(name, int64_t(strlen(name)));
    if (!page)
        return nullptr;
    if (!Atlas_AppendPage(atlas, page)) {
        Atlas_FreePage(page);
        return nullptr;
    }
    page->width = width;
    page->height = height;
    page->rendererObject = rendererObject;
    return page;
}

AtlasRegion* Atlas_AddRegion(Atlas* atlas, AtlasPage* page, const char* name, float u, float v, float u2, float v2,
                             int32_t width, int32_t height)
{
    if (!atlas || !page || !name)
        return nullptr;
    AtlasRegion* region = Atlas_NewRegion(atlas, page, name, int64_t(strlen(name)));
    if (!region)
        return nullptr;
    region->u = u;
    region->v = v;
    region->u2 = u2;
    region->v2 = v2;
    // The pixel position is worked back from the page's size, which must be set by now: u 0.25 on
    // a page 512 wide gives x 128.
    region->x = int32_t(std::lround(double(u) * page->width));
    region->y = int32_t(std::lround(double(v) * page->height));
    region->width = region->fullWidth = width;
    region->height = region->fullHeight = height;
    return region;
}

AtlasRegion* Atlas_FindRegion(const Atlas* atlas, const char* name)
{
    if (!atlas)
        return nullptr;
    // The index gives positions, so regions must not be moved or removed within the array once
    // added.
    const int32_t index = NameIndex_Find(atlas->regionNames, name);
    return index >= 0 ? atlas->regions[index] : nullptr;
}

void Atlas_Dispose(Atlas* atlas)
{
    if (!atlas)
        return;
    for (int32_t i = 0; i < atlas->pageCount; ++i) {
        // The hook runs while the page is still whole, so it can read the renderer object and
        // name.
        if (g_DisposePage)
            g_DisposePage(atlas->pages[i]);
        Atlas_FreePage(atlas->pages[i]);
    }
    // The index holds the region names, so it goes first.
    NameIndex_Dispose(atlas->regionNames);
    for (int32_t i = 0; i < atlas->regionCount; ++i)
        FreeRegion(atlas->regions[i]);
    MemoryManager_Free(atlas->pages);
    MemoryManager_Free(atlas->regions);
    MemoryManager_Free(atlas);
}
