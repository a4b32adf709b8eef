/*
 * Owns the five matrix slots and the 2-D view state derived from them. A change to view,
 * projection or world first flushes the vertex batch, then rebuilds the two products, uploads all
 * slots to the current shader and marks the matrices dirty. Separately, g_VisibleArea is mapped
 * through the inverse world matrix into g_CullRect, lazily, when g_ViewChanged is set. The plain
 * matrix setters do not set that flag, so code that moves the world must mark the view as well.
 */
#include "Files/Graphics/Graphics_Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Files/Shader/Shader_Use.h"

GR_ViewRect g_ViewRect = {};
GR_Area g_VisibleArea = {};
GR_Area g_CullRect = {};
bool g_ViewChanged = true;
bool g_NoCulling = false;
GR_Projection g_Projection = {1, 1.0f, 32000.0f};
float g_DrawDepth = 0.0f;

namespace {

constexpr float kGraphicsMatrixDegreesToRadians = 0.017453292f;
constexpr float kViewEyeZ = -16000.0f;
constexpr float kViewNear = 1.0f;
// With the eye at z -16000, near 1 and far 32000 make z from -15999 to 16000 visible.
constexpr float kViewFar = 32000.0f;
constexpr float kDepthLimit = 16000.0f;

struct MatrixSlots {
    Matrix slot[MATRIX_SLOT_COUNT];
    MatrixSlots()
    {
        for (Matrix& matrix : slot)
            Matrix_Identity(&matrix);
    }
};
MatrixSlots g_Slots;

void RecomputeWorldView()
{
    Matrix_Multiply(&g_Slots.slot[MATRIX_WORLD_VIEW], g_Slots.slot[MATRIX_WORLD], g_Slots.slot[MATRIX_VIEW]);
}

// Uses the world-view slot, so RecomputeWorldView must run first whenever world or view has
// changed.
void RecomputeWorldViewProjection()
{
    Matrix_Multiply(&g_Slots.slot[MATRIX_WORLD_VIEW_PROJECTION], g_Slots.slot[MATRIX_WORLD_VIEW],
                    g_Slots.slot[MATRIX_PROJECTION]);
}

// The five slots to the current game shader's "lx_Matrices", if it has one.
void UploadShaderMatrices()
{
    const ShaderRecord* shader = Shader_GetCurrent();
    // All slots go up as one run of floats starting at slot 0, so the enum order is also the order
    // the shader sees.
    if (shader)
        Shader_SetUniformMatrix(shader->engineConstants[SHADER_LX_MATRICES], MATRIX_SLOT_COUNT,
                                &g_Slots.slot[0].m[0][0]);
}

// The view and projection of a 2-D region: looking from z -16000 at its
// centre, rotated by the angle, with room y growing downwards.
void Build2DView(float x, float y, float width, float height, float angle, Matrix* view, Matrix* projection)
{
    const float a = angle * kGraphicsMatrixDegreesToRadians;
    const float cx = x + width / 2.0f;
    const float cy = y + height / 2.0f;
    // The up vector carries the rotation: angle 0 gives (0, 1, 0) and angle 90 gives (-1, 0, 0).
    Matrix_BuildLookAt(view, {cx, cy, kViewEyeZ}, {cx, cy, 0.0f}, {std::sin(-a), std::cos(-a), 0.0f});
    // The negative height is what flips y so that it grows downwards.
    Matrix_BuildOrtho(projection, width, -height, kViewNear, kViewFar);
    g_Projection = {1, kViewNear, kViewFar};
}

}  // namespace

void Matrix_Get(int32_t slot, Matrix* destination)
{
    if (slot >= 0 && slot < MATRIX_SLOT_COUNT)
        *destination = g_Slots.slot[slot];
}

void Matrix_Set(int32_t slot, const Matrix& source)
{
    // The two product slots are refused because they are derived and would be overwritten by the
    // next change.
    if (!GR_D3D_HasDevice() || slot < MATRIX_VIEW || slot > MATRIX_WORLD)
        return;
    // Batched vertices belong to the old matrices, so they have to be drawn before the slot
    // changes.
    VertexBuilder_Flush();
    g_Slots.slot[slot] = source;
    RecomputeWorldView();
    RecomputeWorldViewProjection();
    UploadShaderMatrices();
    g_D3DStateObjects.dirty |= D3D_DIRTY_MATRICES;
}

void Matrix_SetAndMarkView(int32_t slot, const Matrix& source)
{
    Matrix_Set(slot, source);
    Graphics_MarkViewChanged();
}

void Matrix_SetViewProjection(const Matrix* world, const Matrix* view, const Matrix* projection)
{
    if (!GR_D3D_HasDevice())
        return;
    VertexBuilder_Flush();
    if (world)
        g_Slots.slot[MATRIX_WORLD] = *world;
    if (view)
        g_Slots.slot[MATRIX_VIEW] = *view;
    if (projection)
        g_Slots.slot[MATRIX_PROJECTION] = *projection;
    // A new projection alone leaves world-view valid.
    if (world || view)
        RecomputeWorldView();
    RecomputeWorldViewProjection();
    UploadShaderMatrices();
    g_D3DStateObjects.dirty |= D3D_DIRTY_MATRICES;
}

void Graphics_SetViewBounds(float x, float y, float width, float height, float angle)
{
    // An unrotated view is its own bounding box, widened by almost one unit on each side.
    if (std::fabs(angle) < 0.001f) {
        g_VisibleArea = {x - 0.999f, y - 0.999f, x + width + 0.999f, y + height + 0.999f};
    } else {
        const float a = angle * kGraphicsMatrixDegreesToRadians;
        const float s = std::fabs(std::sin(a));
        const float c = std::fabs(std::cos(a));
        // Size of the upright box around the rotated view, kept on the same centre. A 640 by 360
        // view at 90 degrees gives 360 by 640, so left is x + 140 and top is y - 140.
        const float rw = c * width + s * height;
        const float rh = s * width + c * height;
        g_VisibleArea = {x + (width - rw) / 2.0f, y + (height - rh) / 2.0f, x + (width + rw) / 2.0f,
                         y + (height + rh) / 2.0f};
    }
    Graphics_MarkViewChanged();
}

void Graphics_SetView(float x, float y, float width, float height, float angle)
{
    g_ViewRect = {x, y, width, height, angle};
    Graphics_SetViewBounds(x, y, width, height, angle);
    Matrix view;
    Matrix projection;
    Build2DView(x, y, width, height, angle, &view, &projection);
    Matrix_SetViewProjection(nullptr, &view, &projection);
}

// Changes the matrices but not g_ViewRect or g_VisibleArea. The cull rectangle therefore does not
// describe this view, and culling is turned off.
void GR_SetOrthoView(float x, float y, float width, float height, float angle)
{
    Matrix view;
    Matrix projection;
    Build2DView(x, y, width, height, angle, &view, &projection);
    Matrix_SetAndMarkView(MATRIX_VIEW, view);
    Matrix_SetAndMarkView(MATRIX_PROJECTION, projection);
    g_NoCulling = true;
}

void Graphics_MarkViewChanged()
{
    g_ViewChanged = true;
}

void Graphics_UpdateCullRect()
{
    // Keeps the last rectangle until something marks the view, which makes repeated calls cheap.
    if (!g_ViewChanged)
        return;
    Matrix inverse = g_Slots.slot[MATRIX_WORLD];
    Matrix_Invert(&inverse);
    const float corners[4][2] = {{g_VisibleArea.left, g_VisibleArea.top},
                                 {g_VisibleArea.right, g_VisibleArea.top},
                                 {g_VisibleArea.right, g_VisibleArea.bottom},
                                 {g_VisibleArea.left, g_VisibleArea.bottom}};
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0];
        const float y = corners[i][1];
        // Row-vector transform with z taken as 0 and the translation in row 3. With a world
        // shifted by 100 in x, m[3][0] is -100 and a visible x of 250 maps to 150. The result is
        // cut toward zero.
        const float mx = std::trunc(x * inverse.m[0][0] + y * inverse.m[1][0] + inverse.m[3][0]);
        const float my = std::trunc(x * inverse.m[0][1] + y * inverse.m[1][1] + inverse.m[3][1]);
        // The first corner seeds the rectangle and the others widen it; all four are needed
        // because the world matrix may rotate.
        if (i == 0) {
            g_CullRect = {mx, my, mx, my};
            continue;
        }
        g_CullRect.left = std::min(g_CullRect.left, mx);
        g_CullRect.right = std::max(g_CullRect.right, mx);
        g_CullRect.top = std::min(g_CullRect.top, my);
        g_CullRect.bottom = std::max(g_CullRect.bottom, my);
    }
    g_ViewChanged = false;
}

float GR_ClampDepth(float depth)
{
    return std::clamp(depth, -kDepthLimit, kDepthLimit);
}

void GR_SetDrawDepth(float depth)
{
    g_DrawDepth = GR_ClampDepth(depth);
}
