// The camera_* and view_* builtins, registered at early start-up apart from the families.
#pragma once

void Camera_RegisterBuiltins();
