// The parsed vector payload of a vector sprite: items (triangulated shapes
// with their styles, and bitmaps used by bitmap fills) and frames, each a
// display list of placed items. Coordinates of shape points are in 1/20
// pixel; frame bounds are already in pixels.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t VECTOR_ITEM_SHAPE = 1;
constexpr int32_t VECTOR_ITEM_BITMAP = 2;

constexpr int32_t VECTOR_STYLE_SOLID = 1;
constexpr int32_t VECTOR_STYLE_GRADIENT = 2;
constexpr int32_t VECTOR_STYLE_BITMAP = 3;

constexpr int32_t VECTOR_GRADIENT_LINEAR = 0;
constexpr int32_t VECTOR_GRADIENT_RADIAL = 1;

struct VectorPoint {
    float x, y;
};

struct VectorGradientEntry {
    int32_t position;
    uint32_t colour;
};

// A fill style; a kind other than solid, gradient or bitmap is absent.
struct VectorFillStyle {
    int32_t kind = 0;
    uint32_t colour = 0;
    int32_t gradientKind = 0;
    // A texture page entry of the sprite's frames; -1 for none.
    int32_t entryIndex = -1;
    // u = m[0]·x + m[1]·y + m[2], v = m[3]·x + m[4]·y + m[5].
    float matrix[6] = {};
    std::vector<VectorGradientEntry> entries;
    int32_t texture = -1;
    int32_t bitmapFillKind = 0;
    // The index of the bitmap item; -1 for none.
    int32_t bitmapItem = -1;
};

// Index pairs are (point, offset) for edges and point triples for triangles.
struct VectorMesh {
    int32_t reserved = 0;
    int32_t fillStyle = -1;
    int32_t lineStyle = -1;
    std::vector<VectorPoint> points;
    std::vector<uint16_t> pairs;
    std::vector<uint16_t> triangles;
    std::vector<VectorPoint> linePoints;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillEdges;
    std::vector<VectorPoint> fillOffsets;
    std::vector<uint16_t> lineEdges;
    std::vector<VectorPoint> lineOffsets;
};

struct VectorSubshape {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMesh> meshes;
};

struct VectorItem {
    int32_t kind = 0;
    int32_t id = 0;
    float bounds[4] = {};
    std::vector<VectorSubshape> subshapes;
    // Bitmaps: the texture page made from the data, or an entry of the
    // sprite's frames (-1 for none), and the size of the image.
    int32_t format = 0;
    int32_t width = 0, height = 0;
    int32_t texture = -1;
    int32_t entryIndex = -1;
};

// Colours are kept red, green, blue, alpha; 256 is an unchanged multiplier.
struct VectorDisplayEntry {
    int32_t visible = 0;
    int32_t item = 0;
    int32_t depth = 0;
    int32_t clipDepth = 0;
    int32_t multiplier[4] = {};
    int32_t addend[4] = {};
    int32_t fringeAddend[4] = {};
    float bounds[4] = {};
    // x' = m[0]·x + m[1]·y + m[2], y' = m[3]·x + m[4]·y + m[5].
    float matrix[6] = {};
};

struct VectorFrame {
    float left = 0, right = 0, top = 0, bottom = 0;
    std::vector<VectorDisplayEntry> entries;
};

struct VectorFrameTable {
    int32_t reserved = 0;
    float left = 0, right = 0, top = 0, bottom = 0;
    std::vector<VectorFrame> frames;
};

// Gradient sampling at a position 0..255 (clamped); the colour word has blue
// in the low byte, as in the data.
uint32_t SpriteVector_SampleGradient(const std::vector<VectorGradientEntry>& entries, int32_t position);
