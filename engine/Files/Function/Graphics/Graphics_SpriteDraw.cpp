// Sprite drawing builtins: pick the sprite and frame, refuse the kinds a form
// cannot draw, and hand the rest to the sprite's drawing core; and the corner
// ids the quads of sprites carry to shaders.
#include <array>
#include <cmath>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Code/Arguments.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

// Turns script calls into sprite draws. A drawing handler reads its arguments into locals, finds
// the sprite through ExistingSprite, PartSprite or Sprite_Get, and calls one drawing method on it;
// a failed lookup or a refused kind ends in a printed message and no drawing. RealFrame and
// WholeFrame supply the caller's image index when the frame argument is negative. The two LXL_
// functions do the same work from typed values, and draw_self goes through one of them. The rows
// at the end tie script names to handlers and argument counts.
constexpr uint32_t kSpriteWhite = 0xFFFFFF;
constexpr const char* kNoSprite = "Trying to draw non-existing sprite.";

// With no instance behind self the index is 0, so a negative frame then means frame 0.
float ImageIndexOf(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    return instance ? instance->GetImageIndex() : 0.0f;
}

// A frame read as a real: a negative one is the caller's image index.
float RealFrame(VXObjectBase* self, const RValue* args)
{
    const float frame = F(args, 1);
    // The fraction is kept: with an image index of 2.7, a frame of -1 gives 2.7 here, where
    // WholeFrame gives 2.
    return frame < 0.0f ? ImageIndexOf(self) : frame;
}

// A frame read as an integer: a negative one is the floor of the caller's image index.
int32_t WholeFrame(VXObjectBase* self, const RValue* args)
{
    const int32_t frame = Arg_GetInt32(args, 1);
    // The floor matters below zero: an image index of -0.5 becomes -1, where the cast alone would
    // give 0. The result can therefore still be negative.
    return frame < 0 ? int32_t(std::floor(ImageIndexOf(self))) : frame;
}

// Reals read from the argument at first on, before the sprite is looked up.
template <size_t N>
std::array<float, N> Reals(const RValue* args, int first)
{
    // Starts uninitialised, which is fine only because the loop writes every element. N and first
    // fix the arguments read: Reals<5>(args, 2) takes arguments 2 to 6, so the script form must
    // have at least seven.
    std::array<float, N> values;
    for (size_t i = 0; i < N; ++i)
        values[i] = F(args, first + int(i));
    return values;
}

// The sprite after the existence tests, or null after the message.
const CSprite* ExistingSprite(int32_t index)
{
    if (!Sprite_Exists(index)) {
        Error_Print("%s", kNoSprite);
        return nullptr;
    }
    const CSprite* sprite = Sprite_Get(index);
    // Passing Sprite_Exists does not spare this test, as the returned pointer is dereferenced by
    // the callers. The message differs from the one above and carries the index, so the output
    // tells which test failed.
    if (!sprite)
        Error_Print("Unable to render sprite %d\n", index);
    return sprite;
}

// False after the form's message when the sprite is of a kind it refuses.
bool KindAllowed(const CSprite* sprite, const char* form, bool refuseVector)
{
    // Refusing vectors is the caller's choice, since the stretched and tiled forms let them
    // through. The skeleton test below applies to every caller.
    if (refuseVector && sprite->type == SPRITE_TYPE_VECTOR) {
        Error_Print("%s: not supported for vector sprites", form);
        return false;
    }
    if (sprite->type == SPRITE_TYPE_SKELETON) {
        Error_Print("%s: not supported for skeleton based sprites", form);
        return false;
    }
    return true;
}

// Lookup for the part and general forms. Unlike ExistingSprite it gives one message for both a
// failed existence test and a null sprite, and it includes the kind test, so callers need a single
// null check. The form name is used only in the refusal message.
const CSprite* PartSprite(int32_t index, const char* form, bool refuseVector)
{
    const CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    if (!sprite) {
        Error_Print("%s", kNoSprite);
        return nullptr;
    }
    return KindAllowed(sprite, form, refuseVector) ? sprite : nullptr;
}

// Shared body of the two tiled forms. The room test comes first because the room's width and
// height are passed on as the area; without a room a bad sprite index is not even reported.
void DrawTiled(VXObjectBase* self, const RValue* args, const char* form, float xscale, float yscale, uint32_t colour,
               float alpha)
{
    if (!Room_Current)
        return;
    const int32_t frame = WholeFrame(self, args);
    const int32_t index = Arg_GetInt32(args, 0);
    const auto at = Reals<2>(args, 2);
    const CSprite* sprite = ExistingSprite(index);
    // The null test must stay on the left, as KindAllowed reads the sprite's type without checking
    // the pointer.
    if (!sprite || !KindAllowed(sprite, form, false))
        return;
    sprite->DrawTiled(frame, at[0], at[1], xscale, yscale, true, true, 0.0f, 0.0f, float(Room_Current->width),
                      float(Room_Current->height), colour, alpha);
}

}  // namespace

// The instance must not be null, as it is dereferenced on the first line. F_DrawSelf tests it
// before calling, and any other caller has to do likewise.
void LXL_draw_self(CInstance* instance)
{
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    if (!sprite) {
        Error_Print("%s", kNoSprite);
        return;
    }
    // The scope object has a name so that it lives through the Draw call; an unnamed temporary
    // would be destroyed at the end of its own statement, before anything is drawn.
    const SkeletonOwnerScope owner(instance);
    sprite->Draw(instance->GetImageIndex(), instance->x, instance->y, instance->imageXScale, instance->imageYScale,
                 instance->imageAngle, instance->imageBlend, instance->imageAlpha);
}

void LXL_draw_sprite_ext(CInstance* instance, int32_t sprite, float frame, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha)
{
    // The fallback is cut toward zero here: with an image index of 2.7 a negative frame draws 2.0,
    // whereas F_DrawSpriteExt passes 2.7 on. A null instance gives 0.
    if (frame < 0.0f)
        frame = std::trunc(instance ? instance->GetImageIndex() : 0.0f);
    const CSprite* drawn = Sprite_Get(sprite);
    if (!drawn) {
        Error_Print("Unable to render sprite %d\n", sprite);
        return;
    }
    const SkeletonOwnerScope owner(instance);
    // The mask keeps the low 24 bits of the colour, so 0xFF00FF80 becomes 0x00FF80; opacity
    // travels separately in alpha.
    drawn->Draw(frame, x, y, xscale, yscale, angle, colour & 0xFFFFFF, alpha);
}

namespace {

void F_DrawSelf(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    CInstance* instance = Instance_FromObject(self);
    if (!instance) {
        Error_Print("%s", kNoSprite);
        return;
    }
    LXL_draw_self(instance);
}

// No kind test is made, so sprites of every type reach DrawSimple.
void F_DrawSprite(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float frame = RealFrame(self, args);
    const int32_t index = Arg_GetInt32(args, 0);
    const auto at = Reals<2>(args, 2);
    if (const CSprite* sprite = ExistingSprite(index))
        sprite->DrawSimple(frame, at[0], at[1]);
}

void F_DrawSpriteExt(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float frame = RealFrame(self, args);
    const int32_t index = Arg_GetInt32(args, 0);
    // Arguments 2 to 6 in the order Draw takes them: x, y, x scale, y scale and angle. Colour and
    // alpha follow at 7 and 8.
    const auto r = Reals<5>(args, 2);
    const uint32_t colour = C(args, 7);
    const float alpha = F(args, 8);
    const CSprite* sprite = ExistingSprite(index);
    if (!sprite)
        return;
    const SkeletonOwnerScope owner(Instance_FromObject(self));
    sprite->Draw(frame, r[0], r[1], r[2], r[3], r[4], colour, alpha);
}

void F_DrawSpriteGeneral(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t frame = WholeFrame(self, args);
    const int32_t index = Arg_GetInt32(args, 0);
    // Nine reals fill arguments 2 to 10, which is why the four colours start at 11 and alpha sits
    // at 15.
    const auto r = Reals<9>(args, 2);
    const uint32_t c1 = C(args, 11);
    const uint32_t c2 = C(args, 12);
    const uint32_t c3 = C(args, 13);
    const uint32_t c4 = C(args, 14);
    const float alpha = F(args, 15);
    if (const CSprite* sprite = PartSprite(index, "draw_sprite_general", true))
        sprite->DrawGeneral(frame, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], c1, c2, c3, c4, alpha);
}

// The short form of F_DrawSpritePartExt: scales of 1, white and the current draw alpha take the
// place of arguments 8 to 11 there.
void F_DrawSpritePart(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t frame = WholeFrame(self, args);
    const int32_t index = Arg_GetInt32(args, 0);
    const auto r = Reals<6>(args, 2);
    if (const CSprite* sprite = PartSprite(index, "draw_sprite_part", true))
        sprite->DrawPart(frame, r[0], r[1], r[2], r[3], r[4], r[5], 1.0f, 1.0f, kSpriteWhite, GR_Draw_GetAlpha());
}

void F_DrawSpritePartExt(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t frame = WholeFrame(self, args);
    const int32_t index = Arg_GetInt32(args, 0);
    const auto r = Reals<8>(args, 2);
    const uint32_t colour = C(args, 10);
    const float alpha = F(args, 11);
    if (const CSprite* sprite = PartSprite(index, "draw_sprite_part_ext", true))
        sprite->DrawPart(frame, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], colour, alpha);
}

void F_DrawSpritePos(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The frame goes on exactly as given; the caller's image index is not consulted here.
    const int32_t frame = Arg_GetInt32(args, 1);
    const int32_t index = Arg_GetInt32(args, 0);
    const auto r = Reals<8>(args, 2);
    const float alpha = F(args, 10);
    const CSprite* sprite = Sprite_Get(index);
    if (!sprite) {
        Error_Print("%s", kNoSprite);
        return;
    }
    if (KindAllowed(sprite, "draw_sprite_pos", true))
        sprite->DrawPos(frame, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], 0xFFFFFFFFu, alpha);
}

void F_DrawSpriteStretched(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t frame = WholeFrame(self, args);
    const int32_t index = Arg_GetInt32(args, 0);
    const auto r = Reals<4>(args, 2);
    const CSprite* sprite = ExistingSprite(index);
    if (sprite && KindAllowed(sprite, "draw_sprite_stretched", false))
        sprite->DrawStretched(frame, r[0], r[1], r[2], r[3], kSpriteWhite, GR_Draw_GetAlpha());
}

void F_DrawSpriteStretchedExt(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t frame = WholeFrame(self, args);
    const int32_t index = Arg_GetInt32(args, 0);
    const auto r = Reals<4>(args, 2);
    const uint32_t colour = C(args, 6);
    const float alpha = F(args, 7);
    const CSprite* sprite = ExistingSprite(index);
    if (sprite && KindAllowed(sprite, "draw_sprite_stretched_ext", false))
        sprite->DrawStretched(frame, r[0], r[1], r[2], r[3], colour, alpha);
}

// The alpha is the drawing state's value at the moment of the call, not a script argument.
void F_DrawSpriteTiled(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    DrawTiled(self, args, "draw_sprite_tiled", 1.0f, 1.0f, kSpriteWhite, GR_Draw_GetAlpha());
}

// Arguments 4 to 7 are read here, before DrawTiled tests for a room; arguments 0 to 3 are read
// inside it, after that test.
void F_DrawSpriteTiledExt(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    DrawTiled(self, args, "draw_sprite_tiled_ext", F(args, 4), F(args, 5), C(args, 6), F(args, 7));
}

// The switch is a global, so it holds for later draws too, until it is written again.
void F_ShaderEnableCornerId(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_CornerIdEnabled = B(args, 0);
}

}  // namespace

// The third field is the argument count and has to cover the highest index its handler reads:
// draw_sprite_general reads up to argument 15 and is listed with 16.
const BuiltinRow kGraphicsSpriteDrawRows[] = {
    {"draw_self", F_DrawSelf, 0, 0},
    {"draw_sprite", F_DrawSprite, 4, 0},
    {"draw_sprite_ext", F_DrawSpriteExt, 9, 0},
    {"draw_sprite_pos", F_DrawSpritePos, 11, 0},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6, 0},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, 0},
    {"draw_sprite_part", F_DrawSpritePart, 8, 0},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12, 0},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16, 0},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4, 0},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, 0},
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1, 0},
};
const std::span<const BuiltinRow> g_GraphicsSpriteDrawRows = kGraphicsSpriteDrawRows;
