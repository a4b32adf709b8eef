// Sprite builtins of the resource family: questions about sprites, run-time
// sprites from files and surfaces, masks, speeds, saves, texture residency
// and nine-slice settings.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Function/Function_SpriteBuiltins.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Graphics/Bitmap.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Add.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// Only numbers above zero count as true, so -1 reads as false here, unlike a plain C++ truth test.
bool Flag(const RValue* args, int index)
{
    return Arg_GetInt32(args, index) > 0;
}

// Gives null when the table has no sprite for the argument, so each caller tests the pointer
// before using it. The index defaults to the first argument, where most sprite builtins take their
// sprite.
CSprite* SpriteArg(const RValue* args, int index = 0)
{
    return Sprite_Get(I(args, index));
}

// A getter: the field of the sprite, or -1 for an unknown sprite.
template <typename Field>
void GetField(RValue& result, const RValue* args, Field field)
{
    // The field function is called only once the sprite is known to exist, which is why the
    // lambdas can take a reference and need no test of their own.
    const CSprite* sprite = SpriteArg(args);
    Result_SetReal(result, sprite ? double(field(*sprite)) : -1.0);
}

// The four kind checks of assign and merge, in their order; false after the message.
bool PairAllowed(const CSprite* destination, const CSprite* source, const char* form, const char* missing)
{
    // This test has to come first, because the table below reads the type of both sprites as soon
    // as it is built.
    if (!destination || !source) {
        Error_Print("%s", missing);
        return false;
    }
    // All four answers are worked out here, before the loop looks at any of them. The vector rows
    // stand before the skeleton rows, and the destination before the source.
    const struct {
        bool refused;
        const char* what;
    } checks[] = {
        {destination->type == SPRITE_TYPE_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {source->type == SPRITE_TYPE_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination->type == SPRITE_TYPE_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source->type == SPRITE_TYPE_SKELETON,
         "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    // The first refused row decides the message. A skeleton destination with a vector source
    // reports the source, since row two is reached before row three.
    for (const auto& check : checks) {
        if (check.refused) {
            Error_Print("%s: %s", form, check.what);
            return false;
        }
    }
    return true;
}

// Goes from the frame to its page number, from there to the page record and then to the texture.
// Null means that the page was not found or has no texture yet, and the caller must skip it.
D3DTexture* FramePageTexture(const CSprite* sprite, int32_t frame)
{
    const TexturePage* page = GR_Texture_GetPage(sprite->GetFramePage(frame));
    return page ? page->texture : nullptr;
}

// The textures of every frame of a bitmap sprite loaded or released.
void ResidencyOfFrames(const CSprite* sprite, bool prefetch)
{
    // Works frame by frame and not page by page: when two frames lie on the same page, its texture
    // is passed on twice.
    for (int32_t frame = 0; frame < sprite->num_subimages; ++frame) {
        D3DTexture* texture = FramePageTexture(sprite, frame);
        // A frame without a texture is passed over, and the frames after it are still handled.
        if (!texture)
            continue;
        if (prefetch)
            GR_D3D_PrefetchTexture(texture);
        else
            GR_D3D_FlushTexture(texture);
    }
}

// sprite_prefetch and sprite_flush: 0 when handled or unknown, -1 otherwise.
double Residency(int32_t index, bool prefetch, const char* form)
{
    const CSprite* sprite = Sprite_Get(index);
    // An unknown id gives the same 0 as success, so only the console line tells them apart. The
    // refused kinds below give -1.
    if (!sprite) {
        g_pDebugConsole->Output("%s: Sprite id %d not found\n", form, index);
        return 0.0;
    }
    if (sprite->type == SPRITE_TYPE_VECTOR) {
        g_pDebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", form, index);
        return -1.0;
    }
    if (sprite->type == SPRITE_TYPE_SKELETON) {
        g_pDebugConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", form, index);
        return -1.0;
    }
    // Only the vector and skeleton kinds are turned away above; a sprite of any other type arrives
    // here and has all its frames walked.
    ResidencyOfFrames(sprite, prefetch);
    return 0.0;
}

// Handles the array in order and treats bad entries in two ways: an unknown id is reported and
// skipped, while a vector or skeleton sprite ends the whole call with -1. Work already done stays
// done: for bitmap, vector, bitmap the first sprite is handled, the answer is -1 and the third is
// never reached.
double ResidencyMulti(const RValue* value, bool prefetch, const char* form)
{
    // The kind is tested before arr is read, since arr means something only for an array value.
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) {
        g_pDebugConsole->Output("%s: parameter should be array of sprite indices\n", form);
        return -1.0;
    }
    const int32_t count = Array_GetLength(value->arr);
    // An empty array counts as a bad argument and gives -1, not the 0 of a finished call.
    if (count == 0) {
        g_pDebugConsole->Output("%s: array parameter invalid\n", form);
        return -1.0;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The array's items are RValues laid out like an argument list, so the argument reader can
        // convert element i directly.
        const int32_t index = Arg_GetInt32(value->arr->items, i);
        const CSprite* sprite = Sprite_Get(index);
        if (!sprite) {
            g_pDebugConsole->Output("%s: Sprite id %d not found\n", form, index);
            continue;
        }
        if (sprite->type == SPRITE_TYPE_VECTOR) {
            g_pDebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", form, index);
            return -1.0;
        }
        if (sprite->type == SPRITE_TYPE_SKELETON) {
            g_pDebugConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", form, index);
            return -1.0;
        }
        ResidencyOfFrames(sprite, prefetch);
    }
    return 0.0;
}

// Takes the bitmap by reference, so the caller must have ruled out a missing one. The size is only
// there because GetData reports it; the writer goes by width and height.
void WritePNG(const CBitmap32& bitmap, const char* fileName)
{
    int32_t size;
    const uint32_t* pixels = bitmap.GetData(&size);
    write_png_file(fileName, reinterpret_cast<const uint8_t*>(pixels), bitmap.GetWidth(), bitmap.GetHeight());
}

// Turns result into an object value by writing its three fields directly. Whatever it held is
// simply overwritten, so use it only where result holds nothing that needs releasing, such as the
// real -1 that sprite_get_nineslice puts there first.
void SetStruct(RValue& result, VXObjectBase* object)
{
    result.obj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

}  // namespace

void F_SpriteExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Sprite_Exists(I(args, 0)) ? 1.0 : 0.0);
}

// Makes no check of its own for an unknown sprite: the text Sprite_GetName gives for the index
// becomes the answer as it is.
void F_SpriteGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetString(&result, Sprite_GetName(I(args, 0)));
}

void F_SpriteGetNumber(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return s.num_subimages; });
}

void F_SpriteGetWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return s.width; });
}

void F_SpriteGetHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return s.height; });
}

void F_SpriteGetXOffset(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return s.xoffset; });
}

void F_SpriteGetYOffset(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return s.yoffset; });
}

void F_SpriteGetBBoxMode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return s.bbox_mode; });
}

// The cast to int32_t drops any fraction towards zero, so an edge of 3.7 reads as 3 and one of
// -3.7 as -3. The other three edges are read the same way.
void F_SpriteGetBBoxLeft(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return int32_t(s.bbox_left); });
}

void F_SpriteGetBBoxRight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return int32_t(s.bbox_right); });
}

void F_SpriteGetBBoxTop(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return int32_t(s.bbox_top); });
}

void F_SpriteGetBBoxBottom(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetField(result, args, [](const CSprite& s) { return int32_t(s.bbox_bottom); });
}

void F_SpriteCollisionMask(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CSprite* sprite = SpriteArg(args);
    // A sprite without frames has nothing to build a mask from and is left as it is, without a
    // message.
    if (!sprite || sprite->num_subimages <= 0)
        return;
    // Everything but a bitmap sprite stops here, skeleton sprites included.
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_collision_mask: not supported for vector sprites");
        return;
    }
    const bool separate = Flag(args, 1);
    const int32_t mode = I(args, 2);
    // Arguments 3 to 6 fill the box in the order of its fields, so that order must match the
    // script's argument order.
    const SpriteBox box{Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6)};
    const int32_t kind = I(args, 7);
    const uint32_t tolerance = uint32_t(I(args, 8));
    // A rectangle is the one kind that leaves use_mask off; every other kind turns it on.
    sprite->use_mask = kind != SPRITE_MASK_RECTANGLE;
    // The shift moves the tolerance into the top byte of a 32-bit value, and only its low eight
    // bits survive: 63 becomes 0x3F000000, while 256 becomes 0.
    sprite->SetCollisionMask(separate, mode, box, kind, tolerance << 24);
}

// Shared body for names that are accepted but do no work: it reads no argument and answers 0, so
// it fits rows with any argument count.
void F_SpriteZero(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 0.0);
}

void F_SpriteSetOffset(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CSprite* sprite = SpriteArg(args);
    if (!sprite)
        return;
    sprite->xoffset = I(args, 1);
    sprite->yoffset = I(args, 2);
    // Called once both offsets are in place, so that the radius is worked out from the new origin
    // and not from a mix of old and new.
    sprite->ComputeCullRadius();
    // Comes last, after the sprite itself is up to date. The two bounding box setters below end
    // with the same call, and a new setter that moves the box or origin needs it too.
    Sprite_InvalidateInstanceBBoxes(I(args, 0));
}

void F_SpriteSetBBoxMode(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CSprite* sprite = SpriteArg(args);
    if (!sprite)
        return;
    // The mode is changed on the sprite before its instances' boxes are invalidated, so a box
    // worked out again afterwards sees the new mode.
    sprite->SetBBoxMode(I(args, 1));
    Sprite_InvalidateInstanceBBoxes(I(args, 0));
}

void F_SpriteSetBBox(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CSprite* sprite = SpriteArg(args);
    if (!sprite)
        return;
    // Arguments 1 to 4 are passed as floats and in script order, so fractions reach SetBBox
    // unrounded.
    sprite->SetBBox(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
    Sprite_InvalidateInstanceBBoxes(I(args, 0));
}

void F_SpriteSetAlphaFromSprite(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CSprite* sprite = SpriteArg(args);
    // The first argument is the sprite that gets changed, the second is only read. If either is
    // unknown the call ends silently.
    const CSprite* source = SpriteArg(args, 1);
    if (!sprite || !source)
        return;
    // Both sprites must be bitmaps. They are tested one after the other so that the message can
    // say which one is at fault, and the changed sprite is named first when both are.
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
                    "sprite");
        return;
    }
    if (source->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
                    "from is a vector sprite");
        return;
    }
    sprite->SetAlphaFromSprite(source);
}

void F_SpriteAdd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The arguments are converted from the last to the first, so any trouble in converting them
    // shows up in that order too.
    const int32_t yorigin = I(args, 5);
    const int32_t xorigin = I(args, 4);
    const bool smooth = Flag(args, 3);
    const bool transparent = Flag(args, 2);
    const int32_t frames = I(args, 1);
    const char* name = Arg_GetString(args, 0);
    // The fixed false sits in the slot where sprite_replace passes true. The answer is whatever
    // Sprite_Add returns, handed on without a test.
    Result_SetReal(result, Sprite_Add(name, frames, false, transparent, smooth, xorigin, yorigin));
}

void F_SpriteCreateFromSurface(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The slot is taken and its index made the answer before any pixel is read. If the surface
    // then gives no pixels, the script still receives the index, and the sprite behind it stays
    // empty.
    const int32_t index = Sprite_AddEmpty();
    Result_SetReal(result, index);
    IBitmap* pixels = Surface_GetPixels(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4));
    if (!pixels)
        return;
    // The sprite is looked up by its index, which Sprite_AddEmpty has just handed out, so no null
    // test is made.
    Sprite_Get(index)->CreateFromBitmap(pixels, true, Flag(args, 5), Flag(args, 6), true, I(args, 7), I(args, 8),
                                        false);
    // The bitmap from Surface_GetPixels belongs to this function. CreateFromBitmap must therefore
    // have taken what it needs by the time it returns.
    delete pixels;
}

void F_SpriteAddFromSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CSprite* sprite = SpriteArg(args);
    if (!sprite)
        return;
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_add_from_surface: not supported with vector sprites");
        return;
    }
    // The new frame joins the bitmaps kept in memory with the sprite, and a sprite without them is
    // refused with a hint to duplicate it first.
    if (sprite->bitmaps.empty()) {
        Error_Print("sprite_add_from_surface() requires the destination sprite to have been duplicated");
        return;
    }
    IBitmap* pixels = Surface_GetPixels(I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5));
    if (!pixels)
        return;
    const bool transparent = Flag(args, 6);
    // The last argument is the opposite of transparent, so exactly one of the two is set: a sixth
    // argument of 1 gives true and false, 0 gives false and true.
    sprite->AddFrameFromBitmap(pixels, transparent, Flag(args, 7), !transparent);
    delete pixels;
}

void F_SpriteReplace(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    // Three answers are possible: -1 for an unknown sprite, 0 when the replacement fails and 1
    // when it succeeds. This test comes first so that an unknown index never reaches
    // Sprite_Replace.
    if (!Sprite_Get(index)) {
        Result_SetReal(result, -1.0);
        return;
    }
    Result_SetReal(result,
                   Sprite_Replace(index, Arg_GetString(args, 1), I(args, 2), true, Flag(args, 3), Flag(args, 4),
                                  I(args, 5), I(args, 6))
                       ? 1.0
                       : 0.0);
}

// Lays all frames side by side in one image, frame 0 at the left, and writes it as a single PNG.
// The file is written only after the last frame is copied, so a failure on the way leaves no
// partial strip.
void F_SpriteSaveStrip(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CSprite* sprite = SpriteArg(args);
    const char* fileName = Arg_GetString(args, 1);
    if (!sprite || !fileName)
        return;
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_save_strip: not supported for vector sprites");
        return;
    }
    if (sprite->num_subimages <= 0)
        return;
    // Four frames of 32 by 16 make a strip 128 wide and 16 high, 2048 pixels in all.
    const int32_t stripWidth = sprite->width * sprite->num_subimages;
    // Starts as opaque black, which remains visible wherever a frame's bitmap is smaller than the
    // sprite.
    std::vector<uint32_t> strip(size_t(stripWidth) * size_t(sprite->height), 0xFF000000u);
    for (int32_t frame = 0; frame < sprite->num_subimages; ++frame) {
        // The list of bitmaps can be shorter than num_subimages, or empty, so the frame number is
        // checked against its size before it is used as an index.
        const CBitmap32* bitmap = size_t(frame) < sprite->bitmaps.size() ? sprite->bitmaps[size_t(frame)].get() : nullptr;
        if (!bitmap) {
            g_pDebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // Rows and columns are cut to the smaller of bitmap and sprite. A larger bitmap would
        // otherwise run into the next frame's cell or past the end of the strip.
        const int32_t rows = std::min(bitmap->height, sprite->height);
        const int32_t columns = std::min(bitmap->width, sprite->width);
        // Each row is copied separately because the strip and the bitmap have different row
        // lengths. With width 32 and strip width 128, row 2 of frame 3 starts at 2 * 128 + 3 * 32
        // = 352. The length is in bytes, four to a pixel.
        for (int32_t y = 0; y < rows; ++y)
            memcpy(&strip[size_t(y) * size_t(stripWidth) + size_t(frame) * size_t(sprite->width)],
                   bitmap->pixels + size_t(y) * size_t(bitmap->width), size_t(columns) * 4);
    }
    write_png_file(fileName, reinterpret_cast<const uint8_t*>(strip.data()), stripWidth, sprite->height);
}

void F_SpriteDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Failure is -1 here and not 0, so a script that tests for a positive number reads both
    // outcomes correctly.
    Result_SetReal(result, Sprite_Delete(I(args, 0)) ? 1.0 : -1.0);
}

void F_SpriteDuplicate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CSprite* sprite = SpriteArg(args);
    if (!sprite) {
        Result_SetReal(result, -1.0);
        return;
    }
    // The two refusals print a message and leave result as the caller set it; only an unknown
    // sprite is answered with -1.
    if (sprite->type == SPRITE_TYPE_VECTOR) {
        Error_Print("sprite_duplicate: not supported for vector sprites");
        return;
    }
    if (sprite->type == SPRITE_TYPE_SKELETON) {
        Error_Print("sprite_duplicate: not supported for skeleton based sprites");
        return;
    }
    Result_SetReal(result, Sprite_Duplicate(I(args, 0)));
}

void F_SpriteAssign(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The destination is the first argument and the source the second. Once this passes, both
    // sprites are known to exist and neither is a vector or skeleton sprite.
    if (!PairAllowed(SpriteArg(args), SpriteArg(args, 1), "sprite_assign",
                     "Cannot assign to or from non-existing sprite"))
        return;
    // Works on the indices and not on the pointers checked above, and reports its own failure
    // separately.
    if (!Sprite_Assign(I(args, 0), I(args, 1)))
        Error_Print("Error assigning a sprite.");
}

void F_SpriteMerge(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CSprite* sprite = SpriteArg(args);
    const CSprite* source = SpriteArg(args, 1);
    // PairAllowed has ruled out null for both pointers, which is what makes the call through
    // sprite valid.
    if (PairAllowed(sprite, source, "sprite_merge", "Cannot merge to or from non-existing sprite"))
        sprite->Merge(source);
}

void F_SpriteSave(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CSprite* sprite = SpriteArg(args);
    if (!sprite)
        return;
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_save: not supported for vector sprites");
        return;
    }
    const int32_t frame = I(args, 1);
    // Both limits are needed because the bitmaps may be fewer than the frames. With four frames
    // and no bitmaps, frame 2 passes the first two tests and fails the third. The sign is tested
    // before the cast to size_t, which would turn -1 into a huge number.
    const bool inRange = frame >= 0 && frame < sprite->num_subimages && size_t(frame) < sprite->bitmaps.size();
    const CBitmap32* bitmap = inRange ? sprite->bitmaps[size_t(frame)].get() : nullptr;
    // Catches a frame out of range as well as a slot in range that holds no bitmap.
    if (!bitmap) {
        g_pDebugConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    WritePNG(*bitmap, Arg_GetString(args, 2));
}

void F_SpritePrefetch(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Residency(I(args, 0), true, "sprite_prefetch"));
}

void F_SpriteFlush(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Done before any texture is let go, so that vertices still queued are not left waiting on a
    // released texture. Prefetching only loads textures and has no such step.
    VertexBuilder_Flush();
    Result_SetReal(result, Residency(I(args, 0), false, "sprite_flush"));
}

void F_SpritePrefetchMulti(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The address of the argument is passed on unread, since ResidencyMulti checks for itself that
    // it is an array.
    Result_SetReal(result, ResidencyMulti(&args[0], true, "sprite_prefetch_multi"));
}

void F_SpriteFlushMulti(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // One flush before the loop covers the whole array, as nothing is queued between the sprites.
    VertexBuilder_Flush();
    Result_SetReal(result, ResidencyMulti(&args[0], false, "sprite_flush_multi"));
}

void F_SpriteSetSpeed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    CSprite* sprite = SpriteArg(args);
    // An unknown sprite only earns a console line. Nothing is stored and result is not touched on
    // either path.
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", I(args, 0));
        return;
    }
    sprite->speed = Arg_GetFloat(args, 1);
    sprite->speed_type = I(args, 2);
}

void F_SpriteGetSpeedType(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CSprite* sprite = SpriteArg(args);
    // Only prints; control goes on to the line below, which tests the pointer again and answers
    // -1.
    if (!sprite)
        g_pDebugConsole->Output("Sprite id %d not found\n", I(args, 0));
    Result_SetReal(result, sprite ? double(sprite->speed_type) : -1.0);
}

void F_SpriteGetSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CSprite* sprite = SpriteArg(args);
    if (!sprite)
        g_pDebugConsole->Output("Sprite id %d not found\n", I(args, 0));
    // The stored float is widened to double unchanged, in the units that speed_type describes.
    Result_SetReal(result, sprite ? double(sprite->speed) : -1.0);
}

void F_SpriteGetNineslice(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Set first so that each early return below answers -1 without repeating it.
    Result_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Print("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    CSprite* sprite = SpriteArg(args);
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", I(args, 0));
        return;
    }
    // The settings are made on first request and kept by the sprite, so asking can change it, and
    // the sprite pointer is not const for that reason. A second call finds them and makes no new
    // ones.
    if (!sprite->nineslice)
        sprite->SetNineSliceData(new CNineSliceData());
    // The script gets the sprite's own settings object and not a copy.
    SetStruct(result, sprite->nineslice);
}

void F_SpriteSetNineslice(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // No later line changes this, so the answer is -1 even when the settings were stored.
    Result_SetReal(result, -1.0);
    if (argc != 2) {
        Error_Print("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    CSprite* sprite = SpriteArg(args);
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", I(args, 0));
        return;
    }
    const RValue* value = &args[1];
    // An object is taken as new settings. Any other kind is valid only as the number -1, which
    // removes the settings the sprite has.
    if (RValue_Kind(value) != VALUE_OBJECT) {
        if (Arg_GetInt32(args, 1) == -1) {
            sprite->SetNineSliceData(nullptr);
            return;
        }
    } else if (auto* data = dynamic_cast<CNineSliceData*>(value->obj)) {
        sprite->SetNineSliceData(data);
        return;
    }
    // Reached by a number other than -1, by an object of another class and by a null object, for
    // which dynamic_cast also gives null. The sprite keeps its settings.
    g_pDebugConsole->Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

// The new settings belong to no sprite until a script passes them to sprite_set_nineslice.
void F_SpriteNinesliceCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    SetStruct(result, new CNineSliceData());
}
