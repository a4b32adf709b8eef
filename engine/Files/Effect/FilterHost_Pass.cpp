// The filter's pass. A single-layer filter draws its layer into a pooled
// surface with premultiplied coverage and composites it back through the
// shader; any other filter copies the whole current target through the
// shader into a pooled surface and draws that back in its place.
#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/JS/JSConvert.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Effect/EffectInstance.h"
#include "Files/Effect/Effect_Services.h"
#include "Files/Effect/FilterHost.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Files/Shader/Shader_Use.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kBlendInvDestAlpha = 8;
constexpr uint32_t kAddressWrap = 0;
constexpr uint32_t kAddressClamp = 1;
// Save and Restore both index by this order, so entry i of the saved matrices belongs to slot i.
constexpr int32_t kMatrixSlots[3] = {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION};

// Without the service this is false, which turns both the layer's begin and its end into no-ops.
bool InDrawEvent()
{
    return g_EffectServices.inDrawEvent && g_EffectServices.inDrawEvent();
}

// With no service the area is left untouched, so the caller fills it with zeros beforehand.
bool CameraView(float area[5])
{
    return g_EffectServices.cameraView && g_EffectServices.cameraView(area);
}

// A parameter's number. What the pass cannot use (undefined, a text that is
// no number, a struct that gives none) reads as 0 without an error: a value
// the game stored never ends the game from the draw.
double ParamNumber(const RValue* value)
{
    switch (RValue_Kind(value)) {
    // A boolean keeps its number in the real field, so it shares this case.
    case VALUE_REAL:
    case VALUE_BOOL:
        return value->real;
    case VALUE_INT32:
    case VALUE_REF:
        return double(value->v32);
    case VALUE_INT64:
        return double(value->v64);
    case VALUE_STRING: {
        const char* text = RValue_Text(value);
        double number = 0.0;
        // A text such as "12" gives 12, while "abc" gives 0.
        return text && String_ToReal(text, &number) ? number : 0.0;
    }
    case VALUE_OBJECT: {
        RValue primitive;
        RValue_SetUndefined(&primitive);
        double number = 0.0;
        // An object that answers with another object is refused, so the recursion below goes one
        // level deep at most.
        if (value->obj && JS_OrdinaryToPrimitive(value->obj, &primitive, VALUE_REAL) == 0 &&
            RValue_Kind(&primitive) != VALUE_OBJECT)
            number = ParamNumber(&primitive);
        RValue_Free(&primitive);
        return number;
    }
    default:
        return 0.0;
    }
}

// Integers, references and pointers give their low 32 bits without a detour through double: an
// int64 of 4294967298 reads as 2. Other kinds go through ParamNumber, so what it cannot read
// becomes 0 here too.
int32_t ParamInt(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
    case VALUE_PTR:
        return int32_t(uint32_t(value->v64));
    default:
        return Real_ToInt32(ParamNumber(value));
    }
}

// A missing member counts as no. Only FilterHost_LayerBegin asks; the end of the layer goes by
// tempSurface, so a change of the member in between cannot split the pair.
bool SingleLayer(FilterHost* host)
{
    bool found = false;
    const RValue* member = VXObjectBase_FindMember(host, "lxAffectsSingleLayerOnly", &found);
    return found && ParamInt(member) != 0;
}

// A negative target index means that no surface is set, and the back buffer's size applies.
void TargetSize(int32_t* width, int32_t* height)
{
    const int32_t target = Surface_GetTarget();
    if (target >= 0) {
        *width = Surface_GetWidth(target);
        *height = Surface_GetHeight(target);
        return;
    }
    *width = g_D3D.backBufferWidth;
    *height = g_D3D.backBufferHeight;
}

// The zero for an empty size avoids a division by zero; a size of 256 gives 0.00390625.
float Inverse(int32_t size)
{
    return size < 1 ? 0.0f : 1.0f / float(size);
}

void SetIdentityMatrices()
{
    Matrix identity;
    Matrix_Identity(&identity);
    for (int32_t slot : kMatrixSlots)
        Matrix_Set(slot, identity);
}

void SetRenderState(int32_t state, uint32_t value)
{
    g_RenderStateManager.SetRenderState(state, value);
}

// Draws the surface over the whole target, whatever part of it a view's port
// covers: identity matrices make the quad's corners land on clip space's.
void DrawOverTarget(int32_t surface)
{
    const int32_t width = Surface_GetWidth(surface);
    const int32_t height = Surface_GetHeight(surface);
    // There are two ports to put back: the one the display records and the one applied to the
    // device.
    const host::d3d11::D3D11_VIEWPORT port = g_Display.viewport;
    const host::d3d11::D3D11_VIEWPORT applied = g_Display.d3dViewport;
    int32_t targetWidth, targetHeight;
    TargetSize(&targetWidth, &targetHeight);
    Graphics_SetViewport(0, 0, targetWidth, targetHeight);
    g_DrawDepth = 0.0f;
    // Starts at clip space's top left corner (-1, 1) and scales the surface to 2 units each way.
    // At a width of 640 the scale is 0.003125, so the right edge lands on -1 + 640 * 0.003125 = 1.
    // The height is negative because clip space's y points up while surface rows run down.
    Surface_DrawExt(surface, -1.0f, 1.0f, 2.0f / float(width), -2.0f / float(height), 0.0f, 0xFFFFFF, 1.0f);
    // The quad is still queued; it must be drawn before the old port returns, or it would be drawn
    // through that one.
    VertexBuilder_Flush();
    g_Display.viewport = port;
    GR_D3D_SetViewport(int32_t(applied.TopLeftX), int32_t(applied.TopLeftY), int32_t(applied.Width),
                       int32_t(applied.Height));
    Graphics_MarkViewChanged();
}

void SetSampler(const FilterHost* host, int32_t i, const RValue* value)
{
    const EffectParam& param = host->info->params[i];
    const int32_t stage = host->paramHandles[i];
    int64_t texture = -1;
    int32_t width = 0, height = 0;
    // With no service or no usable sprite, the stage and its constants stay as they were.
    if (!g_EffectServices.spriteTexture || !g_EffectServices.spriteTexture(ParamInt(value), &texture, &width, &height))
        return;
    // Vertices queued so far belong to the old texture and have to be drawn before the stage
    // changes.
    VertexBuilder_Flush();
    int32_t page = -1;
    // A negative stage means no sampler to bind, yet the size constants below are still sent, as
    // their handles were looked up separately. A value that resolves to a negative page unbinds
    // the stage.
    if (stage >= 0 && GR_Texture_PageFromValue(texture, &page))
        GR_D3D_SetTexture(stage, page >= 0 ? GR_Texture_Get(page) : nullptr);
    const float dimensions[4] = {float(width), float(height)};
    const float texel[4] = {Inverse(width), Inverse(height)};
    Shader_SetUniformFValues(host->dimensionHandles[i], 2, dimensions);
    Shader_SetUniformFValues(host->texelSizeHandles[i], 2, texel);
    if (stage < 0)
        return;
    const uint32_t address = param.repeat ? kAddressWrap : kAddressClamp;
    const uint32_t filter = param.filter ? 1 : 0;
    g_RenderStateManager.SetSamplerState(stage, SS_ADDRESSU, address);
    g_RenderStateManager.SetSamplerState(stage, SS_ADDRESSV, address);
    g_RenderStateManager.SetSamplerState(stage, SS_MAGFILTER, filter);
    g_RenderStateManager.SetSamplerState(stage, SS_MINFILTER, filter);
}

// Sends an array value as one run of numbers. Samplers do not take arrays, and an empty array
// leaves the constant as it is.
void SetArray(int32_t handle, int32_t type, const RValue* value)
{
    if (type == EFFECT_PARAM_SAMPLER || !value->arr)
        return;
    const int32_t length = Array_GetLength(value->arr);
    if (length < 1)
        return;
    // An item's valueOf may resize the array: the numbers come from copies.
    const ArgItems items(value->arr, length);
    // One 32-bit word per item, holding either an integer or a float's bit pattern: 1.0 goes in as
    // 0x3F800000.
    auto* words = static_cast<uint32_t*>(LX_ALLOC(sizeof(uint32_t) * uint64_t(length), false));
    for (int32_t i = 0; i < length; ++i) {
        const RValue* item = &items.Values()[i];
        if (type == EFFECT_PARAM_FLOAT) {
            const float number = float(ParamNumber(item));
            memcpy(&words[i], &number, 4);
        } else {
            words[i] = uint32_t(ParamInt(item));
        }
    }
    Shader_SetUniformF(handle, length, words);
    MemoryManager_Free(words);
}

// The value's own kind is looked at before the parameter's type, since a script may have stored an
// array or a single number under the same name.
void SetParameter(const FilterHost* host, int32_t i, const RValue* value)
{
    const int32_t type = host->info->params[i].type;
    const int32_t handle = host->paramHandles[i];
    if (RValue_Kind(value) == VALUE_ARRAY) {
        SetArray(handle, type, value);
        return;
    }
    if (type == EFFECT_PARAM_SAMPLER) {
        SetSampler(host, i, value);
        return;
    }
    if (type == EFFECT_PARAM_FLOAT) {
        const float number[4] = {float(ParamNumber(value))};
        Shader_SetUniformFValues(handle, 1, number);
        return;
    }
    // Integers, booleans and types not handled above are sent as one integer.
    const int32_t number[4] = {ParamInt(value)};
    Shader_SetUniformI(handle, 1, number);
}

}  // namespace

// The host's shader must be current, so StartPass comes first. For a 1280 by 720 target the texel
// size is 1/1280 by 1/720.
void FilterHost_SetConstants(FilterHost* host, int32_t width, int32_t height, float camX, float camY)
{
    // Divided as a double and narrowed afterwards, which keeps precision in long runs: 2,500,000
    // microseconds become 2.5 seconds.
    const float seconds[4] = {float(double(host->elapsed) / 1000000.0)};
    const float dimensions[4] = {float(width), float(height)};
    const float texel[4] = {Inverse(width), Inverse(height)};
    const float offset[4] = {camX, camY};
    // Tells the shader whether its source is a redirected layer, so tempSurface must still be set
    // when this runs.
    const float premultiply[4] = {host->tempSurface >= 0 ? 1.0f : 0.0f};
    Shader_SetUniformFValues(host->timeHandle, 1, seconds);
    Shader_SetUniformFValues(host->pixelTimeHandle, 1, seconds);
    Shader_SetUniformFValues(host->dimensionsHandle, 2, dimensions);
    Shader_SetUniformFValues(host->texelSizeHandle, 2, texel);
    Shader_SetUniformFValues(host->camOffsetHandle, 2, offset);
    Shader_SetUniformFValues(host->premultiplyHandle, 1, premultiply);
    if (!host->info)
        return;
    // Values are read afresh from the host's members in each pass, so a script's change shows at
    // the next draw.
    for (int32_t i = 0; i < host->info->paramCount; ++i) {
        bool found = false;
        const char* name = host->info->params[i].name;
        const RValue* value = name ? VXObjectBase_FindMember(host, name, &found) : nullptr;
        if (found)
            SetParameter(host, i, value);
    }
}

namespace {

// Holds what the render state manager's stack is not relied on to bring back: the shader, the
// three matrices and the draw depth.
struct SavedState {
    ShaderRecord* shader;
    Matrix matrices[3];
    float depth;
};

// Pushes the render states as well, so each call needs exactly one Restore.
void Save(SavedState& saved)
{
    saved.shader = Shader_GetPending();
    g_RenderStateManager.PushState();
    for (int32_t i = 0; i < 3; ++i)
        Matrix_Get(kMatrixSlots[i], &saved.matrices[i]);
    saved.depth = g_DrawDepth;
}

void Restore(const SavedState& saved)
{
    g_RenderStateManager.PopState();
    Shader_Set(saved.shader);
    Shader_Apply();
    g_DrawDepth = saved.depth;
    for (int32_t i = 0; i < 3; ++i)
        Matrix_Set(kMatrixSlots[i], saved.matrices[i]);
}

// Sets up a plain overwrite: no depth test, no depth write, no blending, and colour writes to the
// full mask. The identity matrices are what DrawOverTarget's coordinates rely on.
void StartPass(FilterHost* host)
{
    Shader_Set(host->shader);
    Shader_Apply();
    SetRenderState(RS_ZENABLE, 0);
    SetRenderState(RS_ZWRITEENABLE, 0);
    SetRenderState(RS_ALPHABLENDENABLE, 0);
    SetRenderState(RS_COLORWRITEENABLE, 0xFFFFFFFFu);
    SetRenderState(RS_CULLMODE, 0);
    SetIdentityMatrices();
}

}  // namespace

// Redirects the layer when the filter is a single-layer one. In the other cases tempSurface stays
// -1, and FilterHost_LayerEnd filters the whole target instead.
void FilterHost_LayerBegin(FilterHost* host, int32_t)
{
    if (!InDrawEvent() || !SingleLayer(host))
        return;
    int32_t width, height;
    // The pooled surface takes the current target's size, so the layer lands on the same pixels as
    // it would have there.
    TargetSize(&width, &height);
    const int32_t surface = EffectsManager_AcquireTempSurface(width, height);
    // The layer draws into it through the view and camera it would have drawn through.
    if (surface < 0 || !Surface_SetTargetKeepingView(surface)) {
        // If the redirect fails, the surface goes back to the pool and the layer draws to its
        // usual target.
        if (surface >= 0)
            EffectsManager_ReleaseTempSurface(surface);
        return;
    }
    host->tempSurface = surface;
    // A pooled surface can still hold an earlier pass's picture, which would show through the
    // layer.
    GR_D3D_Clear(0, 1.0f, 1);
    // Popped in FilterHost_LayerEnd, which takes a set tempSurface as the sign that this push
    // happened.
    g_RenderStateManager.PushState();
    const RenderStateManager& states = g_RenderStateManager;
    // Ordinary alpha blending would multiply coverage by itself: 0.5 drawn on an empty surface
    // would store 0.25. With separate factors the alpha becomes source * (1 - dest) + dest, which
    // stores 0.5. Colours still come out multiplied by their alpha, as the composite expects.
    // Other blend modes are left as the layer set them.
    if (states.GetRenderState(RS_SEPARATEALPHABLENDENABLE) == 0 &&
        states.GetRenderState(RS_SRCBLEND) == kBlendSrcAlpha &&
        states.GetRenderState(RS_DESTBLEND) == kBlendInvSrcAlpha) {
        SetRenderState(RS_SEPARATEALPHABLENDENABLE, 1);
        SetRenderState(RS_SRCBLENDALPHA, kBlendInvDestAlpha);
        SetRenderState(RS_DESTBLENDALPHA, kBlendOne);
    }
}

// Takes one of two routes, chosen by whether FilterHost_LayerBegin left a surface in tempSurface:
// composite that surface, or run the whole target through a copy.
void FilterHost_LayerEnd(FilterHost* host, int32_t)
{
    if (!InDrawEvent())
        return;
    // For a redirected layer this is the pooled surface. Without a surface target there is nothing
    // to read from, and the pass is skipped.
    int32_t source = Surface_GetTarget();
    if (source < 0)
        return;
    const int32_t width = Surface_GetWidth(source);
    const int32_t height = Surface_GetHeight(source);
    const bool single = host->tempSurface >= 0;
    int32_t copy = -1;
    if (single) {
        // Undoes the push of FilterHost_LayerBegin before Save makes its own, so the two pairs
        // stay nested correctly.
        g_RenderStateManager.PopState();
        Surface_ResetTarget();
        source = host->tempSurface;
    } else {
        copy = EffectsManager_AcquireTempSurface(width, height);
        // With no surface to copy into, the target stays unfiltered; nothing has been changed yet
        // that needs undoing.
        if (copy < 0)
            return;
    }
    SavedState saved;
    // Taken before the copy becomes the target and before StartPass replaces the shader and
    // matrices.
    Save(saved);
    float area[5] = {};
    CameraView(area);
    if (!single)
        Surface_SetTargetKeepingView(copy);
    StartPass(host);
    FilterHost_SetConstants(host, width, height, area[0], area[1]);
    // The layer's colours are already multiplied by coverage, so the source factor is one. White
    // at half coverage is stored as 0.5; over a background of 0.2 it gives 0.5 + 0.2 * (1 - 0.5) =
    // 0.6.
    if (single) {
        SetRenderState(RS_ALPHABLENDENABLE, 1);
        SetRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
        SetRenderState(RS_SRCBLEND, kBlendOne);
        SetRenderState(RS_DESTBLEND, kBlendInvSrcAlpha);
    }
    // Here the filter's shader runs: from the pooled layer onto the restored target, or from the
    // whole target into the copy.
    DrawOverTarget(source);
    if (single) {
        EffectsManager_ReleaseTempSurface(source);
        // Cleared after SetConstants has read it; a stale index would make the next layer end take
        // the single-layer route.
        host->tempSurface = -1;
    } else {
        // The filtered copy goes back without the filter's shader. Blending is still off from
        // StartPass, so it replaces the target's pixels. The identity matrices are set again after
        // the change of target, since DrawOverTarget depends on them.
        Surface_ResetTarget();
        SetIdentityMatrices();
        Shader_Set(static_cast<ShaderRecord*>(nullptr));
        Shader_Apply();
        DrawOverTarget(copy);
        EffectsManager_ReleaseTempSurface(copy);
    }
    // Both routes end here, which balances the push made in Save.
    Restore(saved);
}
