// The atlas page textures of skeleton sprites: the hooks through which the
// runtime's atlases get and give back their page images, and the queue of
// page images read from game data that the next atlas takes.
#pragma once

#include <cstdint>

struct AtlasPage;

// The page images that the next atlas read takes in order, one per page (the
// last again for any further page). An empty queue reads pages from files.
struct SkeletonQueuedPage {
    const uint8_t* bytes;
    uint32_t size;
    int32_t width;
    int32_t height;
};
void SkeletonPageQueue_Fill(const SkeletonQueuedPage* pages, int32_t count);
void SkeletonPageQueue_Clear();

// A page takes the next queued image, else its file read through the file
// sandbox and decoded as PNG; a page without an image holds texture -1.
// While a skeleton sprite's pages are made, a file an earlier page named
// gives its texture again instead of being decoded again.
void SkeletonAtlas_CreatePageTexture(AtlasPage* page, const char* path);
// Frees the page's texture while a skeleton sprite's own atlas goes (an
// SkeletonAtlas_OwnPagesScope is held), once for pages that share it; other
// atlases leave textures alone.
void SkeletonAtlas_DisposePageTexture(AtlasPage* page);
// Sets both as the runtime's page hooks.
void SkeletonAtlas_InstallPageHooks();

// While held, the pages disposed are a skeleton sprite's own: those of its
// atlas being freed, or made by a read of its atlas that then failed.
class SkeletonAtlas_OwnPagesScope {
public:
    SkeletonAtlas_OwnPagesScope();
    ~SkeletonAtlas_OwnPagesScope();
    SkeletonAtlas_OwnPagesScope(const SkeletonAtlas_OwnPagesScope&) = delete;
    SkeletonAtlas_OwnPagesScope& operator=(const SkeletonAtlas_OwnPagesScope&) = delete;

private:
    bool m_saved;
};
