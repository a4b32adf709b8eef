// The buffer an argument names, for the buffer binding files.
#pragma once

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Arguments.h"
#include "Platform/ErrorPrint.h"

// The buffer, or null after "Illegal Buffer Index %d".
inline IBuffer* Buffer_Arg(const RValue* args, int index)
{
    const int32_t handle = Arg_GetInt32(args, index);
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        Error_Print("Illegal Buffer Index %d", handle);
    return buffer;
}
