// A path drawn as one line strip through the white page, one vertex every
// 4 pixels of length; the strip stops one step short of the path's end.
#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Path/Path.h"

namespace {

constexpr float kPathDrawStep = 0.25f;

}  // namespace

void CPath::Draw(float x, float y, bool absolute) const
{
    int32_t n = int32_t(std::lround(GetLength() * kPathDrawStep));
    if (n == 0)
        return;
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
