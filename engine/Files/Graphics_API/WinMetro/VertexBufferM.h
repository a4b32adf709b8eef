// The GPU side of script vertex buffers: one Direct3D vertex buffer per
// frozen buffer, drawn apart from the batch.
#pragma once

#include <cstdint>

#include "host/d3d11/D3D11.h"

struct D3DTexture;

// Flag of VertexBuilder_CreateBuffer: a dynamic buffer the CPU writes.
constexpr uint32_t VBUFFER_DYNAMIC = 4;

struct D3DVertexBuffer {
    host::d3d11::ID3D11Buffer* buffer;
    uint32_t format;
    uint32_t stride;
    uint32_t size;  // bytes
};

// Records the format and its stride and makes the Direct3D buffer of
// count vertices: dynamic with VBUFFER_DYNAMIC, else immutable from data
// when data is given, else default usage. False when it cannot be made.
bool VertexBuilder_CreateBuffer(D3DVertexBuffer* object, uint32_t format, uint32_t count, uint32_t flags,
                                const void* data);
// Copies min(bytes, the buffer's size) bytes to its start in one update.
void VertexBuilder_UploadBuffer(D3DVertexBuffer* object, const void* data, uint32_t bytes);
// Flushes the batch and draws count vertices from offset with the texture.
void VertexBuilder_DrawBuffer(int32_t kind, uint32_t count, uint32_t offset, uint32_t format, D3DTexture* texture,
                              const D3DVertexBuffer* object);
void VertexBuilder_ReleaseBuffer(D3DVertexBuffer* object);
// Whether a custom format's usage mask has what the built-in shaders need.
inline bool VertexFormat_HasPositionAndColour(int32_t usageMask)
{
    return (usageMask & 6) == 6;
}
// A fan cannot be drawn from a buffer.
inline bool VertexBuilder_CanDrawFromBuffer(int32_t kind)
{
    return kind != 6;
}
