// What the camera builtins share: the count check and the camera lookup.
#pragma once

#include "Files/Camera/CameraManager.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Platform/ErrorPrint.h"

// The result starts as the real -1. A count other than expected is reported
// as "<name>() - wrong number of arguments" and gives null; so does an unknown camera.
inline CCamera* CameraArg_Get(const char* name, int expected, RValue& result, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    if (argc != expected) {
        Error_Print("%s() - wrong number of arguments", name);
        return nullptr;
    }
    return g_CameraManager.GetCamera(Arg_GetInt32(args, 0));
}
