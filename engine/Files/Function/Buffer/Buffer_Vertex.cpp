// Buffers from the bytes of vertex buffers: the vertex data is copied
// unchanged, count x stride bytes from the first vertex.
#include <algorithm>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Buffer/Buffer_Rows.h"
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "Platform/ErrorPrint.h"

namespace {

// What the copies read of a vertex buffer.
struct BufferVertexView {
    // Points into the vertex buffer's own storage and is not a copy, so a view is only good for
    // the call that filled it, while that storage stays as it is.
    const uint8_t* bytes;
    // Counts the vertices written so far, not a capacity. It means nothing as a vertex count while
    // stride is 0, so a caller has to test both.
    int32_t vertexCount;
    int32_t stride;  // 0 when its format is not found
    bool frozen;
};

// False when no vertex buffer has that index.
bool BufferVertexFind(int32_t index, BufferVertexView* view)
{
    const VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer)
        return false;
    const VertexFormat* format = VertexFormat_Find(buffer->format);
    // A missing format gives stride 0, which callers refuse later. The count below still needs a
    // stride of at least 1, hence the std::max; the view itself keeps the 0.
    const int32_t stride = format ? format->stride : 0;
    *view = {buffer->data, VertexBuffer_WrittenVertices(*buffer, uint32_t(std::max(stride, 1))), stride,
             buffer->frozen};
    return true;
}

// The checks the two create builtins share; false after the message.
bool BufferVertexCheckSource(const char* prefix, int32_t index, int32_t alignment, BufferVertexView* view)
{
    // The order of the tests decides which message a script sees when several things are wrong. On
    // true, the caller may rely on an unfrozen source, at least one vertex, a positive stride and
    // an alignment in range.
    if (!BufferVertexFind(index, view)) {
        Error_Print("%s: Specified vertex buffer doesn't exist.", prefix);
        return false;
    }
    if (view->frozen) {
        Error_Print("%s: Can't create buffer from frozen vertex buffer.", prefix);
        return false;
    }
    // A format that was not found has stride 0 and is reported here as an empty buffer, with no
    // message of its own.
    if (view->vertexCount <= 0 || view->stride <= 0) {
        Error_Print("%s: Can't create buffer from empty vertex buffer.", prefix);
        return false;
    }
    // Both ends are accepted, and so is each whole number between them: 3 passes although it is
    // not a power of two.
    if (alignment < 1 || alignment > 1024) {
        Error_Print("%s: Illegal alignment size", prefix);
        return false;
    }
    return true;
}

// A new buffer of the vertices [first, first + count); its handle or -1.
int32_t BufferVertexCreate(const BufferVertexView& view, int32_t first, int32_t count, int32_t type, int32_t alignment)
{
    // Both products are widened to 64 bits before multiplying: vertex 100000000 at stride 36
    // starts at byte 3600000000, which does not fit in 32 bits. With first 2, count 3 and stride
    // 20 the copy starts at byte 40 and takes 60 bytes. The range must already lie inside the
    // view, as nothing is checked here.
    return Buffer_CreateFromBytes(view.bytes + int64_t(first) * view.stride, int64_t(count) * view.stride, type,
                                  alignment);
}

void F_BufferCreateFromVertexBuffer(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetIndex(args, 2);
    BufferVertexView view;
    // Argument 0 is converted last, yet still before the vertex buffer is looked up inside the
    // call, so no conversion can run script code while the view is held. When a check fails the
    // result is not written.
    if (!BufferVertexCheckSource("buffer_create_from_vertex_buffer", Arg_GetInt32(args, 0), alignment, &view))
        return;
    const int32_t handle = BufferVertexCreate(view, 0, view.vertexCount, type, alignment);
    // The handle is stored before it is tested, so on failure the script gets the negative value
    // as well as the message.
    Result_SetReal(result, handle);
    if (handle < 0)
        Error_Print("buffer_create_from_vertex_buffer: Error occurred created buffer");
}

void F_BufferCreateFromVertexBufferExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetIndex(args, 2);
    const int32_t first = Arg_GetIndex(args, 3);
    int32_t count = Arg_GetIndex(args, 4);
    BufferVertexView view;
    if (!BufferVertexCheckSource("buffer_create_from_vertex_buffer_ext", Arg_GetInt32(args, 0), alignment, &view))
        return;
    if (count <= 0) {
        Error_Print("buffer_create_from_vertex_buffer_ext: Specified number of verts invalid.");
        return;
    }
    // Start is zero-based: with 10 vertices, 9 is the last one accepted. Passing this test also
    // makes the subtraction below give at least 1.
    if (first < 0 || first >= view.vertexCount) {
        Error_Print("buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.");
        return;
    }
    // A count that runs past the end is shortened without a message: with 10 vertices, first 8 and
    // count 5, two vertices are copied.
    count = std::min(count, view.vertexCount - first);
    const int32_t handle = BufferVertexCreate(view, first, count, type, alignment);
    Result_SetReal(result, handle);
    if (handle < 0)
        Error_Print("buffer_create_from_vertex_buffer: Error occurred created buffer");
}

void F_BufferCopyFromVertexBuffer(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t first = Arg_GetIndex(args, 1);
    int32_t count = Arg_GetIndex(args, 2);
    const int32_t destinationHandle = Arg_GetInt32(args, 3);
    const int32_t destinationOffset = Arg_GetIndex(args, 4);
    BufferVertexView view;
    // This builtin makes its own checks and does not use BufferVertexCheckSource: its messages
    // differ, and it takes no alignment.
    if (!BufferVertexFind(Arg_GetInt32(args, 0), &view)) {
        Error_Print("buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index");
        return;
    }
    if (view.frozen) {
        Error_Print("buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.");
        return;
    }
    if (view.vertexCount <= 0) {
        Error_Print("buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer.");
        return;
    }
    if (count <= 0) {
        Error_Print("buffer_copy_from_vertex_buffer: Specified number of verts invalid.");
        return;
    }
    if (first < 0 || first >= view.vertexCount) {
        Error_Print("buffer_copy_from_vertex_buffer: Specified start vertex out of range.");
        return;
    }
    // Unlike in the create builtins, a missing format has its own message here. It is reached only
    // once the frozen, empty, count and start tests have passed.
    if (view.stride <= 0) {
        Error_Print("buffer_copy_from_vertex_buffer: vertex format is invalid.");
        return;
    }
    // Looked up after the arguments are converted and the source has passed, so a bad source is
    // reported ahead of a bad destination.
    IBuffer* destination = Buffer_Get(destinationHandle);
    if (!destination) {
        Error_Print("buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
        return;
    }
    count = std::min(count, view.vertexCount - first);
    // The size is worked out in 64 bits so that the limit is tested against the true product,
    // before the cast to 32 bits below. A copy over the limit ends here with nothing written and
    // no message.
    const int64_t bytes = int64_t(count) * view.stride;
    if (bytes > BUFFER_MAX_SIZE)
        return;
    // A buffer of size 0 may grow whatever its type, since it has no room for even one byte. Other
    // buffers may grow only if they are of the grow type; the wrap type is passed on separately.
    const bool mayGrow = destination->type == BUFFER_GROW || destination->size == 0;
    IBuffer::CopyMemoryToBuffer(destination, view.bytes + int64_t(first) * view.stride, int32_t(bytes), 0, -1,
                                destinationOffset, mayGrow, destination->type == BUFFER_WRAP, false);
}

const BuiltinRow kBufferVertexRows[] = {
    {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3, 0},
    {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5, 0},
    {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_BufferVertexRows = kBufferVertexRows;
