// Script vertex buffers: vertices written element by element in a custom
// vertex format, finished, optionally frozen into a GPU buffer, and
// submitted for drawing. Buffers are named by their slot in one table.
#pragma once

#include <cstdint>

#include "Files/VertexBuffer/VertexFormat.h"

struct D3DVertexBuffer;
class IBuffer;

constexpr uint32_t VERTEX_BUFFER_DEFAULT_BYTES = 32768;
constexpr uint32_t VERTEX_BUFFER_MIN_BYTES = 256;

struct VertexBuffer {
    uint8_t* data;  // null once frozen
    uint32_t capacity;  // bytes allocated
    uint32_t position;  // bytes written
    uint32_t elementIndex;  // elements of the current vertex (unchecked writers)
    uint32_t elementsPerVertex;
    int32_t writtenMask;  // elements of the current vertex written (checked writers)
    int32_t vertexCount;
    bool frozen;
    bool lostLogged;  // a frozen buffer whose GPU copy was released said so once
    int32_t buildingFormat;  // between vertex_begin and vertex_end, else -1
    int32_t format;  // of the finished data, -1 before the first vertex_end
    D3DVertexBuffer* gpu;  // set by freezing
};

// Slots of the buffers; empty slots are null.
struct VertexBufferTable {
    VertexBuffer** slots = nullptr;
    int32_t capacity = 0;
};
extern VertexBufferTable g_VertexBuffers;

// The buffer in that slot, or null.
inline VertexBuffer* VertexBuffer_Get(int32_t index)
{
    return index >= 0 && index < g_VertexBuffers.capacity ? g_VertexBuffers.slots[index] : nullptr;
}
// A new buffer of size zeroed bytes; its slot, or -1 when it cannot be made.
int32_t VertexBuffer_Create(uint64_t size);
// Frees the buffer and empties its slot; false when there is none.
bool VertexBuffer_Delete(int32_t index);
// Releases every buffer's GPU copy (the device's objects are going).
void VertexBuffer_ReleaseAllGPU();

// Grows the data to capacity + capacity / 2 + stride bytes, or to needed
// when that is more; false, leaving it, when the size does not fit 32 bits
// or cannot be allocated.
bool VertexBuffer_Grow(VertexBuffer* buffer, uint32_t stride, uint64_t needed);

// Building; each reports as Error_Print does and changes nothing on failure.
void VertexBuffer_Begin(int32_t index, int32_t format);
void VertexBuffer_End(int32_t index);
// Where a checked writer's value goes in the current vertex, the element
// already counted as written; null after the message. usage 0 takes the
// first unwritten element of the type, whatever its usage; with a usage the
// elements declared before the chosen one that are still missing are
// warned about on the console.
uint8_t* VertexBuffer_CheckedElement(int32_t index, const char* builtin, int32_t usage, int32_t type);
// Where an unchecked writer's value of size bytes goes: the next bytes, in
// declaration order. Null when the buffer or its building format does not
// exist, or the data cannot grow.
inline uint8_t* VertexBuffer_NextElement(int32_t index, uint32_t size)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    const VertexFormat* format = buffer ? VertexFormat_Find(buffer->buildingFormat) : nullptr;
    if (!format)
        return nullptr;
    const uint32_t stride = uint32_t(format->stride);
    const uint64_t end = uint64_t(buffer->position) + (stride > size ? stride : size);
    if (end > buffer->capacity && !VertexBuffer_Grow(buffer, stride, end)) [[unlikely]]
        return nullptr;
    uint8_t* at = buffer->data + buffer->position;
    buffer->position += size;
    if (++buffer->elementIndex >= buffer->elementsPerVertex) {
        // Values smaller or larger than their elements move the position by
        // their own sizes: the whole vertices are what the bytes hold.
        buffer->vertexCount = int32_t(buffer->position / (stride > 0 ? stride : 1));
        buffer->elementIndex = 0;
    }
    return at;
}

// The vertices of the given stride that the written bytes hold whole, at
// most the vertex count: what a submit or a freeze may read. A buffer begun
// again in another format counts the new format's vertices under the old.
inline int32_t VertexBuffer_WrittenVertices(const VertexBuffer& buffer, uint32_t stride)
{
    const uint32_t whole = buffer.position / (stride > 0 ? stride : 1);
    return buffer.vertexCount < 0 || uint32_t(buffer.vertexCount) < whole ? buffer.vertexCount : int32_t(whole);
}

// 0 when frozen, -1 when not.
int32_t VertexBuffer_Freeze(int32_t index, bool checked);
// Draws the buffer; texture is a page, a known page entry or -1.
void VertexBuffer_Submit(int32_t index, int32_t kind, int64_t texture, bool checked);

// A finished buffer holding a byte buffer's bytes in the format; its slot or -1.
int32_t VertexBuffer_CreateFromBuffer(const char* builtin, int32_t buffer, int32_t format);
// count vertices from the byte buffer's offset on (wrapping a wrap buffer).
int32_t VertexBuffer_CreateFromBufferPart(const char* builtin, int32_t buffer, int32_t format, int32_t offset,
                                          int32_t count);
