// Sprite information builtins: a frame's texture value and its coordinates
// on the page, and the struct describing a sprite.
#include <cmath>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Info.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

// Answers script questions about a sprite: its texture coordinates, its texture and a describing
// struct. The first two read the index and frame, look the sprite up with a message on failure,
// then test its type before asking for frame data. The rows are split into two tables, one for the
// coordinates and one for the rest.
constexpr const char* kSpriteInfoNoSprite = "Trying to get texture from non-existing sprite.";

// The sprite, or null after the message.
const CSprite* SpriteInfo_Sprite(int32_t index)
{
    const CSprite* sprite = Sprite_Get(index);
    if (!sprite)
        Error_Print(kSpriteInfoNoSprite);
    return sprite;
}

// A negative frame is the floor of the caller's image index.
int32_t SpriteInfo_Frame(VXObjectBase* self, const RValue* args)
{
    const int32_t frame = Arg_GetInt32(args, 1);
    if (frame >= 0)
        return frame;
    CInstance* instance = Instance_FromObject(self);
    // Floors before converting, so an image index of 3.9 gives frame 3; a caller that is no
    // instance gives frame 0.
    return instance ? int32_t(std::floor(instance->GetImageIndex())) : 0;
}

void F_SpriteGetUVs(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t frame = SpriteInfo_Frame(self, args);
    const CSprite* sprite = SpriteInfo_Sprite(index);
    if (!sprite)
        return;
    // Only bitmap sprites pass, so skeleton sprites are turned away here as well. The result is
    // left as it came in, unlike in F_SpriteGetTexture, which sets -1 for a refused kind.
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        Error_Print("sprite_get_uvs: not supported for vector sprites");
        return;
    }
    // The size must agree with the count given to Array_CreateFromReals, which makes the script's
    // array from these eight values.
    double uvs[8];
    GR_TPE_UVs(sprite->GetFrameEntry(frame), uvs);
    Array_CreateFromReals(result, uvs, 8);
}

void F_SpriteGetTexture(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t frame = SpriteInfo_Frame(self, args);
    const CSprite* sprite = SpriteInfo_Sprite(index);
    if (!sprite)
        return;
    if (sprite->type == SPRITE_TYPE_VECTOR) {
        Result_SetReal(result, -1.0);
        Error_Print("sprite_get_texture: not supported for vector sprites");
        return;
    }
    if (sprite->type == SPRITE_TYPE_SKELETON) {
        Result_SetReal(result, -1.0);
        Error_Print("sprite_get_texture: not supported for skeleton based sprites");
        return;
    }
    // The texture goes back as a pointer value, not a real, while the refusals above return the
    // real -1.
    Result_SetPointer(result, intptr_t(sprite->GetFrameTexture(frame)));
}

void F_SpriteGetInfo(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A missing sprite prints nothing and leaves the result untouched.
    if (const CSprite* sprite = Sprite_Get(Arg_GetInt32(args, 0)))
        Result_SetObject(result, Sprite_NewInfoStruct(*sprite));
}

}  // namespace

const BuiltinRow kGraphicsSpriteUVsRows[] = {
    {"sprite_get_uvs", F_SpriteGetUVs, 2, 0},
};
const std::span<const BuiltinRow> g_GraphicsSpriteUVsRows = kGraphicsSpriteUVsRows;

const BuiltinRow kGraphicsSpriteInfoRows[] = {
    {"sprite_get_texture", F_SpriteGetTexture, 2, 0},
    {"sprite_get_info", F_SpriteGetInfo, 1, 0},
};
const std::span<const BuiltinRow> g_GraphicsSpriteInfoRows = kGraphicsSpriteInfoRows;
