/*
 * Writes vector sprite payloads and builds small shapes and frames to put in them.
 * BuildVectorPayload settles the layout version from the header and hands it down through the
 * item, fill and mesh writers, which append to one shared ChunkBody and add or drop fields by it.
 * Counts are taken from the vectors, and values are otherwise written unchecked. VectorSquare and
 * VectorFrameOf return descriptions that a caller places in the payload's items and frames.
 */
#include "tools/gamedata/VectorPayload.h"

#include "tools/gamedata/ChunkBody.h"

namespace lxdata {

namespace {

// Writes the words alone, without a count; the caller must have written the number of groups
// before.
template <size_t N>
void VectorPayload_Words(ChunkBody& body, const std::vector<std::array<uint32_t, N>>& groups)
{
    for (const auto& group : groups)
        for (uint32_t word : group)
            body.U32(word);
}

void VectorPayload_Points(ChunkBody& body, const std::vector<std::array<float, 2>>& points)
{
    for (const auto& p : points)
        body.F32(p[0]).F32(p[1]);
}

void VectorPayload_Matrix(ChunkBody& body, const VectorMatrix& matrix)
{
    for (float value : matrix)
        body.F32(value);
}

void VectorPayload_Fill(ChunkBody& body, const VectorFillDesc& fill, int32_t version)
{
    // A kind other than 1, 2 or 3 writes this word and nothing more.
    body.S32(fill.kind);
    if (fill.kind == 1) {
        body.U32(fill.colour);
    } else if (fill.kind == 2) {
        body.S32(fill.gradientKind);
        if (version >= 8)
            body.S32(fill.entryIndex);
        VectorPayload_Matrix(body, fill.matrix);
        body.S32(int32_t(fill.entries.size()));
        for (const auto& [position, colour] : fill.entries)
            body.S32(position).U32(colour);
    } else if (fill.kind == 3) {
        body.S32(fill.bitmapFillKind).S32(fill.bitmapId);
        VectorPayload_Matrix(body, fill.matrix);
    }
}

void VectorPayload_Mesh(ChunkBody& body, const VectorMeshDesc& mesh, int32_t version)
{
    // All counts of a mesh come before any of its arrays, and the arrays follow in the order of
    // their counts. The version tests therefore appear twice and must stay in step: from 5 the
    // fill edges and offsets are present, from 6 the line ones too.
    body.S32(mesh.reserved).S32(mesh.fillStyle).S32(mesh.lineStyle);
    body.S32(int32_t(mesh.points.size())).S32(int32_t(mesh.pairs.size())).S32(int32_t(mesh.triangles.size()));
    body.S32(int32_t(mesh.linePoints.size())).S32(int32_t(mesh.lineTriangles.size()));
    if (version >= 5)
        body.S32(int32_t(mesh.fillEdges.size())).S32(int32_t(mesh.fillOffsets.size()));
    if (version >= 6)
        body.S32(int32_t(mesh.lineEdges.size())).S32(int32_t(mesh.lineOffsets.size()));
    VectorPayload_Points(body, mesh.points);
    VectorPayload_Words(body, mesh.pairs);
    VectorPayload_Words(body, mesh.triangles);
    VectorPayload_Points(body, mesh.linePoints);
    VectorPayload_Words(body, mesh.lineTriangles);
    if (version >= 5) {
        VectorPayload_Words(body, mesh.fillEdges);
        VectorPayload_Points(body, mesh.fillOffsets);
    }
    if (version >= 6) {
        VectorPayload_Words(body, mesh.lineEdges);
        VectorPayload_Points(body, mesh.lineOffsets);
    }
}

void VectorPayload_Item(ChunkBody& body, const VectorItemDesc& item, int32_t version)
{
    body.S32(item.kind).S32(item.id);
    if (item.kind == 1) {
        for (float bound : item.bounds)
            body.F32(bound);
        body.S32(int32_t(item.subshapes.size()));
        for (const VectorSubshapeDesc& subshape : item.subshapes) {
            // The three counts lead, then fills, line colours and meshes in that same order.
            body.S32(int32_t(subshape.fills.size())).S32(int32_t(subshape.lineColours.size()));
            body.S32(int32_t(subshape.meshes.size()));
            for (const VectorFillDesc& fill : subshape.fills)
                VectorPayload_Fill(body, fill, version);
            for (uint32_t colour : subshape.lineColours)
                body.U32(colour);
            for (const VectorMeshDesc& mesh : subshape.meshes)
                VectorPayload_Mesh(body, mesh, version);
        }
    } else if (item.kind == 2) {
        body.S32(item.format).S32(item.width).S32(item.height);
        // From version 8 a bitmap refers to its pixels by entry index, so the item ends here with
        // no block sizes, block bytes or padding.
        if (version >= 8) {
            body.S32(item.entryIndex);
            return;
        }
        // The three sizes stand together before the bytes, and an empty block still writes its 0.
        // Padding comes once after the last block: sizes 3, 2 and 0 make 5 bytes, padded to 8.
        for (const auto& block : item.blocks)
            body.U32(uint32_t(block.size()));
        for (const auto& block : item.blocks)
            body.Bytes(block.data(), block.size());
        body.Align(4);
    }
}

}  // namespace

std::vector<uint8_t> BuildVectorPayload(const VectorPayloadDesc& payload)
{
    ChunkBody body;
    if (payload.versionWord)
        body.U32(0x80000000u | uint32_t(payload.shared.size())).S32(payload.version);
    else
        body.U32(uint32_t(payload.shared.size()));
    body.Bytes(payload.shared.data(), payload.shared.size()).Align(4);
    // Without a version word the body is laid out as version 4 whatever payload.version holds, so
    // it has no mesh edges or entry indices and its bitmaps carry blocks.
    const int32_t version = payload.versionWord ? payload.version : 4;
    body.S32(int32_t(payload.items.size()));
    for (const VectorItemDesc& item : payload.items)
        VectorPayload_Item(body, item, version);
    body.S32(payload.reserved).S32(int32_t(payload.frames.size()));
    for (float bound : payload.bounds)
        body.F32(bound);
    // The mask count and size precede the frames, although the masks themselves come after them.
    body.S32(int32_t(payload.masks.size())).S32(payload.maskWidth).S32(payload.maskHeight);
    for (const VectorFrameDesc& frame : payload.frames) {
        body.S32(int32_t(frame.entries.size()));
        for (float bound : frame.bounds)
            body.F32(bound);
        for (const VectorEntryDesc& entry : frame.entries) {
            body.S32(entry.visible).S32(entry.item).S32(entry.depth).S32(entry.clipDepth);
            for (int32_t value : entry.multiplier)
                body.S32(value);
            for (int32_t value : entry.addend)
                body.S32(value);
            for (float bound : entry.bounds)
                body.F32(bound);
            VectorPayload_Matrix(body, entry.matrix);
        }
    }
    for (const auto& mask : payload.masks) {
        // The size is the mask's own length, without the padding that follows it.
        body.U32(uint32_t(mask.size()));
        body.Bytes(mask.data(), mask.size()).Align(4);
    }
    return body.bytes;
}

VectorItemDesc VectorSquare(int32_t id, float x, float y, float size, uint32_t colour)
{
    // Pixels become 1/20 pixel units: x = 1 with size 2 gives x0 = 20 and x1 = 60.
    const float x0 = x * 20.0f, y0 = y * 20.0f, x1 = (x + size) * 20.0f, y1 = (y + size) * 20.0f;
    VectorMeshDesc mesh;
    mesh.fillStyle = 0;
    mesh.points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    // Offset i belongs to corner i and points away from the square on both axes, with y growing
    // downwards.
    mesh.fillOffsets = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Entries go in twos, one two per side, each naming a point and its offset: {0, 0}, {1, 1} is
    // the top side from corner 0 to corner 1. The last two close the outline from corner 3 to
    // corner 0.
    mesh.fillEdges = {{0, 0}, {1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 3}, {3, 3}, {0, 0}};
    VectorFillDesc fill;
    fill.colour = colour;
    VectorItemDesc item;
    item.id = id;
    // The order is left, right, top, bottom, not two corner points.
    item.bounds = {x0, x1, y0, y1};
    item.subshapes = {{{fill}, {}, {mesh}}};
    return item;
}

VectorFrameDesc VectorFrameOf(const std::vector<int32_t>& items, std::array<float, 4> bounds)
{
    VectorFrameDesc frame;
    frame.bounds = bounds;
    for (size_t i = 0; i < items.size(); ++i) {
        VectorEntryDesc entry;
        entry.item = items[i];
        // Items 7 and 9 get depths 1 and 2. Depth starts at 1, and the entry's other fields keep
        // their defaults, its bounds being zero.
        entry.depth = int32_t(i) + 1;
        frame.entries.push_back(entry);
    }
    return frame;
}

}  // namespace lxdata
