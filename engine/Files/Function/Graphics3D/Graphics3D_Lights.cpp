// Light builtins: the script-side light table, forwarded to the lit shaders.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics3D/Graphics3D_Rows.h"
#include "Files/Graphics/Graphics_LightTable.h"
#include "Files/Graphics/Graphics_Lights.h"
#include "Platform/ErrorPrint.h"

namespace {

// Gate shared by the define and enable builtins. An index from 0 to GR_LIGHT_COUNT - 1 passes; any
// other prints the error and gives false, and the caller then returns before touching the light
// table.
bool CheckLightIndex(int32_t index)
{
    if (index >= 0 && index < GR_LIGHT_COUNT)
        return true;
    // The bounds in this text are literal, so a change of GR_LIGHT_COUNT has to be carried over
    // here by hand.
    Error_Print("Light index out of range - must be between 0 and 7 (inclusive)");
    return false;
}

void F_DrawLightDefineAmbient(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    LightTable_SetAmbient(C(args, 0));
}

void F_DrawLightDefineDirection(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    if (!CheckLightIndex(index))
        return;
    // The direction goes on exactly as the script gave it; no scaling to unit length happens here.
    const float dx = F(args, 1), dy = F(args, 2), dz = F(args, 3);
    LightTable_DefineDirection(index, dx, dy, dz, C(args, 4));
}

void F_DrawLightDefinePoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    if (!CheckLightIndex(index))
        return;
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3);
    const float range = F(args, 4);
    LightTable_DefinePoint(index, x, y, z, range, C(args, 5));
}

void F_DrawLightEnable(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = I(args, 0);
    if (CheckLightIndex(index))
        LightTable_Enable(index, B(args, 1));
}

void F_DrawSetLighting(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    LightTable_SetLighting(B(args, 0));
}

void F_DrawLightGetAmbient(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, LightTable.ambient);
}

void F_DrawLightGet(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The count is tested before args[0] is read. On this and the next error, result stays as the
    // caller passed it in.
    if (argc != 1) {
        Error_Print("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    const int32_t index = I(args, 0);
    // Same range as CheckLightIndex, tested again here so that the message names draw_light_get.
    if (index < 0 || index >= GR_LIGHT_COUNT) {
        Error_Print("draw_light_get() - light index out of range");
        return;
    }
    // LightTable_Describe fills this buffer, so its size and the list of elements below must
    // change together with what that function writes.
    double values[7];
    LightTable_Describe(index, values);
    Array_CreateFromReals(result, {values[0], values[1], values[2], values[3], values[4], values[5], values[6]});
}

void F_DrawGetLighting(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, LightTable.lighting ? 1.0 : 0.0);
}

}  // namespace

// The first number in a row matches the arguments its function reads: 6 for
// draw_light_define_point, which uses args[0] to args[5].
const BuiltinRow kGraphics3DLightsRows[] = {
    {"draw_light_define_ambient", F_DrawLightDefineAmbient, 1, 0},
    {"draw_light_define_direction", F_DrawLightDefineDirection, 5, 0},
    {"draw_light_define_point", F_DrawLightDefinePoint, 6, 0},
    {"draw_light_enable", F_DrawLightEnable, 2, 0},
    {"draw_set_lighting", F_DrawSetLighting, 1, 0},
    {"draw_light_get_ambient", F_DrawLightGetAmbient, 0, 0},
    {"draw_light_get", F_DrawLightGet, 1, 0},
    {"draw_get_lighting", F_DrawGetLighting, 0, 0},
};
const std::span<const BuiltinRow> g_Graphics3DLightsRows = kGraphics3DLightsRows;
