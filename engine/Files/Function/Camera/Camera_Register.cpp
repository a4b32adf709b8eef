// The registrar of the camera and view builtins. The order is behaviour: a
// name looked up finds its first row, and compiled code calls rows by index.
#include "Files/Function/Camera/Camera_Register.h"

#include "Files/Code/Code_Function.h"
#include "Files/Function/Camera/Camera_Rows.h"

void Camera_RegisterBuiltins()
{
    Function_AddRows(g_CameraManageRows);
    Function_AddRows(g_CameraMatrixSetRows);
    Function_AddRows(g_CameraScriptSetRows);
    Function_AddRows(g_CameraViewSetRows);
    Function_AddRows(g_CameraMatrixGetRows);
    Function_AddRows(g_CameraScriptGetRows);
    Function_AddRows(g_CameraViewGetRows);
    Function_AddRows(g_CameraViewVariableRows);
}
