// DXGI formats as GL sees them: textures and vertex attributes.
#pragma once

#include <cstdint>

#include "host/d3d11/DXGI.h"
#include "host/d3d11/gl/GL.h"

namespace host::d3d11 {

struct TextureFormat {
    DXGI_FORMAT format;
    GLenum internalFormat;
    // Client-side layout of a texel for uploads and read-back.
    GLenum pixelFormat;
    GLenum pixelType;
    uint32_t bytesPerPixel;
    bool depthStencil;
    // Sampled as white with the texel as alpha (a one-channel GL texture
    // with its colour swizzled to one).
    bool whiteAlpha;
};

// Null for a format textures cannot have here.
const TextureFormat* Format_Texture(DXGI_FORMAT format);

struct VertexFormat {
    DXGI_FORMAT format;
    GLint components;
    GLenum type;
    bool normalized;
    bool integer;
    uint32_t bytes;
};

// Null for a format vertex inputs cannot have here.
const VertexFormat* Format_Vertex(DXGI_FORMAT format);

}  // namespace host::d3d11
