// The room's views. Writes of a view's rectangle, port or angle tell the
// graphics layer that the view changed, with or without a room.
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Room/DrawStage.h"
#include "Files/Variable/Variable_RoomSlots.h"

namespace {

bool Variable_Get_view_enabled(VXObjectBase*, int32_t, RValue* out)
{
    // Three answers are possible: 1 or 0 from the current room, and -1 when there is no room to
    // ask.
    RValue_SetReal(out, Room_Current ? (Room_Current->viewsEnabled ? 1.0 : 0.0) : -1.0);
    return true;
}

bool Variable_Set_view_enabled(VXObjectBase*, int32_t, const RValue* value)
{
    // The value is converted before the room is looked at, so the conversion runs even when there
    // is no room; the result is then dropped and the write still reports success.
    const bool enabled = Variable_RoundedFlag(Variable_Real(value));
    if (Room_Current)
        Room_Current->viewsEnabled = enabled;
    return true;
}

// The draw stage's view number; 0 outside its view loop, -1 without a room.
bool Variable_Get_view_current(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Room_Current ? g_DrawStage.viewCurrent : -1);
    return true;
}

template <typename T, T RoomView::*Field>
bool Variable_SetViewGeometry(VXObjectBase* self, int32_t arrayIndex, const RValue* value)
{
    // The field is written first and the change marked after it. The result of the slot write is
    // not looked at, so the mark is made and true returned even if nothing was stored.
    Variable_SetSlotField<RoomView, T, Field>(self, arrayIndex, value);
    Graphics_MarkViewChanged();
    return true;
}

bool Variable_Get_view_camera(VXObjectBase*, int32_t arrayIndex, RValue* out)
{
    // An index that yields no view reads as camera 0. The pointer has to be tested here because
    // this getter reads the slot itself instead of going through Variable_GetSlotField.
    const RoomView* view = Variable_RoomSlot<RoomView>(arrayIndex);
    RValue_SetReal(out, view ? view->camera : 0);
    return true;
}

// T has to be the exact type of the field, or the member pointer does not match and the row fails
// to compile.
template <typename T, T RoomView::*Field>
constexpr BuiltinVariableRow ViewRow(const char* name)
{
    return {name, Variable_GetSlotField<RoomView, T, Field>, Variable_SetSlotField<RoomView, T, Field>};
}

// Reads are the same as in ViewRow; only the setter differs, adding the mark for the graphics
// layer. A field whose change that layer must hear of needs this row.
template <typename T, T RoomView::*Field>
constexpr BuiltinVariableRow GeometryRow(const char* name)
{
    return {name, Variable_GetSlotField<RoomView, T, Field>, Variable_SetViewGeometry<T, Field>};
}

// A null setter makes view_current read-only. Visibility, borders, speeds, the followed object,
// the surface and the camera are stored without marking the view as changed.
constexpr BuiltinVariableRow kVariableGameViewsRows[] = {
    {"view_enabled", Variable_Get_view_enabled, Variable_Set_view_enabled},
    {"view_current", Variable_Get_view_current, nullptr},
    ViewRow<bool, &RoomView::visible>("view_visible"),
    GeometryRow<float, &RoomView::xview>("view_xview"),
    GeometryRow<float, &RoomView::yview>("view_yview"),
    GeometryRow<float, &RoomView::wview>("view_wview"),
    GeometryRow<float, &RoomView::hview>("view_hview"),
    GeometryRow<int32_t, &RoomView::xport>("view_xport"),
    GeometryRow<int32_t, &RoomView::yport>("view_yport"),
    GeometryRow<int32_t, &RoomView::wport>("view_wport"),
    GeometryRow<int32_t, &RoomView::hport>("view_hport"),
    GeometryRow<float, &RoomView::angle>("view_angle"),
    ViewRow<int32_t, &RoomView::hborder>("view_hborder"),
    ViewRow<int32_t, &RoomView::vborder>("view_vborder"),
    ViewRow<int32_t, &RoomView::hspeed>("view_hspeed"),
    ViewRow<int32_t, &RoomView::vspeed>("view_vspeed"),
    ViewRow<int32_t, &RoomView::object>("view_object"),
    ViewRow<int32_t, &RoomView::surfaceId>("view_surface_id"),
    {"view_camera", Variable_Get_view_camera, Variable_SetSlotField<RoomView, int32_t, &RoomView::camera>},
};

}  // namespace

BuiltinVariableRows VariableRows_GameViews()
{
    return RowsOf(kVariableGameViewsRows);
}
