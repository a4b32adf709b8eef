// The Direct3D side of the render states: a plain state block in the form
// Direct3D needs, a dirty word saying which objects must be rebuilt, the
// cached state objects, and the four constant buffers of the built-in
// shaders. GR_D3D_ApplyState runs just before every draw.
#pragma once

#include <cstdint>

#include "Files/Graphics/RenderStateManager.h"
#include "host/d3d11/D3D11.h"

// Dirty word bits.
constexpr uint32_t D3D_DIRTY_MATRICES = 0x1;
constexpr uint32_t D3D_DIRTY_BLEND = 0x2;
constexpr uint32_t D3D_DIRTY_DEPTHSTENCIL = 0x4;
constexpr uint32_t D3D_DIRTY_RASTERIZER = 0x8;
constexpr uint32_t D3D_DIRTY_SAMPLER0 = 0x10;  // << stage
constexpr uint32_t D3D_DIRTY_SAMPLERS = 0xFF0;
constexpr uint32_t D3D_DIRTY_PIXEL_BUFFER = 0x1000;
constexpr uint32_t D3D_DIRTY_FOG_BUFFER = 0x2000;
constexpr uint32_t D3D_DIRTY_LIGHTS = 0x4000;
constexpr uint32_t D3D_DIRTY_BUFFERS = 0x7001;
constexpr uint32_t D3D_DIRTY_ALL_BUT_BUFFERS = 0x3FFE;

struct D3DStateBlock {
    uint32_t srcBlend;
    uint32_t destBlend;
    uint32_t srcBlendAlpha;
    uint32_t destBlendAlpha;
    uint32_t colourWriteMask;
    uint8_t blendEnable;
    uint8_t depthEnable;
    uint32_t depthFunc;
    uint8_t depthWriteEnable;
    uint8_t lightingEnable;
    uint32_t cullMode;
    uint32_t fillMode;
    uint32_t magFilter[RS_STAGE_COUNT];
    uint32_t minFilter[RS_STAGE_COUNT];
    uint32_t mipFilter[RS_STAGE_COUNT];
    uint32_t addressU[RS_STAGE_COUNT];
    uint32_t addressV[RS_STAGE_COUNT];
    float minLOD[RS_STAGE_COUNT];
    float maxLOD[RS_STAGE_COUNT];
    float lodBias[RS_STAGE_COUNT];
    uint32_t maxAnisotropy[RS_STAGE_COUNT];
    uint8_t alphaTestEnable;
    uint32_t alphaRef;
    uint8_t fogEnable;
    uint32_t fogColour;
    float fogStart;
    float fogEnd;
    uint8_t stencilEnable;
    uint32_t stencilRef;
    uint32_t stencilReadMask;
    uint32_t stencilWriteMask;
    uint32_t stencilFunc;
    uint32_t stencilFail;
    uint32_t stencilDepthFail;
    uint32_t stencilPass;
};

struct D3DStateObjects {
    uint32_t dirty = 0;
    host::d3d11::ID3D11BlendState* blend = nullptr;
    host::d3d11::ID3D11RasterizerState* rasterizer = nullptr;
    host::d3d11::ID3D11DepthStencilState* depthStencil = nullptr;
    host::d3d11::ID3D11SamplerState* samplers[RS_STAGE_COUNT] = {};
    host::d3d11::ID3D11Buffer* matrixBuffer = nullptr;
    host::d3d11::ID3D11Buffer* lightBuffer = nullptr;
    host::d3d11::ID3D11Buffer* pixelBuffer = nullptr;
    host::d3d11::ID3D11Buffer* fogBuffer = nullptr;
};

extern D3DStateBlock g_D3DStateBlock;
extern D3DStateBlock g_D3DSavedStateBlock;
extern D3DStateObjects g_D3DStateObjects;

// The constant-buffer layouts of the built-in shaders.
struct MatrixBufferData {
    float world[16];
    float worldView[16];
    float worldViewProjection[16];
};
static_assert(sizeof(MatrixBufferData) == 192);

struct FogBufferData {
    uint32_t lightingEnable;
    uint32_t fogEnable;
    float fogStart;
    float rcpFogRange;
};
static_assert(sizeof(FogBufferData) == 16);

struct LightEntry {
    float vector[3];
    float range;
    float colour[4];
};

struct LightBufferData {
    float ambient[4];
    LightEntry directional[8];
    LightEntry point[8];
};
static_assert(sizeof(LightBufferData) == 528);

struct PixelBufferData {
    uint32_t fogEnable;
    float fogColour[3];
    uint32_t alphaTestEnable;
    float alphaRef;
    uint8_t padding[8];
};
static_assert(sizeof(PixelBufferData) == 32);

void GR_D3D_SetRenderState(int32_t index, uint32_t value);
void GR_D3D_SetSamplerState(int32_t stage, int32_t state, uint32_t value);
void GR_D3D_ResetStateBlock();
void GR_D3D_SaveStateBlock();
void GR_D3D_RestoreStateBlock();
// Builds and binds what is dirty; builtinShaders false for a game shader's
// draw, which leaves the built-in constant buffers for the next built-in draw.
void GR_D3D_ApplyState(bool builtinShaders);
void GR_D3D_ReleaseStateObjects();

// The buffer contents, as uploaded.
void StateManager_FillFogBuffer(FogBufferData* data);
void StateManager_FillLightBuffer(LightBufferData* data);
void StateManager_FillPixelBuffer(PixelBufferData* data);
// Direct3D values of the engine's numbers.
uint32_t StateManager_ColourBlend(uint32_t factor);
uint32_t StateManager_AlphaBlend(uint32_t factor);
uint32_t StateManager_Comparison(uint32_t function);
uint32_t StateManager_StencilOp(uint32_t operation);
