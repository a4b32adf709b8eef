// The update, begin and end scripts of a camera: a script index or a method.
#include "Files/Function/Camera/Camera_ArgReaders.h"
#include "Files/Function/Camera/Camera_Rows.h"

namespace {

void F_CameraSetUpdateScript(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The script value is handed over unconverted, so an index and a method both reach the camera
    // as they were passed. As no argument after the camera's is converted, the lookup in
    // CameraArg_Get can come first.
    if (CCamera* camera = CameraArg_Get("camera_set_update_script", 2, result, argc, args))
        camera->SetUpdateScript(&args[1]);
}

void F_CameraSetBeginScript(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (CCamera* camera = CameraArg_Get("camera_set_begin_script", 2, result, argc, args))
        camera->SetBeginScript(&args[1]);
}

void F_CameraSetEndScript(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (CCamera* camera = CameraArg_Get("camera_set_end_script", 2, result, argc, args))
        camera->SetEndScript(&args[1]);
}

// The result becomes a copy of the stored value.
template <RValue CCamera::*Script>
void ScriptGet(const char* name, RValue& result, int argc, RValue* args)
{
    // For a wrong count or an unknown camera the result keeps the real -1 that the count check
    // stored.
    if (const CCamera* camera = CameraArg_Get(name, 1, result, argc, args)) {
        // The result already holds a value by now, so it is released before the script value is
        // assigned over it. The field is chosen by the template argument, which lets one body
        // serve the three getters.
        RValue_Free(&result);
        RValue_Assign(&result, &(camera->*Script));
    }
}

void F_CameraGetUpdateScript(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ScriptGet<&CCamera::updateScript>("camera_get_update_script", result, argc, args);
}

void F_CameraGetBeginScript(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ScriptGet<&CCamera::beginScript>("camera_get_begin_script", result, argc, args);
}

void F_CameraGetEndScript(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ScriptGet<&CCamera::endScript>("camera_get_end_script", result, argc, args);
}

// Setters and getters are kept in two tables because the registrar adds other tables between them.
// Joining the tables, or reordering rows, would shift the row indexes that compiled code calls by.
const BuiltinRow kCameraScriptSetRows[] = {
    {"camera_set_update_script", F_CameraSetUpdateScript, 2, 0},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2, 0},
    {"camera_set_end_script", F_CameraSetEndScript, 2, 0},
};

const BuiltinRow kCameraScriptGetRows[] = {
    {"camera_get_update_script", F_CameraGetUpdateScript, 1, 0},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1, 0},
    {"camera_get_end_script", F_CameraGetEndScript, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_CameraScriptSetRows = kCameraScriptSetRows;
const std::span<const BuiltinRow> g_CameraScriptGetRows = kCameraScriptGetRows;
