// Run-time sprite builtins: sprites made from image files and surfaces,
// replaced, saved, deleted, duplicated, assigned and merged.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Resource/Resource_ArgReaders.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Add.h"
#include "Files/Sprite/Sprite_Save.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// The four kind checks of assign and merge, in their order; false after the message.
bool PairAllowed(const CSprite* destination, const CSprite* source, const char* form, const char* missing)
{
    // This has to come first: the table below reads the type of both sprites while it is being
    // built.
    if (!destination || !source) {
        Error_Print("%s", missing);
        return false;
    }
    // All four conditions are worked out at once, but only the first true one is reported. A
    // skeleton destination with a vector source is therefore reported for its vector source.
    const struct {
        bool refused;
        const char* what;
    } checks[] = {
        {destination->type == SPRITE_TYPE_VECTOR,
         "not supported for vector sprites - destination sprite is a vector sprite"},
        {source->type == SPRITE_TYPE_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination->type == SPRITE_TYPE_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source->type == SPRITE_TYPE_SKELETON,
         "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    // The form is the builtin's name, giving for instance "sprite_merge: not supported for vector
    // sprites - source sprite is a vector sprite".
    for (const auto& check : checks) {
        if (check.refused) {
            Error_Print("%s: %s", form, check.what);
            return false;
        }
    }
    return true;
}

// Instances may show the index a new sprite takes before it exists: their
// boxes were taken without it.
void MarkShownBoxes(int32_t index)
{
    // A negative index means that no sprite was made, so there are no instances to mark.
    if (index >= 0)
        Sprite_InvalidateInstanceBBoxes(index);
}

void F_SpriteAdd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Arguments are read from last to first, which leaves the file name for last: no other
    // conversion runs between getting its pointer and using it.
    const int32_t yorigin = I(args, 5);
    const int32_t xorigin = I(args, 4);
    const bool smooth = FlagArg(args, 3);
    const bool transparent = FlagArg(args, 2);
    const int32_t frames = I(args, 1);
    const char* name = Arg_GetString(args, 0);
    const int32_t index = Sprite_Add(name, frames, false, transparent, smooth, xorigin, yorigin);
    // Marking follows the creation, so boxes worked out afterwards can take the new sprite into
    // account.
    MarkShownBoxes(index);
    Result_SetReal(result, index);
}

void F_SpriteCreateFromSurface(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // This -1 is what a script gets for a refused size, as both early returns come before a sprite
    // is made.
    Result_SetReal(result, -1.0);
    // Read whole, so that a size past 32 bits cannot wrap into an allowed one.
    const int64_t width = Arg_GetInt64(args, 3);
    const int64_t height = Arg_GetInt64(args, 4);
    // An empty or negative size ends silently, while one that is too large is written to the
    // console.
    if (width <= 0 || height <= 0)
        return;
    // A width of 4294967297 would become 1 if cut to 32 bits. The check is made on the full value
    // and before Sprite_AddEmpty, so a refused size leaves no empty sprite in the table.
    if (!Bitmap_SizeAllowed(width, height)) {
        // The casts make the values match %lld on platforms where int64_t is not long long.
        g_pDebugConsole->Output("sprite_create_from_surface: a frame of %lld x %lld is larger than %d pixels a side\n",
                                static_cast<long long>(width), static_cast<long long>(height),
                                int32_t(BITMAP_MAX_SIDE));
        return;
    }
    const int32_t surface = I(args, 0);
    const int32_t x = I(args, 1);
    const int32_t y = I(args, 2);
    const bool removeBack = FlagArg(args, 5);
    const bool smooth = FlagArg(args, 6);
    const int32_t xorigin = I(args, 7);
    const int32_t yorigin = I(args, 8);
    // The sprite takes its index before the surface is read, and the result names it from then on,
    // even if no pixels come back and it stays empty.
    const int32_t index = Sprite_AddEmpty();
    Result_SetReal(result, index);
    // Narrowing loses nothing here, as both sizes are above 0 and have passed the limit on a side.
    IBitmap* pixels = Surface_GetPixels(surface, x, y, int32_t(width), int32_t(height));
    if (pixels)
        Sprite_Get(index)->CreateFromBitmap(pixels, true, removeBack, smooth, true, xorigin, yorigin, false);
    // The bitmap belongs to this function and is deleted once the sprite has been made from it.
    // Deleting null does nothing, so the failed case needs no test.
    delete pixels;
    MarkShownBoxes(index);
}

void F_SpriteAddFromSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // All arguments are converted before Sprite_Get, so the sprite pointer is not held across a
    // conversion.
    const int32_t index = I(args, 0);
    const int32_t surface = I(args, 1);
    const int32_t x = I(args, 2);
    const int32_t y = I(args, 3);
    const int32_t width = I(args, 4);
    const int32_t height = I(args, 5);
    const bool transparent = FlagArg(args, 6);
    const bool smooth = FlagArg(args, 7);
    CSprite* sprite = Sprite_Get(index);
    if (!sprite)
        return;
    // Every type but bitmap is refused, so skeleton sprites stop here as well as vector ones.
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // The frame can only be added to a sprite that already holds bitmaps of its own, which is why
    // a duplicate is asked for.
    if (sprite->bitmaps.empty()) {
        Error_Print("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    IBitmap* pixels = Surface_GetPixels(surface, x, y, width, height);
    // A surface that gives no pixels leaves the sprite as it was.
    if (!pixels)
        return;
    Sprite_AddFrame(index, pixels, transparent, smooth);
    // The pixels are owned here, so they are deleted after the frame has been added.
    delete pixels;
}

void F_SpriteReplace(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const char* name = Arg_GetString(args, 1);
    const int32_t frames = I(args, 2);
    const bool transparent = FlagArg(args, 3);
    const bool smooth = FlagArg(args, 4);
    const int32_t xorigin = I(args, 5);
    const int32_t yorigin = I(args, 6);
    // Three results are possible: -1 for a missing sprite, 0 when the replacement fails and 1 when
    // it succeeds.
    if (!Sprite_Get(index)) {
        Result_SetReal(result, -1.0);
        return;
    }
    const bool replaced = Sprite_Replace(index, name, frames, true, transparent, smooth, xorigin, yorigin);
    Result_SetReal(result, replaced ? 1.0 : 0.0);
}

void F_SpriteSaveStrip(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const char* fileName = Arg_GetString(args, 1);
    const CSprite* sprite = Sprite_Get(index);
    if (!sprite || !fileName)
        return;
    // The type is tested before the frames are looked at, as only bitmap sprites can be saved as a
    // strip.
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_save_strip: not supported for vector sprites");
        return;
    }
    // A sprite without frames has nothing to write and ends silently, before the bitmap check
    // could report it as missing data.
    if (sprite->num_subimages <= 0)
        return;
    if (!Sprite_HasOwnFrameBitmaps(*sprite)) {
        g_pDebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
        return;
    }
    Sprite_SaveStrip(*sprite, fileName);
}

void F_SpriteDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Failure is -1 and not 0, so a script that tests the result as a truth value has to compare
    // it with 0.
    Result_SetReal(result, Sprite_Delete(I(args, 0)) ? 1.0 : -1.0);
}

void F_SpriteDuplicate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    // This test must precede the type tests below, which read through the pointer.
    if (!sprite) {
        Result_SetReal(result, -1.0);
        return;
    }
    if (sprite->type == SPRITE_TYPE_VECTOR) {
        Error_Print("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (sprite->type == SPRITE_TYPE_SKELETON) {
        Error_Print("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    const int32_t copy = Sprite_Duplicate(index);
    // The copy may take an index that instances already show, just as a newly added sprite may. A
    // negative index from a failed copy is ignored here and returned to the script.
    MarkShownBoxes(copy);
    Result_SetReal(result, copy);
}

void F_SpriteAssign(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const int32_t source = I(args, 1);
    // The pointers serve the checks alone; a missing sprite arrives as null and gets the last
    // message. The assignment itself goes by index.
    if (!PairAllowed(Sprite_Get(index), Sprite_Get(source), "sprite_assign",
                     "Cannot assign to or from non-existing sprite"))
        return;
    if (!Sprite_Assign(index, source))
        Error_Print("Error assigning a sprite.");
}

void F_SpriteMerge(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const int32_t sourceIndex = I(args, 1);
    // Merging passes the same checks as assigning, with its own name and missing-sprite text.
    if (PairAllowed(Sprite_Get(index), Sprite_Get(sourceIndex), "sprite_merge",
                    "Cannot merge to or from non-existing sprite"))
        Sprite_Merge(index, sourceIndex);
}

void F_SpriteSave(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const int32_t frame = I(args, 1);
    const char* fileName = Arg_GetString(args, 2);
    const CSprite* sprite = Sprite_Get(index);
    if (!sprite)
        return;
    // As with strips, any type but bitmap is turned away, before a frame bitmap is asked for.
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_save: not supported for vector sprites");
        return;
    }
    const CBitmap32* bitmap = Sprite_GetOwnFrameBitmap(*sprite, frame);
    // Without a bitmap for the frame the save stops here, before the file name is used.
    if (!bitmap) {
        g_pDebugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    Sprite_SaveBitmap(*bitmap, fileName);
}

}  // namespace

// The functions in this table ignore argc, so a row's count is what states how many arguments they
// read. Each count is one above the highest position used: sprite_create_from_surface reads up to
// position 8 and asks for 9.
const BuiltinRow kResourceSpriteCreateRows[] = {
    {"sprite_add", F_SpriteAdd, 6, 0},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9, 0},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8, 0},
    {"sprite_replace", F_SpriteReplace, 7, 0},
    {"sprite_save_strip", F_SpriteSaveStrip, 2, 0},
    {"sprite_delete", F_SpriteDelete, 1, 0},
    {"sprite_duplicate", F_SpriteDuplicate, 1, 0},
    {"sprite_assign", F_SpriteAssign, 2, 0},
    {"sprite_merge", F_SpriteMerge, 2, 0},
    {"sprite_save", F_SpriteSave, 3, 0},
};
// The span takes its length from the table, so a new row needs no separate count.
const std::span<const BuiltinRow> g_ResourceSpriteCreateRows = kResourceSpriteCreateRows;
