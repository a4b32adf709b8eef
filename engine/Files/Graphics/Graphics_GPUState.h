// The GPU state as scripts set and read it on the render-state manager:
// blend factors and modes, sampler states by stage, and the whole state as
// a ds_map of named values.
#pragma once

#include <cstdint>

void GPUState_SetBlend(uint32_t source, uint32_t dest, uint32_t sourceAlpha, uint32_t destAlpha, bool separate);
// Modes 0 to 3: normal, add, max and subtract; any other is normal.
void GPUState_SetBlendMode(int32_t mode);
// The mode of the current factors; -1 when alpha blends apart or no mode has them.
int32_t GPUState_GetBlendMode();

// Sampler states as scripts see them: the filter and repeat switches (each
// sets the state after it too), the mip levels and bias as reals, the rest
// as integers. Stage -1 sets every stage.
void GPUState_SetSampler(int32_t stage, int32_t state, double value);
double GPUState_GetSampler(int32_t stage, int32_t state);

// A new ds_map of every render state and of every stage's sampler states by
// name; its index.
int32_t GPUState_NewMap();

// The state a name of that map stands for.
struct GPUStateSlot {
    bool sampler;
    int32_t stage;  // of a sampler state
    int32_t index;
    bool isFloat;
};
bool GPUState_FindName(const char* name, GPUStateSlot* slot);
void GPUState_SetSlot(const GPUStateSlot& slot, uint32_t word);
