// A camera's view and projection matrices as arrays of 16 numbers, row by row.
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Camera/Camera_ArgReaders.h"
#include "Files/Function/Camera/Camera_Rows.h"

namespace {

constexpr int32_t kMatrixEntries = 16;

// The camera of a setter and its array read as floats; false (reported) when
// the count or the array is wrong or the camera is unknown. The entries are
// read before the camera is looked up: converting one may run script code
// that destroys the camera.
bool MatrixArg_Read(const char* name, RValue& result, int argc, RValue* args, CCamera** camera, Matrix* matrix)
{
    if (!CameraArg_CountIs(name, 2, result, argc))
        return false;
    const int32_t id = Arg_GetInt32(args, 0);
    const RValue* value = &args[1];
    const bool isArray = RValue_Kind(value) == VALUE_ARRAY && value->arr;
    const bool whole = isArray && Array_GetLength(value->arr) == kMatrixEntries;
    if (whole) {
        // Reading an entry may resize the array too.
        const ArgItems entries(value->arr, kMatrixEntries);
        for (int32_t i = 0; i < kMatrixEntries; ++i)
            matrix->m[i / 4][i % 4] = Arg_GetFloat(entries.Values(), i);
    }
    *camera = g_CameraManager.GetCamera(id);
    if (!*camera)
        return false;
    if (!isArray) {
        Error_Print("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    if (!whole) {
        Error_Print("%s() - must be 16 entries in array", name);
        return false;
    }
    // A pending rebuild would overwrite the new matrix later.
    if ((*camera)->IsViewDirty())
        (*camera)->RebuildView();
    return true;
}

void F_CameraSetViewMat(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    CCamera* camera = nullptr;
    Matrix matrix;
    if (MatrixArg_Read("camera_set_view_mat", result, argc, args, &camera, &matrix))
        camera->SetViewMat(matrix);
}

void F_CameraSetProjMat(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    CCamera* camera = nullptr;
    Matrix matrix;
    if (MatrixArg_Read("camera_set_proj_mat", result, argc, args, &camera, &matrix))
        camera->SetProjMat(matrix);
}

// The camera of a getter with its pending rebuild done, or null.
CCamera* MatrixArg_Rebuilt(const char* name, RValue& result, int argc, RValue* args)
{
    CCamera* camera = CameraArg_Get(name, 1, result, argc, args);
    if (camera && camera->IsViewDirty())
        camera->RebuildView();
    return camera;
}

void F_CameraGetViewMat(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (CCamera* camera = MatrixArg_Rebuilt("camera_get_view_mat", result, argc, args)) {
        Matrix matrix;
        camera->GetViewMat(&matrix);
        Array_CreateFromReals(result, &matrix.m[0][0], kMatrixEntries);
    }
}

void F_CameraGetProjMat(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (CCamera* camera = MatrixArg_Rebuilt("camera_get_proj_mat", result, argc, args)) {
        Matrix matrix;
        camera->GetAppliedProjMat(&matrix);
        Array_CreateFromReals(result, &matrix.m[0][0], kMatrixEntries);
    }
}

const BuiltinRow kCameraMatrixSetRows[] = {
    {"camera_set_view_mat", F_CameraSetViewMat, 2, 0},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2, 0},
};

const BuiltinRow kCameraMatrixGetRows[] = {
    {"camera_get_view_mat", F_CameraGetViewMat, 1, 0},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_CameraMatrixSetRows = kCameraMatrixSetRows;
const std::span<const BuiltinRow> g_CameraMatrixGetRows = kCameraMatrixGetRows;
