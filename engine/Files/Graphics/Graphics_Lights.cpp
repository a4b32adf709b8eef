/*
 * Holds the light records and ambient colour of the lit shader. Each setter unpacks its arguments
 * into these globals and raises D3D_DIRTY_LIGHTS, which marks the change as pending rather than
 * sending it to the device at once. Calls with an index outside 0 to 7 do nothing.
 */
#include "Files/Graphics/Graphics_Lights.h"

#include "Files/Graphics_API/WinMetro/StateManagerM.h"

GR_Light g_Lights[GR_LIGHT_COUNT] = {};
float g_AmbientLight[4] = {0.0f, 0.0f, 0.0f, 1.0f};

namespace {

bool LightIndexValid(int32_t index)
{
    return index >= 0 && index < GR_LIGHT_COUNT;
}

void ColourToFloats(uint32_t colour, float* out)
{
    out[0] = float(colour & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float((colour >> 16) & 0xFF) / 255.0f;
    // The colour's own alpha byte is ignored.
    out[3] = 1.0f;
}

}  // namespace

// Leaves range and enabled untouched, so a light redefined from a point light keeps its old range.
void GR_D3D_DefineDirectionalLight(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    if (!LightIndexValid(index))
        return;
    GR_Light& light = g_Lights[index];
    light.kind = GR_LIGHT_DIRECTIONAL;
    light.vector[0] = dx;
    light.vector[1] = dy;
    light.vector[2] = dz;
    ColourToFloats(colour, light.colour);
    g_D3DStateObjects.dirty |= D3D_DIRTY_LIGHTS;
}

void GR_D3D_DefinePointLight(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    if (!LightIndexValid(index))
        return;
    GR_Light& light = g_Lights[index];
    light.kind = GR_LIGHT_POINT;
    light.vector[0] = x;
    light.vector[1] = y;
    light.vector[2] = z;
    light.range = range;
    ColourToFloats(colour, light.colour);
    g_D3DStateObjects.dirty |= D3D_DIRTY_LIGHTS;
}

// Separate from defining: a light can be switched before or after it is given a kind.
void GR_D3D_EnableLight(int32_t index, bool enabled)
{
    if (!LightIndexValid(index))
        return;
    g_Lights[index].enabled = enabled ? 1 : 0;
    g_D3DStateObjects.dirty |= D3D_DIRTY_LIGHTS;
}

void GR_D3D_SetAmbientLight(uint32_t colour)
{
    ColourToFloats(colour, g_AmbientLight);
    g_D3DStateObjects.dirty |= D3D_DIRTY_LIGHTS;
}
