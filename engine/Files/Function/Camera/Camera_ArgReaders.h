// What the camera builtins share: the count check and the camera lookup.
#pragma once

#include "Files/Camera/CameraManager.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Platform/ErrorPrint.h"

// The result starts as the real -1. A count other than expected is reported
// as "<name>() - wrong number of arguments" and gives false.
inline bool CameraArg_CountIs(const char* name, int expected, RValue& result, int argc)
{
    Result_SetReal(result, -1.0);
    if (argc == expected)
        return true;
    Error_Print("%s() - wrong number of arguments", name);
    return false;
}

// The camera of a builtin that reads no argument after the camera's: null
// for a wrong count or an unknown camera. A builtin that reads more reads
// them all before it looks the camera up: converting one may run script
// code that destroys the camera.
inline CCamera* CameraArg_Get(const char* name, int expected, RValue& result, int argc, RValue* args)
{
    if (!CameraArg_CountIs(name, expected, result, argc))
        return nullptr;
    return g_CameraManager.GetCamera(Arg_GetInt32(args, 0));
}
