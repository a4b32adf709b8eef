// The platform family's display builtins: the screen's density, the GUI
// layer's size and scale, and the application surface's switches.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Function_Checked.h"
#include "Files/Function/Vexa/Vexa_Rows.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/GUI_View.h"
#include "Files/Room/WindowView.h"
#include "Window/WindowPlatform.h"

namespace {

// Only a projection the draw stage has set up is brought up to date; the next
// GUI pass builds it from the settings anyway.
void UpdateGUIProjection()
{
    if (g_DrawingGUI)
        GUI_UpdateProjection();
}

// Shared by both GUI setters, so that a scale or offset from an earlier display_set_gui_maximise
// does not survive the next call of either. GUI_NO_OFFSET marks an offset nobody has set.
void ResetGUISettings(DrawStageState& stage)
{
    stage.guiOffsetX = GUI_NO_OFFSET;
    stage.guiOffsetY = GUI_NO_OFFSET;
    stage.guiScaleX = 1.0f;
    stage.guiScaleY = 1.0f;
}

void F_DisplayGetDpiX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Display_GetDPIX());
}

void F_DisplayGetDpiY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Display_GetDPIY());
}

// Turns maximising off again, as the last of the two setters called decides the mode. A missing
// width or height is stored as -1, which the getters take as "use the application surface's size":
// a call with only 640 reads back as 640 by the application surface's height.
void F_DisplaySetGuiSize(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    DrawStageState& stage = g_DrawStage;
    stage.guiWidth = argc > 0 ? Arg_GetIndex(args, 0) : -1;
    stage.guiHeight = argc > 1 ? Arg_GetIndex(args, 1) : -1;
    stage.guiMaximise = false;
    ResetGUISettings(stage);
    // Comes after every setting is written, since a GUI pass in progress rebuilds its projection
    // from them here.
    UpdateGUIProjection();
    Result_SetReal(result, 0.0);
}

void F_DisplayGetGuiWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    const int32_t width = g_DrawStage.guiWidth;
    // A stored 0 counts as a set size; only negative values fall back to the application surface.
    Result_SetReal(result, double(width >= 0 ? width : g_Surfaces.applicationWidth));
}

void F_DisplayGetGuiHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    const int32_t height = g_DrawStage.guiHeight;
    Result_SetReal(result, double(height >= 0 ? height : g_Surfaces.applicationHeight));
}

// Drops any fixed size, so the size getters report the application surface until
// display_set_gui_size is called again.
void F_DisplaySetGuiMaximise(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    DrawStageState& stage = g_DrawStage;
    stage.guiMaximise = true;
    stage.guiWidth = -1;
    stage.guiHeight = -1;
    ResetGUISettings(stage);
    // Exactly two arguments, both -1, mean the defaults just restored. With any other count, -1 is
    // stored as an ordinary value.
    const bool defaults = argc == 2 && Arg_GetReal(args, 0) == -1.0 && Arg_GetReal(args, 1) == -1.0;
    if (!defaults) {
        // This is the script's argument order: both scales, then both offsets. Arguments left out
        // keep their reset values, so (2, 2, 10) sets both scales to 2 and the x offset to 10, and
        // leaves the y offset at GUI_NO_OFFSET.
        float* const settings[] = {&stage.guiScaleX, &stage.guiScaleY, &stage.guiOffsetX, &stage.guiOffsetY};
        for (int i = 0; i < argc && i < 4; ++i)
            *settings[i] = Arg_GetFloat(args, i);
    }
    UpdateGUIProjection();
}

void F_LxlReleaseMode(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The sense is inverted: release mode on means checked builtins off. No argument reads as 0
    // and so turns the checks on.
    Runner_SetCheckedBuiltins((argc > 0 ? Arg_GetReal(args, 0) : 0.0) < 0.5);
}

void F_ApplicationSurfaceDrawEnable(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Anything up to and including 0.5 switches automatic drawing off, as does a call without
    // arguments.
    g_DrawStage.appSurfaceAutoDraw = argc > 0 && Arg_GetReal(args, 0) > 0.5;
}

void F_ApplicationGetPosition(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    const AppSurfaceRect rect = Window_GetAppSurfaceRect();
    // The array holds the edges in the order left, top, right, bottom, not a width and height.
    Array_CreateFromReals(result, {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
}

// Saves the surface's size only while it is still enabled, so disabling it twice does not
// overwrite the remembered size with a later one. The flag must be written last, because the check
// above it needs the old state.
void F_ApplicationSurfaceEnable(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    DrawStageState& stage = g_DrawStage;
    // The size in use when the surface comes back.
    if (stage.appSurfaceEnabled) {
        stage.restoreWidth = g_Surfaces.applicationWidth;
        stage.restoreHeight = g_Surfaces.applicationHeight;
    }
    stage.appSurfaceEnabled = argc > 0 && Arg_GetReal(args, 0) > 0.5;
}

void F_ApplicationSurfaceIsEnabled(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, g_DrawStage.appSurfaceEnabled ? 1.0 : 0.0);
}

// Both spellings of maximise lead to the same function.
const BuiltinRow kVexaDisplayRows[] = {
    {"display_get_dpi_x", F_DisplayGetDpiX, 0, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2, 0},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, 0},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, 2, 0},
};

const BuiltinRow kVexaSurfaceRows[] = {
    {"lxl_release_mode", F_LxlReleaseMode, 1, 0},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, 0},
    {"application_get_position", F_ApplicationGetPosition, 0, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1, 0},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, 0},
};

}  // namespace

// Two tables, because VexaFunctions_Init adds them at different points: the display rows before
// the device rows, the surface rows only after the analytics rows and a stub block.
const std::span<const BuiltinRow> g_VexaDisplayRows = kVexaDisplayRows;
const std::span<const BuiltinRow> g_VexaSurfaceRows = kVexaSurfaceRows;
