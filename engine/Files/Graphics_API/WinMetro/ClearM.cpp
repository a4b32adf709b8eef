/*
 * Clears the current render targets and copies a rectangle of a texture onto the target.
 * GR_D3D_Clear gathers the bound targets and compares the viewport with the size of the first. A
 * viewport that covers it all leads to a direct clear of the views; any other leads to a quad,
 * which the viewport confines to its own area. The matrices, render states and shader changed for
 * a draw are put back afterwards, so callers can clear or copy in the middle of a frame.
 */
#include "Files/Graphics_API/WinMetro/ClearM.h"

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Shader/Shader_Use.h"

using namespace host::d3d11;

namespace {

// Entries below count are filled without gaps, and textures and views match by index. The back
// buffer has a view but no texture. The size is that of the first target.
struct ClearTargets {
    D3DTexture* textures[GR_TARGET_SLOTS] = {};
    ID3D11RenderTargetView* views[GR_TARGET_SLOTS] = {};
    ID3D11DepthStencilView* depthView = nullptr;
    int32_t count = 0;
    int32_t width = 0;
    int32_t height = 0;
};

ClearTargets CollectTargets()
{
    ClearTargets targets;
    const GR_TargetLevel& level = g_TargetStack[g_TargetLevel];
    for (D3DTexture* texture : level.colour) {
        if (!texture)
            continue;
        // Done before the texture's objects are looked at, as the target view is read from them.
        GR_D3D_PrepareTexture(texture, false, TEXMIP_ANY);
        if (!texture->objects || !texture->objects->targetView)
            continue;
        if (targets.count == 0) {
            targets.width = texture->width;
            targets.height = texture->height;
        }
        // Skipped slots close up: with only slots 0 and 2 usable, they land at 0 and 1 and count
        // is 2.
        targets.textures[targets.count] = texture;
        targets.views[targets.count++] = texture->objects->targetView;
    }
    if (level.depth && level.depth->objects)
        targets.depthView = level.depth->objects->depthView;
    // With no usable colour target the clear falls to the back buffer, without a depth view.
    if (targets.count == 0) {
        targets.views[0] = g_D3D.backBufferView;
        targets.depthView = nullptr;
        targets.width = g_Display.displayWidth;
        targets.height = g_Display.displayHeight;
        targets.count = 1;
    }
    return targets;
}

void ClearDirect(const ClearTargets& targets, uint32_t colour, uint32_t flags)
{
    GR_D3D_SaveStateBlock();
    g_D3DStateBlock.colourWriteMask = 15;
    // Red is in the lowest byte and alpha in the highest: 0x80FF0000 gives red 0, green 0, blue 1
    // and alpha 128/255, about 0.5.
    const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
    if (flags & GR_CLEAR_COLOUR)
        for (int32_t i = 0; i < targets.count; ++i)
            if (targets.views[i])
                g_D3D.context->ClearRenderTargetView(targets.views[i], rgba);
    // This path takes no depth value: depth goes to 1 and stencil to 0 together.
    if ((flags & GR_CLEAR_DEPTH) && targets.depthView)
        g_D3D.context->ClearDepthStencilView(targets.depthView, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    GR_D3D_RestoreStateBlock();
}

// The corners span -1 to 1, which under identity matrices is exactly the viewport. In strip order
// they form two triangles that share the middle two vertices.
void DrawClearQuad(uint32_t colour, float depth)
{
    auto* vertices = static_cast<VertexColour*>(VertexBuilder_Allocate(PRIM_TRIANGLESTRIP, nullptr, VFORMAT_COLOUR, 4));
    vertices[0] = {-1.0f, -1.0f, depth, colour};
    vertices[1] = {-1.0f, 1.0f, depth, colour};
    vertices[2] = {1.0f, -1.0f, depth, colour};
    vertices[3] = {1.0f, 1.0f, depth, colour};
    // Drawn at once, because the caller may bind another target or restore the state straight
    // after.
    VertexBuilder_Flush();
}

// A quad over the viewport, drawn with identity matrices and the state set
// for the clear.
void ClearWithQuad(const ClearTargets& targets, uint32_t colour, float depth, uint32_t flags)
{
    Matrix kept[3];
    Matrix_Get(MATRIX_WORLD, &kept[0]);
    Matrix_Get(MATRIX_VIEW, &kept[1]);
    Matrix_Get(MATRIX_PROJECTION, &kept[2]);
    Matrix identity;
    Matrix_Identity(&identity);
    Matrix_SetAndMarkView(MATRIX_WORLD, identity);
    Matrix_SetAndMarkView(MATRIX_VIEW, identity);
    Matrix_SetAndMarkView(MATRIX_PROJECTION, identity);

    // From here to GR_D3D_RestoreStateBlock the state belongs to the clear, and the caller's
    // values come back in one step.
    GR_D3D_SaveStateBlock();
    GR_D3D_SetRenderState(RS_CULLMODE, 0);
    GR_D3D_SetRenderState(RS_ALPHATESTENABLE, 0);
    GR_D3D_SetRenderState(RS_ALPHABLENDENABLE, 0);
    // Without GR_CLEAR_COLOUR the mask is 0, so the quad can still write depth while the colours
    // stay as they were.
    GR_D3D_SetRenderState(RS_COLORWRITEENABLE, (flags & GR_CLEAR_COLOUR) ? 15 : 0);
    if (flags & GR_CLEAR_DEPTH) {
        // The depth test has to be on even though nothing is to be rejected, since depth is not
        // written while it is off.
        GR_D3D_SetRenderState(RS_ZENABLE, 1);
        GR_D3D_SetRenderState(RS_ZFUNC, 8);
        GR_D3D_SetRenderState(RS_ZWRITEENABLE, 1);
    } else {
        GR_D3D_SetRenderState(RS_ZENABLE, 0);
    }
    // Several targets are cleared one at a time, each bound to slot 0 in turn. A single target is
    // already bound, which also keeps the back buffer's null texture away from
    // GR_D3D_SetRenderTarget.
    const bool several = targets.count > 1;
    if (several)
        GR_D3D_PushTargets();
    // The pending shader is remembered and replaced by none, so that it cannot alter the clear
    // colour; it is set again at the end.
    ShaderRecord* shader = Shader_GetPending();
    Shader_Set(static_cast<ShaderRecord*>(nullptr));
    Shader_Apply();
    for (int32_t i = 0; i < targets.count; ++i) {
        if (several)
            GR_D3D_SetRenderTarget(0, targets.textures[i]);
        DrawClearQuad(colour, depth);
    }
    if (several)
        GR_D3D_PopTargets();
    Matrix_SetAndMarkView(MATRIX_WORLD, kept[0]);
    Matrix_SetAndMarkView(MATRIX_VIEW, kept[1]);
    Matrix_SetAndMarkView(MATRIX_PROJECTION, kept[2]);
    GR_D3D_RestoreStateBlock();
    Shader_Set(shader);
    Shader_Apply();
}

}  // namespace

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t flags)
{
    if (!GR_D3D_HasDevice() || flags == 0)
        return;
    const ClearTargets targets = CollectTargets();
    const D3D11_VIEWPORT& viewport = g_Display.d3dViewport;
    // The comparison is exact. On a 640 x 480 target, a viewport at 0, 0 of that size counts as
    // whole, while one 320 wide takes the quad path.
    const bool whole = viewport.TopLeftX == 0.0f && viewport.TopLeftY == 0.0f &&
        viewport.Width == float(targets.width) && viewport.Height == float(targets.height);
    if (whole)
        ClearDirect(targets, colour, flags);
    else
        ClearWithQuad(targets, colour, depth, flags);
}

// Draws the source rectangle, given in texels, at x, y of a target of the given size. Source and
// destination have the same width and height, so nothing is scaled.
void GR_D3D_CopyTextureToTarget(int32_t targetWidth, int32_t targetHeight, int32_t x, int32_t y, D3DTexture* texture,
                                int32_t sourceX, int32_t sourceY, int32_t width, int32_t height)
{
    // Vertices already queued must be drawn under the matrices they were meant for, before the
    // orthographic view replaces them.
    VertexBuilder_Flush();
    Matrix view, projection, world;
    Matrix_Get(MATRIX_VIEW, &view);
    Matrix_Get(MATRIX_PROJECTION, &projection);
    Matrix_Get(MATRIX_WORLD, &world);
    GR_SetOrthoView(0.0f, 0.0f, float(targetWidth), float(targetHeight), 0.0f);
    // An empty texture would divide by zero below. A missing or empty one skips only the quad; the
    // matrices and the viewport are still put back.
    if (texture && texture->width > 0 && texture->height > 0) {
        const float corners[4][2] = {{float(x), float(y)},
                                     {float(x + width), float(y)},
                                     {float(x + width), float(y + height)},
                                     {float(x), float(y + height)}};
        const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        const float w = float(texture->width);
        const float h = float(texture->height);
        // Texels become fractions of the texture: in one 256 wide, a sourceX of 64 and a width of
        // 128 run from 0.25 to 0.75.
        GR_Texture_DrawQuad(texture, corners, float(sourceX) / w, float(sourceY) / h, float(sourceX + width) / w,
                            float(sourceY + height) / h, white);
    }
    // The quad must leave the builder while the orthographic matrices still apply.
    VertexBuilder_Flush();
    Matrix_Set(MATRIX_VIEW, view);
    Matrix_Set(MATRIX_PROJECTION, projection);
    Matrix_Set(MATRIX_WORLD, world);
    const D3D11_VIEWPORT& last = g_Display.d3dViewport;
    GR_D3D_SetViewport(int32_t(last.TopLeftX), int32_t(last.TopLeftY), int32_t(last.Width), int32_t(last.Height));
}
