// Freezing a vertex buffer into a GPU buffer, and submitting it: frozen
// buffers draw straight from their GPU buffer, the others are copied into
// the vertex batch, in chunks when they are large.
#include <algorithm>
#include <cstring>

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBufferM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Shader/Shader_Use.h"
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

D3DTexture* DrawTexture(int64_t value)
{
    int32_t page = -1;
    if (value == -1 || !GR_Texture_PageFromValue(value, &page) || page < 0)
        return nullptr;
    return GR_Texture_Get(page);
}

int32_t DrawVerticesPerPrimitive(int32_t kind)
{
    switch (kind) {
    case PRIM_POINTLIST:
        return 1;
    case PRIM_LINELIST:
        return 2;
    case PRIM_TRIANGLELIST:
        return 3;
    default:
        return 0;
    }
}

void DrawCopy(int32_t kind, D3DTexture* texture, uint32_t format, const uint8_t* bytes, int32_t count, uint32_t stride)
{
    void* at = VertexBuilder_Allocate(kind, texture, format, count);
    memcpy(at, bytes, size_t(count) * stride);
}

// Copies the vertices into the batch, list kinds in chunks when they are
// more than one batch takes. A list's vertices past its last whole
// primitive stay out: the batch may go on with the next buffer's vertices,
// whose primitives would start at them.
void DrawFromData(const VertexBuffer& buffer, const VertexFormat& format, int32_t kind, D3DTexture* texture)
{
    const uint32_t stride = uint32_t(std::max(format.stride, 1));
    const uint32_t formatId = uint32_t(format.id);
    const int32_t perPrimitive = DrawVerticesPerPrimitive(kind);
    int32_t count = VertexBuffer_WrittenVertices(buffer, stride);
    if (perPrimitive > 1)
        count -= count % perPrimitive;
    if (uint64_t(count) * stride < VertexBuilder_GetMinBufferBytes() && count < VertexBuilder_GetMaxVertices()) {
        if (count > 0)
            DrawCopy(kind, texture, formatId, buffer.data, count, stride);
        return;
    }
    if (perPrimitive == 0) {
        g_pDebugConsole->Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int32_t chunk = int32_t(
        std::min<uint32_t>(VertexBuilder_GetMinBufferBytes() / stride, uint32_t(VertexBuilder_GetMaxVertices())));
    chunk -= chunk % perPrimitive;
    if (chunk <= 0)
        return;
    for (int32_t first = 0; first < count; first += chunk)
        DrawCopy(kind, texture, formatId, buffer.data + size_t(first) * stride, std::min(chunk, count - first), stride);
}

// A frozen buffer whose GPU copy was released has nothing left to draw.
void DrawFrozen(VertexBuffer& buffer, int32_t kind, D3DTexture* texture)
{
    if (!buffer.gpu) {
        if (!buffer.lostLogged)
            g_pDebugConsole->Output("vertex_submit: frozen vertex buffer has lost its GPU data\n");
        buffer.lostLogged = true;
        return;
    }
    VertexBuilder_DrawBuffer(kind, uint32_t(buffer.vertexCount), 0, uint32_t(buffer.format), texture, buffer.gpu);
}

// The checks of the checked vertex_submit; false after the message.
bool DrawCheck(const VertexBuffer* buffer, int32_t kind)
{
    if (!buffer) {
        Error_Print("vertex_submit: Illegal vertex buffer specified.");
        return false;
    }
    if (buffer->format == -1) {
        Error_Print("vertex_submit: Must finish with vertex_end() before submitting.");
        return false;
    }
    const int32_t last = buffer->frozen ? PRIM_TRIANGLESTRIP : PRIM_TRIANGLEFAN;
    if (kind < PRIM_POINTLIST || kind > last) {
        Error_Print("vertex_submit: Primitive type error.");
        return false;
    }
    return true;
}

// The checks of the checked vertex_freeze; false after the message.
bool FreezeCheck(const VertexBuffer* buffer)
{
    if (!buffer || buffer->frozen) {
        Error_Print("vertex_freeze: Illegal vertex buffer specified.");
        return false;
    }
    if (buffer->buildingFormat != -1) {
        Error_Print("vertex_freeze: must end the vertex builder first");
        return false;
    }
    return true;
}

}  // namespace

int32_t VertexBuffer_Freeze(int32_t index, bool checked)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (checked && !FreezeCheck(buffer))
        return -1;
    if (!buffer || buffer->frozen || !VertexFormat_Find(buffer->format))
        return -1;
    const VertexFormat* format = VertexFormat_Find(buffer->format);
    const int32_t count = VertexBuffer_WrittenVertices(*buffer, uint32_t(std::max(format->stride, 1)));
    auto* gpu = static_cast<D3DVertexBuffer*>(LX_ALLOC(sizeof(D3DVertexBuffer), true));
    const bool made = VertexBuilder_CreateBuffer(gpu, uint32_t(buffer->format), uint32_t(count), buffer->data);
    if (!made) {
        VertexBuilder_ReleaseBuffer(gpu);
        MemoryManager_Free(gpu);
        return -1;
    }
    buffer->gpu = gpu;
    buffer->frozen = true;
    buffer->vertexCount = count;
    MemoryManager_Free(buffer->data);
    buffer->data = nullptr;
    return 0;
}

void VertexBuffer_Submit(int32_t index, int32_t kind, int64_t textureValue, bool checked)
{
    VertexBuffer* buffer = VertexBuffer_Get(index);
    if (checked && !DrawCheck(buffer, kind))
        return;
    if (!buffer)
        return;
    D3DTexture* texture = DrawTexture(textureValue);
    if (buffer->frozen) {
        if (VertexBuilder_CanDrawFromBuffer(kind))
            DrawFrozen(*buffer, kind, texture);
        return;
    }
    const VertexFormat* format = VertexFormat_Find(buffer->format);
    if (!format) {
        if (checked)
            Error_Print("vertex_submit: vertex format invalid");
        return;
    }
    if (checked && !Shader_GetCurrent() && !VertexFormat_HasPositionAndColour(format->usageMask)) {
        Error_Print("vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
                    "position and colour)");
        return;
    }
    DrawFromData(*buffer, *format, kind, texture);
}
