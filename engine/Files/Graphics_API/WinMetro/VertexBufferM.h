// The GPU side of script vertex buffers: one Direct3D vertex buffer per
// frozen buffer, drawn apart from the batch.
#pragma once

#include <cstdint>

#include "host/d3d11/D3D11.h"

struct D3DTexture;

struct D3DVertexBuffer {
    host::d3d11::ID3D11Buffer* buffer;
    uint32_t format;
    uint32_t stride;
    uint32_t size;  // bytes
};

// Records the format and its stride and makes an immutable Direct3D buffer
// of count vertices from data. False when it cannot be made.
bool VertexBuilder_CreateBuffer(D3DVertexBuffer* object, uint32_t format, uint32_t count, const void* data);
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
