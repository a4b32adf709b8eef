// The game window: fullscreen, caption, cursor, colour, size limits,
// position and size, the displays it can lie on, and the mouse in window and
// room coordinates. Setters the platform has no use for do nothing.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Room/Room.h"
#include "Files/Room/WindowView.h"
#include "Platform/MemoryManager.h"
#include "Window/WindowCaption.h"
#include "Window/WindowDisplay.h"
#include "Window/WindowRequests.h"

namespace {

// Script calls about the window are passed on to the Window_ functions, which hold the state;
// nothing is kept here. Setters convert their arguments by position and leave the result
// untouched, and getters write one real, string or array into it. Names without an effect on this
// platform share two common handlers, one that does nothing and one that gives 0. Mouse positions
// come in three forms: in the window, in one given view, and in the room. The constant is the
// number of reals that describe one visible rectangle.
constexpr int32_t kRectValues = 8;

// Setters that change nothing on this platform, and getters that always give 0.
void F_WindowIgnored(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) { }

// Its rows pair with setters bound to F_WindowIgnored, so a script that turns the border on still
// reads 0 from window_get_showborder.
void F_WindowZero(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, 0.0);
}

void F_WindowGetVisible(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Truth values reach scripts as the reals 1 and 0. Unlike the other getters whose setter is
    // ignored, this one asks the window itself.
    Result_SetReal(result, Window_IsVisible() ? 1.0 : 0.0);
}

void F_WindowSetFullscreen(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Window_SetFullscreen(Arg_GetBool(args, 0));
}

void F_WindowGetFullscreen(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_GetFullscreen() ? 1.0 : 0.0);
}

void F_WindowSetCaption(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Window_SetCaption(Arg_GetString(args, 0));
}

void F_WindowGetCaption(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetString(result, Window_GetCaption());
}

void F_WindowSetCursor(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Window_SetCursor(Arg_GetInt32(args, 0));
}

void F_WindowGetCursor(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_GetCursor());
}

void F_WindowSetColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The cast keeps the 32 bits of the integer, so an argument of -1 arrives as 0xFFFFFFFF.
    Window_SetColour(uint32_t(Arg_GetInt32(args, 0)));
}

void F_WindowGetColour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_GetColour());
}

void F_WindowSetMinWidth(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Window_SetMinWidth(Arg_GetInt32(args, 0));
}

void F_WindowSetMaxWidth(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Window_SetMaxWidth(Arg_GetInt32(args, 0));
}

void F_WindowSetMinHeight(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Window_SetMinHeight(Arg_GetInt32(args, 0));
}

void F_WindowSetMaxHeight(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Window_SetMaxHeight(Arg_GetInt32(args, 0));
}

void F_WindowSetPosition(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Window_SetPosition(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_WindowSetSize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Window_SetSize(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_WindowSetRectangle(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Passes position and size in one call, where F_WindowSetPosition and F_WindowSetSize each
    // pass one pair.
    Window_SetRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

void F_WindowCenter(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Window_Center();
}

void F_WindowGetX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_GetX());
}

void F_WindowGetY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_GetY());
}

void F_WindowGetWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_GetClientWidth());
}

void F_WindowGetHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_GetClientHeight());
}

void F_WindowGetVisibleRects(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Window_GetVisibleRects stores the address of its buffer here, and this function then owns
    // the buffer and has to free it.
    double* rects = nullptr;
    // The count is in rectangles, not in reals, and has to be scaled before it can serve as an
    // array length.
    const int32_t count = Window_GetVisibleRects(Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                                                 Arg_GetReal(args, 3), &rects);
    // Two rectangles give one flat array of 2 * 8 = 16 reals. The array has to be built before the
    // buffer is freed, because it is filled from it.
    Array_CreateFromReals(result, rects, count * kRectValues);
    // The buffer goes back through the memory manager, so Window_GetVisibleRects has to allocate
    // it there as well.
    MemoryManager_Free(rects);
}

void F_WindowMouseGetX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_GetMouseX());
}

void F_WindowMouseGetY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Window_GetMouseY());
}

void F_WindowMouseSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The only mouse setter with an effect: the rows for window_view_mouse_set and
    // window_views_mouse_set are bound to F_WindowIgnored.
    Window_SetMousePosition(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_WindowViewMouseGetX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The argument picks the view and is handed on as given; the window and room forms of this
    // getter take no argument.
    Result_SetReal(result, Window_ViewMouseX(Arg_GetInt32(args, 0)));
}

void F_WindowViewMouseGetY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Window_ViewMouseY(Arg_GetInt32(args, 0)));
}

// Without a room the position in the window itself.
void F_WindowViewsMouseGetX(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Room_Current is null when there is no room, and the test keeps Window_GetMouseRoomX from
    // being asked for a room position then.
    Result_SetReal(result, Room_Current ? Window_GetMouseRoomX(0) : Window_GetMouseX());
}

void F_WindowViewsMouseGetY(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Room_Current ? Window_GetMouseRoomY(0) : Window_GetMouseY());
}

// Rows bound to F_WindowIgnored still state the argument count of their own call, such as 3 for
// window_view_mouse_set, although the handler reads none. For the other rows the count has to
// cover the highest index read. The color and colour names share handlers.
const BuiltinRow kGraphicsWindowRows[] = {
    {"window_set_visible", F_WindowIgnored, 1, 0},
    {"window_get_visible", F_WindowGetVisible, 0, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1, 0},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0, 0},
    {"window_set_showborder", F_WindowIgnored, 1, 0},
    {"window_get_showborder", F_WindowZero, 0, 0},
    {"window_set_showicons", F_WindowIgnored, 1, 0},
    {"window_get_showicons", F_WindowZero, 0, 0},
    {"window_set_stayontop", F_WindowIgnored, 1, 0},
    {"window_get_stayontop", F_WindowZero, 0, 0},
    {"window_set_sizeable", F_WindowIgnored, 1, 0},
    {"window_get_sizeable", F_WindowZero, 0, 0},
    {"window_set_caption", F_WindowSetCaption, 1, 0},
    {"window_get_caption", F_WindowGetCaption, 0, 0},
    {"window_set_cursor", F_WindowSetCursor, 1, 0},
    {"window_get_cursor", F_WindowGetCursor, 0, 0},
    {"window_set_color", F_WindowSetColour, 1, 0},
    {"window_set_colour", F_WindowSetColour, 1, 0},
    {"window_get_color", F_WindowGetColour, 0, 0},
    {"window_get_colour", F_WindowGetColour, 0, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1, 0},
    {"window_set_max_width", F_WindowSetMaxWidth, 1, 0},
    {"window_set_min_height", F_WindowSetMinHeight, 1, 0},
    {"window_set_max_height", F_WindowSetMaxHeight, 1, 0},
    {"window_set_position", F_WindowSetPosition, 2, 0},
    {"window_set_size", F_WindowSetSize, 2, 0},
    {"window_set_rectangle", F_WindowSetRectangle, 4, 0},
    {"window_center", F_WindowCenter, 0, 0},
    {"window_default", F_WindowIgnored, 0, 0},
    {"window_get_x", F_WindowGetX, 0, 0},
    {"window_get_y", F_WindowGetY, 0, 0},
    {"window_get_width", F_WindowGetWidth, 0, 0},
    {"window_get_height", F_WindowGetHeight, 0, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4, 0},
    {"window_mouse_get_x", F_WindowMouseGetX, 0, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0, 0},
    {"window_mouse_set", F_WindowMouseSet, 2, 0},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1, 0},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1, 0},
    {"window_view_mouse_set", F_WindowIgnored, 3, 0},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0, 0},
    {"window_views_mouse_set", F_WindowIgnored, 2, 0},
};

}  // namespace

// The table itself is private to the unnamed namespace, so this span is the way other code reaches
// it.
const std::span<const BuiltinRow> g_GraphicsWindowRows = kGraphicsWindowRows;
