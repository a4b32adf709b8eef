// Sprite setting builtins: the collision mask, the origin, the bounding box
// and its mode, alpha taken from another sprite; the texture cache rows
// answer 0.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Resource/Resource_ArgReaders.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Settings.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_SpriteCollisionMask(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // All nine arguments are converted before Sprite_Get, so the sprite pointer is not held across
    // a conversion.
    const int32_t index = I(args, 0);
    const bool separate = FlagArg(args, 1);
    const int32_t mode = I(args, 2);
    // The four edges are passed on in argument order, 3 to 6, as floats; nothing here sorts or
    // clamps them.
    const SpriteBox box{F(args, 3), F(args, 4), F(args, 5), F(args, 6)};
    const int32_t kind = I(args, 7);
    const uint32_t tolerance = uint32_t(I(args, 8));
    CSprite* sprite = Sprite_Get(index);
    // A sprite without frames is left alone silently, like an unknown one.
    if (!sprite || sprite->num_subimages <= 0)
        return;
    // The test is for anything but a bitmap, so skeleton sprites are turned away here too, with
    // the same message.
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_collision_mask: not supported for vector sprites");
        return;
    }
    Sprite_SetCollisionMask(sprite, separate, mode, box, kind, tolerance);
}

// Shared by four rows with different argument counts, which works because it reads no argument at
// all.
void F_SpriteZero(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 0.0);
}

void F_SpriteSetOffset(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const int32_t xoffset = I(args, 1);
    const int32_t yoffset = I(args, 2);
    // Sprite_SetOffset takes the index and not a pointer, so existence is checked separately; an
    // unknown sprite is ignored without a message.
    if (!Sprite_Exists(index))
        return;
    Sprite_SetOffset(index, xoffset, yoffset);
}

void F_SpriteSetBBoxMode(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const int32_t mode = I(args, 1);
    if (Sprite_Exists(index))
        Sprite_SetBBoxMode(index, mode);
}

void F_SpriteSetBBox(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const SpriteBox box{F(args, 1), F(args, 2), F(args, 3), F(args, 4)};
    // The box has been read in full by now, so its arguments are converted even when the sprite
    // turns out to be unknown.
    if (Sprite_Exists(index))
        Sprite_SetBBox(index, box);
}

void F_SpriteSetAlphaFromSprite(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    const int32_t sourceIndex = I(args, 1);
    CSprite* sprite = Sprite_Get(index);
    const CSprite* source = Sprite_Get(sourceIndex);
    // Both sprites have to exist before either type is looked at, and a missing one is not
    // reported.
    if (!sprite || !source)
        return;
    // The sprite to change is checked first, so when neither is a bitmap only this message
    // appears.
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
    // Only the first sprite is changed; the source is passed as const.
    sprite->SetAlphaFromSprite(source);
}

}  // namespace

// The number after each handler is one more than the highest argument it reads, as in
// sprite_collision_mask, which reads 0 to 8 and has 9. The rows on F_SpriteZero are the exception,
// since it reads none.
const BuiltinRow kResourceSpriteSettingsRows[] = {
    {"sprite_collision_mask", F_SpriteCollisionMask, 9, 0},
    {"sprite_set_cache_size", F_SpriteZero, 2, 0},
    {"sprite_set_cache_size_ext", F_SpriteZero, 3, 0},
    {"font_set_cache_size", F_SpriteZero, 2, 0},
    {"sprite_get_tpe", F_SpriteZero, 2, 0},
    {"sprite_set_offset", F_SpriteSetOffset, 3, 0},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, 0},
    {"sprite_set_bbox", F_SpriteSetBBox, 5, 0},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, 0},
};
const std::span<const BuiltinRow> g_ResourceSpriteSettingsRows = kResourceSpriteSettingsRows;
