// The Direct3D 11 subset the renderer draws with, as our own interface.
//
// One backend implements it (host/d3d11/gl, OpenGL 4.5 core). Conventions
// that hold for every backend:
// - Memory layout and coordinates are Direct3D's: row 0 of a texture is its
//   top row; viewport, scissor, uploads, copies and read-back use top-left
//   origins; depth runs 0..1; pixel centres at +0.5 with the top-left fill rule.
// - UNORM values round-trip exactly; nothing is dithered.
// - Shaders see Direct3D's spaces too: gl_Position is clip space with +y at
//   the top and z from 0 to w; gl_FragCoord counts rows from the top.
// - Shaders come from GLSL (CreateVertexShaderFromGLSL and
//   CreatePixelShaderFromGLSL). Direct3D bytecode is refused with E_FAIL.
//   The GLSL conventions:
//     * a vertex input is named after its semantic and index ("POSITION0",
//       "COLOR0", "TEXCOORD1"; the name compares without case);
//     * a uniform block with layout(binding = N) is constant-buffer slot N of
//       its own stage (vertex and pixel slots do not collide);
//     * a sampler with layout(binding = N) reads shader-resource slot N with
//       sampler slot N.
//   CreateInputLayout takes the vertex shader's GLSL source where Direct3D
//   takes its bytecode, and checks the layout against that shader's inputs.
// - Only input slot 0 with per-vertex data, 2-D textures with one array slice,
//   and Draw(count, start) are supported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/d3d11/DXGI.h"

namespace host::d3d11 {

class GLContext;

enum D3D_FEATURE_LEVEL : uint32_t {
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xa000,
    D3D_FEATURE_LEVEL_10_1 = 0xa100,
    D3D_FEATURE_LEVEL_11_0 = 0xb000,
    D3D_FEATURE_LEVEL_11_1 = 0xb100,
};

enum D3D_DRIVER_TYPE : uint32_t {
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_WARP = 5,
};

constexpr uint32_t D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;

enum D3D11_USAGE : uint32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

constexpr uint32_t D3D11_BIND_VERTEX_BUFFER = 0x1;
constexpr uint32_t D3D11_BIND_CONSTANT_BUFFER = 0x4;
constexpr uint32_t D3D11_BIND_SHADER_RESOURCE = 0x8;
constexpr uint32_t D3D11_BIND_RENDER_TARGET = 0x20;
constexpr uint32_t D3D11_BIND_DEPTH_STENCIL = 0x40;

constexpr uint32_t D3D11_CPU_ACCESS_WRITE = 0x10000;
constexpr uint32_t D3D11_CPU_ACCESS_READ = 0x20000;

enum D3D11_MAP : uint32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

enum D3D11_RESOURCE_DIMENSION : uint32_t {
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
};

enum D3D11_PRIMITIVE_TOPOLOGY : uint32_t {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};

enum D3D11_BLEND : uint32_t {
    D3D11_BLEND_ZERO = 1,
    D3D11_BLEND_ONE = 2,
    D3D11_BLEND_SRC_COLOR = 3,
    D3D11_BLEND_INV_SRC_COLOR = 4,
    D3D11_BLEND_SRC_ALPHA = 5,
    D3D11_BLEND_INV_SRC_ALPHA = 6,
    D3D11_BLEND_DEST_ALPHA = 7,
    D3D11_BLEND_INV_DEST_ALPHA = 8,
    D3D11_BLEND_DEST_COLOR = 9,
    D3D11_BLEND_INV_DEST_COLOR = 10,
    D3D11_BLEND_SRC_ALPHA_SAT = 11,
    D3D11_BLEND_BLEND_FACTOR = 14,
    D3D11_BLEND_INV_BLEND_FACTOR = 15,
};

enum D3D11_BLEND_OP : uint32_t {
    D3D11_BLEND_OP_ADD = 1,
    D3D11_BLEND_OP_SUBTRACT = 2,
    D3D11_BLEND_OP_REV_SUBTRACT = 3,
    D3D11_BLEND_OP_MIN = 4,
    D3D11_BLEND_OP_MAX = 5,
};

constexpr uint8_t D3D11_COLOR_WRITE_ENABLE_ALL = 0xF;

enum D3D11_COMPARISON_FUNC : uint32_t {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

enum D3D11_DEPTH_WRITE_MASK : uint32_t {
    D3D11_DEPTH_WRITE_MASK_ZERO = 0,
    D3D11_DEPTH_WRITE_MASK_ALL = 1,
};

enum D3D11_STENCIL_OP : uint32_t {
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO = 2,
    D3D11_STENCIL_OP_REPLACE = 3,
    D3D11_STENCIL_OP_INCR_SAT = 4,
    D3D11_STENCIL_OP_DECR_SAT = 5,
    D3D11_STENCIL_OP_INVERT = 6,
    D3D11_STENCIL_OP_INCR = 7,
    D3D11_STENCIL_OP_DECR = 8,
};

enum D3D11_FILL_MODE : uint32_t {
    D3D11_FILL_WIREFRAME = 2,
    D3D11_FILL_SOLID = 3,
};

enum D3D11_CULL_MODE : uint32_t {
    D3D11_CULL_NONE = 1,
    D3D11_CULL_FRONT = 2,
    D3D11_CULL_BACK = 3,
};

// Filters: bit 0x1 linear mip, 0x4 linear magnification, 0x10 linear
// minification; D3D11_FILTER_ANISOTROPIC on its own.
enum D3D11_FILTER : uint32_t {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0x0,
    D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x1,
    D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x4,
    D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x5,
    D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
    D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
};

enum D3D11_TEXTURE_ADDRESS_MODE : uint32_t {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
    D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

constexpr float D3D11_FLOAT32_MAX = 3.402823466e+38f;

enum D3D11_INPUT_CLASSIFICATION : uint32_t {
    D3D11_INPUT_PER_VERTEX_DATA = 0,
    D3D11_INPUT_PER_INSTANCE_DATA = 1,
};

constexpr uint32_t D3D11_APPEND_ALIGNED_ELEMENT = 0xffffffff;

constexpr uint32_t D3D11_CLEAR_DEPTH = 0x1;
constexpr uint32_t D3D11_CLEAR_STENCIL = 0x2;

// View dimensions (the three view kinds number them differently).
constexpr uint32_t D3D11_SRV_DIMENSION_TEXTURE2D = 4;
constexpr uint32_t D3D11_SRV_DIMENSION_TEXTURE2DMS = 6;
constexpr uint32_t D3D11_RTV_DIMENSION_TEXTURE2D = 4;
constexpr uint32_t D3D11_RTV_DIMENSION_TEXTURE2DMS = 6;
constexpr uint32_t D3D11_DSV_DIMENSION_TEXTURE2D = 3;
constexpr uint32_t D3D11_DSV_DIMENSION_TEXTURE2DMS = 5;

// Slots of the pipeline this layer offers.
constexpr uint32_t D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT = 14;
constexpr uint32_t D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT = 16;
constexpr uint32_t D3D11_SHADER_RESOURCE_SLOT_COUNT = 16;
constexpr uint32_t D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT = 4;

struct D3D11_BOX {
    uint32_t left;
    uint32_t top;
    uint32_t front;
    uint32_t right;
    uint32_t bottom;
    uint32_t back;
};

using D3D11_RECT = RECT;

struct D3D11_VIEWPORT {
    float TopLeftX;
    float TopLeftY;
    float Width;
    float Height;
    float MinDepth;
    float MaxDepth;
};

struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    uint32_t SysMemPitch;
    uint32_t SysMemSlicePitch;
};

struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;
    uint32_t RowPitch;
    uint32_t DepthPitch;
};

struct D3D11_BUFFER_DESC {
    uint32_t ByteWidth;
    D3D11_USAGE Usage;
    uint32_t BindFlags;
    uint32_t CPUAccessFlags;
    uint32_t MiscFlags;
    uint32_t StructureByteStride;
};

struct D3D11_TEXTURE2D_DESC {
    uint32_t Width;
    uint32_t Height;
    // 0 makes the full chain down to 1 x 1.
    uint32_t MipLevels;
    uint32_t ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    uint32_t BindFlags;
    uint32_t CPUAccessFlags;
    uint32_t MiscFlags;
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    uint32_t ViewDimension;
    struct {
        uint32_t MostDetailedMip;
        // All levels from MostDetailedMip on: the texture's count or ~0u.
        uint32_t MipLevels;
    } Texture2D;
};

struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    uint32_t ViewDimension;
    struct {
        uint32_t MipSlice;
    } Texture2D;
};

struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    uint32_t ViewDimension;
    uint32_t Flags;
    struct {
        uint32_t MipSlice;
    } Texture2D;
};

struct D3D11_INPUT_ELEMENT_DESC {
    const char* SemanticName;
    uint32_t SemanticIndex;
    DXGI_FORMAT Format;
    uint32_t InputSlot;
    uint32_t AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    uint32_t InstanceDataStepRate;
};

struct D3D11_RENDER_TARGET_BLEND_DESC {
    bool BlendEnable;
    D3D11_BLEND SrcBlend;
    D3D11_BLEND DestBlend;
    D3D11_BLEND_OP BlendOp;
    D3D11_BLEND SrcBlendAlpha;
    D3D11_BLEND DestBlendAlpha;
    D3D11_BLEND_OP BlendOpAlpha;
    uint8_t RenderTargetWriteMask;
};

struct D3D11_BLEND_DESC {
    bool AlphaToCoverageEnable;
    // Unsupported: every target blends as target 0 (E_INVALIDARG when set).
    bool IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};

struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp;
    D3D11_STENCIL_OP StencilDepthFailOp;
    D3D11_STENCIL_OP StencilPassOp;
    D3D11_COMPARISON_FUNC StencilFunc;
};

struct D3D11_DEPTH_STENCIL_DESC {
    bool DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    bool StencilEnable;
    uint8_t StencilReadMask;
    uint8_t StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};

struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    bool FrontCounterClockwise;
    // Unsupported unless 0 (E_INVALIDARG).
    int32_t DepthBias;
    float DepthBiasClamp;
    float SlopeScaledDepthBias;
    bool DepthClipEnable;
    bool ScissorEnable;
    bool MultisampleEnable;
    bool AntialiasedLineEnable;
};

struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    float MipLODBias;
    uint32_t MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    float BorderColor[4];
    float MinLOD;
    float MaxLOD;
};

class ID3D11DeviceChild : public IUnknown { };

class ID3D11Resource : public ID3D11DeviceChild {
public:
    virtual void GetType(D3D11_RESOURCE_DIMENSION* dimension) = 0;
};

class ID3D11Buffer : public ID3D11Resource {
public:
    virtual void GetDesc(D3D11_BUFFER_DESC* desc) = 0;
};

class ID3D11Texture2D : public ID3D11Resource {
public:
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

class ID3D11View : public ID3D11DeviceChild {
public:
    // Adds a reference to the viewed resource.
    virtual void GetResource(ID3D11Resource** resource) = 0;
};

class ID3D11ShaderResourceView : public ID3D11View { };
class ID3D11RenderTargetView : public ID3D11View { };
class ID3D11DepthStencilView : public ID3D11View { };

class ID3D11BlendState : public ID3D11DeviceChild {
public:
    virtual void GetDesc(D3D11_BLEND_DESC* desc) = 0;
};

class ID3D11DepthStencilState : public ID3D11DeviceChild {
public:
    virtual void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) = 0;
};

class ID3D11RasterizerState : public ID3D11DeviceChild {
public:
    virtual void GetDesc(D3D11_RASTERIZER_DESC* desc) = 0;
};

class ID3D11SamplerState : public ID3D11DeviceChild {
public:
    virtual void GetDesc(D3D11_SAMPLER_DESC* desc) = 0;
};

class ID3D11InputLayout : public ID3D11DeviceChild { };
class ID3D11VertexShader : public ID3D11DeviceChild { };
class ID3D11PixelShader : public ID3D11DeviceChild { };

class ID3D11DeviceContext : public ID3D11DeviceChild {
public:
    virtual void VSSetShader(ID3D11VertexShader* shader) = 0;
    virtual void PSSetShader(ID3D11PixelShader* shader) = 0;
    virtual void VSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views) = 0;
    virtual void PSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers) = 0;

    virtual void IASetInputLayout(ID3D11InputLayout* layout) = 0;
    // Slot 0 only; other slots are ignored.
    virtual void IASetVertexBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers,
                                    const uint32_t* strides, const uint32_t* offsets) = 0;
    virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;

    // A null factor is (1, 1, 1, 1).
    virtual void OMSetBlendState(ID3D11BlendState* state, const float factor[4], uint32_t sampleMask) = 0;
    virtual void OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t stencilRef) = 0;
    virtual void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                                    ID3D11DepthStencilView* depthView) = 0;
    virtual void RSSetState(ID3D11RasterizerState* state) = 0;
    // One viewport and one scissor rectangle; further ones are ignored.
    virtual void RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) = 0;
    virtual void RSSetScissorRects(uint32_t count, const D3D11_RECT* rects) = 0;

    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;

    // Dynamic buffers: WRITE_DISCARD or WRITE_NO_OVERWRITE. Staging textures:
    // READ, WRITE or READ_WRITE as their CPU access allows.
    virtual HRESULT Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t flags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    virtual void Unmap(ID3D11Resource* resource, uint32_t subresource) = 0;
    // Default-usage buffers and textures; a null box is the whole subresource.
    virtual void UpdateSubresource(ID3D11Resource* resource, uint32_t subresource, const D3D11_BOX* box,
                                   const void* data, uint32_t rowPitch, uint32_t depthPitch) = 0;
    // Between textures of one format and sample count 1, staging or not.
    virtual void CopySubresourceRegion(ID3D11Resource* destination, uint32_t destinationSubresource, uint32_t x,
                                       uint32_t y, uint32_t z, ID3D11Resource* source, uint32_t sourceSubresource,
                                       const D3D11_BOX* box) = 0;
    virtual void ResolveSubresource(ID3D11Resource* destination, uint32_t destinationSubresource,
                                    ID3D11Resource* source, uint32_t sourceSubresource, DXGI_FORMAT format) = 0;
    // Clears ignore viewport, scissor and write masks, as Direct3D's do.
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* view, const float colour[4]) = 0;
    virtual void ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) = 0;
    virtual void Flush() = 0;
};

// A GLSL source and the stage it is for.
struct GLSLStage {
    bool pixel;
    const char* source;
};

class ID3D11Device : public IUnknown {
public:
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                 ID3D11Buffer** buffer) = 0;
    // data: one entry per mip level, or null.
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                                    ID3D11Texture2D** texture) = 0;
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view) = 0;
    // signature: the vertex shader's GLSL source (see the top of this file).
    virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const void* signature,
                                      size_t signatureSize, ID3D11InputLayout** layout) = 0;
    // Direct3D bytecode cannot run here: always E_FAIL.
    virtual HRESULT CreateVertexShader(const void* bytecode, size_t size, ID3D11VertexShader** shader) = 0;
    virtual HRESULT CreatePixelShader(const void* bytecode, size_t size, ID3D11PixelShader** shader) = 0;
    // Our own entry points: a stage from GLSL source ("#version 450 core" or
    // later). E_FAIL when it does not compile; GetShaderCompileLog then gives
    // the compiler's log.
    virtual HRESULT CreateVertexShaderFromGLSL(const char* source, ID3D11VertexShader** shader) = 0;
    virtual HRESULT CreatePixelShaderFromGLSL(const char* source, ID3D11PixelShader** shader) = 0;
    // Starts compiling these stages on a thread of its own, on a context that
    // shares the device's objects, while the caller goes on; the next
    // Create*ShaderFromGLSL of one of these sources takes its result (the same
    // shader or the same failure and log), waiting for the thread when it has
    // not finished. Stages asked for before and not taken are dropped. Does
    // nothing where the device's context cannot be shared. False when no
    // thread could be made for it: each stage is compiled when asked for.
    virtual bool CompileGLSLAhead(const GLSLStage* stages, uint32_t count) = 0;
    // The compiler's log of the last shader made from GLSL: empty after one
    // that compiled; valid until the next one is made.
    virtual const char* GetShaderCompileLog() = 0;
    virtual HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) = 0;
    virtual HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) = 0;
    virtual HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) = 0;
    virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) = 0;
    // Quality levels: 1 for each sample count GL offers for the format, else 0.
    virtual HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, uint32_t sampleCount,
                                                  uint32_t* qualityLevels) = 0;
    virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
    // The device is never removed: S_OK.
    virtual HRESULT GetDeviceRemovedReason() = 0;
    virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
    virtual HRESULT QueryInterface(IDXGIDevice** dxgiDevice) = 0;
};

// Makes a device and its immediate context.
// context: the GL context of a window (see host/d3d11/gl/GLContext.h), made
//   current and kept by its owner while the device lives; null draws
//   offscreen on an EGL context of our own, without a window or display.
// driverType: HARDWARE wants a GPU renderer, WARP a software one (Mesa's
//   llvmpipe); E_FAIL when the context is of the other kind or none exists.
// levels: the device takes the first level of the list that is 11_0 or lower
//   (E_INVALIDARG when there is none; a null list means 11_0).
HRESULT D3D11CreateDevice(GLContext* context, D3D_DRIVER_TYPE driverType, uint32_t flags,
                          const D3D_FEATURE_LEVEL* levels, uint32_t levelCount, ID3D11Device** device,
                          D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** immediateContext);
// Starts making the EGL context of a device without a window's context on a
// thread of its own, while the caller does other work; the next
// D3D11CreateDevice without a context takes it over on the caller's thread.
// False when no thread could be made: that device makes its context itself.
bool D3D11_PrepareOffscreenDevice();
// Frees a prepared context no device took.
void D3D11_DropPreparedDevice();

}  // namespace host::d3d11
