// Input layouts made on demand for a vertex format against one vertex
// shader, each shader keeping a cache of those it has made (failures
// included, so that a mismatch is tried once).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/d3d11/D3D11.h"

// Vertex-element usage codes; the semantic name of a code is VertexUsage_Name.
enum VertexUsage : int32_t {
    VERTEX_USAGE_INVALID = 0,
    VERTEX_USAGE_POSITION = 1,
    VERTEX_USAGE_COLOUR = 2,
    VERTEX_USAGE_NORMAL = 3,
    VERTEX_USAGE_TEXCOORD = 4,
    VERTEX_USAGE_BLENDWEIGHT = 5,
    VERTEX_USAGE_BLENDINDICES = 6,
    VERTEX_USAGE_PSIZE = 7,
    VERTEX_USAGE_TANGENT = 8,
    VERTEX_USAGE_BINORMAL = 9,
    VERTEX_USAGE_TESSFACTOR = 10,
    VERTEX_USAGE_POSITIONT = 11,
    VERTEX_USAGE_FOG = 12,
    VERTEX_USAGE_DEPTH = 13,
    VERTEX_USAGE_SAMPLE = 14,
};

const char* VertexUsage_Name(int32_t usage);

// One input of a vertex shader.
struct VertexInputUsage {
    int32_t usage;
    uint32_t index;
};

// One element of a custom vertex format as a layout takes it: the usage
// code stands for the semantic name until a layout is made.
struct VertexInputElement {
    int32_t usage;
    uint32_t index;  // how many earlier elements have the same usage
    host::d3d11::DXGI_FORMAT format;
    uint32_t offset;
};

struct VertexFormat;
// Builds and frees a custom format's element list.
void VertexFormat_BuildElements(VertexFormat* format);
void VertexFormat_FreeElements(VertexFormat* format);

struct InputLayoutEntry {
    uint32_t format;
    host::d3d11::ID3D11InputLayout* layout;  // null: the format cannot feed the shader
};

struct InputLayoutCache {
    InputLayoutEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t last = 0;  // the entry found last
};

// The layout of a format against a vertex shader (its inputs and the
// signature its layouts are checked against), from the cache or made and
// added to it; null when the format cannot feed the shader.
host::d3d11::ID3D11InputLayout* GR_D3D_GetInputLayout(uint32_t format, InputLayoutCache* cache,
                                                      const VertexInputUsage* inputs, int32_t inputCount,
                                                      const void* signature, size_t signatureSize);
// Releases every layout and empties the cache.
void InputLayoutCache_Release(InputLayoutCache* cache);
