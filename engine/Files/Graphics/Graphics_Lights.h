// The eight fixed-function lights and the ambient colour of the lit
// built-in shader.
#pragma once

#include <cstdint>

constexpr int32_t GR_LIGHT_COUNT = 8;
constexpr int32_t GR_LIGHT_DIRECTIONAL = 0;
constexpr int32_t GR_LIGHT_POINT = 1;

struct GR_Light {
    int32_t kind;
    uint8_t enabled;
    float vector[3];  // direction, or position for a point light
    float range;
    float colour[4];
};

extern GR_Light g_Lights[GR_LIGHT_COUNT];
extern float g_AmbientLight[4];

void GR_D3D_DefineDirectionalLight(int32_t index, float dx, float dy, float dz, uint32_t colour);
void GR_D3D_DefinePointLight(int32_t index, float x, float y, float z, float range, uint32_t colour);
void GR_D3D_EnableLight(int32_t index, bool enabled);
void GR_D3D_SetAmbientLight(uint32_t colour);
