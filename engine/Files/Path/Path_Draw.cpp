// A path drawn as one line strip through the white page, one vertex every
// 4 pixels of length (fewer on very long paths); the strip stops one step
// short of the path's end.
#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Path/Path.h"

namespace {

constexpr float kPathDrawStep = 0.25f;
// The most vertices a path is drawn with: the strip of a path longer than
// four times this spaces its vertices out, so that its drawing takes bounded
// time and memory (one ring buffer of the batch).
constexpr int32_t kPathDrawMaxVertices = 1 << 18;

}  // namespace

void CPath::Draw(float x, float y, bool absolute) const
{
    const float steps = std::round(GetLength() * kPathDrawStep);
    if (!(steps > 0.0f))
        return;
    int32_t n = steps < float(kPathDrawMaxVertices) ? int32_t(steps) : kPathDrawMaxVertices;
    if (closed)
        ++n;
    float dx = x, dy = y;
    if (!absolute) {
        const PathPoint start = GetPosition(0.0f);
        dx -= start.x;
        dy -= start.y;
    }
    auto* v = static_cast<VertexColour*>(
        VertexBuilder_Allocate(PRIM_LINESTRIP, GR_Texture_Get(g_D3D.whitePage), VFORMAT_COLOUR, n));
    if (!v)
        return;
    const uint32_t colour = GR_Draw_GetColour();
    for (int32_t k = 0; k < n; ++k) {
        const PathPoint at = GetPosition(float(k) / float(n));
        v[k] = {at.x + dx, at.y + dy, g_DrawDepth, colour};
    }
}
