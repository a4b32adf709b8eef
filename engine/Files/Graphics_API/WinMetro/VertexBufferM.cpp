/*
 * Makes vertex buffers whose contents are fixed at creation and draws them through the same
 * GR_D3D_Draw that batched vertices end in.
 */
#include "Files/Graphics_API/WinMetro/VertexBufferM.h"

#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

using namespace host::d3d11;

bool VertexBuilder_CreateBuffer(D3DVertexBuffer* object, uint32_t format, uint32_t count, const void* data)
{
    object->format = format;
    object->stride = VertexBuilder_FormatStride(format);
    // Multiplied in 64 bits so the range check sees the true size: 2^30 vertices of 4 bytes would
    // wrap to 0 in 32.
    const uint64_t size = uint64_t(count) * object->stride;
    if (size == 0 || size > UINT32_MAX || !data || !GR_D3D_HasDevice())
        return false;
    object->size = uint32_t(size);
    const D3D11_BUFFER_DESC desc = {object->size, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    const D3D11_SUBRESOURCE_DATA initial = {data, 0, 0};
    const HRESULT result = g_D3D.device->CreateBuffer(&desc, &initial, &object->buffer);
    GR_D3D_CHECK(result, "GR_D3D_Device->CreateBuffer");
    return SUCCEEDED(result) && object->buffer;
}

void VertexBuilder_DrawBuffer(int32_t kind, uint32_t count, uint32_t offset, uint32_t format, D3DTexture* texture,
                              const D3DVertexBuffer* object)
{
    if (!object || !object->buffer)
        return;
    // Pending batched vertices must draw first to keep their order; that draw also sets the base
    // stage's texture, so ours has to follow it.
    VertexBuilder_Flush();
    GR_D3D_SetTexture(g_BaseTextureStage, texture);
    // The offset counts bytes, not vertices, and the stride is looked up again from the format
    // passed here.
    GR_D3D_Draw(kind, count, offset, format, object->buffer);
}

void VertexBuilder_ReleaseBuffer(D3DVertexBuffer* object)
{
    GR_D3D_Release(object->buffer);
}
