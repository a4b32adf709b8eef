// Custom vertex formats: layouts script code declares element by element.
// Ids are 0x1000000 and up, apart from the built-in layouts the vertex batch
// names by their stride.
#pragma once

#include <cstdint>

struct VertexInputElement;

// Element types and their sizes: float1 4, float2 8, float3 12, float4 16,
// colour 4 (one 32-bit colour), ubyte4 4.
enum VertexElementType : int32_t {
    VERTEX_TYPE_FLOAT1 = 1,
    VERTEX_TYPE_FLOAT2 = 2,
    VERTEX_TYPE_FLOAT3 = 3,
    VERTEX_TYPE_FLOAT4 = 4,
    VERTEX_TYPE_COLOUR = 5,
    VERTEX_TYPE_UBYTE4 = 6,
};

constexpr int32_t VERTEX_FORMAT_ID_BASE = 0x1000000;

struct VertexFormatElement {
    int32_t offset;  // the sum of the sizes of the elements before it
    int32_t type;
    int32_t usage;
    int32_t bit;  // 1 << the element's position in the format
};

struct VertexFormat {
    int32_t id;
    int32_t elementCount;
    VertexFormatElement* elements;  // in the order added
    VertexInputElement* inputElements;  // the layout description made when the format ends
    int32_t elementMask;
    int32_t stride;
    int32_t usageMask;  // 1 << usage over the elements
};

// 0 for a type outside 1..6.
int32_t VertexFormat_TypeSize(int32_t type);

// The format found last, or null.
extern VertexFormat* g_VertexFormatCache;
// Searches the table and remembers the result (null too).
VertexFormat* VertexFormat_FindInTable(int32_t id);
// The format with that id, or null.
inline VertexFormat* VertexFormat_Find(int32_t id)
{
    VertexFormat* cached = g_VertexFormatCache;
    return cached && cached->id == id ? cached : VertexFormat_FindInTable(id);
}
// Flushes the vertex batch and frees every format (the game's end).
void VertexFormat_FreeAll();

// The builder. Each reports its failure with the builtin's name as Error_Print
// does and changes nothing.
bool VertexFormat_Begin();
// A fixed element: needs a format under construction and fewer than 32 elements.
void VertexFormat_AddFixed(const char* builtin, int32_t type, int32_t usage);
// Any type 1..6 and usage 1..14 (5 and 6 kept as 4); nothing without a
// format under construction.
void VertexFormat_AddCustom(int32_t type, int32_t usage);
// The new format's id, or -1 without a format under construction.
int32_t VertexFormat_End();
void VertexFormat_Delete(int32_t id);
// The format under construction, or null.
const VertexFormat* VertexFormat_Building();
