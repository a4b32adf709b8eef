/*
 * Makes Direct3D 11 input layouts that connect a vertex format to the inputs of a vertex shader.
 * GR_D3D_GetInputLayout searches the shader's cache first, and on a miss has LayoutMake build the
 * element list, create the layout and append the result. Built-in formats take their elements from
 * the fixed tables here. Custom formats take them from the list that VertexFormat_BuildElements
 * prepares, so that call has to come before a layout is asked for.
 */
#include "Files/Graphics_API/WinMetro/InputLayoutM.h"

#include "Files/VertexBuffer/VertexFormat.h"

#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

using namespace host::d3d11;

namespace {

// Size of the element array on LayoutMake's stack; both builders return -1 rather than write past
// it.
constexpr int32_t kLayoutMaxElements = 32;

// Indexed by VertexUsage code, so the order must follow that enum: code 4 gives "TEXCOORD". Entry
// 0 also serves codes out of range.
const char* const kLayoutUsageNames[] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                         "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                         "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};

// One attribute of a built-in vertex; offset is in bytes from the start of the vertex.
struct LayoutElementPlace {
    int32_t usage;
    DXGI_FORMAT format;
    uint32_t offset;
};

// Where each usage lies in a built-in format; other usages are left out.
constexpr LayoutElementPlace kLayoutColourPlaces[] = {
    {VERTEX_USAGE_POSITION, DXGI_FORMAT_R32G32B32_FLOAT, 0},
    {VERTEX_USAGE_COLOUR, DXGI_FORMAT_R8G8B8A8_UNORM, 12},
};
// The texture coordinates take bytes 0 to 7, the colour 8 to 11 and the position 12 to 23. The
// order of the rows has no effect, since they are matched by usage.
constexpr LayoutElementPlace kLayoutTexturedPlaces[] = {
    {VERTEX_USAGE_POSITION, DXGI_FORMAT_R32G32B32_FLOAT, 12},
    {VERTEX_USAGE_COLOUR, DXGI_FORMAT_R8G8B8A8_UNORM, 8},
    {VERTEX_USAGE_TEXCOORD, DXGI_FORMAT_R32G32_FLOAT, 0},
};
// A 36-byte vertex: position at 0, normal at 12, colour at 24, texture coordinates from 28 to 35.
constexpr LayoutElementPlace kLayout3DPlaces[] = {
    {VERTEX_USAGE_POSITION, DXGI_FORMAT_R32G32B32_FLOAT, 0},
    {VERTEX_USAGE_NORMAL, DXGI_FORMAT_R32G32B32_FLOAT, 12},
    {VERTEX_USAGE_COLOUR, DXGI_FORMAT_R8G8B8A8_UNORM, 24},
    {VERTEX_USAGE_TEXCOORD, DXGI_FORMAT_R32G32_FLOAT, 28},
};

// A view of one of the constant tables above; it owns nothing.
struct LayoutFormatPlaces {
    const LayoutElementPlace* places;
    int32_t count;
};

// The counts are written by hand and must change with the tables. An unknown format gets an empty
// list, which in the end gives a null layout.
LayoutFormatPlaces LayoutPlacesOf(uint32_t format)
{
    switch (format) {
    case VFORMAT_COLOUR:
        return {kLayoutColourPlaces, 2};
    case VFORMAT_TEXTURED:
        return {kLayoutTexturedPlaces, 3};
    case VFORMAT_3D:
        return {kLayout3DPlaces, 4};
    default:
        return {nullptr, 0};
    }
}

// Types not listed here, unknown ones included, are read as four floats.
DXGI_FORMAT LayoutElementFormat(int32_t type)
{
    switch (type) {
    case VERTEX_TYPE_FLOAT1:
        return DXGI_FORMAT_R32_FLOAT;
    case VERTEX_TYPE_FLOAT2:
        return DXGI_FORMAT_R32G32_FLOAT;
    case VERTEX_TYPE_FLOAT3:
        return DXGI_FORMAT_R32G32B32_FLOAT;
    case VERTEX_TYPE_COLOUR:
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    case VERTEX_TYPE_UBYTE4:
        return DXGI_FORMAT_R8G8B8A8_UINT;
    default:
        return DXGI_FORMAT_R32G32B32A32_FLOAT;
    }
}

// A custom format's element for each shader input with the same usage and
// index, in the shader's order; -1 when there are more than a layout takes.
int32_t LayoutBuildCustomElements(const VertexFormat& format, const VertexInputUsage* inputs, int32_t inputCount,
                                  D3D11_INPUT_ELEMENT_DESC* elements)
{
    int32_t count = 0;
    for (int32_t i = 0; i < inputCount; ++i) {
        for (int32_t e = 0; e < format.elementCount; ++e) {
            const VertexInputElement& element = format.inputElements[e];
            if (element.usage != inputs[i].usage || element.index != inputs[i].index)
                continue;
            // Tested before the write, so exactly 32 elements still fit and the 33rd match gives
            // -1.
            if (count == kLayoutMaxElements)
                return -1;
            elements[count++] = {VertexUsage_Name(element.usage),
                                 element.index,
                                 element.format,
                                 0,
                                 element.offset,
                                 D3D11_INPUT_PER_VERTEX_DATA,
                                 0};
            // The first match wins, so a shader input gets at most one element even if the format
            // repeats a usage and index.
            break;
        }
    }
    return count;
}

// One element per shader input that the format has, in the shader's order;
// -1 when there are more than a layout takes.
int32_t LayoutBuildElements(uint32_t format, const VertexInputUsage* inputs, int32_t inputCount,
                            D3D11_INPUT_ELEMENT_DESC* elements)
{
    // A custom format that is not found, or whose element list has not been built, counts as
    // having no elements.
    if (format & VFORMAT_CUSTOM) {
        const VertexFormat* custom = VertexFormat_Find(int32_t(format));
        return custom && custom->inputElements ? LayoutBuildCustomElements(*custom, inputs, inputCount, elements) : 0;
    }
    const LayoutFormatPlaces places = LayoutPlacesOf(format);
    int32_t count = 0;
    for (int32_t i = 0; i < inputCount; ++i) {
        for (int32_t p = 0; p < places.count; ++p) {
            const LayoutElementPlace& place = places.places[p];
            // The index is not compared, as a built-in format has one place per usage. With
            // VFORMAT_TEXTURED, inputs TEXCOORD 0 and TEXCOORD 1 both read the coordinates at
            // offset 0.
            if (place.usage != inputs[i].usage)
                continue;
            if (count == kLayoutMaxElements)
                return -1;
            elements[count++] = {VertexUsage_Name(place.usage),
                                 inputs[i].index,
                                 place.format,
                                 0,
                                 place.offset,
                                 D3D11_INPUT_PER_VERTEX_DATA,
                                 0};
        }
    }
    return count;
}

ID3D11InputLayout* LayoutMake(uint32_t format, const VertexInputUsage* inputs, int32_t inputCount,
                              const void* signature, size_t signatureSize)
{
    D3D11_INPUT_ELEMENT_DESC elements[kLayoutMaxElements];
    const int32_t count = LayoutBuildElements(format, inputs, inputCount, elements);
    // A format that shares nothing with the shader gives null without a message.
    if (count == 0)
        return nullptr;
    ID3D11InputLayout* layout = nullptr;
    // The negative count is tested first, so it is not converted to a huge unsigned count for the
    // device. In both failing cases layout is still null when returned.
    if (count < 0 ||
        FAILED(g_D3D.device->CreateInputLayout(elements, uint32_t(count), signature, signatureSize, &layout)))
        g_pDebugConsole->Output(
            "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n");
    return layout;
}

// The capacity goes 0, 4, 8, 16 and so on. The new entry also becomes the last one found, so an
// immediate repeat of the same format skips the search.
void LayoutCacheAppend(InputLayoutCache* cache, uint32_t format, ID3D11InputLayout* layout)
{
    if (cache->count == cache->capacity) {
        cache->capacity = cache->capacity ? cache->capacity * 2 : 4;
        cache->entries = MemoryManager_GrowArray(cache->entries, uint64_t(cache->capacity), __FILE__, __LINE__);
    }
    cache->entries[cache->count] = {format, layout};
    cache->last = cache->count++;
}

}  // namespace

void VertexFormat_BuildElements(VertexFormat* format)
{
    // Frees an earlier list first, so a format can be built again after its elements change.
    VertexFormat_FreeElements(format);
    format->inputElements = MemoryManager_AllocArray<VertexInputElement>(uint64_t(format->elementCount), __FILE__,
                                                                         __LINE__);
    for (int32_t e = 0; e < format->elementCount; ++e) {
        const VertexFormatElement& element = format->elements[e];
        uint32_t index = 0;
        // Counts the earlier elements of the same usage to get the semantic index: TEXCOORD,
        // COLOUR, TEXCOORD get 0, 0 and 1.
        for (int32_t before = 0; before < e; ++before)
            index += format->elements[before].usage == element.usage ? 1 : 0;
        format->inputElements[e] = {element.usage, index, LayoutElementFormat(element.type), uint32_t(element.offset)};
    }
}

// Clearing the pointer matters: LayoutBuildElements takes a non-null list as one it can read.
void VertexFormat_FreeElements(VertexFormat* format)
{
    MemoryManager_Free(format->inputElements);
    format->inputElements = nullptr;
}

const char* VertexUsage_Name(int32_t usage)
{
    // The upper bound is the last enum code, so a new usage needs both a name in the table and a
    // change here.
    return usage >= 0 && usage <= VERTEX_USAGE_SAMPLE ? kLayoutUsageNames[usage] : kLayoutUsageNames[0];
}

ID3D11InputLayout* GR_D3D_GetInputLayout(uint32_t format, InputLayoutCache* cache, const VertexInputUsage* inputs,
                                         int32_t inputCount, const void* signature, size_t signatureSize)
{
    // Draws often repeat a format, so the last hit is tried before the search. The test against
    // count keeps an empty cache, where last and count are both 0, from being read.
    if (cache->last < cache->count && cache->entries[cache->last].format == format)
        return cache->entries[cache->last].layout;
    // Entries are compared by format alone. A cache must therefore stay with one shader, or a
    // layout made for other inputs would be returned.
    for (int32_t i = 0; i < cache->count; ++i) {
        if (cache->entries[i].format == format) {
            cache->last = i;
            return cache->entries[i].layout;
        }
    }
    ID3D11InputLayout* layout = LayoutMake(format, inputs, inputCount, signature, signatureSize);
    // Null goes in as well, so a mismatch prints its message once per cache and format.
    LayoutCacheAppend(cache, format, layout);
    return layout;
}

void InputLayoutCache_Release(InputLayoutCache* cache)
{
    // Entries with a null layout are skipped inside GR_D3D_Release.
    for (int32_t i = 0; i < cache->count; ++i)
        GR_D3D_Release(cache->entries[i].layout);
    MemoryManager_Free(cache->entries);
    *cache = InputLayoutCache{};
}
