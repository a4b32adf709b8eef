// A posed skeleton into the vertex batch: per slot its blend, its tint-black
// constant, its colour and its region, mesh or clipped triangles.
#include <cstring>

#include "Files/Animation/Atlas.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonClipping.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonDraw.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Slot.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Files/Shader/Shader_Use.h"
#include "Files/Sprite/Sprite_DrawOptions.h"
#include "Platform/MemoryManager.h"

namespace {

// In bytes.
constexpr int kVertexBufferAlignment = 128;
constexpr const char* kTintConstant = "lx_SkeletonTintBlackColour";

// Blend factors of the render state manager.
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendInverseSourceColour = 4;
constexpr uint32_t kBlendSourceAlpha = 5;
constexpr uint32_t kBlendInverseSourceAlpha = 6;
constexpr uint32_t kBlendDestinationColour = 9;

// The saved values in SkeletonInstance_DrawSkeleton are matched to these by position, and its
// loops run over four entries.
constexpr int32_t kBlendStates[] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
// Two triangles that share the diagonal from corner 0 to corner 2.
constexpr uint16_t kQuadIndices[] = {0, 1, 2, 2, 3, 0};

float* g_VertexBuffer = nullptr;
// Counted in x, y pairs, not floats.
int32_t g_VertexCapacity = 0;

// The shader of the last drawing, its tint constant (-1 for none) and the
// values last set into it.
struct TintState {
    // Kept from one drawing to the next. The values match what the shader holds only as long as
    // this constant is set through SetTint alone.
    const ShaderRecord* shader = nullptr;
    int32_t constant = -1;
    float values[4] = {};
    // Starts true so that the first tint is sent even if it equals the zeros above.
    bool changed = true;
};
TintState g_Tint;

// One slot's triangles: x, y pairs, u, v pairs and indices into them.
struct SlotGeometry {
    const float* vertices = nullptr;
    const float* uvs = nullptr;
    const uint16_t* indices = nullptr;
    int32_t indexCount = 0;
    D3DTexture* texture = nullptr;
};

void SetSlotBlend(SkeletonBlendMode mode, bool premultiplied)
{
    const SkeletonBlendFactors factors = SkeletonBlend_Factors(mode, premultiplied);
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, factors.source);
    g_RenderStateManager.SetRenderState(RS_SRCBLENDALPHA, factors.source);
    g_RenderStateManager.SetRenderState(RS_DESTBLEND, factors.destination);
    g_RenderStateManager.SetRenderState(RS_DESTBLENDALPHA, factors.destination);
}

// A new shader is looked up once; its constant then counts as changed.
void FollowShader()
{
    const ShaderRecord* shader = Shader_GetCurrent();
    // The lookup by name is done only when the record's pointer differs from the last one.
    if (shader == g_Tint.shader)
        return;
    g_Tint.shader = shader;
    g_Tint.constant = shader ? Shader_GetUniform(shader, kTintConstant) : -1;
    g_Tint.changed = true;
}

// The slot's dark colour under the draw colour, and the draw alpha; the batch
// goes out before the constant changes.
void SetTint(const Slot& slot, uint32_t colour, float alpha)
{
    if (!g_Tint.shader || g_Tint.constant < 0)
        return;
    // A slot without a dark colour gets black, which also clears what an earlier slot left in the
    // constant.
    const SkeletonColour dark = slot.hasDarkColour ? slot.darkColour : SkeletonColour{0.0f, 0.0f, 0.0f, 0.0f};
    // Red is the low byte: a dark red of 0.5 under a colour byte of 255 stays 0.5, under 0 it
    // becomes 0.
    const float values[4] = {dark.r * float(colour & 0xFFu) / 255.0f, dark.g * float((colour >> 8) & 0xFFu) / 255.0f,
                             dark.b * float((colour >> 16) & 0xFFu) / 255.0f, alpha};
    // Equal values skip the flush, so neighbouring slots with the same tint can share a batch.
    if (!g_Tint.changed && memcmp(values, g_Tint.values, sizeof(values)) == 0)
        return;
    // Vertices already batched belong to earlier slots and must be drawn with the old tint.
    VertexBuilder_Flush();
    Shader_SetUniformF(g_Tint.constant, 4, values);
    memcpy(g_Tint.values, values, sizeof(values));
    g_Tint.changed = false;
}

uint32_t ColourByte(float value)
{
    // Truncates instead of rounding, so 0.5 gives 127. The mask does not clamp; values are
    // expected from 0 to 1.
    return uint32_t(int32_t(value * 255.0f)) & 0xFFu;
}

uint32_t PackedColour(const Skeleton* skeleton, const Slot& slot, const SkeletonColour& attachment, uint32_t colour,
                      float alpha)
{
    // The channels of skeleton, slot, attachment and draw colour are multiplied: red 1 * 0.5 * 1
    // under a byte of 255 gives 0.5, stored as 127. The top byte of the draw colour is ignored, as
    // alpha comes separately.
    const SkeletonColour& k = skeleton->colour;
    const SkeletonColour& s = slot.colour;
    const float r = k.r * s.r * attachment.r * float(colour & 0xFFu) / 255.0f;
    const float g = k.g * s.g * attachment.g * float((colour >> 8) & 0xFFu) / 255.0f;
    const float b = k.b * s.b * attachment.b * float((colour >> 16) & 0xFFu) / 255.0f;
    const float a = k.a * s.a * attachment.a * alpha;
    return ColourByte(r) | ColourByte(g) << 8 | ColourByte(b) << 16 | ColourByte(a) << 24;
}

D3DTexture* PageTexture(const AtlasRegion* region)
{
    // A null texture makes Emit leave the slot out.
    return region && region->page ? GR_Texture_Get(int32_t(region->page->rendererObject)) : nullptr;
}

// The attachment's triangles in world space; clipping starts here and gives none.
SlotGeometry Geometry(SkeletonSprite* sprite, const Slot& slot, SkeletonColour* tint)
{
    // Starts with no indices, so each path that breaks early draws nothing.
    SlotGeometry geometry;
    Attachment* attachment = slot.attachment;
    *tint = kSkeletonWhite;
    switch (attachment->type) {
    case ATTACHMENT_REGION: {
        const auto* region = static_cast<const RegionAttachment*>(attachment);
        // Room for four corners. This buffer is shared by all slots, so the geometry holds only
        // until the next slot asks for it.
        float* vertices = Skeleton_GetVertexBuffer(4);
        if (!vertices)
            break;
        RegionAttachment_ComputeWorldVertices(region, slot.bone, vertices);
        geometry = {vertices, region->uvs, kQuadIndices, 6, PageTexture(region->region)};
        *tint = region->colour;
        break;
    }
    case ATTACHMENT_MESH: {
        const auto* mesh = static_cast<const MeshAttachment*>(attachment);
        // The mesh's vertexCount counts floats, the buffer's size counts pairs.
        float* vertices = Skeleton_GetVertexBuffer(mesh->vertexCount / 2);
        if (!vertices)
            break;
        VertexAttachment_ComputeWorldVertices(mesh, &slot, vertices);
        // triangleCount is used as the number of indices, not of triangles.
        geometry = {vertices, mesh->uvs, mesh->triangles, mesh->triangleCount, PageTexture(mesh->region)};
        *tint = mesh->colour;
        break;
    }
    case ATTACHMENT_CLIPPING:
        // Made at the first clipping attachment and then kept by the sprite for later drawings.
        if (!sprite->clipper)
            sprite->clipper = SkeletonClipping_Create();
        if (sprite->clipper)
            SkeletonClipping_ClipStart(sprite->clipper, &slot, static_cast<ClippingAttachment*>(attachment));
        break;
    default:
        break;
    }
    return geometry;
}

void Clip(SkeletonClipping* clipper, SlotGeometry* geometry)
{
    // Without an active clip the geometry passes through untouched.
    if (!clipper || !SkeletonClipping_IsClipping(clipper) || geometry->indexCount == 0)
        return;
    // When this stops early, the triangles made until then are still drawn. A clip without parts
    // gives no indices, which hides the slot.
    SkeletonClipping_ClipTriangles(clipper, geometry->vertices, geometry->indices, geometry->indexCount, geometry->uvs);
    // The pointers now lead into the clipper's arrays and hold until its next ClipTriangles; the
    // texture stays the same.
    geometry->vertices = clipper->clippedVertices.items;
    geometry->uvs = clipper->clippedUVs.items;
    geometry->indices = clipper->clippedTriangles.items;
    geometry->indexCount = clipper->clippedTriangles.count;
}

void Emit(const SlotGeometry& geometry, uint32_t colour)
{
    if (geometry.indexCount == 0 || !geometry.texture)
        return;
    // The batch takes a plain triangle list, so one vertex is written per index and shared corners
    // are repeated.
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_TRIANGLELIST, geometry.texture, VFORMAT_TEXTURED, geometry.indexCount));
    if (!out)
        return;
    for (int32_t i = 0; i < geometry.indexCount; ++i) {
        // Indices count pairs: index 3 reads floats 6 and 7.
        const int32_t at = geometry.indices[i] * 2;
        out[i] = {geometry.uvs[at],      geometry.uvs[at + 1],      colour,
                  geometry.vertices[at], geometry.vertices[at + 1], g_DrawDepth};
    }
}

}  // namespace

SkeletonBlendFactors SkeletonBlend_Factors(SkeletonBlendMode mode, bool premultiplied)
{
    // Premultiplied texture colours already contain their alpha, so multiplying by it again would
    // darken them. Multiply and screen use the same factors either way.
    const uint32_t normalSource = premultiplied ? kBlendOne : kBlendSourceAlpha;
    switch (mode) {
    case SKELETON_BLEND_NORMAL:
        return {normalSource, kBlendInverseSourceAlpha};
    case SKELETON_BLEND_ADDITIVE:
        return {normalSource, kBlendOne};
    case SKELETON_BLEND_MULTIPLY:
        return {kBlendDestinationColour, kBlendInverseSourceAlpha};
    case SKELETON_BLEND_SCREEN:
        return {kBlendOne, kBlendInverseSourceColour};
    }
    // Reached only by a value outside the enum, which blends as normal without premultiplied
    // alpha.
    return {kBlendSourceAlpha, kBlendInverseSourceAlpha};
}

float* Skeleton_GetVertexBuffer(int32_t count)
{
    if (count <= g_VertexCapacity)
        return g_VertexBuffer;
    int32_t capacity = 1;
    // A count of 5 gives 8 pairs, which is 16 floats or 64 bytes.
    while (capacity < count)
        capacity *= 2;
    // The old contents are not carried over, and pointers handed out earlier are invalid once the
    // buffer grows.
    MemoryManager_Free(g_VertexBuffer);
    g_VertexBuffer = static_cast<float*>(
        LX_ALLOC_ALIGNED(uint64_t(capacity) * 2 * sizeof(float), kVertexBufferAlignment, false));
    // After a failed allocation the capacity is 0, so the next request for vertices tries again.
    g_VertexCapacity = g_VertexBuffer ? capacity : 0;
    return g_VertexBuffer;
}

void SkeletonInstance_DrawSkeleton(SkeletonSprite* sprite, const Skeleton* skeleton, uint32_t colour, float alpha)
{
    // Read once, so that saving and restoring the states always go together.
    const bool blending = g_SpriteDrawOptions.skeletonBlendModes;
    uint32_t saved[4] = {};
    if (blending) {
        for (int32_t i = 0; i < 4; ++i)
            saved[i] = g_RenderStateManager.GetRenderState(kBlendStates[i]);
    }
    // Must come before the loop, since SetTint works from the shader and constant found here.
    FollowShader();
    for (int32_t i = 0; i < skeleton->slotCount; ++i) {
        const Slot& slot = *skeleton->drawOrder[i];
        if (!slot.attachment)
            continue;
        if (blending)
            SetSlotBlend(slot.data->blendMode, sprite->premultiplied);
        SkeletonColour tint;
        // This may create the clipper or start a clip, so it has to run before Clip looks at
        // sprite->clipper.
        SlotGeometry geometry = Geometry(sprite, slot, &tint);
        // Comes before Emit so that a flush sends only earlier slots and this slot's vertices meet
        // their own tint.
        SetTint(slot, colour, alpha);
        Clip(sprite->clipper, &geometry);
        Emit(geometry, PackedColour(skeleton, slot, tint, colour, alpha));
        // Ends the clip after the slot is drawn, so the end slot itself is still clipped.
        if (sprite->clipper)
            SkeletonClipping_ClipEnd(sprite->clipper, &slot);
    }
    // A clip whose end was not met must not last into the next drawing, where it would cut other
    // slots and make ClipStart ignore new clips.
    if (sprite->clipper)
        SkeletonClipping_ClipEndAll(sprite->clipper);
    // Puts back the caller's blend states, which the slots have overwritten.
    if (blending) {
        for (int32_t i = 0; i < 4; ++i)
            g_RenderStateManager.SetRenderState(kBlendStates[i], saved[i]);
    }
}
