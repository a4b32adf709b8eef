// Copying pixels between buffers and surfaces.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/Buffer_SurfaceServices.h"
#include "Files/Code/Arguments.h"
#include "Files/Function/Buffer/Buffer_Args.h"
#include "Files/Function/Buffer/Buffer_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// The surface, or false after "surface does not exist %d".
bool BufferSurfaceExists(int32_t surface)
{
    if (g_BufferSurfaceServices.exists(surface))
        return true;
    Error_Print("surface does not exist %d", surface);
    return false;
}

void F_BufferGetSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // All three arguments are converted before the buffer is looked up. Converting one may run
    // script code, and a pointer taken earlier could then refer to a destroyed buffer.
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t surface = Arg_GetInt32(args, 1);
    const int32_t offset = Arg_GetIndex(args, 2);
    IBuffer* buffer = Buffer_Lookup(handle);
    // The buffer is tested first, so for an unknown buffer the surface is not checked and its
    // message is not printed.
    if (!buffer || !BufferSurfaceExists(surface))
        return;
    // GetSurface takes no offset, so the position has to be moved before the call. SetSurface
    // below is given the offset as an argument instead, and no Seek is made there.
    buffer->Seek(BUFFER_SEEK_START, offset);
    buffer->GetSurface(surface);
}

void F_BufferSetSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t surface = Arg_GetInt32(args, 1);
    const int32_t offset = Arg_GetIndex(args, 2);
    IBuffer* buffer = Buffer_Lookup(handle);
    if (buffer && BufferSurfaceExists(surface))
        buffer->SetSurface(surface, offset);
}

const BuiltinRow kBufferSurfaceRows[] = {
    {"buffer_get_surface", F_BufferGetSurface, 3, 0},
    {"buffer_set_surface", F_BufferSetSurface, 3, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_BufferSurfaceRows = kBufferSurfaceRows;
