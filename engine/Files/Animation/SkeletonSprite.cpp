/*
 * Owns the parts of a loaded skeleton animation and answers simple questions about them. A sprite
 * starts zero-filled, is filled by the loaders and can be emptied and filled again, because
 * freeing sets each disposed pointer to null. Deleting empties the sprite first and then gives
 * back its own memory. The queries accept a null sprite; freeing needs a real one.
 */
#include "Files/Animation/SkeletonSprite.h"

#include "Files/Animation/Atlas.h"
#include "Files/Animation/SkeletonAtlasPages.h"
#include "Files/Animation/SkeletonClipping.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonJson.h"
#include "Files/Animation/Skeleton_Memory.h"

SkeletonSprite* SkeletonSprite_Create()
{
    return SKELETON_NEW(SkeletonSprite);
}

void SkeletonSprite_Delete(SkeletonSprite* sprite)
{
    if (!sprite)
        return;
    SkeletonSprite_Free(sprite);
    MemoryManager_Free(sprite);
}

bool SkeletonSprite_IsLoaded(const SkeletonSprite* sprite)
{
    return sprite && sprite->json && sprite->data && sprite->atlas;
}

void SkeletonSprite_Free(SkeletonSprite* sprite)
{
    SkeletonData_Dispose(sprite->data);
    sprite->data = nullptr;
    SkeletonJson_Dispose(sprite->json);
    sprite->json = nullptr;
    SkeletonClipping_Dispose(sprite->clipper);
    sprite->clipper = nullptr;
    if (sprite->atlas) {
        SkeletonAtlas_OwnPagesScope own;
        Atlas_Dispose(sprite->atlas);
        sprite->atlas = nullptr;
    }
}

int32_t SkeletonSprite_GetAtlasPageCount(const SkeletonSprite* sprite)
{
    return sprite && sprite->atlas ? sprite->atlas->pageCount : 0;
}

int32_t SkeletonSprite_GetAtlasTexture(const SkeletonSprite* sprite, int32_t n)
{
    const int32_t count = SkeletonSprite_GetAtlasPageCount(sprite);
    if (count == 0)
        return -1;
    // With three pages, n = 2 gives page 2, while n = 3 and n = -1 both give page 0.
    const int32_t page = n <= 0 || n >= count ? 0 : n;
    return int32_t(sprite->atlas->pages[page]->rendererObject);
}

bool SkeletonSprite_IsPremultiplied(const SkeletonSprite* sprite)
{
    return sprite && sprite->premultiplied;
}
