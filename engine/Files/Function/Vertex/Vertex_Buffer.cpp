// Making and deleting vertex buffers, and beginning and ending their vertices.
#include <algorithm>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Vertex/Vertex_Rows.h"
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Platform/ErrorPrint.h"

namespace {

// Accepts any count in its row and checks for zero itself, so a wrong call prints this builtin's
// own message and returns -1.
void F_VertexCreateBuffer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue*)
{
    Result_SetReal(result, -1);
    if (argc != 0) {
        Error_Print("vertex_create_buffer: Illegal argument count");
        return;
    }
    Result_SetReal(result, VertexBuffer_Create(VERTEX_BUFFER_DEFAULT_BYTES));
}

// The size is read whole: a negative one, or one past 32 bits, would wrap into
// a buffer of some 4 GB.
void F_VertexCreateBufferExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The error return below leaves this -1 as the answer.
    Result_SetReal(result, -1);
    const int64_t size = Arg_GetInt64(args, 0);
    if (size < 0 || size > int64_t(UINT32_MAX)) {
        Error_Print("vertex_create_buffer_ext: Illegal size %lld", static_cast<long long>(size));
        return;
    }
    // The range check makes the cast lossless. Small sizes are raised to the minimum, so a request
    // for 0 bytes still creates a buffer of VERTEX_BUFFER_MIN_BYTES.
    Result_SetReal(result, VertexBuffer_Create(std::max(uint32_t(size), VERTEX_BUFFER_MIN_BYTES)));
}

// The result is -1 on success as well as on failure; only the printed error tells a script author
// that the id was not valid.
void F_VertexDeleteBuffer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1);
    if (argc != 1) {
        Error_Print("vertex_delete_buffer: Illegal argument count");
        return;
    }
    if (!VertexBuffer_Delete(Arg_GetInt32(args, 0)))
        Error_Print("vertex_delete_buffer: Invalid vertex buffer specified");
}

void F_VertexBegin(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    VertexBuffer_Begin(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_VertexEnd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    VertexBuffer_End(Arg_GetInt32(args, 0));
}

// The rows with a fixed count have functions that index args without checking argc, so the count
// must cover the highest index used.
const BuiltinRow kVertexBufferRows[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, 0},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, BUILTIN_ANY_ARGUMENTS, 0},
    {"vertex_begin", F_VertexBegin, 2, 0},
    {"vertex_end", F_VertexEnd, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_VertexBufferRows = kVertexBufferRows;
