// The functional forms of the per-view builtin variables: they read and
// write view_camera, view_visible, the ports and view_surface_id of a view.
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Function/Camera/Camera_ArgReaders.h"
#include "Files/Function/Camera/Camera_Rows.h"

namespace {

// The view index is the variable's array index; the variable maps any index outside 0-7 to 0.
void ViewVariable_Get(const char* variable, RValue& result, VXObjectBase* self, RValue* args)
{
    // The variable is found by name on each call. If the name is unknown the result is left as it
    // was, and the view index is not converted.
    const int32_t id = Variable_BuiltIn_Find(variable);
    if (id < 0)
        return;
    // The getter writes to a temporary, so the old result is released only after the getter has
    // finished and its value is ready to be assigned.
    ScopedRValue value;
    g_BuiltinVariables[id].getter(self, Arg_GetInt32(args, 0), &value.value);
    RValue_Free(&result);
    RValue_Assign(&result, &value.value);
}

void ViewVariable_Set(const char* variable, VXObjectBase* self, RValue* args)
{
    const int32_t id = Variable_BuiltIn_Find(variable);
    // A variable without a setter is read-only: the call is ignored without a message, and neither
    // argument is converted.
    if (id < 0 || !g_BuiltinVariables[id].setter)
        return;
    RValue value;
    // The value is turned into a real whatever kind was passed, so the setter receives a number.
    // It is converted before the view index.
    RValue_SetReal(&value, Arg_GetReal(args, 1));
    g_BuiltinVariables[id].setter(self, Arg_GetInt32(args, 0), &value);
}

// The name is a template argument, which gives each row its own plain function without a
// hand-written wrapper.
template <const char* Variable>
void F_ViewGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    ViewVariable_Get(Variable, result, self, args);
}

template <const char* Variable>
void F_ViewSet(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    ViewVariable_Set(Variable, self, args);
}

// Named arrays are needed because C++ does not accept a string literal as a template argument. A
// misspelt name would still build, and its builtins would then do nothing.
constexpr char kViewCamera[] = "view_camera";
constexpr char kViewVisible[] = "view_visible";
constexpr char kViewXport[] = "view_xport";
constexpr char kViewYport[] = "view_yport";
constexpr char kViewWport[] = "view_wport";
constexpr char kViewHport[] = "view_hport";
constexpr char kViewSurfaceId[] = "view_surface_id";

// Each variable has two rows, a getter with one argument and a setter with two, both built from
// the same name array.
const BuiltinRow kCameraViewVariableRows[] = {
    {"view_get_camera", F_ViewGet<kViewCamera>, 1, 0},        {"view_get_visible", F_ViewGet<kViewVisible>, 1, 0},
    {"view_get_xport", F_ViewGet<kViewXport>, 1, 0},          {"view_get_yport", F_ViewGet<kViewYport>, 1, 0},
    {"view_get_wport", F_ViewGet<kViewWport>, 1, 0},          {"view_get_hport", F_ViewGet<kViewHport>, 1, 0},
    {"view_get_surface_id", F_ViewGet<kViewSurfaceId>, 1, 0}, {"view_set_camera", F_ViewSet<kViewCamera>, 2, 0},
    {"view_set_visible", F_ViewSet<kViewVisible>, 2, 0},      {"view_set_xport", F_ViewSet<kViewXport>, 2, 0},
    {"view_set_yport", F_ViewSet<kViewYport>, 2, 0},          {"view_set_wport", F_ViewSet<kViewWport>, 2, 0},
    {"view_set_hport", F_ViewSet<kViewHport>, 2, 0},          {"view_set_surface_id", F_ViewSet<kViewSurfaceId>, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_CameraViewVariableRows = kCameraViewVariableRows;
