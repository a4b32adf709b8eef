#include "Files/Sprite/Sprite_Add.h"

#include <cstring>
#include <strings.h>

#include "Files/Graphics/Bitmap.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

constexpr int32_t kPlaceholderSize = 64;

bool IsUrl(const char* source)
{
    return strncmp(source, "http://", 7) == 0 || strncmp(source, "https://", 8) == 0;
}

bool IsVectorFile(const char* source)
{
    const size_t length = strlen(source);
    return length >= 4 && strcasecmp(source + length - 4, ".vxs") == 0;
}

bool FileFound(const char* source)
{
    return LoadSave_SaveFileExists(source) || LoadSave_FileExistsInBundle(source);
}

}  // namespace

int32_t Sprite_Add(const char* source, int32_t frames, bool useMask, bool transparent, bool smooth, int32_t xorigin,
                   int32_t yorigin)
{
    if (!source)
        return -1;
    const int32_t index = Sprite_AppendSlot();
    // Downloads and vector files need subsystems this runner does not have.
    const bool loaded = !IsUrl(source) && !IsVectorFile(source) && FileFound(source) &&
        Sprite_Get(index)->LoadFromFile(source, frames, useMask, transparent, smooth, xorigin, yorigin, !transparent);
    if (!loaded) {
        Sprite_DropLastSlot();
        return -1;
    }
    Sprite_NameSlot(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* source, int32_t frames, bool useMask, bool transparent, bool smooth,
                    int32_t xorigin, int32_t yorigin)
{
    if (!source || index < 0 || index >= Sprite_Count() || IsUrl(source) || !FileFound(source))
        return false;
    CSprite* sprite = Sprite_FillEmptySlot(index);
    const bool loaded = sprite->LoadFromFile(source, frames, useMask, transparent, smooth, xorigin, yorigin,
                                             !transparent);
    Sprite_NameSlot(index);
    Sprite_InvalidateInstanceBBoxes(index);
    return loaded;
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
    GR_Draw_Circle(kPlaceholderSize / 2, kPlaceholderSize / 2, kPlaceholderSize / 2, false);
    IBitmap* image = Surface_GetPixels(surface, 0, 0, kPlaceholderSize, kPlaceholderSize);
    if (image) {
        if (CSprite* sprite = Sprite_Get(index))
            sprite->CreateFromBitmap(image, true, true, true, false, 0, 0, false);
        delete image;
    }
    Surface_ResetTarget();
    Surface_Free(surface, false);
    return index;
}
