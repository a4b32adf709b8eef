// Primitives built by script code: begin with a kind and a texture, add up
// to 1001 vertices, end to hand them to the vertex batch.
#include <cstring>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/ErrorPrint.h"

namespace {

// The one primitive being built, shared by all calls. Only GR_Draw_PrimitiveBegin resets it;
// GR_Draw_PrimitiveEnd leaves the vertices in place, so each primitive needs its own begin.
struct PrimitiveBuilder {
    int32_t kind = PRIM_NONE;
    int32_t count = 0;
    int32_t page = -1;
    // Null when a plain page or no texture is used; texture coordinates are then taken as given.
    const TexturePageEntry* entry = nullptr;
    float textureWidth = 1.0f;
    float textureHeight = 1.0f;
    VertexTextured vertices[GR_PRIMITIVE_MAX_VERTICES];
};
PrimitiveBuilder g_Builder;

void Builder_UsePage(int32_t page)
{
    g_Builder.page = page;
    const D3DTexture* texture = GR_Texture_Get(page);
    // A size of 1 without a texture keeps the divisions in Builder_Add valid.
    g_Builder.textureWidth = texture ? float(texture->width) : 1.0f;
    g_Builder.textureHeight = texture ? float(texture->height) : 1.0f;
}

void Builder_Add(float x, float y, float u, float v, uint32_t colour, bool textured)
{
    // Vertices beyond the limit are dropped silently.
    if (g_Builder.count >= GR_PRIMITIVE_MAX_VERTICES)
        return;
    const TexturePageEntry* entry = g_Builder.entry;
    if (textured && entry) {
        // Maps 0 to 1 across the entry onto its place in the page: with x = 64, crop width 32 and
        // a page 256 wide, u = 0.5 becomes (64 + 16) / 256 = 0.3125.
        u = (float(entry->x) + u * float(entry->crop_width)) / g_Builder.textureWidth;
        v = (float(entry->y) + v * float(entry->crop_height)) / g_Builder.textureHeight;
    }
    g_Builder.vertices[g_Builder.count++] = {u, v, colour, x, y, g_DrawDepth};
}

uint32_t UserPrimitive_WithAlpha(uint32_t colour, float alpha)
{
    return (colour & 0xFFFFFF) | (Colour_AlphaToByte(alpha) << 24);
}

// The vertices the batch takes: lists only whole primitives, since the batch
// may append more of the same kind after them.
int32_t UsedVertices(int32_t kind, int32_t n)
{
    // Seven vertices of a triangle list give 6. Strips and fans keep all their vertices once there
    // are enough for one primitive, and an unknown kind gives 0.
    switch (kind) {
    case PRIM_POINTLIST:
        return n;
    case PRIM_LINELIST:
        return n - n % 2;
    case PRIM_LINESTRIP:
        return n >= 2 ? n : 0;
    case PRIM_TRIANGLELIST:
        return n - n % 3;
    case PRIM_TRIANGLESTRIP:
    case PRIM_TRIANGLEFAN:
        return n >= 3 ? n : 0;
    default:
        return 0;
    }
}

}  // namespace

void GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture)
{
    g_Builder.kind = kind;
    g_Builder.count = 0;
    g_Builder.entry = nullptr;
    g_Builder.page = -1;
    if (texture == -1)
        return;
    // Values below GR_TEXTURE_ENTRY_MIN are page numbers and larger ones are entry addresses.
    if (texture >= 0 && texture < GR_TEXTURE_ENTRY_MIN && GR_Texture_Exists(int32_t(texture))) {
        Builder_UsePage(int32_t(texture));
        return;
    }
    const auto* entry = reinterpret_cast<const TexturePageEntry*>(static_cast<uintptr_t>(texture));
    // The range is tested first, so a small number is never looked up as an address. After the
    // error the primitive goes on without a texture.
    if (texture < GR_TEXTURE_ENTRY_MIN || !GR_TPE_IsKnown(entry)) {
        Error_Print("Illegal texture supplied.");
        return;
    }
    g_Builder.entry = entry;
    Builder_UsePage(GR_TPE_Page(entry));
}

void GR_Draw_Vertex(float x, float y)
{
    Builder_Add(x, y, 0.0f, 0.0f, GR_Draw_GetColour(), false);
}

void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    Builder_Add(x, y, 0.0f, 0.0f, UserPrimitive_WithAlpha(colour, alpha), false);
}

void GR_Draw_VertexTexture(float x, float y, float u, float v)
{
    Builder_Add(x, y, u, v, GR_Draw_GetColour(), true);
}

void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    Builder_Add(x, y, u, v, UserPrimitive_WithAlpha(colour, alpha), true);
}

void GR_Draw_PrimitiveEnd()
{
    const int32_t used = UsedVertices(g_Builder.kind, g_Builder.count);
    // Nothing may be allocated for an incomplete primitive, as reserved vertices must be filled.
    if (used <= 0)
        return;
    void* out = VertexBuilder_Allocate(g_Builder.kind, GR_Texture_Get(g_Builder.page), VFORMAT_TEXTURED, used);
    memcpy(out, g_Builder.vertices, sizeof(VertexTextured) * size_t(used));
}
