// The 2-D view of a camera: position, size, speed limit, border, angle and
// the instance it follows. Position, size and angle mark the view for a rebuild.
#include "Files/Function/Camera/Camera_ArgReaders.h"
#include "Files/Function/Camera/Camera_Rows.h"
#include "Files/Function/Game/Game_InstanceResult.h"

namespace {

// A setter of two float fields; dirty marks the view for a rebuild.
template <float CCamera::*First, float CCamera::*Second, bool Dirty>
void ViewSetPair(const char* name, RValue& result, int argc, RValue* args)
{
    // On a wrong count no argument is converted and no camera is changed; the result is -1. It
    // stays -1 after a successful set as well.
    if (!CameraArg_CountIs(name, 3, result, argc))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const float first = Arg_GetFloat(args, 1);
    const float second = Arg_GetFloat(args, 2);
    // The camera is fetched only after both floats are read, since reading them may run script
    // code that destroys it. An unknown id changes nothing.
    if (CCamera* camera = g_CameraManager.GetCamera(id)) {
        camera->*First = first;
        camera->*Second = second;
        // The flag is combined and not assigned, so a setter with Dirty false cannot cancel a
        // rebuild that is still pending. After camera_set_view_pos and then camera_set_view_speed
        // the view is still marked; a plain assignment would clear the mark and leave the matrices
        // at the old position.
        camera->viewDirty = camera->viewDirty || Dirty;
    }
}

void F_CameraSetViewPos(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewSetPair<&CCamera::viewX, &CCamera::viewY, true>("camera_set_view_pos", result, argc, args);
}

void F_CameraSetViewSize(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewSetPair<&CCamera::viewWidth, &CCamera::viewHeight, true>("camera_set_view_size", result, argc, args);
}

void F_CameraSetViewSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Speed and border do not mark the view: changing them alone asks for no new matrices.
    ViewSetPair<&CCamera::speedX, &CCamera::speedY, false>("camera_set_view_speed", result, argc, args);
}

void F_CameraSetViewBorder(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewSetPair<&CCamera::borderX, &CCamera::borderY, false>("camera_set_view_border", result, argc, args);
}

void F_CameraSetViewAngle(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!CameraArg_CountIs("camera_set_view_angle", 2, result, argc))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const float angle = Arg_GetFloat(args, 1);
    if (CCamera* camera = g_CameraManager.GetCamera(id)) {
        camera->angle = angle;
        // Only marks the view. The matrix getters and setters do the pending rebuild when they
        // next meet this camera, so several changes in a row can share one rebuild.
        camera->viewDirty = true;
    }
}

void F_CameraSetViewTarget(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!CameraArg_CountIs("camera_set_view_target", 2, result, argc))
        return;
    const int32_t id = Arg_GetInt32(args, 0);
    const int32_t target = Arg_GetInt32(args, 1);
    // The target is stored as given, without a test that such an object or instance exists, and
    // the view is not marked for a rebuild.
    if (CCamera* camera = g_CameraManager.GetCamera(id))
        camera->target = target;
}

template <float CCamera::*Field>
void ViewGet(const char* name, RValue& result, int argc, RValue* args)
{
    // Reads the stored field and does no rebuild, so a position just set is returned at once even
    // while the view is still marked. The fields are floats: an angle set to 0.1 reads back as
    // about 0.100000001.
    if (const CCamera* camera = CameraArg_Get(name, 1, result, argc, args))
        Result_SetReal(result, camera->*Field);
}

void F_CameraGetViewX(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewGet<&CCamera::viewX>("camera_get_view_x", result, argc, args);
}

void F_CameraGetViewY(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewGet<&CCamera::viewY>("camera_get_view_y", result, argc, args);
}

void F_CameraGetViewWidth(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewGet<&CCamera::viewWidth>("camera_get_view_width", result, argc, args);
}

void F_CameraGetViewHeight(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewGet<&CCamera::viewHeight>("camera_get_view_height", result, argc, args);
}

void F_CameraGetViewSpeedX(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // A result of -1 is ambiguous here: it is the speed camera_create_view stores when none is
    // passed, and also what a wrong count or an unknown camera gives.
    ViewGet<&CCamera::speedX>("camera_get_view_speed_x", result, argc, args);
}

void F_CameraGetViewSpeedY(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewGet<&CCamera::speedY>("camera_get_view_speed_y", result, argc, args);
}

void F_CameraGetViewBorderX(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewGet<&CCamera::borderX>("camera_get_view_border_x", result, argc, args);
}

void F_CameraGetViewBorderY(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewGet<&CCamera::borderY>("camera_get_view_border_y", result, argc, args);
}

void F_CameraGetViewAngle(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    ViewGet<&CCamera::angle>("camera_get_view_angle", result, argc, args);
}

// Nothing followed (a negative target) as a real; an object or instance as a reference.
void F_CameraGetViewTarget(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The count check has already stored -1, so an unknown camera and a camera whose target is -1
    // give a script the same answer.
    const CCamera* camera = CameraArg_Get("camera_get_view_target", 1, result, argc, args);
    if (!camera)
        return;
    // Zero counts as a target: only values below it come back as plain numbers, so a target of 0
    // is returned as a reference.
    if (camera->target < 0)
        Result_SetReal(result, camera->target);
    else
        Result_SetInstanceRef(result, camera->target);
}

// The third column matches the count each function checks for itself: 3 for the pairs, 2 for angle
// and target. A change to one needs the same change in the other.
const BuiltinRow kCameraViewSetRows[] = {
    {"camera_set_view_pos", F_CameraSetViewPos, 3, 0},     {"camera_set_view_size", F_CameraSetViewSize, 3, 0},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3, 0}, {"camera_set_view_border", F_CameraSetViewBorder, 3, 0},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2, 0}, {"camera_set_view_target", F_CameraSetViewTarget, 2, 0},
};

// Kept apart from the setters because the registrar adds the matrix and script getters between the
// two tables; merging them would change the row order.
const BuiltinRow kCameraViewGetRows[] = {
    {"camera_get_view_x", F_CameraGetViewX, 1, 0},
    {"camera_get_view_y", F_CameraGetViewY, 1, 0},
    {"camera_get_view_width", F_CameraGetViewWidth, 1, 0},
    {"camera_get_view_height", F_CameraGetViewHeight, 1, 0},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1, 0},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1, 0},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1, 0},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1, 0},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1, 0},
    {"camera_get_view_target", F_CameraGetViewTarget, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_CameraViewSetRows = kCameraViewSetRows;
const std::span<const BuiltinRow> g_CameraViewGetRows = kCameraViewGetRows;
