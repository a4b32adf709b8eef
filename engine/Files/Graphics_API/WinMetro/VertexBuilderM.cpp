#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

#include <algorithm>
#include <cstring>

#include "Files/Debug/Profiler.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/BuiltinShadersM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Graphics_API/WinMetro/ShaderM.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Use.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

using namespace host::d3d11;

VertexBatch g_VertexBatch;
GR_FrameCounters g_FrameCounters;

namespace {

bool IsBuiltinFormat(uint32_t format)
{
    return format == VFORMAT_COLOUR || format == VFORMAT_TEXTURED || format == VFORMAT_3D;
}

}  // namespace

uint32_t VertexBuilder_FormatStride(uint32_t format)
{
    if (IsBuiltinFormat(format))
        return format;
    if (const VertexFormat* custom = (format & VFORMAT_CUSTOM) ? VertexFormat_Find(int32_t(format)) : nullptr)
        return custom->stride > 0 ? uint32_t(custom->stride) : 1;
    g_pDebugConsole->Output("Invalid vertex format: 0x%x\n", format);
    return 1;
}

namespace {

uint32_t NextPowerOfTwo64(uint64_t n)
{
    uint64_t size = 1;
    while (size < n)
        size <<= 1;
    return uint32_t(size);
}

D3D11_PRIMITIVE_TOPOLOGY Topology(int32_t kind)
{
    switch (kind) {
    case PRIM_LINELIST:
        return D3D11_PRIMITIVE_TOPOLOGY_LINELIST;
    case PRIM_LINESTRIP:
        return D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP;
    case PRIM_TRIANGLELIST:
        return D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    case PRIM_TRIANGLESTRIP:
        return D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
    default:
        return D3D11_PRIMITIVE_TOPOLOGY_POINTLIST;
    }
}

// A buffer that is big enough and, unless any frame will do, was last mapped
// in an earlier frame, looking from the one after the current round to the
// current itself: the first found is the one longest unused.
VertexRingBuffer* Ring_FindRewindable(uint32_t bytes, bool anyFrame)
{
    VertexBatch& batch = g_VertexBatch;
    VertexRingBuffer* start = batch.ringCurrent;
    VertexRingBuffer* record = start;
    do {
        record = record->next ? record->next : batch.ringHead;
        if (record->size >= bytes && (anyFrame || record->lastFrame < batch.frame))
            return record;
    } while (record != start);
    return nullptr;
}

uint64_t Ring_TotalBytes()
{
    uint64_t total = 0;
    for (const VertexRingBuffer* record = g_VertexBatch.ringHead; record; record = record->next)
        total += record->size;
    return total;
}

VertexRingBuffer* Ring_Create(uint32_t bytes)
{
    VertexBatch& batch = g_VertexBatch;
    const uint32_t least = batch.ringBytes > VERTEX_MIN_BUFFER_BYTES ? batch.ringBytes : VERTEX_MIN_BUFFER_BYTES;
    uint32_t size = bytes > least ? bytes : least;
    size -= size % batch.stride;
    const D3D11_BUFFER_DESC desc = {size, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ID3D11Buffer* buffer = nullptr;
    GR_D3D_CHECK(g_D3D.device->CreateBuffer(&desc, nullptr, &buffer), "GR_D3D_Device->CreateBuffer");
    if (!buffer)
        return nullptr;
    auto* record = static_cast<VertexRingBuffer*>(LX_ALLOC(sizeof(VertexRingBuffer), true));
    *record = {nullptr, buffer, batch.format, batch.stride, 0, size, -1};
    VertexRingBuffer** link = &batch.ringHead;
    while (*link)
        link = &(*link)->next;
    *link = record;
    return record;
}

// The ring buffer the next bytes go to, its used bytes where they start.
VertexRingBuffer* Ring_Take(uint32_t bytes)
{
    VertexBatch& batch = g_VertexBatch;
    if (VertexRingBuffer* current = batch.ringCurrent) {
        const uint32_t remainder = current->used % batch.stride;
        if (remainder)
            current->used += batch.stride - remainder;
        if (uint64_t(current->used) + bytes <= current->size)
            return current;
        VertexRingBuffer* rewound = Ring_FindRewindable(bytes, false);
        // A frame of more vertices than the ring may hold starts over in its
        // own oldest buffer: mapped with a discard, it leaves the frame's
        // earlier draws the memory they read.
        const uint64_t least = std::max(batch.ringBytes, VERTEX_MIN_BUFFER_BYTES);
        if (!rewound && Ring_TotalBytes() + std::max<uint64_t>(bytes, least) > VERTEX_RING_MAX_BUFFERS * least)
            rewound = Ring_FindRewindable(bytes, true);
        if (rewound) {
            rewound->used = 0;
            batch.ringCurrent = rewound;
            return rewound;
        }
    }
    VertexRingBuffer* created = Ring_Create(bytes);
    if (created)
        batch.ringCurrent = created;
    return created;
}

// Maps a ring buffer for writing at its used bytes: discarding when it
// starts over, else without overwriting what earlier draws read.
uint8_t* Ring_Map(VertexRingBuffer* ring)
{
    D3D11_MAPPED_SUBRESOURCE mapped;
    const D3D11_MAP mode = ring->used ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD;
    const HRESULT result = g_D3D.context->Map(ring->buffer, 0, mode, 0, &mapped);
    GR_D3D_CHECK(result, "GR_D3D_Context->Map");
    if (FAILED(result))
        return nullptr;
    ring->lastFrame = g_VertexBatch.frame;
    return static_cast<uint8_t*>(mapped.pData) + ring->used;
}

// A fan is written as the triangles (0, i, i + 1).
void Ring_Write(uint8_t* destination)
{
    const VertexBatch& batch = g_VertexBatch;
    if (batch.kind != PRIM_TRIANGLEFAN) {
        memcpy(destination, batch.vertices, size_t(batch.count) * batch.stride);
        return;
    }
    const size_t stride = batch.stride;
    for (int32_t i = 1; i + 1 < batch.count; ++i) {
        memcpy(destination, batch.vertices, stride);
        memcpy(destination + stride, batch.vertices + size_t(i) * stride, stride * 2);
        destination += stride * 3;
    }
}

// The memory buffer holds at least this many vertices of the batch's stride
// (grown to a power of two of bytes, keeping its contents); false, with the
// buffer as it was, when the memory cannot be had.
bool Batch_Reserve(int32_t vertices)
{
    VertexBatch& batch = g_VertexBatch;
    const uint64_t needed = uint64_t(vertices) * batch.stride;
    if (needed <= batch.bytes)
        return true;
    const uint32_t bytes = NextPowerOfTwo64(needed);
    auto* grown = static_cast<uint8_t*>(LX_REALLOC(batch.memory, bytes));
    if (!grown)
        return false;
    batch.memory = grown;
    batch.bytes = bytes;
    batch.capacity = int32_t(bytes / batch.stride);
    return true;
}

// Opens the new batch in the memory buffer; old is the count of the batch
// before, whose size the buffer grows to when it did not fit.
bool Batch_OpenInMemory(int32_t old, int32_t count)
{
    VertexBatch& batch = g_VertexBatch;
    int32_t extra = int64_t(old) + count > batch.capacity ? old : 0;
    if (int64_t(extra) + count > VERTEX_MAX_RESERVE)
        extra = 0;
    const bool reserved = Batch_Reserve(extra + count);
    batch.vertices = batch.memory;
    batch.room = batch.capacity;
    return reserved;
}

// Opens the new batch straight in the ring, with room for at least count
// vertices; false where the batch stays in memory: fans (drawn as lists),
// no device, or a ring buffer that cannot be had.
bool Batch_OpenInRing(int32_t count)
{
    VertexBatch& batch = g_VertexBatch;
    if (!batch.writeToRing || batch.kind == PRIM_TRIANGLEFAN || !GR_D3D_HasDevice())
        return false;
    VertexRingBuffer* ring = Ring_Take(uint32_t(count) * batch.stride);
    uint8_t* at = ring ? Ring_Map(ring) : nullptr;
    if (!at)
        return false;
    batch.writing = ring;
    batch.vertices = at;
    batch.room = int32_t((ring->size - ring->used) / batch.stride);
    return true;
}

// Ends writing into the ring: unmaps the buffer and forgets it.
void Batch_CloseRing()
{
    VertexBatch& batch = g_VertexBatch;
    if (g_D3D.context)
        g_D3D.context->Unmap(batch.writing->buffer, 0);
    batch.writing = nullptr;
    batch.vertices = batch.memory;
}

// A batch written into the ring is already where the draw reads it.
void Batch_DrawFromRing()
{
    VertexBatch& batch = g_VertexBatch;
    VertexRingBuffer* ring = batch.writing;
    Batch_CloseRing();
    if (batch.count <= 0)
        return;
    GR_D3D_SetTexture(g_BaseTextureStage, batch.texture);
    GR_D3D_Draw(batch.kind, uint32_t(batch.count), ring->used, batch.format, ring->buffer);
    ring->used += uint32_t(batch.count) * batch.stride;
    ++batch.drawCalls;
    ++g_FrameCounters.draws;
}

void Batch_Draw()
{
    VertexBatch& batch = g_VertexBatch;
    if (batch.writing) {
        Batch_DrawFromRing();
        return;
    }
    const bool fan = batch.kind == PRIM_TRIANGLEFAN;
    const int32_t drawCount = fan ? (batch.count >= 3 ? 3 * (batch.count - 2) : 0) : batch.count;
    if (drawCount <= 0 || !GR_D3D_HasDevice())
        return;
    const uint32_t bytes = uint32_t(drawCount) * batch.stride;
    VertexRingBuffer* ring = Ring_Take(bytes);
    uint8_t* at = ring ? Ring_Map(ring) : nullptr;
    if (!at)
        return;
    Ring_Write(at);
    g_D3D.context->Unmap(ring->buffer, 0);
    GR_D3D_SetTexture(g_BaseTextureStage, batch.texture);
    GR_D3D_Draw(fan ? PRIM_TRIANGLELIST : batch.kind, uint32_t(drawCount), ring->used, batch.format, ring->buffer);
    ring->used += bytes;
    ++batch.drawCalls;
    ++g_FrameCounters.draws;
}

struct BatchPipeline {
    ID3D11VertexShader* vertex;
    ID3D11PixelShader* pixel;
    ID3D11InputLayout* layout;
    bool gameShader;
};

// The current game shader's programs, with its constant buffers uploaded and
// bound, and its layout for the format; the built-in buffers are marked to
// go up again at the next built-in draw. No vertex shader when no game
// shader with Direct3D objects is current.
BatchPipeline BatchGameShaderPipeline(uint32_t format)
{
    D3DShader* shader = Shader_GetD3D(Shader_GetCurrent());
    if (!shader || !shader->vertexShader)
        return {};
    Shader_ApplyConstantBuffers(shader);
    const char* source = ShaderProgram_GLSL(shader->vertex);
    const void* signature = source ? static_cast<const void*>(source) : shader->vertex.bytecode;
    const size_t signatureSize = source ? strlen(source) : shader->vertex.bytecodeSize;
    ID3D11InputLayout* layout = GR_D3D_GetInputLayout(format, &shader->layouts, shader->inputs, shader->inputCount,
                                                      signature, signatureSize);
    g_D3DStateObjects.dirty |= D3D_DIRTY_BUFFERS;
    return {shader->vertexShader, shader->pixelShader, layout, true};
}

// Usage masks of the custom formats that have a built-in pair.
constexpr int32_t kMaskPlain = (1 << VERTEX_USAGE_POSITION) | (1 << VERTEX_USAGE_COLOUR);
constexpr int32_t kMaskTextured = kMaskPlain | (1 << VERTEX_USAGE_TEXCOORD);
constexpr int32_t kMask3D = kMaskTextured | (1 << VERTEX_USAGE_NORMAL);

int32_t Batch3DPair()
{
    return g_D3DStateBlock.lightingEnable ? BUILTIN_LIT_3D : BUILTIN_UNLIT_3D;
}

// The pair a custom format's usage mask chooses, or -1 for the plain pair
// over the 3-D layout.
int32_t BatchCustomPair(const VertexFormat* custom)
{
    const int32_t mask = custom ? custom->usageMask : 0;
    if (mask == kMaskPlain)
        return BUILTIN_PLAIN;
    if (mask == kMaskTextured)
        return BUILTIN_TEXTURED;
    if (mask == kMask3D)
        return Batch3DPair();
    return -1;
}

// The built-in pair of a format.
BatchPipeline BatchBuiltinPipeline(uint32_t format)
{
    BuiltinShaders_Ensure();
    const BuiltinShaders& shaders = g_BuiltinShaders;
    int32_t pair = BUILTIN_PLAIN;
    ID3D11InputLayout* layout = shaders.layout3D;
    const int32_t custom = (format & VFORMAT_CUSTOM) ? BatchCustomPair(VertexFormat_Find(int32_t(format))) : -1;
    if (custom >= 0) {
        pair = custom;
        layout = BuiltinShaders_CustomLayout(pair, format);
    } else if (format == VFORMAT_COLOUR) {
        layout = shaders.layoutColour;
    } else if (format == VFORMAT_TEXTURED) {
        pair = BUILTIN_TEXTURED;
        layout = shaders.layoutTextured;
    } else if (format == VFORMAT_3D) {
        pair = Batch3DPair();
    }
    return {shaders.vertex[pair], BuiltinShaders_Pixel(pair), layout, false};
}

}  // namespace

void* VertexBuilder_Allocate(int32_t kind, D3DTexture* texture, uint32_t format, int32_t count)
{
    VertexBatch& batch = g_VertexBatch;
    if (count < 0)
        return nullptr;
    ++batch.allocations;
    const int32_t old = batch.count;
    const bool same = texture == batch.texture && kind == batch.kind && format == batch.format;
    if (!same || g_RenderStateManager.anyDirty || batch.newBatch || int64_t(old) + count > batch.room) {
        VertexBuilder_Flush();
        batch.kind = kind;
        batch.texture = texture;
        batch.format = format;
        batch.stride = VertexBuilder_FormatStride(format);
        batch.newBatch = kind == PRIM_LINESTRIP || kind == PRIM_TRIANGLESTRIP || kind == PRIM_TRIANGLEFAN;
        if (uint64_t(count) * batch.stride > VERTEX_MAX_RESERVE_BYTES)
            return nullptr;
        if (!Batch_OpenInRing(count) && !Batch_OpenInMemory(old, count))
            return nullptr;
    } else if (!batch.writing) {
        if (!Batch_Reserve(old + count))
            return nullptr;
        batch.vertices = batch.memory;
        batch.room = batch.capacity;
    }
    void* at = batch.vertices + size_t(batch.count) * batch.stride;
    batch.count += count;
    return at;
}

void VertexBuilder_Flush()
{
    ProfilerScope section(PROFILE_GRAPHICS_FLUSH);
    VertexBatch& batch = g_VertexBatch;
    if (batch.kind != PRIM_NONE)
        Batch_Draw();
    batch.count = 0;
    batch.kind = PRIM_NONE;
    batch.newBatch = true;
    g_RenderStateManager.Flush();
}

void VertexBuilder_Unreserve(int32_t count)
{
    g_VertexBatch.count -= count;
}

void VertexBuilder_EndFrame()
{
    VertexBatch& batch = g_VertexBatch;
    if (batch.writing)
        Batch_CloseRing();
    ++batch.frame;
    batch.kind = PRIM_NONE;
    batch.count = 0;
}

void VertexBuilder_Shutdown()
{
    VertexBatch& batch = g_VertexBatch;
    // A batch open in the ring moves to memory, as if it had been kept there.
    if (batch.writing) {
        const uint8_t* written = batch.vertices;
        Batch_Reserve(batch.count);
        memcpy(batch.memory, written, size_t(batch.count) * batch.stride);
        Batch_CloseRing();
        batch.room = batch.capacity;
    }
    for (VertexRingBuffer* record = batch.ringHead; record;) {
        VertexRingBuffer* next = record->next;
        GR_D3D_Release(record->buffer);
        MemoryManager_Free(record);
        record = next;
    }
    batch.ringHead = nullptr;
    batch.ringCurrent = nullptr;
    BuiltinShaders_Release();
}

void VertexBuilder_ForgetTexture(const D3DTexture* texture)
{
    if (g_VertexBatch.texture == texture)
        g_VertexBatch.texture = nullptr;
}

void GR_D3D_CreateBuiltinShaders()
{
    VertexBuilder_Shutdown();
    BuiltinShaders_Create();
}

void GR_D3D_Draw(int32_t kind, uint32_t count, uint32_t offset, uint32_t format, ID3D11Buffer* buffer)
{
    const uint32_t stride = VertexBuilder_FormatStride(format);
    BatchPipeline pipeline = BatchGameShaderPipeline(format);
    if (!pipeline.vertex)
        pipeline = BatchBuiltinPipeline(format);
    if (!pipeline.layout) {
        g_pDebugConsole->Output("Draw failed due to invalid input layout\n");
        return;
    }
    ID3D11DeviceContext* context = g_D3D.context;
    context->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
    context->IASetPrimitiveTopology(Topology(kind));
    context->IASetInputLayout(pipeline.layout);
    context->VSSetShader(pipeline.vertex);
    context->PSSetShader(pipeline.pixel);
    GR_D3D_ApplyState(!pipeline.gameShader);
    context->Draw(count, 0);
}
