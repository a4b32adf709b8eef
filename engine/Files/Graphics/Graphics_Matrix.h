// The renderer's transform state: five matrix slots (view, projection,
// world and the two products the shaders need), the 2-D view with its
// visible area and culling rectangle, and the drawing depth.
#pragma once

#include <cstdint>

#include "Files/Graphics/Matrix.h"

enum MatrixSlot : int32_t {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,
    MATRIX_WORLD_VIEW_PROJECTION = 4,
    MATRIX_SLOT_COUNT = 5,
};

struct GR_ViewRect {
    float x, y, width, height, angle;
};

struct GR_Area {
    float left, top, right, bottom;
};

struct GR_Projection {
    int32_t kind;  // 1: orthographic
    float nearZ;
    float farZ;
};

// The last Graphics_SetView.
extern GR_ViewRect g_ViewRect;
// The area of room space a view shows.
extern GR_Area g_VisibleArea;
// The visible area mapped back through the world matrix.
extern GR_Area g_CullRect;
extern bool g_ViewChanged;
// Set by GR_SetOrthoView: sprite drawing does not cull.
extern bool g_NoCulling;
extern GR_Projection g_Projection;
// The z of every 2-D vertex.
extern float g_DrawDepth;

void Matrix_Get(int32_t slot, Matrix* destination);
// Slots 0 to 2, only while a device exists; slots 3 and 4 follow.
void Matrix_Set(int32_t slot, const Matrix& source);
void Matrix_SetAndMarkView(int32_t slot, const Matrix& source);
// Null keeps a matrix; only while a device exists.
void Matrix_SetViewProjection(const Matrix* world, const Matrix* view, const Matrix* projection);

void Graphics_SetView(float x, float y, float width, float height, float angle);
void Graphics_SetViewBounds(float x, float y, float width, float height, float angle);
void GR_SetOrthoView(float x, float y, float width, float height, float angle);
void Graphics_MarkViewChanged();
void Graphics_UpdateCullRect();

float GR_ClampDepth(float depth);
void GR_SetDrawDepth(float depth);
