/*
 * Keeps the render and sampler settings as plain values and turns them into Direct3D 11 state
 * objects when they are needed. GR_D3D_SetRenderState and GR_D3D_SetSamplerState store a value in
 * g_D3DStateBlock and mark the group it belongs to as dirty. GR_D3D_ApplyState then rebuilds and
 * binds the dirty groups, so several changes between two calls cost one rebuild per group. The
 * constant buffers of the built-in shaders are filled from the same block, the matrices and the
 * lights. Their dirty marks wait while other shaders are in use.
 */
#include "Files/Graphics_API/WinMetro/StateManagerM.h"

#include <cstring>

#include "Files/Graphics/Graphics_Lights.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Lumbrix/GameHeader.h"

using namespace host::d3d11;

// The current settings, which may be ahead of what the device has bound until GR_D3D_ApplyState
// runs.
D3DStateBlock g_D3DStateBlock = {};
// Room for one saved copy, so saves do not nest.
D3DStateBlock g_D3DSavedStateBlock = {};
// The device objects made from the block, with the mask of groups that have to be remade.
D3DStateObjects g_D3DStateObjects;

namespace {

// Float settings arrive as the bits of a float in an integer: 0x3F800000 becomes 1.0. A plain
// conversion would give about 1065353216.
float AsFloat(uint32_t bits)
{
    return __builtin_bit_cast(float, bits);
}

// Tests for nonzero rather than narrowing, because 256 cut to a byte would be 0 and read as off.
uint8_t AsFlag(uint32_t value)
{
    return value ? 1 : 0;
}

// Marks add up until GR_D3D_ApplyState clears them.
void MarkDirty(uint32_t bits)
{
    g_D3DStateObjects.dirty |= bits;
}

// Makes the buffer on first use, uploads it whole.
void UploadBuffer(ID3D11Buffer** buffer, const void* data, uint32_t size)
{
    if (!*buffer) {
        const D3D11_BUFFER_DESC desc = {size, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        GR_D3D_CHECK(g_D3D.device->CreateBuffer(&desc, nullptr, buffer), "GR_D3D_Device->CreateBuffer");
        // Creation has failed and been reported; the pointer stays null, so the next upload tries
        // again.
        if (!*buffer)
            return;
    }
    g_D3D.context->UpdateSubresource(*buffer, 0, nullptr, data, 0, 0);
}

// The slots, 0 to 2 for the vertex shader and 0 for the pixel shader, must agree with the built-in
// shaders. The dirty marks are left for GR_D3D_ApplyState to clear.
void ApplyConstantBuffers()
{
    D3DStateObjects& objects = g_D3DStateObjects;
    if (objects.dirty & D3D_DIRTY_MATRICES) {
        MatrixBufferData data;
        Matrix world, worldView, view, projection;
        Matrix_Get(MATRIX_WORLD, &world);
        Matrix_Get(MATRIX_WORLD_VIEW, &worldView);
        Matrix_Get(MATRIX_VIEW, &view);
        Matrix_Get(MATRIX_PROJECTION, &projection);
        Matrix worldViewProjection;
        // World and view are already combined, so one multiplication by the projection completes
        // the chain, with the projection as the right-hand operand.
        Matrix_Multiply(&worldViewProjection, worldView, projection);
        // A matrix is 16 floats, 64 bytes.
        memcpy(data.world, &world, 64);
        memcpy(data.worldView, &worldView, 64);
        memcpy(data.worldViewProjection, &worldViewProjection, 64);
        UploadBuffer(&objects.matrixBuffer, &data, sizeof(data));
        g_D3D.context->VSSetConstantBuffers(0, 1, &objects.matrixBuffer);
    }
    if (objects.dirty & D3D_DIRTY_FOG_BUFFER) {
        FogBufferData data;
        StateManager_FillFogBuffer(&data);
        UploadBuffer(&objects.fogBuffer, &data, sizeof(data));
        g_D3D.context->VSSetConstantBuffers(1, 1, &objects.fogBuffer);
    }
    if (objects.dirty & D3D_DIRTY_LIGHTS) {
        LightBufferData data;
        StateManager_FillLightBuffer(&data);
        UploadBuffer(&objects.lightBuffer, &data, sizeof(data));
        g_D3D.context->VSSetConstantBuffers(2, 1, &objects.lightBuffer);
    }
    if (objects.dirty & D3D_DIRTY_PIXEL_BUFFER) {
        PixelBufferData data;
        StateManager_FillPixelBuffer(&data);
        UploadBuffer(&objects.pixelBuffer, &data, sizeof(data));
        g_D3D.context->PSSetConstantBuffers(0, 1, &objects.pixelBuffer);
    }
}

// State objects cannot be changed once made, so a new setting means a new object. Releasing the
// old one while it is bound is allowed, since the context holds its own reference.
void ApplyBlend()
{
    const D3DStateBlock& block = g_D3DStateBlock;
    GR_D3D_Release(g_D3DStateObjects.blend);
    D3D11_BLEND_DESC desc = {};
    // Colour and alpha go through different translations because Direct3D 11 rejects colour
    // factors in the alpha slots. The write mask has one bit per channel, so four bits are kept.
    desc.RenderTarget[0] = {block.blendEnable != 0,
                            D3D11_BLEND(StateManager_ColourBlend(block.srcBlend)),
                            D3D11_BLEND(StateManager_ColourBlend(block.destBlend)),
                            D3D11_BLEND_OP_ADD,
                            D3D11_BLEND(StateManager_AlphaBlend(block.srcBlendAlpha)),
                            D3D11_BLEND(StateManager_AlphaBlend(block.destBlendAlpha)),
                            D3D11_BLEND_OP_ADD,
                            uint8_t(block.colourWriteMask & 0xF)};
    GR_D3D_CHECK(g_D3D.device->CreateBlendState(&desc, &g_D3DStateObjects.blend), "GR_D3D_Device->CreateBlendState");
    // The constant blend factor is 0, so factor 14 acts as zero and factor 15, its inverse, as
    // one.
    const float factor[4] = {0, 0, 0, 0};
    g_D3D.context->OMSetBlendState(g_D3DStateObjects.blend, factor, 0xFFFFFFFF);
}

void ApplyDepthStencil()
{
    const D3DStateBlock& block = g_D3DStateBlock;
    GR_D3D_Release(g_D3DStateObjects.depthStencil);
    // One description serves front and back faces, as the block holds a single set of stencil
    // settings.
    const D3D11_DEPTH_STENCILOP_DESC faces = {D3D11_STENCIL_OP(StateManager_StencilOp(block.stencilFail)),
                                              D3D11_STENCIL_OP(StateManager_StencilOp(block.stencilDepthFail)),
                                              D3D11_STENCIL_OP(StateManager_StencilOp(block.stencilPass)),
                                              D3D11_COMPARISON_FUNC(StateManager_Comparison(block.stencilFunc))};
    const D3D11_DEPTH_STENCIL_DESC desc = {block.depthEnable != 0,
                                           block.depthWriteEnable ? D3D11_DEPTH_WRITE_MASK_ALL
                                                                  : D3D11_DEPTH_WRITE_MASK_ZERO,
                                           D3D11_COMPARISON_FUNC(StateManager_Comparison(block.depthFunc)),
                                           block.stencilEnable != 0,
                                           uint8_t(block.stencilReadMask & 0xFF),
                                           uint8_t(block.stencilWriteMask & 0xFF),
                                           faces,
                                           faces};
    GR_D3D_CHECK(g_D3D.device->CreateDepthStencilState(&desc, &g_D3DStateObjects.depthStencil),
                 "GR_D3D_Device->CreateDepthStencilState");
    // The reference value is not part of the object but is given when it is bound, which is why a
    // change of it also marks this group.
    g_D3D.context->OMSetDepthStencilState(g_D3DStateObjects.depthStencil, block.stencilRef);
}

// Other values, including the 0 that GR_D3D_ResetStateBlock sets, cull nothing. The numbers differ
// from Direct3D's own, where front is 2 and back is 3, so a cast would be wrong.
D3D11_CULL_MODE CullMode(uint32_t mode)
{
    switch (mode) {
    case 1:
        return D3D11_CULL_FRONT;
    case 2:
        return D3D11_CULL_BACK;
    default:
        return D3D11_CULL_NONE;
    }
}

void ApplyRasterizer()
{
    const D3DStateBlock& block = g_D3DStateBlock;
    GR_D3D_Release(g_D3DStateObjects.rasterizer);
    // Direct3D 11 can fill solid or as wireframe, so modes 1 and 2 both become wireframe and the
    // rest, such as the 3 set by a reset, solid.
    const bool wireframe = block.fillMode == 1 || block.fillMode == 2;
    // Clockwise triangles face front, there is no depth bias, and both depth clipping and the
    // scissor test are on. Drawing is therefore limited to the context's scissor rectangle.
    const D3D11_RASTERIZER_DESC desc = {wireframe ? D3D11_FILL_WIREFRAME : D3D11_FILL_SOLID,
                                        CullMode(block.cullMode),
                                        false,
                                        0,
                                        0.0f,
                                        0.0f,
                                        true,
                                        true,
                                        false,
                                        false};
    GR_D3D_CHECK(g_D3D.device->CreateRasterizerState(&desc, &g_D3DStateObjects.rasterizer),
                 "GR_D3D_Device->CreateRasterizerState");
    g_D3D.context->RSSetState(g_D3DStateObjects.rasterizer);
}

// Builds the filter from its bits: 0x1 for linear between mip levels, 0x4 for linear
// magnification, 0x10 for linear minification. With all three set to 1 the result is 0x15,
// D3D11_FILTER_MIN_MAG_MIP_LINEAR; with all at 0 it is point sampling.
D3D11_FILTER SamplerFilter(int32_t stage)
{
    const D3DStateBlock& block = g_D3DStateBlock;
    // Anisotropic filtering is chosen through the mip setting and overrides the other two.
    if (block.mipFilter[stage] == 2)
        return D3D11_FILTER_ANISOTROPIC;
    uint32_t filter = 0;
    if (block.magFilter[stage] == 1)
        filter |= 0x4;
    if (block.minFilter[stage] == 1)
        filter |= 0x10;
    if (block.mipFilter[stage] == 1)
        filter |= 0x1;
    return D3D11_FILTER(filter);
}

void ApplySamplers()
{
    const D3DStateBlock& block = g_D3DStateBlock;
    D3DStateObjects& objects = g_D3DStateObjects;
    // Highest stage remade in this pass; -1 leaves the bound samplers alone.
    int32_t highest = -1;
    for (int32_t stage = 0; stage < RS_STAGE_COUNT; ++stage) {
        // Stage n has the bit n places above D3D_DIRTY_SAMPLER0, so the sampler bits must be
        // consecutive.
        const uint32_t bit = D3D_DIRTY_SAMPLER0 << stage;
        if (!(objects.dirty & bit))
            continue;
        GR_D3D_Release(objects.samplers[stage]);
        D3D11_SAMPLER_DESC desc = {};
        desc.Filter = SamplerFilter(stage);
        // Zero wraps and other values clamp.
        desc.AddressU = block.addressU[stage] ? D3D11_TEXTURE_ADDRESS_CLAMP : D3D11_TEXTURE_ADDRESS_WRAP;
        desc.AddressV = block.addressV[stage] ? D3D11_TEXTURE_ADDRESS_CLAMP : D3D11_TEXTURE_ADDRESS_WRAP;
        desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        desc.MipLODBias = block.lodBias[stage];
        desc.MaxAnisotropy = block.maxAnisotropy[stage];
        desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
        desc.MinLOD = block.minLOD[stage];
        // Feature levels 9_3 and lower accept no upper mip limit other than the largest float, so
        // the stored limit is not used there.
        desc.MaxLOD = g_D3D.featureLevel <= D3D_FEATURE_LEVEL_9_3 ? D3D11_FLOAT32_MAX : block.maxLOD[stage];
        GR_D3D_CHECK(g_D3D.device->CreateSamplerState(&desc, &objects.samplers[stage]), "");
        objects.dirty &= ~bit;
        highest = stage;
    }
    // Binds one run from stage 0: if stages 1 and 3 were dirty, four samplers are set, with 0 and
    // 2 given the objects they already had.
    if (highest >= 0)
        g_D3D.context->PSSetSamplers(0, uint32_t(highest + 1), objects.samplers);
}

}  // namespace

// Factors 2 to 11, 14 and 15 have the same numbers in Direct3D 11 and pass through. The rest, such
// as the unused 12 and 13 or the dual-source factors from 16, become zero.
uint32_t StateManager_ColourBlend(uint32_t factor)
{
    return (factor >= 2 && factor <= 11) || factor == 14 || factor == 15 ? factor : D3D11_BLEND_ZERO;
}

// Alpha slots take no colour factors, so each one is replaced by its alpha counterpart: 9, the
// destination colour, becomes 7, the destination alpha. Factors 2, 11, 14 and 15 are valid for
// alpha as they are.
uint32_t StateManager_AlphaBlend(uint32_t factor)
{
    switch (factor) {
    case 2:
    case 11:
    case 14:
    case 15:
        return factor;
    case 3:
    case 5:
        return D3D11_BLEND_SRC_ALPHA;
    case 4:
    case 6:
        return D3D11_BLEND_INV_SRC_ALPHA;
    case 7:
    case 9:
        return D3D11_BLEND_DEST_ALPHA;
    case 8:
    case 10:
        return D3D11_BLEND_INV_DEST_ALPHA;
    default:
        return D3D11_BLEND_ZERO;
    }
}

// Values 1 to 7 match Direct3D's numbers; 8 is the "always" test itself, and a 0 or a number out
// of range also passes everything.
uint32_t StateManager_Comparison(uint32_t function)
{
    return function >= 1 && function <= 7 ? function : D3D11_COMPARISON_ALWAYS;
}

// Operation 1 is "keep", so it and the values outside 2 to 8 leave the stencil as it was.
uint32_t StateManager_StencilOp(uint32_t operation)
{
    return operation >= 2 && operation <= 8 ? operation : D3D11_STENCIL_OP_KEEP;
}

// Stores one setting and marks the group built from it. The new value is not compared with the
// old, so setting the same value again still causes a rebuild. Values are kept as given and
// translated when applied; an unknown index changes nothing.
void GR_D3D_SetRenderState(int32_t index, uint32_t value)
{
    D3DStateBlock& block = g_D3DStateBlock;
    switch (index) {
    case RS_ZENABLE:
        block.depthEnable = AsFlag(value);
        // When g_GameVersion2 is zero, this setting switches depth writes along with the depth
        // test. A separate RS_ZWRITEENABLE must then come after it to have an effect.
        if (!g_GameVersion2)
            block.depthWriteEnable = AsFlag(value);
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    case RS_FILLMODE:
        block.fillMode = value;
        MarkDirty(D3D_DIRTY_RASTERIZER);
        break;
    case RS_ZWRITEENABLE:
        block.depthWriteEnable = AsFlag(value);
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    // The alpha test has no fixed-function state in Direct3D 11, so the setting goes to the pixel
    // shader through its constant buffer.
    case RS_ALPHATESTENABLE:
        block.alphaTestEnable = AsFlag(value);
        MarkDirty(D3D_DIRTY_PIXEL_BUFFER);
        break;
    case RS_SRCBLEND:
        block.srcBlend = value;
        MarkDirty(D3D_DIRTY_BLEND);
        break;
    case RS_DESTBLEND:
        block.destBlend = value;
        MarkDirty(D3D_DIRTY_BLEND);
        break;
    case RS_SRCBLENDALPHA:
        block.srcBlendAlpha = value;
        MarkDirty(D3D_DIRTY_BLEND);
        break;
    case RS_DESTBLENDALPHA:
        block.destBlendAlpha = value;
        MarkDirty(D3D_DIRTY_BLEND);
        break;
    case RS_CULLMODE:
        block.cullMode = value;
        MarkDirty(D3D_DIRTY_RASTERIZER);
        break;
    case RS_ZFUNC:
        block.depthFunc = value;
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    case RS_ALPHAREF:
        block.alphaRef = value;
        MarkDirty(D3D_DIRTY_PIXEL_BUFFER);
        break;
    case RS_ALPHABLENDENABLE:
        block.blendEnable = AsFlag(value);
        MarkDirty(D3D_DIRTY_BLEND);
        break;
    case RS_FOGENABLE:
        block.fogEnable = AsFlag(value);
        // Both buffers carry the fog switch, so both have to be refilled.
        MarkDirty(D3D_DIRTY_PIXEL_BUFFER | D3D_DIRTY_FOG_BUFFER);
        break;
    case RS_FOGCOLOR:
        // The colour is read by the pixel buffer alone, while start and end below belong to the
        // fog buffer of the vertex shader.
        block.fogColour = value;
        MarkDirty(D3D_DIRTY_PIXEL_BUFFER);
        break;
    case RS_FOGSTART:
        block.fogStart = AsFloat(value);
        MarkDirty(D3D_DIRTY_FOG_BUFFER);
        break;
    case RS_FOGEND:
        block.fogEnd = AsFloat(value);
        MarkDirty(D3D_DIRTY_FOG_BUFFER);
        break;
    case RS_LIGHTING:
        block.lightingEnable = AsFlag(value);
        // The lighting switch travels in the fog buffer, not in the light buffer.
        MarkDirty(D3D_DIRTY_FOG_BUFFER);
        break;
    case RS_COLORWRITEENABLE:
        block.colourWriteMask = value;
        MarkDirty(D3D_DIRTY_BLEND);
        break;
    case RS_STENCILENABLE:
        block.stencilEnable = AsFlag(value);
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    case RS_STENCILFAIL:
        block.stencilFail = value;
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    case RS_STENCILZFAIL:
        block.stencilDepthFail = value;
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    case RS_STENCILPASS:
        block.stencilPass = value;
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    case RS_STENCILFUNC:
        block.stencilFunc = value;
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    case RS_STENCILREF:
        block.stencilRef = value;
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    case RS_STENCILMASK:
        block.stencilReadMask = value;
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    case RS_STENCILWRITEMASK:
        block.stencilWriteMask = value;
        MarkDirty(D3D_DIRTY_DEPTHSTENCIL);
        break;
    default:
        break;
    }
}

void GR_D3D_SetSamplerState(int32_t stage, int32_t state, uint32_t value)
{
    // Guards the per-stage arrays and the shift that makes the dirty bit.
    if (stage < 0 || stage >= RS_STAGE_COUNT)
        return;
    D3DStateBlock& block = g_D3DStateBlock;
    switch (state) {
    case SS_MAGFILTER:
        block.magFilter[stage] = value;
        break;
    case SS_MINFILTER:
        block.minFilter[stage] = value;
        break;
    case SS_ADDRESSU:
        block.addressU[stage] = value;
        break;
    case SS_ADDRESSV:
        block.addressV[stage] = value;
        break;
    case SS_MIPFILTER:
        block.mipFilter[stage] = value;
        break;
    case SS_MINMIP:
        // The mip limits and the bias are floats passed as bits.
        block.minLOD[stage] = AsFloat(value);
        break;
    case SS_MAXMIP:
        block.maxLOD[stage] = AsFloat(value);
        break;
    case SS_MIPBIAS:
        block.lodBias[stage] = AsFloat(value);
        break;
    case SS_MAXANISOTROPY:
        block.maxAnisotropy[stage] = value;
        break;
    default:
        // Leaves before the mark, so an unknown state does not cause a rebuild.
        return;
    }
    // A stage without a texture keeps the new value in the block, but this call does not ask for
    // its sampler to be remade.
    if (g_StageTextures[stage])
        MarkDirty(D3D_DIRTY_SAMPLER0 << stage);
}

// Sets blending off with source one and destination zero, the depth test on, no culling and solid
// fill. Settings not named here, such as the stencil and sampler values, stay as they are.
void GR_D3D_ResetStateBlock()
{
    D3DStateBlock& block = g_D3DStateBlock;
    block.srcBlend = block.srcBlendAlpha = D3D11_BLEND_ONE;
    block.destBlend = block.destBlendAlpha = D3D11_BLEND_ZERO;
    block.blendEnable = 0;
    block.depthEnable = 1;
    block.cullMode = 0;
    block.fillMode = 3;
    block.lightingEnable = 1;
    MarkDirty(D3D_DIRTY_ALL_BUT_BUFFERS);
}

// A second save before a restore overwrites the first.
void GR_D3D_SaveStateBlock()
{
    g_D3DSavedStateBlock = g_D3DStateBlock;
}

void GR_D3D_RestoreStateBlock()
{
    g_D3DStateBlock = g_D3DSavedStateBlock;
    // The device objects still reflect the values just replaced, so they are marked to be rebuilt
    // from the restored ones.
    MarkDirty(D3D_DIRTY_ALL_BUT_BUFFERS);
}

void StateManager_FillFogBuffer(FogBufferData* data)
{
    const D3DStateBlock& block = g_D3DStateBlock;
    // The buffer holds 1 / range: a start of 100 and an end of 300 give 0.005. An empty or
    // reversed range gives 1 instead, which avoids dividing by zero.
    const float range = block.fogEnd - block.fogStart;
    *data = {block.lightingEnable, block.fogEnable, block.fogStart, range > 0.0f ? 1.0f / range : 1.0f};
}

void StateManager_FillLightBuffer(LightBufferData* data)
{
    // Stands in for a light that is off or of the other kind; its colour is zero.
    const LightEntry neutral = {{0.0f, 1.0f, 0.0f}, 1.0f, {0.0f, 0.0f, 0.0f, 0.0f}};
    memcpy(data->ambient, g_AmbientLight, sizeof(data->ambient));
    // A light keeps its index in both arrays. An enabled directional light 2 fills directional[2]
    // while point[2] gets the neutral entry; a disabled light is neutral in both.
    for (int32_t i = 0; i < GR_LIGHT_COUNT; ++i) {
        const GR_Light& light = g_Lights[i];
        LightEntry entry;
        memcpy(entry.vector, light.vector, sizeof(entry.vector));
        entry.range = light.range;
        memcpy(entry.colour, light.colour, sizeof(entry.colour));
        data->directional[i] = light.enabled && light.kind == GR_LIGHT_DIRECTIONAL ? entry : neutral;
        data->point[i] = light.enabled && light.kind == GR_LIGHT_POINT ? entry : neutral;
    }
}

void StateManager_FillPixelBuffer(PixelBufferData* data)
{
    const D3DStateBlock& block = g_D3DStateBlock;
    *data = {};
    data->fogEnable = block.fogEnable;
    // Red is in the low byte: 0x000080FF gives red 1.0, green 128 / 255, about 0.502, and blue 0.
    data->fogColour[0] = float(block.fogColour & 0xFF) / 255.0f;
    data->fogColour[1] = float((block.fogColour >> 8) & 0xFF) / 255.0f;
    data->fogColour[2] = float((block.fogColour >> 16) & 0xFF) / 255.0f;
    data->alphaTestEnable = block.alphaTestEnable;
    // Maps a reference of 0 to 255 onto 0 to 1, the range of a sampled alpha.
    data->alphaRef = float(block.alphaRef) / 255.0f;
}

// Brings the device up to date with the settings. Pass true when the built-in shaders will draw,
// as they are the ones that read the constant buffers filled here.
void GR_D3D_ApplyState(bool builtinShaders)
{
    D3DStateObjects& objects = g_D3DStateObjects;
    if (objects.dirty == 0)
        return;
    if (builtinShaders)
        ApplyConstantBuffers();
    if (objects.dirty & D3D_DIRTY_BLEND)
        ApplyBlend();
    if (objects.dirty & D3D_DIRTY_DEPTHSTENCIL)
        ApplyDepthStencil();
    if (objects.dirty & D3D_DIRTY_RASTERIZER)
        ApplyRasterizer();
    if (objects.dirty & D3D_DIRTY_SAMPLERS)
        ApplySamplers();
    // With other shaders the buffer marks are kept, so a matrix or fog change made meanwhile is
    // uploaded when the built-in shaders are next used.
    objects.dirty = builtinShaders ? 0 : (objects.dirty & D3D_DIRTY_BUFFERS);
}

// Leaves the values in the state block alone, so the objects can be made again from them. The
// cleared pointers matter for the constant buffers, because UploadBuffer creates one when it finds
// null.
void GR_D3D_ReleaseStateObjects()
{
    D3DStateObjects& objects = g_D3DStateObjects;
    GR_D3D_Release(objects.blend);
    GR_D3D_Release(objects.depthStencil);
    GR_D3D_Release(objects.rasterizer);
    for (ID3D11SamplerState*& sampler : objects.samplers)
        GR_D3D_Release(sampler);
    GR_D3D_Release(objects.matrixBuffer);
    GR_D3D_Release(objects.lightBuffer);
    GR_D3D_Release(objects.pixelBuffer);
    GR_D3D_Release(objects.fogBuffer);
}
