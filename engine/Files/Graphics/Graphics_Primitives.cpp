// Points, lines, rectangles, triangles, ellipses, rounded rectangles,
// arrows, buttons and health bars. Shape coordinates get the primitive
// offset (1, 1), rectangles only on their second corner, so that shapes
// cover the pixels their integer coordinates name.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Startup.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

namespace {

constexpr float kOffset = 1.0f;
// NudgeWhole adds this to right and bottom edges that fall exactly on a whole number.
constexpr float kEdgeNudge = 0.01f;
constexpr float kGraphicsPrimitivesPi = 3.1415927f;
constexpr uint32_t kGraphicsPrimitivesWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kBlack = 0x000000;

// The number of segments in a full circle, and the index of the last table entry in use. It
// changes only together with a rebuild of both tables.
int32_t g_Precision = GR_CIRCLE_PRECISION_DEFAULT;
// Entries 0 to g_Precision are in use. The last one stands for the full turn and repeats the first
// angle, so loops can read entry i + 1 without wrapping around.
float g_Cos[GR_CIRCLE_PRECISION_MAX + 1];
float g_Sin[GR_CIRCLE_PRECISION_MAX + 1];

// Must run after each change of g_Precision, since entry i means the angle i / g_Precision of a
// turn. With 24 segments entry 6 is 90 degrees; with a stale table the shapes would not close.
void Tables_Build()
{
    for (int32_t i = 0; i <= g_Precision; ++i) {
        const float angle = 2.0f * kGraphicsPrimitivesPi * float(i) / float(g_Precision);
        g_Cos[i] = std::cos(angle);
        g_Sin[i] = std::sin(angle);
    }
}

// Fills the tables during static initialisation, so they hold a circle even before
// Graphics_InitCircleTable runs.
struct TableInit {
    TableInit() { Tables_Build(); }
} g_TableInit;

// A script colour with the draw alpha.
uint32_t WithDrawAlpha(uint32_t colour)
{
    // The low 24 bits come from the given colour and the top byte from the draw colour: 0x0000FF
    // with a draw colour of 0x80FFFFFF gives 0x800000FF.
    return (colour & 0xFFFFFF) | (GR_Draw_GetColour() & 0xFF000000u);
}

D3DTexture* WhiteTexture()
{
    return GR_Texture_Get(g_D3D.whitePage);
}

// Reserves untextured vertices in the batch. The caller must write exactly `count` of them,
// because the space already belongs to the batch.
VertexColour* Plain(int32_t kind, int32_t count)
{
    return static_cast<VertexColour*>(VertexBuilder_Allocate(kind, nullptr, VFORMAT_COLOUR, count));
}

// Like Plain, but bound to the white page. TexturedAt gives each vertex the coordinates (0, 0), so
// the whole shape reads one spot of the page and its look comes from the vertex colours.
VertexTextured* Textured(int32_t kind, int32_t count)
{
    return static_cast<VertexTextured*>(VertexBuilder_Allocate(kind, WhiteTexture(), VFORMAT_TEXTURED, count));
}

VertexColour PlainAt(float x, float y, uint32_t colour)
{
    return {x, y, g_DrawDepth, colour};
}

// The field order differs from VertexColour: texture coordinates and colour come before the
// position.
VertexTextured TexturedAt(float x, float y, uint32_t colour)
{
    return {0.0f, 0.0f, colour, x, y, g_DrawDepth};
}

// An edge of 21 becomes 21.01, while 20.5 stays as it is. Callers pass only the larger edge on
// each axis, so the shape grows and never shrinks.
float NudgeWhole(float edge)
{
    return edge == std::floor(edge) ? edge + kEdgeNudge : edge;
}

void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
              bool outline)
{
    const VertexTextured a = TexturedAt(x1 + kOffset, y1 + kOffset, c1);
    const VertexTextured b = TexturedAt(x2 + kOffset, y2 + kOffset, c2);
    const VertexTextured c = TexturedAt(x3 + kOffset, y3 + kOffset, c3);
    if (!outline) {
        VertexTextured* v = Textured(PRIM_TRIANGLELIST, 3);
        v[0] = a, v[1] = b, v[2] = c;
        return;
    }
    // The first corner is repeated as the fourth vertex to close the strip.
    VertexTextured* v = Textured(PRIM_LINESTRIP, 4);
    v[0] = a, v[1] = b, v[2] = c, v[3] = a;
}

// Colours already carry their alpha.
void Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    // The offset moves only the centre; the radii come from the unshifted corners. Because of fabs
    // the corners may be given in either order.
    const float cx = (x1 + x2) / 2.0f + kOffset;
    const float cy = (y1 + y2) / 2.0f + kOffset;
    const float rx = std::fabs(x1 - x2) / 2.0f;
    const float ry = std::fabs(y1 - y2) / 2.0f;
    auto point = [&](int32_t i) { return PlainAt(cx + rx * g_Cos[i], cy + ry * g_Sin[i], edge); };
    if (outline) {
        VertexColour* v = Plain(PRIM_LINESTRIP, g_Precision + 1);
        for (int32_t i = 0; i <= g_Precision; ++i)
            v[i] = point(i);
        return;
    }
    // The fan is written out as separate triangles (centre, point i, point i + 1), three vertices
    // for each segment: 72 for a precision of 24.
    VertexColour* v = Plain(PRIM_TRIANGLELIST, 3 * g_Precision);
    for (int32_t i = 0; i < g_Precision; ++i) {
        v[3 * i] = PlainAt(cx, cy, centre);
        v[3 * i + 1] = point(i);
        v[3 * i + 2] = point(i + 1);
    }
}

// Walks the circle table once, a quarter for each corner, and moves the arc's centre to that
// corner's own. The straight sides appear by themselves between the end of one arc and the start
// of the next.
void RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge, bool outline)
{
    const float left = std::min(x1, x2);
    const float top = std::min(y1, y2);
    const float right = NudgeWhole(std::max(x1, x2));
    const float bottom = NudgeWhole(std::max(y1, y2));
    const float w = right - left;
    const float h = bottom - top;
    // rx and ry are full corner widths, so they are halved here, and capped so that opposite arcs
    // never overlap. With w = 100.5 and rx = 20, a is 10 and the arc centres lie 40.25 from the
    // middle; with rx = 200, a is 50.25 and the arcs meet.
    const float a = std::min(w, rx) / 2.0f;
    const float b = std::min(h, ry) / 2.0f;
    const float cx = (left + right) / 2.0f + kOffset;
    const float cy = (top + bottom) / 2.0f + kOffset;
    const float ax = w / 2.0f - a;
    const float ay = h / 2.0f - b;
    const int32_t quarter = g_Precision / 4;
    // One centre, four arcs of quarter + 1 points and one closing point. For a precision of 24
    // that is 1 + 28 + 1 = 30. The sum holds only while the precision is a multiple of 4.
    const int32_t count = g_Precision + 6;
    VertexTextured* v = Textured(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, count);
    int32_t n = 0;
    v[n++] = TexturedAt(cx, cy, centre);
    // The signs follow the quadrants of the table: in the first quarter cosine and sine are both
    // positive, which is the corner at right and bottom.
    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int32_t arc = 0; arc < 4; ++arc) {
        const float acx = cx + signs[arc][0] * ax;
        const float acy = cy + signs[arc][1] * ay;
        // Both ends are included, so the angle shared by two quarters is written twice, once
        // around each corner's centre. The gap between those two points is the straight side.
        for (int32_t i = arc * quarter; i <= (arc + 1) * quarter; ++i)
            v[n++] = TexturedAt(acx + a * g_Cos[i], acy + b * g_Sin[i], edge);
    }
    // Repeats the first arc point to close the fan or strip.
    v[n++] = v[1];
    // An outline must not start at the centre, so that slot takes the first arc point and the
    // strip begins with a segment of no length.
    if (outline)
        v[0] = v[1];
}

}  // namespace

void Graphics_InitCircleTable()
{
    GR_Draw_ResetCirclePrecision();
}

void GR_Draw_SetCirclePrecision(int32_t precision)
{
    // Values are rounded down to a multiple of 4, as RoundRect needs equal quarters: 30 becomes
    // 28, and 3 or less becomes 4.
    g_Precision = precision < 4 ? 4 : precision > GR_CIRCLE_PRECISION_MAX ? GR_CIRCLE_PRECISION_MAX : precision & ~3;
    Tables_Build();
}

int32_t GR_Draw_GetCirclePrecision()
{
    return g_Precision;
}

void GR_Draw_ResetCirclePrecision()
{
    g_Precision = GR_CIRCLE_PRECISION_DEFAULT;
    Tables_Build();
}

void GR_Draw_Point(float x, float y)
{
    *Plain(PRIM_POINTLIST, 1) = PlainAt(x + kOffset, y + kOffset, GR_Draw_GetColour());
}

void GR_Draw_PointColour(float x, float y, uint32_t colour)
{
    *Plain(PRIM_POINTLIST, 1) = PlainAt(x + kOffset, y + kOffset, WithDrawAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2)
{
    const uint32_t colour = GR_Draw_GetColour();
    VertexColour* v = Plain(PRIM_LINELIST, 2);
    v[0] = PlainAt(x1 + kOffset, y1 + kOffset, colour);
    v[1] = PlainAt(x2 + kOffset, y2 + kOffset, colour);
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    VertexColour* v = Plain(PRIM_LINELIST, 2);
    v[0] = PlainAt(x1 + kOffset, y1 + kOffset, WithDrawAlpha(c1));
    v[1] = PlainAt(x2 + kOffset, y2 + kOffset, WithDrawAlpha(c2));
}

namespace {

// Draws the line as a four-cornered fan. Ends that coincide draw nothing, since the direction
// would need a division by zero.
void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f)
        return;
    const float half = width / 2.0f;
    // (nx, ny) is perpendicular to the line and half the width long. From (0, 0) to (10, 0) with
    // width 4 it is (0, 2), so the offset sides lie at y = 3 and y = -1.
    const float nx = -dy * half / length;
    const float ny = dx * half / length;
    x1 += kOffset, y1 += kOffset, x2 += kOffset, y2 += kOffset;
    // The corners go around the outline: along one side from start to end, then back along the
    // other. Another order would make the fan cross itself.
    VertexColour* v = Plain(PRIM_TRIANGLEFAN, 4);
    v[0] = PlainAt(x1 + nx, y1 + ny, c1);
    v[1] = PlainAt(x2 + nx, y2 + ny, c2);
    v[2] = PlainAt(x2 - nx, y2 - ny, c2);
    v[3] = PlainAt(x1 - nx, y1 - ny, c1);
}

}  // namespace

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    const uint32_t colour = GR_Draw_GetColour();
    WideLine(x1, y1, x2, y2, width, colour, colour);
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    WideLine(x1, y1, x2, y2, width, WithDrawAlpha(c1), WithDrawAlpha(c2));
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    // The alpha dropped here is put back by WithDrawAlpha in GR_Draw_RectangleColour.
    const uint32_t colour = GR_Draw_GetColour() & 0xFFFFFF;
    GR_Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, outline);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             bool outline)
{
    x2 += kOffset;
    y2 += kOffset;
    // The colours belong to the sorted corners: c1 is at the top left, then clockwise, whichever
    // corners the caller named. Corners at 10 and 20 give the edges 10 and 21.01.
    const float left = std::min(x1, x2);
    const float top = std::min(y1, y2);
    const float right = NudgeWhole(std::max(x1, x2));
    const float bottom = NudgeWhole(std::max(y1, y2));
    const VertexTextured corners[4] = {
        TexturedAt(left, top, WithDrawAlpha(c1)), TexturedAt(right, top, WithDrawAlpha(c2)),
        TexturedAt(right, bottom, WithDrawAlpha(c3)), TexturedAt(left, bottom, WithDrawAlpha(c4))};
    // The fifth vertex repeats the first, which closes the outline; the filled fan shares the same
    // layout.
    VertexTextured* v = Textured(outline ? PRIM_LINESTRIP : PRIM_TRIANGLEFAN, 5);
    for (int i = 0; i < 5; ++i)
        v[i] = corners[i % 4];
    if (!outline)
        return;
    // An outline also gets a point on each corner, so the corner pixels do not depend on how the
    // line strip treats its ends.
    VertexTextured* points = Textured(PRIM_POINTLIST, 4);
    for (int i = 0; i < 4; ++i)
        points[i] = corners[i];
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t colour = GR_Draw_GetColour();
    Triangle(x1, y1, x2, y2, x3, y3, colour, colour, colour, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), outline);
}

void GR_Draw_Circle(float x, float y, float r, bool outline)
{
    const uint32_t colour = GR_Draw_GetColour();
    Ellipse(x - r, y - r, x + r, y + r, colour, colour, outline);
}

void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline)
{
    Ellipse(x - r, y - r, x + r, y + r, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t colour = GR_Draw_GetColour();
    Ellipse(x1, y1, x2, y2, colour, colour, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    Ellipse(x1, y1, x2, y2, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline)
{
    const uint32_t colour = GR_Draw_GetColour();
    RoundRect(x1, y1, x2, y2, rx, ry, colour, colour, outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                             bool outline)
{
    RoundRect(x1, y1, x2, y2, rx, ry, WithDrawAlpha(centre), WithDrawAlpha(edge), outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float dx0 = x2 - x1;
    const float dy0 = y2 - y1;
    const float length = std::sqrt(dx0 * dx0 + dy0 * dy0);
    // Guards the divisions by length below.
    if (length == 0.0f)
        return;
    GR_Draw_Line(x1, y1, x2, y2);
    // The head is never longer than the line itself.
    const float s = std::min(length, size);
    const float dx = dx0 * s / length;
    const float dy = dy0 * s / length;
    // The head's base lies s behind the tip and reaches s / 3 to each side. For a line from (0, 0)
    // to (30, 0) with size 12 the base points are (18, 4) and (18, -4).
    GR_Draw_Triangle(x2 - dx - dy / 3.0f, y2 - dy + dx / 3.0f, x2, y2, x2 - dx + dy / 3.0f, y2 - dy - dx / 3.0f, false);
}

// Two triangles split along the diagonal from bottom left to top right form the light and dark
// edges, and swap colours when the button is down. The rectangle drawn last, in the draw colour,
// covers all but a rim of about two pixels, so it must follow them.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t first = up ? kGraphicsPrimitivesWhite : kGrey;
    const uint32_t second = up ? kGrey : kGraphicsPrimitivesWhite;
    GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, first, first, first, false);
    GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, second, second, second, false);
    GR_Draw_Rectangle(x1 + 2.0f, y1 + 2.0f, x2 - 2.0f, y2 - 2.0f, false);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder)
{
    if (showBack) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        // Drawn here as well as at the end, so that an empty bar with a background still has its
        // border.
        if (showBorder)
            GR_Draw_RectangleColour(x1, y1, x2, y2, kBlack, kBlack, kBlack, kBlack, true);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    // Without this return an empty bar would still show a sliver, because the rectangle's second
    // corner is offset by one.
    if (amount == 0.0f)
        return;
    float left = x1, top = y1, right = x2, bottom = y2;
    // The direction names the side the bar is anchored to: 1 right, 2 top, 3 bottom, anything else
    // left. From 0 to 200 with an amount of 25, the default case ends at 50.
    switch (direction) {
    case 1:
        left = x2 - (x2 - x1) * amount / 100.0f;
        break;
    case 2:
        bottom = y1 + (y2 - y1) * amount / 100.0f;
        break;
    case 3:
        top = y2 - (y2 - y1) * amount / 100.0f;
        break;
    default:
        right = x1 + (x2 - x1) * amount / 100.0f;
        break;
    }
    // Two ramps meet at 50: an amount of 75 merges the middle and maximum colours with factor 0.5,
    // and 25 merges the minimum and middle colours with 0.5.
    const uint32_t colour = amount > 50.0f ? Colour_Merge(midColour, maxColour, (amount - 50.0f) / 50.0f)
                                           : Colour_Merge(minColour, midColour, amount / 50.0f);
    GR_Draw_RectangleColour(left, top, right, bottom, colour, colour, colour, colour, false);
    // Comes after the fill, which would otherwise cover part of it.
    if (showBorder)
        GR_Draw_RectangleColour(x1, y1, x2, y2, kBlack, kBlack, kBlack, kBlack, true);
}
