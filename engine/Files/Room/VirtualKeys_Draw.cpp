/*
 * Draws each shown virtual key as a flat white rectangle of two triangles. The shown keys are
 * counted first, one vertex block is allocated for all of them, and a second walk over the same
 * slots fills it. Key rectangles are held in GUI coordinates, so a mapping taken once per draw
 * turns them into window pixels inside the application surface's rectangle. With no key shown,
 * nothing is allocated and the overlay drawing state is not entered.
 */
#include "Files/Room/VirtualKeys_Draw.h"

#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Input/VirtualKeys.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/WindowView.h"

namespace {

constexpr uint32_t kVirtualKeyColour = 0xFFFFFFFF;
constexpr float kVirtualKeyDepth = 0.5f;

// The flag test here must stay the same as the one in the drawing loop, since this count sizes the
// vertex block that loop writes. A null slot array counts as 0, which is why the drawing loop need
// not test for it.
int32_t VirtualKey_ShownCount()
{
    int32_t shown = 0;
    for (int32_t i = 0; g_VirtualKeys.slots && i < g_VirtualKeys.count; ++i) {
        if (g_VirtualKeys.slots[i].flags & VIRTUAL_KEY_SHOWN)
            ++shown;
    }
    return shown;
}

// GUI coordinates to window pixels over the application surface's place.
struct VirtualKeyMapping {
    float guiWidth, guiHeight;
    float windowWidth, windowHeight;
    float offsetX, offsetY;

    // The offset is taken off both sides: GUI x 320 of 640, in a window 1000 wide with offset 100,
    // gives 0.5 * 800 + 100 = 500.
    float X(int32_t gui) const { return float(gui) / guiWidth * (windowWidth - 2.0f * offsetX) + offsetX; }
    float Y(int32_t gui) const { return float(gui) / guiHeight * (windowHeight - 2.0f * offsetY) + offsetY; }
};

VirtualKeyMapping VirtualKey_CurrentMapping()
{
    const int32_t windowWidth = DrawStage_WindowWidth();
    const int32_t windowHeight = DrawStage_WindowHeight();
    const AppSurfaceRect surface = Window_GetAppSurfaceRect();
    // A GUI size of -1 means none is set, and the window's own size takes its place.
    return {float(g_DrawStage.guiWidth == -1 ? windowWidth : g_DrawStage.guiWidth),
            float(g_DrawStage.guiHeight == -1 ? windowHeight : g_DrawStage.guiHeight),
            float(windowWidth),
            float(windowHeight),
            float(surface.left),
            float(surface.top)};
}

VertexTextured VirtualKey_Corner(float x, float y)
{
    return {0.0f, 0.0f, kVirtualKeyColour, x, y, kVirtualKeyDepth};
}

void VirtualKey_Emit(VertexTextured* out, const VirtualKey& key, const VirtualKeyMapping& map)
{
    const float left = map.X(key.left);
    const float right = map.X(key.right);
    const float top = map.Y(key.top);
    const float bottom = map.Y(key.bottom);
    // Two triangles sharing the diagonal from left top to right bottom.
    out[0] = VirtualKey_Corner(left, top);
    out[1] = VirtualKey_Corner(right, top);
    out[2] = VirtualKey_Corner(right, bottom);
    out[3] = VirtualKey_Corner(right, bottom);
    out[4] = VirtualKey_Corner(left, bottom);
    out[5] = VirtualKey_Corner(left, top);
}

}  // namespace

void IO_VirtualKeyDraw()
{
    const int32_t shown = VirtualKey_ShownCount();
    if (shown == 0)
        return;
    DebugOverlay_BeginDraw();
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_TEXTURED, 6 * shown));
    const VirtualKeyMapping map = VirtualKey_CurrentMapping();
    for (int32_t i = 0; i < g_VirtualKeys.count; ++i) {
        const VirtualKey& key = g_VirtualKeys.slots[i];
        if (!(key.flags & VIRTUAL_KEY_SHOWN))
            continue;
        VirtualKey_Emit(out, key, map);
        out += 6;
    }
    DebugOverlay_EndDraw();
}
