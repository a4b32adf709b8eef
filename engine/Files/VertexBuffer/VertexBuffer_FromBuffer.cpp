// Vertex buffers made from the bytes of byte buffers, finished in a format.
// The bytes are copied as they are.
#include <algorithm>
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "Platform/ErrorPrint.h"

namespace {

// The source and the format, or false after the message.
bool FromBufferCheck(const char* builtin, int32_t handle, int32_t formatId, IBuffer** source,
                     const VertexFormat** format)
{
    *source = Buffer_Get(handle);
    if (!*source) {
        Error_Print("%s: specified buffer doesn't exists", builtin);
        return false;
    }
    *format = VertexFormat_Find(formatId);
    if (!*format) {
        Error_Print("%s: specified vertex format doesn't exist", builtin);
        return false;
    }
    return true;
}

// A finished buffer of capacity bytes; null after the message.
VertexBuffer* FromBufferMake(const char* builtin, uint64_t capacity, const VertexFormat& format, int32_t* index)
{
    *index = VertexBuffer_Create(capacity);
    // A failed creation gives slot -1, for which VertexBuffer_Get returns null, so one test covers
    // both.
    VertexBuffer* buffer = VertexBuffer_Get(*index);
    if (!buffer) {
        Error_Print("%s: could not create vertex buffer", builtin);
        return nullptr;
    }
    // Setting the format directly makes the buffer count as finished without a begin and end.
    buffer->elementsPerVertex = uint32_t(format.elementCount);
    buffer->format = format.id;
    return buffer;
}

}  // namespace

int32_t VertexBuffer_CreateFromBuffer(const char* builtin, int32_t handle, int32_t formatId)
{
    IBuffer* source;
    const VertexFormat* format;
    if (!FromBufferCheck(builtin, handle, formatId, &source, &format))
        return -1;
    // A negative source size counts as empty.
    const uint32_t size = uint32_t(std::max(source->size, 0));
    int32_t index;
    // Small sources still get 256 bytes, so the capacity is at least size and the copy below fits.
    VertexBuffer* buffer = FromBufferMake(builtin, std::max(size, VERTEX_BUFFER_MIN_BYTES), *format, &index);
    if (!buffer)
        return -1;
    if (size > 0)
        memcpy(buffer->data, source->data, size);
    buffer->position = size;
    // Bytes after the last whole vertex are kept but not counted: 100 bytes at stride 24 make 4
    // vertices, with position at 100. A stride of 0 gives none instead of dividing by zero.
    buffer->vertexCount = format->stride > 0 ? int32_t(size / uint32_t(format->stride)) : 0;
    return index;
}

int32_t VertexBuffer_CreateFromBufferPart(const char* builtin, int32_t handle, int32_t formatId, int32_t offset,
                                          int32_t count)
{
    IBuffer* source;
    const VertexFormat* format;
    if (!FromBufferCheck(builtin, handle, formatId, &source, &format))
        return -1;
    // No vertices make an empty finished buffer; some vertices must have bytes.
    const int64_t size = int64_t(format->stride) * count;
    // The product is taken in 64 bits, so 24 * 100000000 is compared as 2400000000 instead of
    // overflowing. A count of 3 with stride 0 is refused, a count of 0 passes.
    if (count < 0 || (size <= 0 && count != 0) || size > BUFFER_MAX_SIZE) {
        Error_Print("%s: could not create vertex buffer", builtin);
        return -1;
    }
    int32_t index;
    // Unlike the whole-buffer version, this asks for exactly the needed bytes, with no minimum.
    VertexBuffer* buffer = FromBufferMake(builtin, uint64_t(size), *format, &index);
    if (!buffer)
        return -1;
    // The new data starts zeroed, so bytes the copy does not fill stay 0.
    if (size > 0)
        Buffer_CopyMemoryRing(buffer->data, int32_t(size), source->data, source->size, offset, int32_t(size), 0, false,
                              source->type == BUFFER_WRAP);
    // Position and count agree, so VertexBuffer_WrittenVertices yields the full count: 10 vertices
    // at stride 24 give 240 bytes, and 240 / 24 is 10.
    buffer->position = uint32_t(size);
    buffer->vertexCount = count;
    return index;
}
