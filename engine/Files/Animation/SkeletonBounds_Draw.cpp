// The bounds of a posed skeleton as lines, for debugging: the box, then
// every polygon closed on itself.
#include "Files/Animation/SkeletonBounds.h"
#include "Files/Animation/SkeletonDraw.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Shader/Shader_Use.h"

namespace {

// Under a game shader the line is a textured line list on the white
// texture, which the shader's inputs expect.
void DrawLine(float x1, float y1, float x2, float y2)
{
    if (!Shader_GetCurrent()) {
        GR_Draw_Line(x1, y1, x2, y2);
        return;
    }
    if (!g_WhiteTexture)
        return;
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_LINELIST, g_WhiteTexture, VFORMAT_TEXTURED, 2));
    if (!out)
        return;
    const uint32_t colour = GR_Draw_GetColour();
    out[0] = {0.0f, 0.0f, colour, x1, y1, g_DrawDepth};
    out[1] = {0.0f, 0.0f, colour, x2, y2, g_DrawDepth};
}

}  // namespace

void SkeletonBounds_Draw(const SkeletonBounds* bounds)
{
    if (!bounds)
        return;
    DrawLine(bounds->minX, bounds->minY, bounds->minX, bounds->maxY);
    DrawLine(bounds->minX, bounds->maxY, bounds->maxX, bounds->maxY);
    DrawLine(bounds->maxX, bounds->maxY, bounds->maxX, bounds->minY);
    DrawLine(bounds->maxX, bounds->minY, bounds->minX, bounds->minY);
    for (int32_t p = 0; p < bounds->count; ++p) {
        const BoundsPolygon& polygon = bounds->polygons[p];
        const int32_t points = polygon.count / 2;
        for (int32_t i = 0; i < points; ++i) {
            const int32_t next = (i + 1) % points;
            DrawLine(polygon.vertices[i * 2], polygon.vertices[i * 2 + 1], polygon.vertices[next * 2],
                     polygon.vertices[next * 2 + 1]);
        }
    }
}
