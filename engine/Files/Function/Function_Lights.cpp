// Light builtins: the script-side light table, forwarded to the lit shaders.
#include <cmath>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Function/Function_Lights.h"
#include "Files/Graphics/Graphics_Lights.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Platform/ErrorPrint.h"

// The one table shared by the light builtins: the define and enable calls write it alongside the
// graphics state, and the getters read only this copy.
LightTableState LightTable;

namespace {

// This is 1/255, which maps a byte of 255 to 1.0.
constexpr float kByteToFloat = 0.003921569f;

// Has to pass before lights[index] is touched, as the table has eight entries. GR_LIGHT_COUNT and
// that array size must stay in step.
bool CheckIndex(int32_t index)
{
    if (index >= 0 && index < GR_LIGHT_COUNT)
        return true;
    Error_Print("Light index out of range - must be between 0 and 7 (inclusive)");
    return false;
}

// Unpacks from the low byte up: 0xFF0000FF gives 1, 0, 0, 1.
void StoreColour(float* out, uint32_t colour)
{
    out[0] = float(colour & 0xFF) * kByteToFloat;
    out[1] = float((colour >> 8) & 0xFF) * kByteToFloat;
    out[2] = float((colour >> 16) & 0xFF) * kByteToFloat;
    out[3] = float(colour >> 24) * kByteToFloat;
}

// The reverse of StoreColour. Each channel is scaled and truncated to an integer, then masked to
// eight bits so it cannot spill into its neighbour: 1, 0, 0, 1 gives 0xFF0000FF.
uint32_t ColourFromFloats(const float* colour)
{
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i)
        packed |= (uint32_t(int32_t(colour[i] * 255.0f)) & 0xFF) << (8 * i);
    return packed;
}

}  // namespace

void LightTable_Reset()
{
    // Restores the defaults: all lights zeroed and off, lighting off, ambient all ones. Only the
    // table changes; no graphics call is made.
    LightTable = LightTableState{};
}

void F_DrawLightDefineDirection(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    if (!CheckIndex(index))
        return;
    const float dx = Arg_GetFloat(args, 1), dy = Arg_GetFloat(args, 2), dz = Arg_GetFloat(args, 3);
    // The top byte is forced to 255, so the fourth colour channel is 1 whatever the script passed.
    const uint32_t colour = uint32_t(Arg_GetInt32(args, 4)) | 0xFF000000u;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float nx = dx / length, ny = dy / length, nz = dz / length;
    ScriptLight& light = LightTable.lights[index];
    light.kind = GR_LIGHT_DIRECTIONAL;
    // The table holds the reversed unit vector, pointing towards the light, while the graphics
    // call gets the forward one. A direction of (0, 0, 2) is stored as (0, 0, -1, 1) and passed on
    // as (0, 0, 1).
    light.direction[0] = -nx, light.direction[1] = -ny, light.direction[2] = -nz, light.direction[3] = 1.0f;
    // Clears what an earlier point light left in this slot. The enabled value is not touched, so
    // redefining a light keeps it on or off.
    light.positionRange[0] = light.positionRange[1] = light.positionRange[2] = light.positionRange[3] = 0.0f;
    StoreColour(light.colour, colour);
    GR_D3D_DefineDirectionalLight(index, nx, ny, nz, colour);
}

void F_DrawLightDefinePoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    if (!CheckIndex(index))
        return;
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3);
    const float range = Arg_GetFloat(args, 4);
    const uint32_t colour = uint32_t(Arg_GetInt32(args, 5)) | 0xFF000000u;
    ScriptLight& light = LightTable.lights[index];
    light.kind = GR_LIGHT_POINT;
    // The mirror of the directional case: the direction is zeroed, and the range travels as the
    // fourth component of the position.
    light.direction[0] = light.direction[1] = light.direction[2] = light.direction[3] = 0.0f;
    light.positionRange[0] = x, light.positionRange[1] = y, light.positionRange[2] = z;
    light.positionRange[3] = range;
    StoreColour(light.colour, colour);
    GR_D3D_DefinePointLight(index, x, y, z, range, colour);
}

void F_DrawLightEnable(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    if (!CheckIndex(index))
        return;
    const bool enable = Arg_GetBool(args, 1);
    // Kept as a float of 0 or 1, separate from the definition, so a light can be enabled before or
    // after it is defined.
    LightTable.lights[index].enabled = enable ? 1.0f : 0.0f;
    GR_D3D_EnableLight(index, enable);
}

void F_DrawLightDefineAmbient(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const uint32_t colour = uint32_t(Arg_GetInt32(args, 0));
    // Stored exactly as given, without the forced top byte of the light colours, so the getter
    // reports the script's own value.
    LightTable.ambient = colour;
    GR_D3D_SetAmbientLight(colour);
}

void F_DrawLightGetAmbient(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, LightTable.ambient);
}

void F_DrawSetLighting(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    LightTable.lighting = Arg_GetBool(args, 0);
    // The flag is saved for draw_get_lighting and passed to the render state as 1 or 0.
    Graphics_SetLighting(LightTable.lighting ? 1 : 0);
}

void F_DrawGetLighting(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, LightTable.lighting ? 1.0 : 0.0);
}

void F_DrawLightGet(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 1) {
        Error_Print("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    const int32_t index = Arg_GetInt32(args, 0);
    // Does its own range test so that the message names this builtin; the result stays untouched
    // on both error paths.
    if (index < 0 || index >= GR_LIGHT_COUNT) {
        Error_Print("draw_light_get() - light index out of range");
        return;
    }
    const ScriptLight& light = LightTable.lights[index];
    // Point lights report position and range; otherwise the direction is used, in the reversed
    // form kept in the table.
    const float* vector = light.kind == GR_LIGHT_POINT ? light.positionRange : light.direction;
    // Always seven reals: enabled, kind, the four vector components and the packed colour. An
    // enabled directional light defined with (0, 0, 2) and colour 255 reads 1, 0, 0, 0, -1, 1,
    // 4278190335.
    Array_CreateFromReals(result, {light.enabled, double(light.kind), vector[0], vector[1], vector[2], vector[3],
                                   double(ColourFromFloats(light.colour))});
}
