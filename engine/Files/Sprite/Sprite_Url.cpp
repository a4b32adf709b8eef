/*
 * Answers a URL load as one that never starts: any index or map asked for becomes -1.
 */
#include "Files/Sprite/Sprite_Url.h"

SpriteUrlRecord* Sprite_AddEmptyForUrl(int32_t* index, int32_t, int32_t, int32_t, int32_t)
{
    if (index)
        *index = -1;
    return nullptr;
}

int32_t Sprite_Add_OnHttpResult(HTTP_REQ_CONTEXT*, void*, int32_t* asyncLoad)
{
    if (asyncLoad)
        *asyncLoad = -1;
    return -1;
}

void Sprite_Add_HttpCleanup(HTTP_REQ_CONTEXT*) { }
