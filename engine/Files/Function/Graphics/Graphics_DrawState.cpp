// Draw-state builtins: the draw-event switch, the screen saved and read
// back, and the colour and alpha of drawing.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Surface/Graphics_SurfaceSave.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/WindowView.h"

namespace {

// The back-buffer pixel under a room position of the view being drawn.
uint32_t PixelAt(const RValue* args)
{
    int32_t x;
    int32_t y;
    // The position is read against g_DrawStage.viewCurrent, so the same arguments can name another
    // pixel while another view is being drawn.
    Window_FromViewPosition(g_DrawStage.viewCurrent, float(Arg_GetReal(args, 0)), float(Arg_GetReal(args, 1)), &x, &y);
    return GR_D3D_GetScreenPixel(x, y);
}

void F_DrawEnableDrawEvent(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Draw_EventsEnabled = B(args, 0);
}

void F_ScreenSave(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const AppSurfaceRect rect = Window_GetAppSurfaceRect();
    // The rectangle holds edges but Screen_SaveRect takes a size, hence the subtractions: left 10
    // and right 650 give a width of 640.
    Screen_SaveRect(Arg_GetString(args, 0), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void F_ScreenSavePart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ScreenRect rect;
    rect.x = I(args, 1);
    rect.y = I(args, 2);
    rect.width = I(args, 3);
    rect.height = I(args, 4);
    // The clip works on rect in place, so the values saved are those after it. When it returns
    // false nothing is saved and the string argument is not read.
    if (Screen_ClipRect(&rect, DrawStage_WindowWidth(), DrawStage_WindowHeight()))
        Screen_SaveRect(Arg_GetString(args, 0), rect.x, rect.y, rect.width, rect.height);
}

void F_DrawGetPixel(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The mask drops the top byte, so 0xFF102030 is returned as 0x102030.
    Result_SetReal(result, PixelAt(args) & 0xFFFFFF);
}

void F_DrawGetPixelExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // All 32 bits are kept. The value is unsigned, so a set top bit gives a large positive real:
    // 0xFF000000 becomes 4278190080.
    Result_SetReal(result, PixelAt(args));
}

void F_DrawSetColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_SetColour(C(args, 0));
}

void F_DrawGetColour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The colour word carries the alpha in its top byte, which F_DrawGetAlpha reads, so it is
    // masked off here.
    Result_SetReal(result, GR_Draw_GetColour() & 0xFFFFFF);
}

void F_DrawSetAlpha(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Draw_SetAlpha(F(args, 0));
}

void F_DrawGetAlpha(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The alpha comes back in steps of 1/255 because it is held as a byte: a top byte of 128 gives
    // about 0.502, not 0.5.
    Result_SetReal(result, double(GR_Draw_GetColour() >> 24) / 255.0);
}

}  // namespace

// A table of one row, apart from the draw-state rows because the registrar adds the display timing
// and window rows between the two.
const BuiltinRow kGraphicsDrawEventRows[] = {
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1, 0},
};

// The color and colour spellings are separate rows that share one function.
const BuiltinRow kGraphicsDrawStateRows[] = {
    {"screen_save", F_ScreenSave, 1, 0},        {"screen_save_part", F_ScreenSavePart, 5, 0},
    {"draw_getpixel", F_DrawGetPixel, 2, 0},    {"draw_getpixel_ext", F_DrawGetPixelExt, 2, 0},
    {"draw_set_color", F_DrawSetColour, 1, 0},  {"draw_set_colour", F_DrawSetColour, 1, 0},
    {"draw_set_alpha", F_DrawSetAlpha, 1, 0},   {"draw_get_color", F_DrawGetColour, 0, 0},
    {"draw_get_colour", F_DrawGetColour, 0, 0}, {"draw_get_alpha", F_DrawGetAlpha, 0, 0},
};
const std::span<const BuiltinRow> g_GraphicsDrawEventRows = kGraphicsDrawEventRows;
const std::span<const BuiltinRow> g_GraphicsDrawStateRows = kGraphicsDrawStateRows;
