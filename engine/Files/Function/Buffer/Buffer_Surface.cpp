// Copying pixels between buffers and surfaces.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/Buffer_SurfaceServices.h"
#include "Files/Code/Arguments.h"
#include "Files/Function/Buffer/Buffer_Args.h"
#include "Files/Function/Buffer/Buffer_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// The surface argument, or false after "surface does not exist %d".
bool BufferSurfaceArg(const RValue* args, int index, int32_t* surface)
{
    *surface = Arg_GetInt32(args, index);
    if (g_BufferSurfaceServices.exists(*surface))
        return true;
    Error_Print("surface does not exist %d", *surface);
    return false;
}

void F_BufferGetSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Arg(args, 0);
    int32_t surface;
    if (!buffer || !BufferSurfaceArg(args, 1, &surface))
        return;
    buffer->Seek(BUFFER_SEEK_START, Arg_GetInt32(args, 2));
    buffer->GetSurface(surface);
}

void F_BufferSetSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Arg(args, 0);
    int32_t surface;
    if (!buffer || !BufferSurfaceArg(args, 1, &surface))
        return;
    buffer->SetSurface(surface, Arg_GetInt32(args, 2));
}

const BuiltinRow kBufferSurfaceRows[] = {
    {"buffer_get_surface", F_BufferGetSurface, 3, 0},
    {"buffer_set_surface", F_BufferSetSurface, 3, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_BufferSurfaceRows = kBufferSurfaceRows;
