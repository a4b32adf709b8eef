#include "host/d3d11/gl/Formats.h"

namespace host::d3d11 {
namespace {

// B8G8R8A8 is kept as RGBA8 and swizzled by the client-side layout; B5G6R5's
// bit layout (blue in the low bits) is GL's 5_6_5 with red in the high bits.
// A8 is one red byte sampled as alpha under white, so that coverage masks
// such as glyph pages draw with the vertex colour as an RGBA texture would.
constexpr TextureFormat kTextureFormats[] = {
    {DXGI_FORMAT_R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, false},
    {DXGI_FORMAT_B8G8R8A8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false, false},
    {DXGI_FORMAT_B5G6R5_UNORM, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false, false},
    {DXGI_FORMAT_R16_FLOAT, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false, false},
    {DXGI_FORMAT_R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT, 4, false, false},
    {DXGI_FORMAT_A8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false, true},
    {DXGI_FORMAT_D24_UNORM_S8_UINT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true, false},
};

constexpr VertexFormat kVertexFormats[] = {
    {DXGI_FORMAT_R32_FLOAT, 1, GL_FLOAT, false, false, 4},
    {DXGI_FORMAT_R32G32_FLOAT, 2, GL_FLOAT, false, false, 8},
    {DXGI_FORMAT_R32G32B32_FLOAT, 3, GL_FLOAT, false, false, 12},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, 4, GL_FLOAT, false, false, 16},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 4, GL_UNSIGNED_BYTE, true, false, 4},
    {DXGI_FORMAT_R8G8B8A8_UINT, 4, GL_UNSIGNED_BYTE, false, true, 4},
};

}  // namespace

const TextureFormat* Format_Texture(DXGI_FORMAT format)
{
    for (const TextureFormat& entry : kTextureFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

const VertexFormat* Format_Vertex(DXGI_FORMAT format)
{
    for (const VertexFormat& entry : kVertexFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

}  // namespace host::d3d11
