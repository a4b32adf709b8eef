#include "Files/Sprite/Sprite_Atlas.h"

int32_t Sprite_GetSkeletonAtlasPages(int32_t, const int32_t** pages)
{
    *pages = nullptr;
    return 0;
}
