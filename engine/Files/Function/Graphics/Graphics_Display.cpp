// The display: its size and refresh rate, the display reset, the mouse on
// the desktop, and the frame timing method and sleep margin.
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Run/FramePacing.h"
#include "Platform/Support_Various.h"

namespace {

// The desktop size taken from the output; without one (offscreen, or before
// the graphics start) the monitor holding the window.
void DisplaySize(int32_t* width, int32_t* height)
{
    *width = GR_D3D_GetDesktopWidth();
    *height = GR_D3D_GetDesktopHeight();
    // One unusable dimension is enough to replace both, so width and height come from the same
    // source: 1920 by 0 is discarded whole.
    if (*width <= 0 || *height <= 0)
        GR_D3D_GetMonitorSize(width, height);
}

void F_DisplayGetWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    int32_t width = 0, height = 0;
    // DisplaySize writes both dimensions, so each getter passes two variables and uses one.
    DisplaySize(&width, &height);
    Result_SetReal(result, width);
}

void F_DisplayGetHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    int32_t width = 0, height = 0;
    DisplaySize(&width, &height);
    Result_SetReal(result, height);
}

void F_DisplayGetFrequency(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GR_D3D_GetMonitorRefreshRate());
}

void F_DisplayGetOrientation(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The orientation is a fixed 0; no display is asked.
    Result_SetReal(result, 0.0);
}

void F_DisplayReset(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Both arguments are passed on as a request, and the builtin sets no result.
    Graphics_RequestDisplayReset(Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}

void F_DisplayMouseGetX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GR_D3D_GetCursorX());
}

void F_DisplayMouseGetY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GR_D3D_GetCursorY());
}

void F_DisplayMouseSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_D3D_SetCursorPos(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// display_set_windows_alternate_sync and display_set_ui_visibility.
void F_DisplayIgnored(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The argument is not read and nothing changes; the fixed 0 lets scripts that call these two
    // builtins carry on.
    Result_SetReal(result, 0.0);
}

void F_DisplaySetTimingMethod(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Frame_SetTimingMethod(Arg_GetInt32(args, 0));
}

void F_DisplayGetTimingMethod(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The method is asked of the frame timing code each time, so this file holds no copy that
    // could go stale.
    Result_SetReal(result, Frame_GetTimingMethod());
}

void F_DisplaySetSleepMargin(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The margin goes straight into a shared global as an integer. F_DisplayGetSleepMargin reads
    // the same variable, so it also shows a value that other code has put there.
    g_SleepMargin = Arg_GetInt32(args, 0);
}

void F_DisplayGetSleepMargin(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, g_SleepMargin);
}

// The size, refresh rate and mouse rows form one table and the timing rows another, each with its
// own span, so a registrar can add them separately.
const BuiltinRow kGraphicsDisplayRows[] = {
    {"display_get_width", F_DisplayGetWidth, 0, 0},
    {"display_get_height", F_DisplayGetHeight, 0, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0, 0},
    {"display_reset", F_DisplayReset, 2, 0},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2, 0},
};

// The first two names share the handler that ignores its argument, yet their rows still state one
// argument, so scripts call them with a value. The other rows state as many arguments as their
// handlers read.
const BuiltinRow kGraphicsDisplayTimingRows[] = {
    {"display_set_windows_alternate_sync", F_DisplayIgnored, 1, 0},
    {"display_set_ui_visibility", F_DisplayIgnored, 1, 0},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1, 0},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1, 0},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0, 0},
};

}  // namespace

// Both spans view static arrays that cannot be named outside this file, so the spans are the way
// to reach the rows from elsewhere.
const std::span<const BuiltinRow> g_GraphicsDisplayRows = kGraphicsDisplayRows;
const std::span<const BuiltinRow> g_GraphicsDisplayTimingRows = kGraphicsDisplayTimingRows;
