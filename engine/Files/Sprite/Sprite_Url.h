// Sprites loaded from a URL: an empty sprite waits for the request's data.
// Without an HTTP client no request finishes, so no such sprite is made.
#pragma once

#include <cstdint>

#include "Files/IO/AsyncRequest.h"

// The record a URL load carries from the request to its result.
struct SpriteUrlRecord {
    int32_t sprite;
    int32_t imageCount;
    int32_t xorigin;
    int32_t yorigin;
    int32_t flags;
};
static_assert(sizeof(SpriteUrlRecord) == 20);

// A new empty sprite for a URL load, its index written to index; here none
// (-1 and null).
SpriteUrlRecord* Sprite_AddEmptyForUrl(int32_t* index, int32_t xorigin, int32_t yorigin, int32_t imageCount,
                                       int32_t flags);
// The process callback of a URL load: the event type with its map in
// asyncLoad; here no event (-1, no map).
int32_t Sprite_Add_OnHttpResult(HTTP_REQ_CONTEXT* request, void* record, int32_t* asyncLoad);
// The cleanup callback of a URL load: frees the request's record.
void Sprite_Add_HttpCleanup(HTTP_REQ_CONTEXT* request);
