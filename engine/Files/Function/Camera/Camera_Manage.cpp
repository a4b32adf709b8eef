// Making, destroying and applying cameras, the active camera and the default camera.
#include "Files/Function/Camera/Camera_ArgReaders.h"
#include "Files/Function/Camera/Camera_Rows.h"

namespace {

// The first four arguments, position and size, have no default; the ones from index 4 on do.
constexpr int32_t kCreateViewMinArguments = 4;

void F_CameraCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    // Set ahead of the count check, so a script that passes arguments gets -1 back and no camera
    // is made.
    Result_SetReal(result, -1.0);
    if (argc != 0) {
        Error_Print("camera_create() - doesn't take any arguments");
        return;
    }
    Result_SetReal(result, g_CameraManager.CreateCamera()->id);
}

// An optional argument as a float, or its default.
float ManageArg_Float(RValue* args, int argc, int index, float fallback)
{
    // The argument is converted only when it was passed: index 4 is read from five arguments up,
    // and with four the fallback is used without touching args.
    return argc > index ? Arg_GetFloat(args, index) : fallback;
}

void F_CameraCreateView(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    // Only the lower bound is checked. With six arguments the angle and target are taken from the
    // call, while the speeds stay -1 and the borders 0; an argument after the tenth is not read.
    if (argc < kCreateViewMinArguments) {
        Error_Print("camera_create_view() - must have at least 4 arguments");
        return;
    }
    // Read before the camera is made: converting an argument may run script
    // code that destroys cameras.
    const float x = Arg_GetFloat(args, 0);
    const float y = Arg_GetFloat(args, 1);
    const float width = Arg_GetFloat(args, 2);
    const float height = Arg_GetFloat(args, 3);
    const float angle = ManageArg_Float(args, argc, 4, 0.0f);
    // A negative target means that nothing is followed, as camera_get_view_target also treats it.
    const int32_t target = argc > 5 ? Arg_GetInt32(args, 5) : -1;
    const float speedX = ManageArg_Float(args, argc, 6, -1.0f);
    const float speedY = ManageArg_Float(args, argc, 7, -1.0f);
    const float borderX = ManageArg_Float(args, argc, 8, 0.0f);
    const float borderY = ManageArg_Float(args, argc, 9, 0.0f);
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->viewX = x;
    camera->viewY = y;
    camera->viewWidth = width;
    camera->viewHeight = height;
    camera->angle = angle;
    camera->target = target;
    camera->speedX = speedX;
    camera->speedY = speedY;
    camera->borderX = borderX;
    camera->borderY = borderY;
    // The fields are written directly, so the rebuild has to come after them all; done earlier, it
    // would work from values not yet set.
    camera->RebuildView();
    Result_SetReal(result, camera->id);
}

// The id is read once: a struct's "valueOf" may answer differently each time.
void F_CameraDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The check leaves -1 in the result and nothing replaces it, so a script gets -1 after a
    // successful destroy too.
    if (!CameraArg_CountIs("camera_destroy", 1, result, argc))
        return;
    Camera_Destroy(Arg_GetInt32(args, 0));
}

void F_CameraApply(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (CCamera* camera = CameraArg_Get("camera_apply", 1, result, argc, args))
        camera->Apply();
}

void F_CameraGetActive(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    Result_SetReal(result, camera ? camera->id : -1);
}

void F_CameraGetDefault(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The stored id is looked up and not simply returned: if its camera is no longer known to the
    // manager, the result is -1 and not a stale id.
    const CCamera* camera = g_CameraManager.GetCamera(g_DefaultCameraId);
    Result_SetReal(result, camera ? camera->id : -1);
}

void F_CameraSetDefault(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    // An id without a camera leaves the former default in place, with no message from here and no
    // result written.
    if (g_CameraManager.GetCamera(id))
        g_DefaultCameraId = id;
}

const BuiltinRow kCameraManageRows[] = {
    {"camera_create", F_CameraCreate, 0, 0},          {"camera_create_view", F_CameraCreateView, 4, 0},
    {"camera_destroy", F_CameraDestroy, 1, 0},        {"camera_apply", F_CameraApply, 1, 0},
    {"camera_get_active", F_CameraGetActive, 0, 0},   {"camera_get_default", F_CameraGetDefault, 0, 0},
    {"camera_set_default", F_CameraSetDefault, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_CameraManageRows = kCameraManageRows;
