// Shape builtins: clearing the target, points, lines, rectangles, triangles,
// circles, ellipses, arrows, buttons and health bars, plain and coloured.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"

namespace {

// Turns the arguments of a script call into a call of the matching GR_Draw shape function. No
// state is kept here: the current colour and the circle precision live in the drawing layer, and
// the coloured forms bring their colours as arguments. Arguments are read by position, and each
// extra radius, width or colour moves the ones behind it, so the indices differ between related
// forms. The radius below is for the rounded rectangles whose scripts give none.
constexpr float kRoundRectRadius = 10.0f;

// Outline flags some shapes read as a real: true above 0.
bool RealFlag(const RValue* args, int index)
{
    // Nothing is rounded, so 0.2 counts as true, while 0, negative values and NaN count as false.
    return Arg_GetReal(args, index) > 0.0;
}

void F_DrawClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The top byte is forced to 255, so the clear is opaque whatever the argument held there:
    // 0x0000FF becomes 0xFF0000FF.
    GR_Draw_Clear(C(args, 0) | 0xFF000000u);
}

void F_DrawClearAlpha(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Here the alpha is an argument of its own, so nothing is forced into the colour.
    GR_Draw_ClearAlpha(C(args, 0), F(args, 1));
}

void F_DrawPoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Point(F(args, 0), F(args, 1));
}

void F_DrawLine(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawLineWidth(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

void F_DrawRectangle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The plain rectangle has no drawer of its own: it uses the four-colour one with the current
    // colour in each place. The word is passed whole, with the alpha in its top byte.
    const uint32_t colour = GR_Draw_GetColour();
    GR_Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), colour, colour, colour, colour, B(args, 4));
}

void F_DrawRoundrect(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The same radius is given for both axes, so the corners are quarter circles of 10 units.
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRectRadius, kRoundRectRadius, B(args, 4));
}

void F_DrawRoundrectExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The two radii take arguments 4 and 5, which moves the outline flag to 6. It is read as a
    // real here, unlike the flag of F_DrawRoundrect.
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), RealFlag(args, 6));
}

void F_DrawTriangle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Arguments 0 to 5 are three points as x and y pairs, and the flag after them is read as a
    // real.
    GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), RealFlag(args, 6));
}

void F_DrawCircle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), B(args, 3));
}

void F_DrawEllipse(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}

void F_DrawArrow(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

void F_DrawButton(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}

void F_DrawHealthbar(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The two end colours are read first because the middle colour below is made from them.
    const uint32_t minColour = C(args, 6);
    const uint32_t maxColour = C(args, 7);
    // The drawer wants three bar colours but scripts give only two. The middle one is the merge of
    // both at 0.5, halfway between them, and goes between the two in the call. Argument 5 is a
    // separate colour, passed before these three.
    GR_Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), minColour,
                      Colour_Merge(minColour, maxColour, 0.5), maxColour, Arg_GetInt32(args, 8), B(args, 9),
                      B(args, 10));
}

void F_DrawPointColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_PointColour(F(args, 0), F(args, 1), C(args, 2));
}

void F_DrawLineColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_LineColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5));
}

void F_DrawLineWidthColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The width is argument 4, so the colours start at 5, one later than in F_DrawLineColour.
    GR_Draw_LineWidthColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), C(args, 6));
}

void F_DrawRectangleColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The same drawer as F_DrawRectangle uses, now with four colours from arguments 4 to 7, which
    // moves the flag from 4 to 8.
    GR_Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), C(args, 6),
                            C(args, 7), B(args, 8));
}

void F_DrawRoundrectColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRectRadius, kRoundRectRadius,
                            C(args, 4), C(args, 5), B(args, 6));
}

void F_DrawRoundrectColourExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The radii come before the colours, so the colours are arguments 6 and 7 here but 4 and 5 in
    // F_DrawRoundrectColour.
    GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                            C(args, 7), B(args, 8));
}

void F_DrawTriangleColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // One colour for each of the three points follows the coordinates. The flag at 9 is not read
    // through RealFlag, as the one of F_DrawTriangle is.
    GR_Draw_TriangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                           C(args, 7), C(args, 8), B(args, 9));
}

void F_DrawCircleColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_CircleColour(F(args, 0), F(args, 1), F(args, 2), C(args, 3), C(args, 4), B(args, 5));
}

void F_DrawEllipseColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_EllipseColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), B(args, 6));
}

void F_DrawGetCirclePrecision(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GR_Draw_GetCirclePrecision());
}

void F_DrawSetCirclePrecision(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The number is passed on as given; no range is applied here.
    GR_Draw_SetCirclePrecision(Arg_GetInt32(args, 0));
}

}  // namespace

// The number in each row is the argument count and has to cover the highest index its function
// reads: F_DrawHealthbar reads up to argument 10, so its row says 11.
const BuiltinRow kGraphicsShapesRows[] = {
    {"draw_clear", F_DrawClear, 1, 0},          {"draw_clear_alpha", F_DrawClearAlpha, 2, 0},
    {"draw_point", F_DrawPoint, 2, 0},          {"draw_line", F_DrawLine, 4, 0},
    {"draw_line_width", F_DrawLineWidth, 5, 0}, {"draw_rectangle", F_DrawRectangle, 5, 0},
    {"draw_roundrect", F_DrawRoundrect, 5, 0},  {"draw_roundrect_ext", F_DrawRoundrectExt, 7, 0},
    {"draw_triangle", F_DrawTriangle, 7, 0},    {"draw_circle", F_DrawCircle, 4, 0},
    {"draw_ellipse", F_DrawEllipse, 5, 0},      {"draw_arrow", F_DrawArrow, 5, 0},
    {"draw_button", F_DrawButton, 5, 0},        {"draw_healthbar", F_DrawHealthbar, 11, 0},
};
const std::span<const BuiltinRow> g_GraphicsShapesRows = kGraphicsShapesRows;

// A table of its own because the path row is registered between the plain and the coloured shapes.
// Each coloured shape has two rows, one for each spelling, that must keep the same function and
// count.
const BuiltinRow kGraphicsShapesColourRows[] = {
    {"draw_point_color", F_DrawPointColour, 3, 0},
    {"draw_point_colour", F_DrawPointColour, 3, 0},
    {"draw_line_color", F_DrawLineColour, 6, 0},
    {"draw_line_colour", F_DrawLineColour, 6, 0},
    {"draw_line_width_color", F_DrawLineWidthColour, 7, 0},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7, 0},
    {"draw_rectangle_color", F_DrawRectangleColour, 9, 0},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9, 0},
    {"draw_roundrect_color", F_DrawRoundrectColour, 7, 0},
    {"draw_roundrect_colour", F_DrawRoundrectColour, 7, 0},
    {"draw_roundrect_color_ext", F_DrawRoundrectColourExt, 9, 0},
    {"draw_roundrect_colour_ext", F_DrawRoundrectColourExt, 9, 0},
    {"draw_triangle_color", F_DrawTriangleColour, 10, 0},
    {"draw_triangle_colour", F_DrawTriangleColour, 10, 0},
    {"draw_circle_color", F_DrawCircleColour, 6, 0},
    {"draw_circle_colour", F_DrawCircleColour, 6, 0},
    {"draw_ellipse_color", F_DrawEllipseColour, 7, 0},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7, 0},
    {"draw_get_circle_precision", F_DrawGetCirclePrecision, 0, 0},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1, 0},
};
const std::span<const BuiltinRow> g_GraphicsShapesColourRows = kGraphicsShapesColourRows;
