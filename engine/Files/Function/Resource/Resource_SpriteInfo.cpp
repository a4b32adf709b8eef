// Sprite question builtins: whether a sprite exists, its name, frame count,
// size, origin and bounding box.
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Resource/Resource_ArgReaders.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

// A getter: the field of the sprite, or -1 for an unknown sprite.
template <typename Field>
void GetSpriteField(RValue& result, const RValue* args, Field field)
{
    // The lookup is done once here, so the getters below pass just a function that picks the field
    // and need no null check of their own.
    const CSprite* sprite = SpriteArg(args);
    // The field function runs only for a sprite that was found. A field that itself holds -1 reads
    // the same as an unknown sprite, so a script has to ask sprite_exists to tell the two apart.
    Result_SetReal(result, sprite ? double(field(*sprite)) : -1.0);
}

void F_SpriteExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // An unknown index is an ordinary question here and gets 0, not the -1 that the numeric
    // getters give.
    Result_SetReal(result, Sprite_Exists(I(args, 0)) ? 1.0 : 0.0);
}

void F_SpriteGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The index goes to Sprite_GetName without a check here, so the text given for an unknown
    // sprite is up to that function.
    Result_SetString(result, Sprite_GetName(I(args, 0)));
}

void F_SpriteGetNumber(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetSpriteField(result, args, [](const CSprite& s) { return s.num_subimages; });
}

void F_SpriteGetWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetSpriteField(result, args, [](const CSprite& s) { return s.width; });
}

void F_SpriteGetHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetSpriteField(result, args, [](const CSprite& s) { return s.height; });
}

void F_SpriteGetXOffset(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetSpriteField(result, args, [](const CSprite& s) { return s.xoffset; });
}

void F_SpriteGetYOffset(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetSpriteField(result, args, [](const CSprite& s) { return s.yoffset; });
}

void F_SpriteGetBBoxMode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetSpriteField(result, args, [](const CSprite& s) { return s.bbox_mode; });
}

void F_SpriteGetBBoxLeft(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The stored edge goes through Real_ToIndex before GetSpriteField turns it back into a double,
    // so the script sees the converted index and not the stored value. The other three edges take
    // the same path, which keeps the box consistent.
    GetSpriteField(result, args, [](const CSprite& s) { return Real_ToIndex(double(s.bbox_left)); });
}

void F_SpriteGetBBoxRight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetSpriteField(result, args, [](const CSprite& s) { return Real_ToIndex(double(s.bbox_right)); });
}

void F_SpriteGetBBoxTop(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetSpriteField(result, args, [](const CSprite& s) { return Real_ToIndex(double(s.bbox_top)); });
}

void F_SpriteGetBBoxBottom(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GetSpriteField(result, args, [](const CSprite& s) { return Real_ToIndex(double(s.bbox_bottom)); });
}

}  // namespace

// The handlers do not look at argc, yet each reads argument 0; the 1 in each row matches that
// single argument.
const BuiltinRow kResourceSpriteInfoRows[] = {
    {"sprite_exists", F_SpriteExists, 1, 0},
    {"sprite_get_name", F_SpriteGetName, 1, 0},
    {"sprite_get_number", F_SpriteGetNumber, 1, 0},
    {"sprite_get_width", F_SpriteGetWidth, 1, 0},
    {"sprite_get_height", F_SpriteGetHeight, 1, 0},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1, 0},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1, 0},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1, 0},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1, 0},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1, 0},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1, 0},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1, 0},
};
// The span takes its length from the array, so adding a row needs no count changed.
const std::span<const BuiltinRow> g_ResourceSpriteInfoRows = kResourceSpriteInfoRows;
