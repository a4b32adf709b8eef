// The views of a stored room: whether views are used, each view's port and
// visibility, and the camera each view shows (cameras exist from version 2).
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"

namespace {

// A view of a stored room; null for an unknown room or a view outside 0-7.
RoomView* RoomViewAt(int32_t index, int32_t view)
{
    CRoom* room = Room_Get(index);
    // The room is tested first, so a null room is not dereferenced. Views 0 and 7 pass, -1 and 8
    // give null. The pointer leads into the room itself, so writes through it change the stored
    // room.
    return room && view >= 0 && view < ROOM_VIEWS ? &room->views[view] : nullptr;
}

// The view named by arguments 0 and 1, for a builtin that reads no other.
RoomView* RoomViewArg(const RValue* args)
{
    // Read in a statement of its own because C++ does not fix the order in which call arguments
    // are evaluated; nested in one call, the view could be read before the room.
    const int32_t index = Arg_GetInt32(args, 0);
    return RoomViewAt(index, Arg_GetInt32(args, 1));
}

void F_RoomSetViewport(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // All seven arguments are converted before the view is looked up, so the fields below are
    // written together or not at all.
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t number = Arg_GetInt32(args, 1);
    const bool visible = Arg_GetBool(args, 2);
    const int32_t xport = Arg_GetInt32(args, 3);
    const int32_t yport = Arg_GetInt32(args, 4);
    const int32_t wport = Arg_GetInt32(args, 5);
    const int32_t hport = Arg_GetInt32(args, 6);
    RoomView* view = RoomViewAt(index, number);
    if (!view)
        return;
    view->visible = visible;
    view->xport = xport;
    view->yport = yport;
    view->wport = wport;
    view->hport = hport;
}

void F_RoomGetViewport(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const RoomView* view = RoomViewArg(args);
    if (!view) {
        // An unknown view gives five zeros, so a script can index the array without testing it
        // first. It looks the same as a hidden view with an empty port at 0, 0.
        Array_CreateFromReals(result, {0.0, 0.0, 0.0, 0.0, 0.0});
        return;
    }
    // The order is that of room_set_viewport's arguments 2 to 6: element 0 is the visibility,
    // element 4 the height of the port.
    Array_CreateFromReals(result,
                          {view->visible ? 1.0 : 0.0, double(view->xport), double(view->yport), double(view->wport),
                           double(view->hport)});
}

// One switch for the whole room, separate from the visible field that each view has.
void F_RoomSetViewEnabled(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const bool enabled = Arg_GetBool(args, 1);
    if (CRoom* room = Room_Get(index))
        room->viewsEnabled = enabled;
}

void F_RoomGetCamera(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const RoomView* view = RoomViewArg(args);
    // -1 stands for an unknown view as well as for a view without a camera.
    Result_SetReal(result, view ? view->camera : -1);
}

void F_RoomSetCamera(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t number = Arg_GetInt32(args, 1);
    // The id is stored without a check that the camera exists; -1 leaves the view without one.
    const int32_t camera = Arg_GetInt32(args, 2);
    if (RoomView* view = RoomViewAt(index, number))
        view->camera = camera;
}

// The views have three tables and not one because the registrar adds them at separate places: this
// one and the camera table for version 2 data only, the view-enabled table for both.
const BuiltinRow kResourceRoomViewportRows[] = {
    {"room_set_viewport", F_RoomSetViewport, 7, 0},
    {"room_get_viewport", F_RoomGetViewport, 2, 0},
};

const BuiltinRow kResourceRoomViewEnabledRows[] = {
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2, 0},
};

const BuiltinRow kResourceRoomCameraRows[] = {
    {"room_get_camera", F_RoomGetCamera, 2, 0},
    {"room_set_camera", F_RoomSetCamera, 3, 0},
};

}  // namespace

// Each table gets its own span, so the registrar can add or skip it alone.
const std::span<const BuiltinRow> g_ResourceRoomViewportRows = kResourceRoomViewportRows;
const std::span<const BuiltinRow> g_ResourceRoomViewEnabledRows = kResourceRoomViewEnabledRows;
const std::span<const BuiltinRow> g_ResourceRoomCameraRows = kResourceRoomCameraRows;
