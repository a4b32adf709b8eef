// The views of a stored room: whether views are used, each view's port and
// visibility, and the camera each view shows (cameras exist from version 2).
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Table.h"

namespace {

// The view of a stored room named by arguments 0 and 1; null for an unknown room or a view outside 0-7.
RoomView* RoomViewArg(const RValue* args)
{
    CRoom* room = Room_Get(Arg_GetInt32(args, 0));
    const int32_t view = Arg_GetInt32(args, 1);
    return room && view >= 0 && view < ROOM_VIEWS ? &room->views[view] : nullptr;
}

void F_RoomSetViewport(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RoomView* view = RoomViewArg(args);
    if (!view)
        return;
    view->visible = Arg_GetBool(args, 2);
    view->xport = Arg_GetInt32(args, 3);
    view->yport = Arg_GetInt32(args, 4);
    view->wport = Arg_GetInt32(args, 5);
    view->hport = Arg_GetInt32(args, 6);
}

void F_RoomGetViewport(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const RoomView* view = RoomViewArg(args);
    if (!view) {
        Array_CreateFromReals(result, {0.0, 0.0, 0.0, 0.0, 0.0});
        return;
    }
    Array_CreateFromReals(result,
                          {view->visible ? 1.0 : 0.0, double(view->xport), double(view->yport), double(view->wport),
                           double(view->hport)});
}

void F_RoomSetViewEnabled(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CRoom* room = Room_Get(Arg_GetInt32(args, 0)))
        room->viewsEnabled = Arg_GetBool(args, 1);
}

void F_RoomGetCamera(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const RoomView* view = RoomViewArg(args);
    Result_SetReal(result, view ? view->camera : -1);
}

void F_RoomSetCamera(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (RoomView* view = RoomViewArg(args))
        view->camera = Arg_GetInt32(args, 2);
}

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

const std::span<const BuiltinRow> g_ResourceRoomViewportRows = kResourceRoomViewportRows;
const std::span<const BuiltinRow> g_ResourceRoomViewEnabledRows = kResourceRoomViewEnabledRows;
const std::span<const BuiltinRow> g_ResourceRoomCameraRows = kResourceRoomCameraRows;
