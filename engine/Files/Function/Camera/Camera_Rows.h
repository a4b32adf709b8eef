// The row tables of the camera and view builtins' binding files, in the
// order their registrar adds them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_CameraManageRows;
extern const std::span<const BuiltinRow> g_CameraMatrixSetRows;
extern const std::span<const BuiltinRow> g_CameraScriptSetRows;
extern const std::span<const BuiltinRow> g_CameraViewSetRows;
extern const std::span<const BuiltinRow> g_CameraMatrixGetRows;
extern const std::span<const BuiltinRow> g_CameraScriptGetRows;
extern const std::span<const BuiltinRow> g_CameraViewGetRows;
extern const std::span<const BuiltinRow> g_CameraViewVariableRows;
