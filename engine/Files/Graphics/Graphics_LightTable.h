// The script-side light table: what the light builtins set, what
// draw_light_get reports and what game shaders receive as light uniforms.
// Each change also reaches the lit built-in shader's lights.
#pragma once

#include <cstdint>

struct ScriptLight {
    float enabled;  // 0 or 1
    int32_t kind;  // 0 directional, 1 point
    float direction[4];
    float positionRange[4];
    float colour[4];
};

struct LightTableState {
    ScriptLight lights[8] = {};
    bool lighting = false;
    uint32_t ambient = 0xFFFFFFFF;
};
extern LightTableState LightTable;

void LightTable_Reset();
// Indexes 0 to 7; colours are script colours, made opaque.
void LightTable_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
void LightTable_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void LightTable_Enable(int32_t index, bool enable);
// The colour as given, alpha included.
void LightTable_SetAmbient(uint32_t colour);
void LightTable_SetLighting(bool lighting);
// draw_light_get's seven values: enabled, kind, the direction or the
// position and range, and the colour.
void LightTable_Describe(int32_t index, double values[7]);
