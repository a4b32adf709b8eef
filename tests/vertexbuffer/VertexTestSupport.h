// The vertex family registered once, and the buffers and formats a test made
// freed after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Function/Vertex/Vertex_Register.h"
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TestValues.h"

namespace vertextest {

inline void RegisterVertexFamily()
{
    int32_t id;
    if (!Function_Find("buffer_create", &id))
        Buffer_Init();
    if (!Function_Find("vertex_create_buffer", &id))
        InitVertexBufferFunctions();
    if (!Function_Find("vertex_format_begin", &id))
        InitVertexFormatFunctions();
}

// Deletes every vertex buffer and format when it goes.
class VertexScope {
public:
    VertexScope() { VertexBuffer_SetChecked(true); }
    ~VertexScope()
    {
        for (int32_t i = 0; i < 4096; ++i)
            VertexBuffer_Delete(i);
        VertexFormat_FreeAll();
        VertexBuffer_SetChecked(true);
    }
};

// A format of the fixed elements named by the add builtins given.
inline int32_t MakeFormat(std::initializer_list<const char*> adds)
{
    Call("vertex_format_begin");
    for (const char* add : adds)
        Call(add);
    return int32_t(Number(Call("vertex_format_end")));
}

// The bytes a buffer holds up to its position.
inline std::vector<uint8_t> BufferBytes(int32_t index)
{
    const VertexBuffer* buffer = VertexBuffer_Get(index);
    if (!buffer || !buffer->data)
        return {};
    return std::vector<uint8_t>(buffer->data, buffer->data + buffer->position);
}

template <typename T>
T ReadAt(const std::vector<uint8_t>& bytes, size_t at)
{
    T value{};
    if (at + sizeof(T) <= bytes.size())
        memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// A white quad from (0, 0) to (size, size) with texture coordinates 0..1, or
// as many vertices all at its top-left corner, which draw nothing.
inline int32_t TexturedQuad(int32_t format, float size, int32_t atTheCorner = 0)
{
    const int32_t buffer = int32_t(Number(Call("vertex_create_buffer")));
    Call("vertex_begin", {Real(buffer), Real(format)});
    auto vertex = [&](float x, float y) {
        Call("vertex_position", {Real(buffer), Real(x), Real(y)});
        Call("vertex_argb", {Real(buffer), Real(0xFFFFFFFF)});
        Call("vertex_texcoord", {Real(buffer), Real(x / size), Real(y / size)});
    };
    const float corners[][2] = {{0, 0}, {size, 0}, {0, size}, {size, 0}, {size, size}, {0, size}};
    if (atTheCorner == 0) {
        for (const auto& corner : corners)
            vertex(corner[0], corner[1]);
    }
    for (int32_t i = 0; i < atTheCorner; ++i)
        vertex(0, 0);
    Call("vertex_end", {Real(buffer)});
    return buffer;
}

}  // namespace vertextest
