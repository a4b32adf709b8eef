// Every image the GPU samples or draws into: a small record that owns the
// CPU-side image (a pixel buffer or the blob it came from) and, once set
// up, the Direct3D texture and its views. GPU objects can be released at
// any time; they are remade from the kept source on the next use.
#pragma once

#include <cstdint>

#include "host/d3d11/D3D11.h"

// Record formats.
constexpr int32_t TEXFMT_RGBA8 = 6;
constexpr int32_t TEXFMT_R16F = 9;
constexpr int32_t TEXFMT_R32F = 10;
constexpr int32_t TEXFMT_B5G6R5 = 11;
// One byte a texel, sampled as white with the byte as alpha.
constexpr int32_t TEXFMT_A8 = 14;

// Record flags.
constexpr uint32_t TEXFLAG_NO_DOWNSCALE = 0x2;
constexpr uint32_t TEXFLAG_MIPMAPS = 0x10;
constexpr uint32_t TEXFLAG_SET_UP = 0x80;
constexpr uint32_t TEXFLAG_KEEP = 0x100;
constexpr uint32_t TEXFLAG_DEPTH = 0x200;
// The device had no room for the texture at its last set-up (reported then).
constexpr uint32_t TEXFLAG_NO_ROOM = 0x400;

// Creation flags of GR_D3D_CreateTexture.
constexpr uint32_t TEXCREATE_TARGET = 0x2;  // exact size, render target
constexpr uint32_t TEXCREATE_DEPTH = 0x4;  // with TEXCREATE_TARGET
constexpr uint32_t TEXCREATE_MIPMAPS = 0x20;
constexpr uint32_t TEXCREATE_KEEP = 0x40;
// Exactly the size asked, not rounded up to powers of two: the glyph cache's
// one-byte textures, which no mipmap or wrap needs.
constexpr uint32_t TEXCREATE_EXACT = 0x80;
// The device had no room for a texture like it just before: a failure to set
// it up is not reported again, so a lasting shortage is reported once.
constexpr uint32_t TEXCREATE_QUIET = 0x100;

// State flags of the GPU objects.
constexpr uint32_t TEXSTATE_NEEDS_RESOLVE = 0x1;
constexpr uint32_t TEXSTATE_MULTISAMPLED = 0x2;
constexpr uint32_t TEXSTATE_CAN_MIPMAP = 0x4;
constexpr uint32_t TEXSTATE_HAS_MIPMAPS = 0x8;

// Mip modes (the "mipenable" sampler state).
constexpr int32_t TEXMIP_ANY = -1;
constexpr int32_t TEXMIP_NONE = 0;
constexpr int32_t TEXMIP_ALL = 1;
constexpr int32_t TEXMIP_MARKED = 2;

constexpr int32_t GR_MAX_TEXTURE_SIDE = 16384;

struct D3DTextureObjects {
    host::d3d11::D3D11_TEXTURE2D_DESC desc;
    host::d3d11::ID3D11Texture2D* texture;
    host::d3d11::ID3D11ShaderResourceView* view;
    host::d3d11::ID3D11Texture2D* multisampled;
    host::d3d11::ID3D11RenderTargetView* targetView;
    host::d3d11::ID3D11Texture2D* depthTexture;
    host::d3d11::ID3D11DepthStencilView* depthView;
    uint32_t state;
};

struct D3DTexture {
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t mipLimit;
    int32_t pageIndex;
    uint32_t flags;
    D3DTextureObjects* objects;
    // width x height x 4 + 16 bytes, owned; null for targets and blob textures.
    uint8_t* pixels;
    const uint8_t* blob;
    int32_t blobSize;
    // The list of all textures, both ways, so that one leaves it at once.
    D3DTexture* next;
    D3DTexture* previous;
};

struct D3DTextureInfo {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t format;
};

// Newest first.
extern D3DTexture* g_AllTextures;
extern D3DTexture* g_WhiteTexture;
extern D3DTexture* g_ScreenTexture;
extern int32_t g_MaxTextureSize;

// The bytes a texel of a record format takes in the record's pixels.
int32_t Texture_BytesPerTexel(int32_t format);
D3DTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t mipLimit, uint32_t flags, int32_t format);
D3DTexture* GR_D3D_CreateTextureFromRGBA(const uint8_t* pixels, int32_t width, int32_t height, D3DTextureInfo* info);
// Keeps the blob and reads only its size; null for a blob that is no image.
D3DTexture* GR_D3D_CreateTextureFromImage(const uint8_t* blob, int32_t size, D3DTextureInfo* info, bool allowDownscale);
void SetupD3DTexture(D3DTexture* texture, int32_t mipMode);
void GR_D3D_PrepareTexture(D3DTexture* texture, bool resolve, int32_t mipMode);
void GR_D3D_PrefetchTexture(D3DTexture* texture);
void GR_D3D_FlushTexture(D3DTexture* texture);
void GR_D3D_ReleaseTextureObjects(D3DTexture* texture);
void GR_D3D_FreeTexture(D3DTexture* texture);
void GR_D3D_UpdateTexturePixels(D3DTexture* texture, int32_t sourceWidth, int32_t sourceHeight, const uint8_t* pixels);
bool GR_D3D_UpdateTextureRegion(D3DTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_CreateWhiteTexture();
void GR_D3D_CreateScreenTexture();
void GR_D3D_FreeSpecialTextures();
void GR_D3D_RecreateSpecialTextures();
void GR_D3D_RecreateScreenTexture();
void GR_D3D_GetMaxTextureSize();

// The next mip level of an RGBA image: a 2 x 2 box (two neighbours along a
// side of 1), each channel averaged with truncation.
void Texture_BuildMipLevel(const uint32_t* source, int32_t width, int32_t height, uint32_t* destination);
