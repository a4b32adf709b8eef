// Draw state, shape and user-primitive builtins: each reads its arguments
// and calls one drawing core.
#include <algorithm>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Function_ArgReaders.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/WindowView.h"

namespace {

// The vector-sprite anti-aliasing switch and level, and the skeleton
// drawer's blend-mode switch.
bool g_SwfAntiAlias = true;
// F_DrawSetSwfAALevel keeps this between 0 and 1.
float g_SwfAntiAliasLevel = 1.0f;
bool g_SkeletonBlendModes = true;

// Corner radius on both axes for the plain round rectangles. The Ext builtins take theirs from
// arguments 4 and 5.
constexpr float kRoundRectRadius = 10.0f;

// The shape flags are read through this, apart from those of F_DrawRoundrectExt and
// F_DrawTriangle, which use RealFlag.
bool B(const RValue* args, int index)
{
    return Arg_GetBool(args, index);
}

// Outline flags some shapes read as a real: true above 0.
bool RealFlag(const RValue* args, int index)
{
    // A value of 0.25 counts as set, while -1 does not.
    return Arg_GetReal(args, index) > 0.0;
}

// The back-buffer pixel under a room position of the view being drawn.
uint32_t PixelAt(const RValue* args)
{
    int32_t x;
    int32_t y;
    // The view being drawn decides the mapping, so the same room position can lead to a different
    // pixel in another view. The call fills x and y, which hold nothing before it.
    Window_FromViewPosition(g_DrawStage.viewCurrent, float(Arg_GetReal(args, 0)), float(Arg_GetReal(args, 1)), &x,
                            &y);
    return GR_D3D_GetScreenPixel(x, y);
}

}  // namespace

void F_DrawSetColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_SetColour(C(args, 0));
}

void F_DrawGetColour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The current colour carries its alpha in the top byte. The mask removes it, so 0x80FF0000
    // comes back as 0xFF0000, and F_DrawGetAlpha returns the part cut off here.
    Result_SetReal(result, GR_Draw_GetColour() & 0xFFFFFF);
}

void F_DrawSetAlpha(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_SetAlpha(F(args, 0));
}

void F_DrawGetAlpha(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Alpha is held as one byte, so it comes back in steps of 1/255. A byte of 128 gives about
    // 0.502, and a script should not expect the exact number it set.
    Result_SetReal(result, double(GR_Draw_GetColour() >> 24) / 255.0);
}

void F_DrawSetCirclePrecision(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_SetCirclePrecision(Arg_GetInt32(args, 0));
}

void F_DrawGetCirclePrecision(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GR_Draw_GetCirclePrecision());
}

void F_DrawClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Forces the top byte to 255 so that the clear is opaque whatever the script's colour holds
    // there. F_DrawClearAlpha is the call that takes an alpha.
    GR_Draw_Clear(C(args, 0) | 0xFF000000u);
}

void F_DrawClearAlpha(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_ClearAlpha(C(args, 0), F(args, 1));
}

void F_DrawEnableDrawEvent(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Sets a shared switch that stays as it is until the next call.
    Draw_EventsEnabled = B(args, 0);
}

void F_DrawEnableSwfAA(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_SwfAntiAlias = B(args, 0);
}

void F_DrawSetSwfAALevel(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Clamped before it is stored, so 1.7 is kept as 1 and F_DrawGetSwfAALevel then returns 1, not
    // the number passed in.
    g_SwfAntiAliasLevel = std::clamp(F(args, 0), 0.0f, 1.0f);
}

void F_DrawGetSwfAALevel(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, g_SwfAntiAliasLevel);
}

void F_DrawEnableSkeletonBlendmodes(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_SkeletonBlendModes = B(args, 0);
    // This switch gives -1 as its result, where the other enable builtins here leave theirs
    // untouched. The state itself is read with F_DrawGetEnableSkeletonBlendmodes.
    Result_SetReal(result, -1.0);
}

void F_DrawGetEnableSkeletonBlendmodes(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, g_SkeletonBlendModes ? 1.0 : 0.0);
}

void F_ShaderEnableCornerId(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_CornerIdEnabled = B(args, 0);
}

void F_DrawGetPixel(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Leaves only the three colour channels, so the result can be compared with a colour made by
    // F_MakeColourRGB.
    Result_SetReal(result, PixelAt(args) & 0xFFFFFF);
}

void F_DrawGetPixelExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Keeps the top byte that F_DrawGetPixel masks off, so a script has to mask it before
    // comparing plain colours.
    Result_SetReal(result, PixelAt(args));
}

void F_DrawPoint(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Point(F(args, 0), F(args, 1));
}

void F_DrawPointColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_PointColour(F(args, 0), F(args, 1), C(args, 2));
}

void F_DrawLine(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawLineColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_LineColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5));
}

void F_DrawLineWidth(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

void F_DrawLineWidthColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_LineWidthColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), C(args, 6));
}

void F_DrawRectangle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Read once and given to all four corners, so the plain rectangle shares the core of the
    // four-colour one. The value still has its alpha byte.
    const uint32_t colour = GR_Draw_GetColour();
    GR_Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), colour, colour, colour, colour,
                            B(args, 4));
}

void F_DrawRectangleColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Arguments 4 to 7 are the corner colours, handed on in script order, which moves the flag to
    // argument 8.
    GR_Draw_RectangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), C(args, 6),
                            C(args, 7), B(args, 8));
}

void F_DrawRoundrect(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The same radius goes in twice, once for each axis, which gives evenly rounded corners.
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRectRadius, kRoundRectRadius,
                      B(args, 4));
}

void F_DrawRoundrectColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), kRoundRectRadius, kRoundRectRadius,
                            C(args, 4), C(args, 5), B(args, 6));
}

void F_DrawRoundrectExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The flag goes through RealFlag, while the colour version below reads its own with B.
    // Swapping one reader for the other can change how a fractional or negative flag is taken.
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), RealFlag(args, 6));
}

void F_DrawRoundrectColourExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_RoundRectColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                            C(args, 7), B(args, 8));
}

void F_DrawCircle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), B(args, 3));
}

void F_DrawCircleColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The two colours push the flag from argument 3 to argument 5 compared with F_DrawCircle.
    GR_Draw_CircleColour(F(args, 0), F(args, 1), F(args, 2), C(args, 3), C(args, 4), B(args, 5));
}

void F_DrawEllipse(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), B(args, 4));
}

void F_DrawEllipseColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_EllipseColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), B(args, 6));
}

void F_DrawTriangle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Three corner points take arguments 0 to 5. The flag is a real here but a truth value in
    // F_DrawTriangleColour.
    GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), RealFlag(args, 6));
}

void F_DrawTriangleColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_TriangleColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                           C(args, 7), C(args, 8), B(args, 9));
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
    // Both end colours go into locals because each is needed twice, once as itself and once for
    // the blend.
    const uint32_t minColour = C(args, 6);
    const uint32_t maxColour = C(args, 7);
    // The core wants a middle colour that scripts do not supply, so it is made by merging the two
    // end colours at 0.5. The three then go in as minimum, middle and maximum, an order that must
    // be kept.
    GR_Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), minColour,
                      Colour_Merge(minColour, maxColour, 0.5), maxColour, Arg_GetInt32(args, 8), B(args, 9),
                      B(args, 10));
}

void F_DrawPrimitiveBegin(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The -1 takes the place of the texture, telling the core that this primitive has none.
    GR_Draw_PrimitiveBegin(Arg_GetInt32(args, 0), -1);
}

void F_DrawPrimitiveBeginTexture(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The texture argument is a pointer, passed as a 64-bit integer so that it fits the same
    // parameter as the -1 of the untextured call without being cut short.
    GR_Draw_PrimitiveBegin(Arg_GetInt32(args, 0), int64_t(Arg_GetPointer(args, 1)));
}

// The vertex builtins name no primitive, so they rely on the one begun before them and belong
// between a begin call and F_DrawPrimitiveEnd.
void F_DrawVertex(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_Vertex(F(args, 0), F(args, 1));
}

void F_DrawVertexColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Colour and the float after it are given for this vertex, so vertices of one primitive can
    // differ.
    GR_Draw_VertexColour(F(args, 0), F(args, 1), C(args, 2), F(args, 3));
}

void F_DrawVertexTexture(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawVertexTextureColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Position comes first, then the texture coordinates, then colour with its float, so the
    // colour moves to argument 4 from argument 2 in F_DrawVertexColour.
    GR_Draw_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), F(args, 5));
}

void F_DrawPrimitiveEnd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Takes no arguments, as it ends whatever primitive is currently open.
    GR_Draw_PrimitiveEnd();
}
