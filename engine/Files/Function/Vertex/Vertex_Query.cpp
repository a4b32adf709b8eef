// What a vertex buffer holds, and vertex buffers from byte buffers.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Vertex/Vertex_Rows.h"
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Platform/ErrorPrint.h"

namespace {

// Has two different failure answers: a wrong count returns with the result untouched, while an
// unknown buffer gives 0 and prints an error. An empty buffer also gives 0, but without the
// message.
void F_VertexGetNumber(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc != 1) {
        Error_Print("vertex_get_number: Illegal argument count");
        return;
    }
    const VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
    Result_SetReal(result, buffer ? buffer->vertexCount : 0);
    if (!buffer)
        Error_Print("vertex_get_number: specified vertex buffer doesn't exists");
}

// Reports the capacity, the space the buffer has, and not the bytes written so far. An unknown id
// gives -1, which cannot be mistaken for a size.
void F_VertexGetBufferSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const VertexBuffer* buffer = VertexBuffer_Get(Arg_GetInt32(args, 0));
    Result_SetReal(result, buffer ? double(buffer->capacity) : -1.0);
    if (!buffer)
        Error_Print("Vertex Buffer index is out of range");
}

// The -1 set first covers a wrong count; otherwise the core's answer replaces it. The builtin's
// name is passed along for the core to use.
void F_VertexCreateBufferFromBuffer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1);
    if (argc != 2) {
        Error_Print("vertex_create_buffer_from_buffer: Illegal argument count");
        return;
    }
    Result_SetReal(result,
                   VertexBuffer_CreateFromBuffer("vertex_create_buffer_from_buffer", Arg_GetInt32(args, 0),
                                                 Arg_GetInt32(args, 1)));
}

// Works like the two-argument form but adds a part of the source buffer, given by arguments 2 and
// 3, which are read with Arg_GetIndex. C++ does not fix the order in which these getters run, so
// none may depend on another.
void F_VertexCreateBufferFromBufferExt(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1);
    if (argc != 4) {
        Error_Print("vertex_create_buffer_from_buffer_ext: Illegal argument count");
        return;
    }
    Result_SetReal(result,
                   VertexBuffer_CreateFromBufferPart("vertex_create_buffer_from_buffer_ext", Arg_GetInt32(args, 0),
                                                     Arg_GetInt32(args, 1), Arg_GetIndex(args, 2),
                                                     Arg_GetIndex(args, 3)));
}

// The create rows take any count so that their functions can print their own message and still
// return -1.
const BuiltinRow kVertexQueryRows[] = {
    {"vertex_get_number", F_VertexGetNumber, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1, 0},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, BUILTIN_ANY_ARGUMENTS, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_VertexQueryRows = kVertexQueryRows;
