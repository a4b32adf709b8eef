/*
 * Makes, refills and extends sprites while the game runs, and draws the placeholder disc. Adding
 * and replacing both hand URLs to the download code and load other sources at once from a resolved
 * path. A new sprite gets its table slot first, is loaded in place and then named, and a failed
 * load takes the slot back. Changes made at once to an index that instances may already show end
 * by invalidating their boxes, which depend on the sprite's size and origin.
 */
#include "Files/Sprite/Sprite_Add.h"

#include <cstring>

#include "Files/Base/Text_Compare.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Download.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

constexpr int32_t kPlaceholderSize = 64;
constexpr int kSourcePathBytes = 1024;

bool IsVectorFile(const char* source)
{
    // The length test comes first because source + length - 4 would point before the start of a
    // shorter string.
    const size_t length = strlen(source);
    return length >= 4 && Text_CompareNoCase(source + length - 4, ".vxs") == 0;
}

// The save area's file, else the program's, as a full path: loaders that
// split it (a skeleton's atlas beside its text) need its folder.
bool ResolveSource(const char* source, char* path)
{
    return LoadSave_ResolveExisting(path, kSourcePathBytes, source) && *path;
}

int32_t DownloadFlags(bool useMask, bool transparent, bool smooth)
{
    return (useMask ? SPRITE_DOWNLOAD_USE_MASK : 0) | (transparent ? SPRITE_DOWNLOAD_TRANSPARENT : 0) |
        (smooth ? SPRITE_DOWNLOAD_SMOOTH : 0);
}

}  // namespace

int32_t Sprite_Add(const char* source, int32_t frames, bool useMask, bool transparent, bool smooth, int32_t xorigin,
                   int32_t yorigin)
{
    if (!source)
        return -1;
    if (Sprite_IsUrl(source)) {
        int32_t index;
        SpriteDownload* request = Sprite_AddAsyncRequest(&index, xorigin, yorigin, frames,
                                                         DownloadFlags(useMask, transparent, smooth));
        Sprite_StartDownload(source, request);
        return index;
    }
    const int32_t index = Sprite_AppendSlot();
    CSprite* sprite = Sprite_Get(index);
    char path[kSourcePathBytes];
    // The path is read only after it has been resolved, as the buffer starts uninitialised. A
    // vector file takes only the origin; for other files the last argument, direct, is the inverse
    // of transparent.
    const bool loaded = ResolveSource(source, path) &&
        (IsVectorFile(path)
             ? sprite->LoadVectorFile(path, xorigin, yorigin)
             : sprite->LoadFromFile(path, frames, useMask, transparent, smooth, xorigin, yorigin, !transparent));
    if (!loaded) {
        // Dropping the last slot takes back the right one because this sprite's slot was appended
        // above.
        Sprite_DropLastSlot();
        return -1;
    }
    Sprite_NameSlot(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* source, int32_t frames, bool useMask, bool transparent, bool smooth,
                    int32_t xorigin, int32_t yorigin)
{
    if (!source || index < 0 || index >= Sprite_Count())
        return false;
    if (Sprite_IsUrl(source)) {
        Sprite_FillEmptySlot(index);
        Sprite_StartDownload(
            source, new SpriteDownload{index, frames, xorigin, yorigin, DownloadFlags(useMask, transparent, smooth)});
        return false;
    }
    char path[kSourcePathBytes];
    // Resolved before the slot is touched, so a source that is not found leaves the old sprite as
    // it was.
    if (!ResolveSource(source, path))
        return false;
    CSprite* sprite = Sprite_FillEmptySlot(index);
    const bool loaded = sprite->LoadFromFile(path, frames, useMask, transparent, smooth, xorigin, yorigin,
                                             !transparent);
    // Done after a failed load too, because the slot has been refilled by then.
    Sprite_NameSlot(index);
    Sprite_InvalidateInstanceBBoxes(index);
    return loaded;
}

void Sprite_AddFrame(int32_t index, IBitmap* image, bool transparent, bool smooth)
{
    CSprite* sprite = Sprite_Get(index);
    if (!sprite || !image)
        return;
    sprite->AddFrameFromBitmap(image, transparent, smooth, !transparent);
    Sprite_InvalidateInstanceBBoxes(index);
}

int32_t Sprite_MakePlaceholder(int32_t index)
{
    const int32_t surface = Surface_Create(kPlaceholderSize, kPlaceholderSize, -1);
    if (surface < 0)
        return -1;
    if (!Surface_SetTarget(0, surface)) {
        Surface_Free(surface, false);
        return -1;
    }
    // Centre and radius are both 32, so the disc reaches the edges of the 64 x 64 surface.
    GR_Draw_Circle(kPlaceholderSize / 2, kPlaceholderSize / 2, kPlaceholderSize / 2, false);
    IBitmap* image = Surface_GetPixels(surface, 0, 0, kPlaceholderSize, kPlaceholderSize);
    if (image) {
        if (CSprite* sprite = Sprite_Get(index))
            sprite->CreateFromBitmap(image, true, true, true, false, 0, 0, false);
        delete image;
    }
    // The surface is still the draw target here, so the target is reset before the surface is
    // freed.
    Surface_ResetTarget();
    Surface_Free(surface, false);
    // Instances may already show the index the placeholder fills.
    Sprite_InvalidateInstanceBBoxes(index);
    return index;
}
