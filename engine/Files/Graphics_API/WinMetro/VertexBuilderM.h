// The one vertex batch of all immediate drawing. Callers reserve vertices
// and write them in place; the batch is drawn in one call when something
// forces it out: another primitive kind, texture or vertex format, a pending
// render-state change, or a flush. Pending vertices go through a ring of
// large dynamic vertex buffers: written straight into the mapped ring, or,
// for fans (drawn as lists) and without a device, kept in memory and copied
// there when the batch is drawn.
#pragma once

#include <cstdint>

#include "host/d3d11/D3D11.h"

struct D3DTexture;

// Primitive kinds.
constexpr int32_t PRIM_NONE = -1;
constexpr int32_t PRIM_POINTLIST = 1;
constexpr int32_t PRIM_LINELIST = 2;
constexpr int32_t PRIM_LINESTRIP = 3;
constexpr int32_t PRIM_TRIANGLELIST = 4;
constexpr int32_t PRIM_TRIANGLESTRIP = 5;
constexpr int32_t PRIM_TRIANGLEFAN = 6;

// Built-in vertex formats, named by their stride.
constexpr uint32_t VFORMAT_COLOUR = 16;  // x, y, z; colour
constexpr uint32_t VFORMAT_TEXTURED = 24;  // u, v; colour; x, y, z
constexpr uint32_t VFORMAT_3D = 36;  // x, y, z; normal; colour; u, v
constexpr uint32_t VFORMAT_CUSTOM = 0x1000000;

constexpr int32_t VERTEX_MAX_RESERVE = 16384;
// The most bytes one reservation may ask: more is refused, so that no size
// or count of the batch wraps.
constexpr uint64_t VERTEX_MAX_RESERVE_BYTES = uint64_t(1) << 30;
constexpr uint32_t VERTEX_MIN_BUFFER_BYTES = 0x90000;
// New ring buffers: large enough that a busy frame's sprites go out in a
// few draws.
constexpr uint32_t VERTEX_RING_BYTES = 0x400000;
// New ring buffers are made while the ring holds less than this many times
// the size new ones get; past that, a frame that needs more reuses its own.
constexpr uint64_t VERTEX_RING_MAX_BUFFERS = 4;

struct VertexColour {
    float x, y, z;
    uint32_t colour;
};

struct VertexTextured {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

struct Vertex3D {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};

struct VertexRingBuffer {
    VertexRingBuffer* next;
    host::d3d11::ID3D11Buffer* buffer;
    uint32_t format;
    uint32_t stride;
    uint32_t used;
    uint32_t size;
    int64_t lastFrame;
};

struct VertexBatch {
    int32_t kind = PRIM_NONE;
    D3DTexture* texture = nullptr;
    uint32_t format = 0;
    uint32_t stride = 1;
    int32_t count = 0;
    // Where the open batch's vertices are: the memory buffer, or the mapped
    // ring buffer `writing` (null while the batch is in memory).
    uint8_t* vertices = nullptr;
    VertexRingBuffer* writing = nullptr;
    int32_t room = 0;  // most vertices the open batch holds
    // The memory buffer; capacity in vertices at its last growth.
    uint8_t* memory = nullptr;
    uint32_t bytes = 0;
    int32_t capacity = 0;
    bool newBatch = true;
    bool writeToRing = true;
    uint32_t ringBytes = VERTEX_RING_BYTES;  // size of new ring buffers, at least VERTEX_MIN_BUFFER_BYTES
    int64_t frame = 0;
    int64_t allocations = 0;
    int64_t drawCalls = 0;
    VertexRingBuffer* ringHead = nullptr;
    VertexRingBuffer* ringCurrent = nullptr;
};
extern VertexBatch g_VertexBatch;

// Two per-frame counters the debug overlay resets and shows: the
// texture-stage set-ups at the frame start and the batched draws.
struct GR_FrameCounters {
    int32_t stageSetups = 0;
    int32_t draws = 0;
};
extern GR_FrameCounters g_FrameCounters;

// Null, with nothing reserved, for a count below 0 or past
// VERTEX_MAX_RESERVE_BYTES, or when the memory cannot be had.
void* VertexBuilder_Allocate(int32_t kind, D3DTexture* texture, uint32_t format, int32_t count);
void VertexBuilder_Flush();
void VertexBuilder_Unreserve(int32_t count);
inline int32_t VertexBuilder_GetMaxVertices()
{
    return VERTEX_MAX_RESERVE;
}
inline uint32_t VertexBuilder_GetMinBufferBytes()
{
    return VERTEX_MIN_BUFFER_BYTES;
}
void VertexBuilder_EndFrame();
// Bytes per vertex: a built-in format's value or a custom format's stride
// (at least 1); an unknown custom id is logged and gives 1.
uint32_t VertexBuilder_FormatStride(uint32_t format);
void VertexBuilder_Shutdown();
// The batch drops its texture when that texture is flushed or freed.
void VertexBuilder_ForgetTexture(const D3DTexture* texture);

void GR_D3D_Draw(int32_t kind, uint32_t count, uint32_t offset, uint32_t format, host::d3d11::ID3D11Buffer* buffer);
void GR_D3D_CreateBuiltinShaders();
