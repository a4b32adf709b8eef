/*
 * Keeps the script's view of the lights in LightTable and forwards each definition, switch and
 * ambient change to the renderer, which holds its own copy. The two copies differ in form: the
 * table stores a directional light's vector negated and in four floats, while the renderer gets
 * the unit vector as it points. LightTable_Reset touches only the table.
 */
#include "Files/Graphics/Graphics_LightTable.h"

#include <cmath>

#include "Files/Graphics/Graphics_Lights.h"
#include "Files/Graphics/Graphics_RenderState.h"

LightTableState LightTable;

namespace {

// Just above 1/255, so byte 255 becomes 1.0.
constexpr float kLightByteToFloat = 0.003921569f;

void StoreLightColour(float* out, uint32_t colour)
{
    out[0] = float(colour & 0xFF) * kLightByteToFloat;
    out[1] = float((colour >> 8) & 0xFF) * kLightByteToFloat;
    out[2] = float((colour >> 16) & 0xFF) * kLightByteToFloat;
    out[3] = float(colour >> 24) * kLightByteToFloat;
}

uint32_t LightColourFromFloats(const float* colour)
{
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i)
        packed |= (uint32_t(int32_t(colour[i] * 255.0f)) & 0xFF) << (8 * i);
    return packed;
}

}  // namespace

void LightTable_Reset()
{
    LightTable = LightTableState{};
}

// Normalises the vector, so it needs a non-zero length. For (0, 0, -2) the table holds z = 1 with
// a fourth component of 1, and the renderer receives z = -1. The enabled flag is left as it was.
void LightTable_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour)
{
    const uint32_t opaque = colour | 0xFF000000u;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float nx = dx / length, ny = dy / length, nz = dz / length;
    ScriptLight& light = LightTable.lights[index];
    light.kind = GR_LIGHT_DIRECTIONAL;
    light.direction[0] = -nx, light.direction[1] = -ny, light.direction[2] = -nz, light.direction[3] = 1.0f;
    // Clears what an earlier point light may have left in this entry.
    light.positionRange[0] = light.positionRange[1] = light.positionRange[2] = light.positionRange[3] = 0.0f;
    StoreLightColour(light.colour, opaque);
    GR_D3D_DefineDirectionalLight(index, nx, ny, nz, opaque);
}

void LightTable_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour)
{
    const uint32_t opaque = colour | 0xFF000000u;
    ScriptLight& light = LightTable.lights[index];
    light.kind = GR_LIGHT_POINT;
    light.direction[0] = light.direction[1] = light.direction[2] = light.direction[3] = 0.0f;
    light.positionRange[0] = x, light.positionRange[1] = y, light.positionRange[2] = z;
    light.positionRange[3] = range;
    StoreLightColour(light.colour, opaque);
    GR_D3D_DefinePointLight(index, x, y, z, range, opaque);
}

void LightTable_Enable(int32_t index, bool enable)
{
    LightTable.lights[index].enabled = enable ? 1.0f : 0.0f;
    GR_D3D_EnableLight(index, enable);
}

void LightTable_SetAmbient(uint32_t colour)
{
    LightTable.ambient = colour;
    GR_D3D_SetAmbientLight(colour);
}

void LightTable_SetLighting(bool lighting)
{
    LightTable.lighting = lighting;
    Graphics_SetLighting(lighting ? 1 : 0);
}

void LightTable_Describe(int32_t index, double values[7])
{
    const ScriptLight& light = LightTable.lights[index];
    // For a directional light this reports the stored, negated direction, not the vector the
    // script passed.
    const float* vector = light.kind == GR_LIGHT_POINT ? light.positionRange : light.direction;
    values[0] = light.enabled;
    values[1] = double(light.kind);
    for (int i = 0; i < 4; ++i)
        values[2 + i] = vector[i];
    // The packed colour includes its alpha byte and stays unsigned: opaque red, 0xFF0000FF, is
    // reported as 4278190335.
    values[6] = double(LightColourFromFloats(light.colour));
}
