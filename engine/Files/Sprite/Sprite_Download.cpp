/*
 * Fills sprites with images fetched over HTTP. Sprite_AddAsyncRequest reserves a sprite slot and
 * allocates the request, which Sprite_StartDownload passes to the HTTP layer as user data. The
 * result callback reports the outcome in a map, finds the sprite again by its index and decodes
 * the bytes into it. The clean-up callback deletes the request, so the result callback has to run
 * before it.
 */
#include "Files/Sprite/Sprite_Download.h"

#include <cstring>

#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Http/Http_Request.h"
#include "Files/IO/Http/LoadSave_Http.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr int32_t kHttpOk = 200;

bool StartsWith(const HTTP_REQ_CONTEXT* record, const char* magic, size_t length)
{
    // The length is checked first so that memcmp stays within the received bytes. A negative count
    // would turn huge in the cast; the result callback decodes only when the count is above zero.
    return size_t(record->bytesReceived) >= length && memcmp(record->resultBuffer, magic, length) == 0;
}

// The signatures exclude one another, so data whose matching loader fails falls through the other
// tests and gives false.
bool Decode(CSprite* sprite, const HTTP_REQ_CONTEXT* record, const SpriteDownload* request)
{
    const uint8_t* data = record->resultBuffer;
    const auto size = uint32_t(record->bytesReceived);
    const bool useMask = request->flags & SPRITE_DOWNLOAD_USE_MASK;
    const bool transparent = request->flags & SPRITE_DOWNLOAD_TRANSPARENT;
    const bool smooth = request->flags & SPRITE_DOWNLOAD_SMOOTH;
    if (StartsWith(record, "\xFF\xD8\xFF", 3) &&
        sprite->LoadFromJPEGData(data, size, request->frames, useMask, transparent, smooth, request->xorigin,
                                 request->yorigin, !transparent))
        return true;
    if (StartsWith(record, "GIF8", 4) &&
        sprite->LoadFromGIFData(data, size, request->frames, useMask, transparent, smooth, request->xorigin,
                                request->yorigin, !transparent))
        return true;
    return StartsWith(record, "\x89PNG", 4) &&
        sprite->LoadFromPNGData(data, size, request->frames, useMask, transparent, smooth, request->xorigin,
                                request->yorigin, !transparent);
}

}  // namespace

bool Sprite_IsUrl(const char* source)
{
    return strncmp(source, "http://", 7) == 0 || strncmp(source, "https://", 8) == 0;
}

SpriteDownload* Sprite_AddAsyncRequest(int32_t* index, int32_t xorigin, int32_t yorigin, int32_t frames, int32_t flags)
{
    const int32_t added = Sprite_AddEmpty();
    if (index)
        *index = added;
    // The braces follow the struct's field order, with frames before the origins, not the
    // parameter order.
    return new SpriteDownload{added, frames, xorigin, yorigin, flags};
}

void Sprite_StartDownload(const char* url, SpriteDownload* request)
{
    LoadSave_HttpGet(url, 0, Sprite_Add_OnHttpResult, Sprite_Add_HttpCleanup, request);
}

int32_t Sprite_Add_OnHttpResult(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad)
{
    const auto* request = static_cast<const SpriteDownload*>(user);
    // A transfer that broke off after some bytes reports -1 too: what came is not the whole file.
    const bool arrived = record->bytesReceived > 0 && !HttpRequest_Failed(record);
    *asyncLoad = DsMap_CreateFromPairs(4, "filename", 0.0, static_cast<const char*>(record->url), "id",
                                       double(request->index), static_cast<const char*>(nullptr), "http_status",
                                       double(record->httpStatus), static_cast<const char*>(nullptr), "status",
                                       arrived ? 0.0 : -1.0, static_cast<const char*>(nullptr));
    // Looked up by index because the sprite may have been removed during the transfer. The map is
    // already made, so failed downloads report too.
    CSprite* sprite = Sprite_Get(request->index);
    if (record->httpStatus != kHttpOk || !arrived || !sprite)
        return ASYNC_EVENT_IMAGE_LOADED;
    // A failed decode is only logged; the steps after it still run.
    if (!Decode(sprite, record, request))
        Console_Printf("Failed to decode data in Sprite_Add %s\n", record->url);
    Sprite_NameSlot(request->index);
    Sprite_InvalidateInstanceBBoxes(request->index);
    return ASYNC_EVENT_IMAGE_LOADED;
}

void Sprite_Add_HttpCleanup(HTTP_REQ_CONTEXT* record)
{
    // Clearing the pointer makes a second call harmless, as deleting null does nothing.
    delete static_cast<SpriteDownload*>(record->userData);
    record->userData = nullptr;
}
