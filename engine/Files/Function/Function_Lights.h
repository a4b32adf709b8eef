// The script-side light table: what the light builtins set, what
// draw_light_get reports and what game shaders receive as light uniforms.
#pragma once

#include <cstdint>

struct ScriptLight {
    float enabled;  // 0 or 1
    int32_t kind;   // 0 directional, 1 point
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
