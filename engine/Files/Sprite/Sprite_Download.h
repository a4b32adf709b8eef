// Sprites from http and https URLs: an empty sprite is added at once, and
// its image is downloaded on an HTTP worker and decoded when the
// asynchronous image-loaded event 60 is raised.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

constexpr int32_t ASYNC_EVENT_IMAGE_LOADED = 60;

// Bits of a download's flags.
constexpr int32_t SPRITE_DOWNLOAD_USE_MASK = 1;
constexpr int32_t SPRITE_DOWNLOAD_TRANSPARENT = 2;
constexpr int32_t SPRITE_DOWNLOAD_SMOOTH = 4;

// What a download fills its sprite with once the image has arrived.
struct SpriteDownload {
    int32_t index;
    int32_t frames;
    int32_t xorigin;
    int32_t yorigin;
    int32_t flags;
};
// Extensions make and fill such requests through the runner interface table.
static_assert(sizeof(SpriteDownload) == 20);

bool Sprite_IsUrl(const char* source);
// Appends a named empty sprite (its index goes to index) and a new download
// request for it; Sprite_Add_HttpCleanup frees the request.
SpriteDownload* Sprite_AddAsyncRequest(int32_t* index, int32_t xorigin, int32_t yorigin, int32_t frames, int32_t flags);
// Starts the GET of the URL; the request belongs to it from now on.
void Sprite_StartDownload(const char* url, SpriteDownload* request);
// Event 60's map: "filename" (the URL), "id" (the sprite), "http_status",
// "status" (0 when the image arrived whole, else -1). A 200 response with
// data fills the sprite when it is still there, decoded by its first bytes
// as JPEG, GIF or PNG; data that decodes as none of them is logged.
int32_t Sprite_Add_OnHttpResult(HTTP_REQ_CONTEXT* record, void* request, int32_t* asyncLoad);
// The clean-up of a download: frees its request.
void Sprite_Add_HttpCleanup(HTTP_REQ_CONTEXT* record);
