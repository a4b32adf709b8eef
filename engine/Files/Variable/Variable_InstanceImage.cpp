// The bounding box, sprite, image and mask of an instance.
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Resources.h"
#include "Files/Variable/Variable_InstanceAccess.h"
#include "Files/Variable/Variable_Sprite.h"

namespace {

template <float CInstance::*Edge>
bool Variable_GetBoundingBox(CInstance* instance, int32_t, RValue* out)
{
    // The box is worked out lazily: a change only has to set the dirty flag, and the first read of
    // an edge afterwards recomputes the box. Without this test a script could read edges from
    // before the change. It also means that a read can modify the instance.
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    RValue_SetReal(out, instance->*Edge);
    return true;
}

bool Variable_Get_sprite_index(CInstance* instance, int32_t, RValue* out)
{
    RValue_SetReal(out, instance->spriteIndex);
    return true;
}

bool Variable_Set_sprite_index(CInstance* instance, int32_t, const RValue* value)
{
    // Goes through the CInstance setter, not straight to the field. The conversion is
    // RValue_GetInt32, whereas mask_index uses Variable_RoundFloat.
    instance->SetSpriteIndex(RValue_GetInt32(value));
    return true;
}

bool Variable_Get_image_index(CInstance* instance, int32_t, RValue* out)
{
    // Reads go through GetImageIndex, while the table's setter writes imageIndex directly, so the
    // number read need not be the raw one last stored.
    RValue_SetReal(out, instance->GetImageIndex());
    return true;
}

bool Variable_Get_image_single(CInstance* instance, int32_t, RValue* out)
{
    // Any speed other than exactly zero counts as animating and reads as -1; only a stopped image
    // reports its frame.
    RValue_SetReal(out, instance->imageSpeed != 0.0f ? -1.0 : double(instance->GetImageIndex()));
    return true;
}

bool Variable_Set_image_single(CInstance* instance, int32_t, const RValue* value)
{
    const double x = Variable_Real(value);
    // A negative value restarts the animation at speed 1 and leaves the frame alone. The speed
    // from before is not remembered: with image_speed at 0.25, writing 3 stores frame 3 and speed
    // 0, and writing -1 afterwards gives speed 1, not 0.25.
    if (x < 0.0) {
        instance->imageSpeed = 1.0f;
        return true;
    }
    instance->imageIndex = float(x);
    instance->imageSpeed = 0.0f;
    return true;
}

bool Variable_Get_image_number(CInstance* instance, int32_t, RValue* out)
{
    RValue_SetReal(out, instance->GetImageNumber());
    return true;
}

// The sprite's size or origin times the instance's scale; 0 without a sprite.
float ScaledSize(const CInstance* instance, bool horizontal)
{
    int32_t width = 0, height = 0;
    if (!VariableSprite_GetSize(instance->spriteIndex, &width, &height))
        return 0.0f;
    // The sign of the scale is kept, so a mirrored instance has a negative size: a width of 32 at
    // a scale of -2 reads as -64.
    return horizontal ? float(width) * instance->imageXScale : float(height) * instance->imageYScale;
}

float ScaledOrigin(const CInstance* instance, bool horizontal)
{
    // The origin comes from the mask record looked up by the sprite index, not by maskIndex, so a
    // separate collision mask does not alter the offsets. An origin of 16 at a scale of -1 reads
    // as -16.
    InstanceMask mask{};
    if (!InstanceMask_Get(instance->spriteIndex, &mask))
        return 0.0f;
    return horizontal ? float(mask.originX) * instance->imageXScale : float(mask.originY) * instance->imageYScale;
}

// The axis is fixed at compile time, which gives each of the two rows its own plain function to
// point to.
template <bool Horizontal>
bool Variable_GetSpriteSize(CInstance* instance, int32_t, RValue* out)
{
    RValue_SetReal(out, ScaledSize(instance, Horizontal));
    return true;
}

template <bool Horizontal>
bool Variable_GetSpriteOffset(CInstance* instance, int32_t, RValue* out)
{
    RValue_SetReal(out, ScaledOrigin(instance, Horizontal));
    return true;
}

bool Variable_Set_image_xscale(CInstance* instance, int32_t, const RValue* value)
{
    // Scale and angle are read straight from their fields but written through CInstance setters,
    // so they must not be turned into plain FloatFieldRow entries.
    instance->SetImageXScale(float(Variable_Real(value)));
    return true;
}

bool Variable_Set_image_yscale(CInstance* instance, int32_t, const RValue* value)
{
    instance->SetImageYScale(float(Variable_Real(value)));
    return true;
}

bool Variable_Set_image_angle(CInstance* instance, int32_t, const RValue* value)
{
    instance->SetImageAngle(float(Variable_Real(value)));
    return true;
}

bool Variable_Set_image_alpha(CInstance* instance, int32_t, const RValue* value)
{
    instance->imageAlpha = float(Variable_Real(value));
    // Alpha is stored directly, so the simple-draw state has to be refreshed by hand, and only
    // after the store, or it would be worked out from the old alpha.
    instance->UpdateSimpleDraw();
    return true;
}

bool Variable_Get_image_blend(CInstance* instance, int32_t, RValue* out)
{
    RValue_SetReal(out, instance->imageBlend);
    return true;
}

bool Variable_Set_image_blend(CInstance* instance, int32_t, const RValue* value)
{
    // The single value is handed over as an argument list of one, hence index 0. As with alpha,
    // the refresh follows the store.
    instance->imageBlend = Arg_GetUInt32(value, 0);
    instance->UpdateSimpleDraw();
    return true;
}

bool Variable_Get_mask_index(CInstance* instance, int32_t, RValue* out)
{
    RValue_SetReal(out, instance->maskIndex);
    return true;
}

bool Variable_Set_mask_index(CInstance* instance, int32_t, const RValue* value)
{
    instance->SetMaskIndex(Variable_RoundFloat(Variable_Real(value)));
    return true;
}

// Rows with one template argument are read-only: the box edges, the frame count and the scaled
// sizes and offsets are derived, so there is no field of their own to write. image_speed is the
// one row that both reads and stores its field with nothing else.
constexpr BuiltinVariableRow kVariableInstanceImageRows[] = {
    InstanceRow<Variable_GetBoundingBox<&CInstance::bboxLeft>>("bbox_left"),
    InstanceRow<Variable_GetBoundingBox<&CInstance::bboxRight>>("bbox_right"),
    InstanceRow<Variable_GetBoundingBox<&CInstance::bboxTop>>("bbox_top"),
    InstanceRow<Variable_GetBoundingBox<&CInstance::bboxBottom>>("bbox_bottom"),
    InstanceRow<Variable_Get_sprite_index, Variable_Set_sprite_index>("sprite_index"),
    InstanceRow<Variable_Get_image_index, Variable_SetFloatField<&CInstance::imageIndex>>("image_index"),
    InstanceRow<Variable_Get_image_single, Variable_Set_image_single>("image_single"),
    InstanceRow<Variable_Get_image_number>("image_number"),
    InstanceRow<Variable_GetSpriteSize<true>>("sprite_width"),
    InstanceRow<Variable_GetSpriteSize<false>>("sprite_height"),
    InstanceRow<Variable_GetSpriteOffset<true>>("sprite_xoffset"),
    InstanceRow<Variable_GetSpriteOffset<false>>("sprite_yoffset"),
    InstanceRow<Variable_GetFloatField<&CInstance::imageXScale>, Variable_Set_image_xscale>("image_xscale"),
    InstanceRow<Variable_GetFloatField<&CInstance::imageYScale>, Variable_Set_image_yscale>("image_yscale"),
    InstanceRow<Variable_GetFloatField<&CInstance::imageAngle>, Variable_Set_image_angle>("image_angle"),
    InstanceRow<Variable_GetFloatField<&CInstance::imageAlpha>, Variable_Set_image_alpha>("image_alpha"),
    InstanceRow<Variable_Get_image_blend, Variable_Set_image_blend>("image_blend"),
    FloatFieldRow<&CInstance::imageSpeed>("image_speed"),
    InstanceRow<Variable_Get_mask_index, Variable_Set_mask_index>("mask_index"),
};

}  // namespace

BuiltinVariableRows VariableRows_InstanceImage()
{
    return RowsOf(kVariableInstanceImageRows);
}
