/*
 * Collects a skeleton sprite's atlas texture ids in a static list that each call clears and
 * refills.
 */
#include "Files/Sprite/Sprite_Atlas.h"

#include <vector>

#include "Files/Animation/SkeletonSprite.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

int32_t Sprite_GetSkeletonAtlasPages(int32_t spriteIndex, const int32_t** pages)
{
    static std::vector<int32_t> s_Pages;
    s_Pages.clear();
    const CSprite* sprite = Sprite_Get(spriteIndex);
    // A missing sprite is treated like one without a skeleton: the page count is asked for a null
    // skeleton.
    const SkeletonSprite* skeleton = sprite ? sprite->skeleton : nullptr;
    const int32_t count = SkeletonSprite_GetAtlasPageCount(skeleton);
    for (int32_t n = 0; n < count; ++n)
        s_Pages.push_back(SkeletonSprite_GetAtlasTexture(skeleton, n));
    *pages = s_Pages.empty() ? nullptr : s_Pages.data();
    return count;
}
