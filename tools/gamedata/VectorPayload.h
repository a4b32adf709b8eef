// Vector sprite payloads: the bytes of a kind-1 SPRT record after its frame
// list, and the whole of a ".vxs" file. Coordinates are in 1/20 pixel;
// colours have blue in the low byte.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lxdata {

using VectorMatrix = std::array<float, 9>;  // row order; the first six are used
constexpr VectorMatrix kVectorIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct VectorFillDesc {
    int32_t kind = 1;  // 1 solid, 2 gradient, 3 bitmap, others absent
    uint32_t colour = 0xFFFFFFFFu;
    int32_t gradientKind = 0;  // 0 linear, 1 radial
    int32_t entryIndex = -1;  // written for gradients from version 8
    std::vector<std::pair<int32_t, uint32_t>> entries;  // position, colour
    int32_t bitmapFillKind = 0;
    int32_t bitmapId = 0;
    VectorMatrix matrix = kVectorIdentity;
};

struct VectorMeshDesc {
    int32_t reserved = 0, fillStyle = -1, lineStyle = -1;
    std::vector<std::array<float, 2>> points;
    std::vector<std::array<uint32_t, 2>> pairs;
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<std::array<float, 2>> linePoints;
    std::vector<std::array<uint32_t, 3>> lineTriangles;
    std::vector<std::array<uint32_t, 2>> fillEdges;  // point, offset
    std::vector<std::array<float, 2>> fillOffsets;
    std::vector<std::array<uint32_t, 2>> lineEdges;
    std::vector<std::array<float, 2>> lineOffsets;
};

struct VectorSubshapeDesc {
    std::vector<VectorFillDesc> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMeshDesc> meshes;
};

struct VectorItemDesc {
    int32_t kind = 1;  // 1 shape, 2 bitmap
    int32_t id = 0;
    std::array<float, 4> bounds = {};
    std::vector<VectorSubshapeDesc> subshapes;
    int32_t format = 0, width = 0, height = 0;
    int32_t entryIndex = -1;  // bitmaps from version 8
    std::array<std::vector<uint8_t>, 3> blocks;  // bitmaps before version 8
};

struct VectorEntryDesc {
    int32_t visible = 1, item = 0, depth = 1, clipDepth = 0;
    std::array<int32_t, 4> multiplier = {256, 256, 256, 256};  // blue, green, red, alpha
    std::array<int32_t, 4> addend = {0, 0, 0, 0};  // blue, green, red, alpha
    std::array<float, 4> bounds = {};
    VectorMatrix matrix = kVectorIdentity;
};

struct VectorFrameDesc {
    std::array<float, 4> bounds = {};  // left, right, top, bottom
    std::vector<VectorEntryDesc> entries;
};

struct VectorPayloadDesc {
    // False with version 4 writes the old header: the shared length alone.
    bool versionWord = true;
    int32_t version = 6;
    std::vector<uint8_t> shared;
    std::vector<VectorItemDesc> items;
    int32_t reserved = 0;
    std::array<float, 4> bounds = {};  // left, right, top, bottom
    std::vector<VectorFrameDesc> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;  // run bytes
};

std::vector<uint8_t> BuildVectorPayload(const VectorPayloadDesc& payload);

// A solid square of side `size` pixels at (x, y), as two triangles, with its
// four edges carrying outward fringe offsets of one unit.
VectorItemDesc VectorSquare(int32_t id, float x, float y, float size, uint32_t colour);
// A frame showing the given items in order at depths 1, 2, ...
VectorFrameDesc VectorFrameOf(const std::vector<int32_t>& items, std::array<float, 4> bounds);

}  // namespace lxdata
