// Drawing a frame of a vector sprite: the display list is walked with a
// stack of clipping entries kept in the stencil buffer; every visible entry
// streams its triangulated fills and lines, with an optional anti-aliasing
// fringe, into the vertex batch.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Matrix.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_DrawOptions.h"
#include "Platform/Console.h"

// What every entry of one draw shares, and the colours of the entry drawn.
struct VectorDrawState {
    // Both colours hold one value per channel in the order VectorDraw_Pack expects. colourClear
    // repeats the first three channels of colour but has zero alpha, so a fringe fades toward the
    // same tint instead of toward black.
    int32_t colour[4];
    int32_t colourClear[4];
    D3DTexture* pageTexture;
    float solidU, solidV;
    // The write masks the caller had set. VectorDraw_NormalStates puts them back after a clip
    // shape was drawn with both writes off.
    uint32_t colourWrites;
    uint32_t depthWrites;
    // These three point into the display entry being drawn. DrawVectorEntry fills them in its own
    // copy of the state, and DrawVector leaves them null, so a shape must not be drawn straight
    // from the shared state.
    const int32_t* multiplier;
    const int32_t* addend;
    const int32_t* fringeAddend;
};

namespace {

// Mesh indices are 16-bit, so 65536 points is the most that one mesh can address, and the scratch
// arrays below are sized to match.
constexpr size_t kVectorMaxPoints = 65536;
// Shape points are stored in twentieths of a sprite unit: a point at 200 lands at 10 before the
// sprite's own scale.
constexpr float kVectorDrawUnit = 0.05f;
constexpr float kVectorGradientScale = 32768.0f;
// Sampler address values of the state block: 0 repeats, others clamp.
constexpr uint32_t kVectorAddressRepeat = 0;
constexpr uint32_t kVectorAddressClamp = 1;
// Compare functions and stencil operations are numbered separately, so 8 means "always" as a
// compare function and "decrement" as an operation.
constexpr uint32_t kVectorCmpEqual = 3;
constexpr uint32_t kVectorCmpAlways = 8;
constexpr uint32_t kVectorOpKeep = 1;
constexpr uint32_t kVectorOpIncrement = 7;
constexpr uint32_t kVectorOpDecrement = 8;

// Scratch space shared by all vector draws and overwritten by the next mesh. A mesh must be
// transformed, fringed and emitted before another one starts, and two draws can't run at the same
// time.
VectorPoint g_VectorFillPoints[kVectorMaxPoints];
VectorPoint g_VectorFillFringe[kVectorMaxPoints];
VectorPoint g_VectorLinePoints[kVectorMaxPoints];
VectorPoint g_VectorLineFringe[kVectorMaxPoints];

// How a vertex's texture coordinate follows from its untransformed point.
struct VectorUV {
    // When fixed is set, the vertices of a part share u and v, which is how solid colours sample a
    // single texel. Otherwise matrix must point to six floats, two rows of three, that outlive
    // this value.
    bool fixed = true;
    float u = 0, v = 0;
    const float* matrix = nullptr;
    float divideU = 1, divideV = 1, add = 0;
    // Mapping into a page entry's region: u x scale + offset.
    float scaleU = 1, scaleV = 1, offsetU = 0, offsetV = 0;

    void At(float x, float y, float* outU, float* outV) const
    {
        if (fixed) {
            *outU = u, *outV = v;
            return;
        }
        // The matrix takes the shape point into the texture's own space, the divisor and add bring
        // it to 0..1, and the region mapping comes last. For a gradient, a matrix result of 0
        // gives 0.5 and 16384 gives 1.0.
        const float cu = (matrix[0] * x + matrix[1] * y + matrix[2]) / divideU + add;
        const float cv = (matrix[3] * x + matrix[4] * y + matrix[5]) / divideV + add;
        *outU = cu * scaleU + offsetU;
        *outV = cv * scaleV + offsetV;
    }
};

uint32_t VectorDraw_Pack(const int32_t c[4])
{
    // Each channel must already lie in 0..255, or its bits would spill into the neighbouring
    // channel. The casts come before the shifts so that an alpha of 128 or more isn't shifted into
    // a sign bit.
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

// style x draw >> 8, then x multiplier >> 8 plus addend, within 0..255; no
// style colour for textured fills.
uint32_t VectorDraw_Colour(const uint32_t* style, const int32_t draw[4], const int32_t multiplier[4],
                           const int32_t addend[4])
{
    // The style word holds channel 0 in bits 16 to 23 and channel 2 in the low byte, the reverse
    // of the packed result. 0xFF3366CC is read as 0x33, 0x66, 0xCC with alpha 0xFF.
    int32_t s[4] = {255, 255, 255, 255};
    if (style)
        s[0] = int32_t((*style >> 16) & 0xFF), s[1] = int32_t((*style >> 8) & 0xFF), s[2] = int32_t(*style & 0xFF),
        s[3] = int32_t(*style >> 24);
    int32_t out[4];
    for (int c = 0; c < 4; ++c) {
        // Shifting by 8 divides by 256 and not 255, so full style times full draw colour gives 255
        // * 255 >> 8 = 254, while an unstyled 255 stays 255. A multiplier of 256 leaves the value
        // unchanged. The 64-bit type is needed because multiplier and addend are unrestricted
        // 32-bit words from the data.
        const int64_t v = style ? (int64_t(s[c]) * draw[c]) >> 8 : draw[c];
        out[c] = int32_t(std::clamp<int64_t>(((v * multiplier[c]) >> 8) + addend[c], 0, 255));
    }
    return VectorDraw_Pack(out);
}

void VectorDraw_Transform(const Matrix& m, const std::vector<VectorPoint>& in, VectorPoint* out)
{
    // Points are row vectors: the translation sits in row 3 of the matrix. The caller must have
    // checked that in.size() fits the output array, as nothing here does.
    for (size_t i = 0; i < in.size(); ++i) {
        const float x = in[i].x, y = in[i].y;
        out[i] = {m.m[0][0] * x + m.m[1][0] * y + m.m[3][0], m.m[0][1] * x + m.m[1][1] * y + m.m[3][1]};
    }
}

void VectorDraw_Fringe(const Matrix& m, const VectorPoint* points, const std::vector<uint16_t>& edges,
                       const std::vector<VectorPoint>& offsets, float scale, VectorPoint* out)
{
    // An offset's fringe point lies off the point of its edge record.
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        // The result is stored under the offset's index, not the point's. An offset named by
        // several records keeps the position from the last one, and an offset that no record names
        // leaves its old slot value, which is never read because VectorDraw_EmitFringe goes
        // through the same records.
        const VectorPoint& o = offsets[edges[e + 1]];
        const VectorPoint& p = points[edges[e]];
        const float ox = o.x * scale, oy = o.y * scale;
        // Only the 2x2 part of the matrix applies to the offset, because it is a displacement and
        // the point p already includes the translation.
        out[edges[e + 1]] = {p.x + m.m[0][0] * ox + m.m[1][0] * oy, p.y + m.m[0][1] * ox + m.m[1][1] * oy};
    }
}

VertexTextured VectorDraw_Vertex(const VectorPoint& p, float u, float v, uint32_t colour)
{
    return {u, v, colour, p.x, p.y, g_DrawDepth};
}

struct VectorMeshPart {
    // The untransformed points, which texture coordinates are computed from; points holds the same
    // vertices after VectorDraw_Transform, under the same indices.
    const std::vector<VectorPoint>* source;
    const VectorPoint* points;
    const std::vector<uint16_t>* triangles;
    const std::vector<uint16_t>* edges;
    const std::vector<VectorPoint>* offsets;
    const VectorPoint* fringe;
};

// Edge records are (point, offset) pairs; two records make an edge, and each
// edge a quad from its inner points out to their fringe points.
void VectorDraw_EmitFringe(D3DTexture* texture, const VectorMeshPart& part, const VectorUV& uv, float scale,
                           uint32_t inner, uint32_t outer)
{
    const std::vector<uint16_t>& edges = *part.edges;
    // Four index values make one edge, and leftover values that don't fill an edge are dropped.
    const size_t count = edges.size() / 4;
    // One allocation can't exceed the builder's vertex limit, so the quads go out in runs of whole
    // quads. With a limit of 6000, 2500 quads would be sent as 1000, 1000 and 500.
    const size_t chunk = size_t(VertexBuilder_GetMaxVertices() / 6);
    for (size_t first = 0; first < count; first += chunk) {
        const size_t n = std::min(chunk, count - first);
        auto* out = static_cast<VertexTextured*>(
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, int32_t(n * 6)));
        for (size_t e = first; e < first + n; ++e) {
            VertexTextured innerV[2], fringeV[2];
            for (size_t k = 0; k < 2; ++k) {
                const uint16_t point = edges[4 * e + 2 * k], offset = edges[4 * e + 2 * k + 1];
                const VectorPoint& s = (*part.source)[point];
                const VectorPoint& o = (*part.offsets)[offset];
                float u, v;
                uv.At(s.x, s.y, &u, &v);
                innerV[k] = VectorDraw_Vertex(part.points[point], u, v, inner);
                // The coordinate is taken at the displaced shape point, using the same scale as
                // the fringe position, so that a gradient or bitmap continues into the fringe
                // without a jump at the shape's edge.
                uv.At(s.x + o.x * scale, s.y + o.y * scale, &u, &v);
                fringeV[k] = VectorDraw_Vertex(part.fringe[offset], u, v, outer);
            }
            *out++ = innerV[0], *out++ = innerV[1], *out++ = fringeV[0];
            *out++ = fringeV[0], *out++ = innerV[1], *out++ = fringeV[1];
        }
    }
}

void VectorDraw_EmitTriangles(D3DTexture* texture, const VectorMeshPart& part, const VectorUV& uv, uint32_t colour)
{
    const std::vector<uint16_t>& indices = *part.triangles;
    const size_t count = indices.size() / 3;
    // Rounded down to whole triangles, so no triangle is split between two allocations.
    const size_t chunk = size_t(VertexBuilder_GetMaxVertices() / 3);
    for (size_t first = 0; first < count; first += chunk) {
        const size_t n = std::min(chunk, count - first);
        auto* out = static_cast<VertexTextured*>(
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, int32_t(n * 3)));
        for (size_t i = first * 3; i < (first + n) * 3; ++i) {
            const uint16_t k = indices[i];
            float u, v;
            uv.At((*part.source)[k].x, (*part.source)[k].y, &u, &v);
            *out++ = VectorDraw_Vertex(part.points[k], u, v, colour);
        }
    }
}

void VectorDraw_SetAddress(uint32_t mode)
{
    g_RenderStateManager.SetSamplerState(0, SS_ADDRESSU, mode);
    g_RenderStateManager.SetSamplerState(0, SS_ADDRESSV, mode);
}

// Maps coordinates into a page entry's region; false when its page is missing.
bool VectorDraw_MapToEntry(const TexturePageEntry* entry, float widthLess, VectorUV* uv, D3DTexture** texture)
{
    // A null entry counts as a missing page. The size test also keeps the divisions below away
    // from zero.
    TexturePage* page = entry ? GR_Texture_GetPage(GR_TPE_Page(entry)) : nullptr;
    if (!page || !page->texture || page->width <= 0 || page->height <= 0)
        return false;
    const float pw = float(page->width), ph = float(page->height);
    // widthLess shortens the span that 0..1 covers. Gradients pass 1, so a 256-texel region is
    // crossed in 255 texels and u = 1 stays inside it; bitmaps pass 0 and use the full size.
    uv->scaleU = (float(entry->w) - widthLess) / pw;
    uv->scaleV = (float(entry->h) - widthLess) / ph;
    uv->offsetU = float(entry->x) / pw;
    uv->offsetV = float(entry->y) / ph;
    *texture = page->texture;
    return true;
}

void VectorDraw_ClipStates(uint32_t operation)
{
    // The shape changes only the stencil count: the test passes for any stored value, and colour
    // and depth writes are off. VectorDraw_NormalStates must follow before anything visible is
    // drawn.
    g_RenderStateManager.SetRenderState(RS_STENCILFUNC, kVectorCmpAlways);
    g_RenderStateManager.SetRenderState(RS_STENCILPASS, operation);
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, 0);
}

void VectorDraw_NormalStates(const VectorDrawState& state)
{
    // Pixels pass only where the stencil equals the reference value, which DrawVector keeps at the
    // number of active clips. The count itself is left alone by normal drawing.
    g_RenderStateManager.SetRenderState(RS_STENCILFUNC, kVectorCmpEqual);
    g_RenderStateManager.SetRenderState(RS_STENCILPASS, kVectorOpKeep);
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, state.colourWrites);
    g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, state.depthWrites);
}

}  // namespace

// Draws the meshes of an item in order, each with its fill first and its lines over it. An item
// that parsed as a bitmap has no subshapes and so draws nothing. The multiplier and both addends
// in state must be set.
void CSprite::DrawVectorShape(const VectorItem& item, const Matrix& combined, float fringeScale, bool fringe,
                              const VectorDrawState& state) const
{
    // Colours for textured fills, which have no style colour. Solid fills replace both below.
    const uint32_t inner = VectorDraw_Colour(nullptr, state.colour, state.multiplier, state.addend);
    const uint32_t outer = VectorDraw_Colour(nullptr, state.colourClear, state.multiplier, state.fringeAddend);
    for (const VectorSubshape& subshape : item.subshapes) {
        for (const VectorMesh& mesh : subshape.meshes) {
            // A style of -1 means the mesh has no fill; any other index was checked against the
            // subshape's fills when the data was parsed.
            if (mesh.fillStyle != -1 && !mesh.triangles.empty()) {
                const VectorFillStyle& style = subshape.fills[size_t(mesh.fillStyle)];
                // Exactly 65536 points still fit. An oversized fill is reported and skipped, while
                // the lines of the same mesh are still considered below.
                if (mesh.points.size() > kVectorMaxPoints) {
                    g_pDebugConsole->Output("SWF subshape has too many verts!!");
                } else if (fringe && mesh.fillOffsets.size() > kVectorMaxPoints) {
                    g_pDebugConsole->Output("SWF subshape has too many aa verts!!");
                } else {
                    VectorUV uv{true, state.solidU, state.solidV};
                    D3DTexture* texture = state.pageTexture;
                    uint32_t innerColour = inner, outerColour = outer;
                    bool drawn = true;
                    if (style.kind == VECTOR_STYLE_SOLID) {
                        innerColour = VectorDraw_Colour(&style.colour, state.colour, state.multiplier, state.addend);
                        outerColour = VectorDraw_Colour(&style.colour, state.colourClear, state.multiplier,
                                                        state.fringeAddend);
                    } else if (style.kind == VECTOR_STYLE_GRADIENT) {
                        // Gradient space is centred on zero: results from -16384 to 16384 become 0
                        // to 1 after dividing by 32768 and adding 0.5.
                        uv = {false, 0, 0, style.matrix, kVectorGradientScale, kVectorGradientScale, 0.5f};
                        // An entry index of zero or more picks a region on a texture page, while a
                        // negative one means the style has a texture of its own. If neither yields
                        // a texture, the fill is skipped.
                        if (style.entryIndex >= 0)
                            drawn = VectorDraw_MapToEntry(frames[size_t(style.entryIndex)], 1.0f, &uv, &texture);
                        else
                            texture = GR_Texture_Get(style.texture), drawn = texture != nullptr;
                        VectorDraw_SetAddress(kVectorAddressClamp);
                    } else if (style.kind == VECTOR_STYLE_BITMAP && style.bitmapItem >= 0 &&
                               vector_shapes[size_t(style.bitmapItem)].kind == VECTOR_ITEM_BITMAP) {
                        const VectorItem& bitmap = vector_shapes[size_t(style.bitmapItem)];
                        // The matrix result is in bitmap pixels, so dividing by the size gives
                        // 0..1 across the image. The parser doesn't restrict width and height,
                        // hence the lower limit of 1 against a zero or negative divisor.
                        uv = {false,
                              0,
                              0,
                              style.matrix,
                              float(std::max(bitmap.width, 1)),
                              float(std::max(bitmap.height, 1)),
                              0.0f};
                        if (bitmap.entryIndex >= 0)
                            drawn = VectorDraw_MapToEntry(frames[size_t(bitmap.entryIndex)], 0.0f, &uv, &texture);
                        else
                            texture = GR_Texture_Get(bitmap.texture), drawn = texture != nullptr;
                        const bool repeat = style.bitmapFillKind == 0 || style.bitmapFillKind == 2;
                        VectorDraw_SetAddress(repeat ? kVectorAddressRepeat : kVectorAddressClamp);
                    } else {
                        drawn = false;
                    }
                    if (drawn) {
                        // The transform has to run before VectorDraw_Fringe, which builds its
                        // positions from the transformed points in the scratch array.
                        VectorDraw_Transform(combined, mesh.points, g_VectorFillPoints);
                        const bool withFringe = fringe && !mesh.fillEdges.empty();
                        if (withFringe)
                            VectorDraw_Fringe(combined, g_VectorFillPoints, mesh.fillEdges, mesh.fillOffsets,
                                              fringeScale, g_VectorFillFringe);
                        const VectorMeshPart part{&mesh.points,    g_VectorFillPoints, &mesh.triangles,
                                                  &mesh.fillEdges, &mesh.fillOffsets,  g_VectorFillFringe};
                        if (withFringe)
                            VectorDraw_EmitFringe(texture, part, uv, fringeScale, innerColour, outerColour);
                        VectorDraw_EmitTriangles(texture, part, uv, innerColour);
                    }
                }
            }
            // Lines are skipped under the same limits as fills, but without a console message.
            if (mesh.lineStyle == -1 || mesh.lineTriangles.empty() || mesh.linePoints.size() > kVectorMaxPoints ||
                (fringe && mesh.lineOffsets.size() > kVectorMaxPoints))
                continue;
            const uint32_t lineColour = subshape.lineColours[size_t(mesh.lineStyle)];
            const uint32_t lineInner = VectorDraw_Colour(&lineColour, state.colour, state.multiplier, state.addend);
            const uint32_t lineOuter = VectorDraw_Colour(&lineColour, state.colourClear, state.multiplier,
                                                         state.fringeAddend);
            // Lines have only a plain colour, so they sample the solid texel whatever texture the
            // fill used.
            const VectorUV uv{true, state.solidU, state.solidV};
            VectorDraw_Transform(combined, mesh.linePoints, g_VectorLinePoints);
            const bool withFringe = fringe && !mesh.lineEdges.empty();
            if (withFringe)
                VectorDraw_Fringe(combined, g_VectorLinePoints, mesh.lineEdges, mesh.lineOffsets, fringeScale,
                                  g_VectorLineFringe);
            const VectorMeshPart part{&mesh.linePoints, g_VectorLinePoints, &mesh.lineTriangles,
                                      &mesh.lineEdges,  &mesh.lineOffsets,  g_VectorLineFringe};
            if (withFringe)
                VectorDraw_EmitFringe(state.pageTexture, part, uv, fringeScale, lineInner, lineOuter);
            VectorDraw_EmitTriangles(state.pageTexture, part, uv, lineInner);
        }
    }
}

// Places one entry of the display list and draws its item. transform takes shape units to the
// caller's space. With fringe false, as for clip shapes, the edge scale isn't computed and no
// fringe is emitted.
void CSprite::DrawVectorEntry(const VectorDisplayEntry& entry, const Matrix& transform, bool fringe,
                              const VectorDrawState& state) const
{
    if (entry.visible == 0)
        return;
    Matrix placed;
    Matrix_Identity(&placed);
    // The entry stores two rows of three (x' = m0 * x + m1 * y + m2), while Matrix works on row
    // vectors, so the values go in transposed with the translation in row 3.
    placed.m[0][0] = entry.matrix[0], placed.m[1][0] = entry.matrix[1], placed.m[3][0] = entry.matrix[2];
    placed.m[0][1] = entry.matrix[3], placed.m[1][1] = entry.matrix[4], placed.m[3][1] = entry.matrix[5];
    Matrix combined;
    // The entry's own placement comes first and the sprite transform second; swapping them would
    // scale and rotate around the wrong point.
    Matrix_Multiply(&combined, placed, transform);
    float fringeScale = 0.0f;
    if (fringe) {
        Matrix world, view, projection, full;
        Matrix_Get(2, &world);
        Matrix_Get(0, &view);
        Matrix_Get(1, &projection);
        // Fringes should have a constant width on screen, so the complete chain down to the
        // viewport is needed to learn how large one shape unit appears there.
        Matrix_Multiply(&full, combined, world);
        Matrix_Multiply(&full, full, view);
        Matrix_Multiply(&full, full, projection);
        const float vw = g_Display.viewport.Width, vh = g_Display.viewport.Height;
        VectorPoint mapped[3];
        const float unit[3][2] = {{0, 0}, {1, 0}, {0, 1}};
        for (int i = 0; i < 3; ++i) {
            // The vertices are emitted at g_DrawDepth, so the scale is measured at that depth;
            // under a perspective projection another z would give another size.
            const float x = unit[i][0], y = unit[i][1], z = g_DrawDepth;
            const float px = x * full.m[0][0] + y * full.m[1][0] + z * full.m[2][0] + full.m[3][0];
            const float py = x * full.m[0][1] + y * full.m[1][1] + z * full.m[2][1] + full.m[3][1];
            const float pw = x * full.m[0][3] + y * full.m[1][3] + z * full.m[2][3] + full.m[3][3];
            mapped[i] = {px / pw * vw, py / pw * vh};
        }
        const float lx = std::hypot(mapped[1].x - mapped[0].x, mapped[1].y - mapped[0].y);
        const float ly = std::hypot(mapped[2].x - mapped[0].x, mapped[2].y - mapped[0].y);
        // Clip space is 2 units wide across the viewport, so the mapped lengths are twice the
        // pixel lengths and the half corrects that. The larger axis is used when the two scales
        // differ.
        const float r = std::max(lx, ly) * 0.5f;
        // The inverse is the number of shape units in a pixel. If a unit covers 0.05 pixels, r is
        // 0.05 and an offset of length 1 is stretched to 20 units, one pixel, before the
        // anti-alias level applies. A collapsed shape with r = 0 uses 1 instead of dividing by
        // zero.
        fringeScale = (r > 0.0f ? 1.0f / r : 1.0f) * g_SpriteDrawOptions.vectorAntiAliasLevel;
    }
    // A copy, so the entry's colour transform doesn't leak into the next entry. The pointers refer
    // to the entry, which must stay alive during the call.
    VectorDrawState entryState = state;
    entryState.multiplier = entry.multiplier;
    entryState.addend = entry.addend;
    entryState.fringeAddend = entry.fringeAddend;
    DrawVectorShape(vector_shapes[size_t(entry.item)], combined, fringeScale, fringe, entryState);
}

void CSprite::DrawVector(int32_t frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha) const
{
    // Besides skipping an empty sprite, this keeps the frame count below from being zero, which
    // the modulo needs.
    if (vector_shapes.empty() || !vector_frames || vector_frames->frames.empty())
        return;
    const auto count = int32_t(vector_frames->frames.size());
    // Frames wrap in both directions. With 5 frames, 7 shows frame 2, and -1 gives a remainder of
    // -1 that becomes frame 4.
    int32_t f = frame % count;
    if (f < 0)
        f += count;
    const VectorFrame& shown = vector_frames->frames[size_t(f)];

    RenderStateManager& rs = g_RenderStateManager;
    // Fills change the sampler modes and clips change the six render states, so the current values
    // are read first and put back at the end.
    const uint32_t savedAddressU = rs.GetSamplerState(0, SS_ADDRESSU);
    const uint32_t savedAddressV = rs.GetSamplerState(0, SS_ADDRESSV);
    const int32_t savedStates[] = {RS_STENCILREF,  RS_STENCILENABLE,    RS_STENCILFUNC,
                                   RS_STENCILPASS, RS_COLORWRITEENABLE, RS_ZWRITEENABLE};
    uint32_t saved[6];
    for (int i = 0; i < 6; ++i)
        saved[i] = rs.GetRenderState(savedStates[i]);

    VectorDrawState state{};
    int32_t a = int32_t(alpha * 255.0f);
    // Alpha is kept within 0..255: 0.5 gives 127, a value above 1 gives 255 and a negative one
    // gives 0.
    a = a >= 256 ? 255 : std::max(a, 0);
    state.colour[0] = int32_t(colour & 0xFF), state.colour[1] = int32_t((colour >> 8) & 0xFF);
    state.colour[2] = int32_t((colour >> 16) & 0xFF), state.colour[3] = a;
    std::copy(state.colour, state.colour + 3, state.colourClear);
    state.colourClear[3] = 0;
    // Indices 4 and 5 follow the order of savedStates, so reordering that list means changing
    // these too.
    state.colourWrites = saved[4];
    state.depthWrites = saved[5];
    // Solid colours sample one texel of the sprite's first page, or of the white page.
    const TexturePageEntry* first = frames.empty() ? nullptr : frames[0];
    TexturePage* page = first ? GR_Texture_GetPage(GR_TPE_Page(first)) : nullptr;
    if (page && page->texture && page->width > 0 && page->height > 0) {
        state.pageTexture = page->texture;
        // The top left corner of the first entry's region. On the white page the coordinates stay
        // at 0, 0 from the initialisation.
        state.solidU = float(first->x) / float(page->width);
        state.solidV = float(first->y) / float(page->height);
    } else {
        state.pageTexture = GR_Texture_Get(g_D3D.whitePage);
    }

    Matrix transform, step;
    Matrix_Identity(&transform);
    // The origin is given in sprite units but is subtracted before scaling, so it is first
    // converted to shape units. An origin of 10 becomes -200, and the scale step turns it back
    // into -10 times xscale.
    transform.m[3][0] = -xorigin / kVectorDrawUnit, transform.m[3][1] = -yorigin / kVectorDrawUnit;
    Matrix_Identity(&step);
    step.m[0][0] = xscale * kVectorDrawUnit, step.m[1][1] = yscale * kVectorDrawUnit;
    // The order is origin, scale, rotation, position. This makes the sprite turn and scale around
    // its origin and puts that origin at x, y.
    Matrix_Multiply(&transform, transform, step);
    Matrix_BuildRotationZ(&step, angle);
    Matrix_Multiply(&transform, transform, step);
    Matrix_Identity(&step);
    step.m[3][0] = x, step.m[3][1] = y;
    Matrix_Multiply(&transform, transform, step);

    const bool antiAlias = g_SpriteDrawOptions.vectorAntiAlias;
    // The clips in force, in the order they were opened. The pointers refer to entries of the
    // shown frame, which must not change during the draw.
    std::vector<const VectorDisplayEntry*> clips;
    // Undoes a clip by drawing its shape again with decrement, so it must cover the same pixels as
    // when it was opened: same transform and no fringe. It must run while the clip is still in the
    // list, because the new reference is the list size minus one.
    auto removeClip = [&](const VectorDisplayEntry* clip) {
        VectorDraw_ClipStates(kVectorOpDecrement);
        DrawVectorEntry(*clip, transform, false, state);
        rs.SetRenderState(RS_STENCILREF, uint32_t(int32_t(clips.size()) - 1));
        VectorDraw_NormalStates(state);
    };
    for (const VectorDisplayEntry& entry : shown.entries) {
        for (size_t i = 0; i < clips.size();) {
            // A clip covers entries up to and including its clipDepth. One with clipDepth 5 still
            // applies to an entry at depth 5 and is removed before an entry at depth 6.
            if (clips[i]->clipDepth < entry.depth) {
                removeClip(clips[i]);
                clips.erase(clips.begin() + std::ptrdiff_t(i));
            } else {
                // The index moves on only when nothing was erased; after an erase the next clip
                // has taken the same slot.
                ++i;
            }
        }
        const bool clipping = entry.clipDepth > 0;
        if (clipping) {
            // Listed before it is drawn, so the size used for the reference below already includes
            // it. With two clips open, a pixel inside both has a count of 2 and passes, and one
            // inside a single clip has 1 and fails.
            clips.push_back(&entry);
            rs.SetRenderState(RS_STENCILENABLE, 1);
            VectorDraw_ClipStates(kVectorOpIncrement);
        } else if (clips.empty()) {
            // Without active clips the test is switched off, so the entry is drawn whatever the
            // stencil buffer holds.
            rs.SetRenderState(RS_STENCILENABLE, 0);
        }
        // Clip shapes are drawn without a fringe, which would widen the mask beyond the shape's
        // edge.
        DrawVectorEntry(entry, transform, !clipping && antiAlias, state);
        if (clipping) {
            rs.SetRenderState(RS_STENCILREF, uint32_t(clips.size()));
            VectorDraw_NormalStates(state);
        }
    }
    // Clips still open after the last entry are removed too, which takes their counts out of the
    // stencil buffer again.
    while (!clips.empty()) {
        removeClip(clips.back());
        clips.pop_back();
    }

    rs.SetSamplerState(0, SS_ADDRESSU, savedAddressU);
    rs.SetSamplerState(0, SS_ADDRESSV, savedAddressV);
    for (int i = 0; i < 6; ++i)
        rs.SetRenderState(savedStates[i], saved[i]);
}

// Repeats the sprite over a region by calling DrawVector once per tile, unrotated. It works out
// the first tile's position and then steps by the absolute scaled size.
void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                              float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                              float alpha) const
{
    if (xscale == 0.0f || yscale == 0.0f)
        return;
    const float w = std::fabs(xscale) * float(width);
    const float h = std::fabs(yscale) * float(height);
    // Distance from a tile's left edge to the sprite's origin. A mirrored tile extends the other
    // way: with width 32, xoffset 8 and xscale -1 this is -8 + 32 = 24.
    const float ox = float(xoffset) * xscale + (xscale < 0.0f ? w : 0.0f);
    const float oy = float(yoffset) * yscale + (yscale < 0.0f ? h : 0.0f);
    const float left = htiled ? regionLeft : 0.0f;
    const float top = vtiled ? regionTop : 0.0f;
    float cx = x - left - ox;
    float cy = y - top - oy;
    if (w > 0.0f)
        cx = Math_FModPositive(cx, w);
    if (h > 0.0f)
        cy = Math_FModPositive(cy, h);
    // Along a tiled axis the first tile starts at the region's edge or up to one tile before it.
    // With w = 32, left and ox 0 and x = 40, cx wraps to 8 and the start becomes -24.
    const float sx = ox + left + (cx > 0.0f ? cx - w : cx);
    const float sy = oy + top + (cy > 0.0f ? cy - h : cy);
    // A zero-sized tile would never cover the region: one tile then.
    const int64_t down = vtiled && h > 0.0f ? int64_t(std::ceil(regionHeight / h)) : 0;
    const int64_t across = htiled && w > 0.0f ? int64_t(std::ceil(regionWidth / w)) : 0;
    // The loops include the upper bound, giving one more tile than the region's size needs, to
    // make up for a first tile that starts early. A region 100 wide with tiles of 32 starting at
    // -24 gets 5 of them and is covered up to 136.
    for (int64_t i = 0; i <= down; ++i) {
        for (int64_t j = 0; j <= across; ++j)
            DrawVector(frame, float(xoffset), float(yoffset), sx + float(j) * w, sy + float(i) * h, xscale, yscale,
                       0.0f, colour, alpha);
    }
}
