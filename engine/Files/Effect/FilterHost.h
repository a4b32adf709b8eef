// The filter host: the struct a filter's effect instance wraps. It holds the
// game shader and the handles of its constants, answers the methods the draw
// stage and the room call ("layer_begin", "layer_end", "step", ...) and runs
// the filter's full-screen pass.
#pragma once

#include <cstdint>

#include "Files/Code/Value/VXObjectBase.h"

struct EffectInfo;
struct ShaderRecord;

class FilterHost : public VXObjectBase {
public:
    FilterHost(ShaderRecord* shader, EffectInfo* info);
    ~FilterHost() override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    ShaderRecord* shader;  // not owned
    EffectInfo* info;  // not owned
    int32_t tempSurface = -1;
    int64_t startTime = -1;
    int64_t elapsed = 0;
    int32_t timeHandle = -1;
    int32_t pixelTimeHandle = -1;
    int32_t dimensionsHandle = -1;
    int32_t texelSizeHandle = -1;
    int32_t camOffsetHandle = -1;
    int32_t premultiplyHandle = -1;
    // Per parameter: a sampler's index or a constant's handle; a sampler's
    // name + "Dimensions" and name + "TexelSize" handles (-1 for the others).
    int32_t* paramHandles = nullptr;
    int32_t* dimensionHandles = nullptr;
    int32_t* texelSizeHandles = nullptr;
};

// Single-layer filters redirect the layer into a pooled surface.
void FilterHost_LayerBegin(FilterHost* host, int32_t layerId);
// Composites the pooled surface, or filters the whole current target.
void FilterHost_LayerEnd(FilterHost* host, int32_t layerId);

// The built-in constants for a target of that size and camera offset, and
// each parameter member: constants, or a sampler's sprite texture with its
// stage's addressing and filtering. Acts on the current shader.
void FilterHost_SetConstants(FilterHost* host, int32_t width, int32_t height, float camX, float camY);

// Calls the member of that name on the struct a layer's effect value holds
// (an effect instance's struct, or the struct itself) when it is a method.
void FilterHost_CallMethod(const RValue* host, const char* name, int count, RValue* args);
