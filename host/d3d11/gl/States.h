// Blend, depth-stencil, rasterizer and sampler state objects. Each keeps its
// description and the GL values it stands for; the context applies those.
#pragma once

#include "host/d3d11/gl/Device.h"

namespace host::d3d11 {

// One set of values for the blend stage. The defaults add the source times one to the destination
// times zero, so the source colour comes out unchanged even with blending enabled. The four low
// bits of the mask stand for the four colour channels, and 0xF writes them all.
struct GLBlendValues {
    bool enable = false;
    GLenum source = GL_ONE, destination = GL_ZERO, operation = GL_FUNC_ADD;
    GLenum sourceAlpha = GL_ONE, destinationAlpha = GL_ZERO, operationAlpha = GL_FUNC_ADD;
    uint8_t writeMask = 0xF;
    bool alphaToCoverage = false;
};

// The defaults let each fragment pass the stencil test and keep the stored value whatever the
// outcome.
struct GLStencilFace {
    GLenum fail = GL_KEEP, depthFail = GL_KEEP, pass = GL_KEEP, function = GL_ALWAYS;
};

// One pair of masks serves both faces, as in Direct3D 11; only the operations and the comparison
// can differ between front and back.
struct GLDepthStencilValues {
    bool depthTest = true;
    bool depthWrite = true;
    GLenum depthFunction = GL_LESS;
    bool stencilTest = false;
    uint8_t readMask = 0xFF, writeMask = 0xFF;
    GLStencilFace front, back;
};

struct GLRasterizerValues {
    GLenum polygonMode = GL_FILL;
    bool cull = true;
    GLenum cullFace = GL_BACK;
    // False makes clockwise triangles the front ones, the reverse of GL's own initial state.
    bool frontCounterClockwise = false;
    // GL's depth clamp switches off clipping at the near and far planes, so its sense is the
    // reverse of Direct3D's DepthClipEnable: false here leaves the clipping on.
    bool depthClamp = false;
    bool scissor = false;
};

// The private constructor takes the description and the values together and nothing here changes
// either later, so the two can't drift apart.
class GLBlendState final : public DeviceChild<ID3D11BlendState> {
public:
    static HRESULT Create(GLDevice* device, const D3D11_BLEND_DESC& desc, GLBlendState** state);
    void GetDesc(D3D11_BLEND_DESC* desc) override { *desc = desc_; }
    const GLBlendValues& Values() const { return values_; }

private:
    GLBlendState(GLDevice* device, const D3D11_BLEND_DESC& desc, const GLBlendValues& values)
        : DeviceChild(device), desc_(desc), values_(values)
    { }
    D3D11_BLEND_DESC desc_;
    GLBlendValues values_;
};

class GLDepthStencilState final : public DeviceChild<ID3D11DepthStencilState> {
public:
    static HRESULT Create(GLDevice* device, const D3D11_DEPTH_STENCIL_DESC& desc, GLDepthStencilState** state);
    void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) override { *desc = desc_; }
    const GLDepthStencilValues& Values() const { return values_; }

private:
    GLDepthStencilState(GLDevice* device, const D3D11_DEPTH_STENCIL_DESC& desc, const GLDepthStencilValues& values)
        : DeviceChild(device), desc_(desc), values_(values)
    { }
    D3D11_DEPTH_STENCIL_DESC desc_;
    GLDepthStencilValues values_;
};

class GLRasterizerState final : public DeviceChild<ID3D11RasterizerState> {
public:
    static HRESULT Create(GLDevice* device, const D3D11_RASTERIZER_DESC& desc, GLRasterizerState** state);
    void GetDesc(D3D11_RASTERIZER_DESC* desc) override { *desc = desc_; }
    const GLRasterizerValues& Values() const { return values_; }

private:
    GLRasterizerState(GLDevice* device, const D3D11_RASTERIZER_DESC& desc, const GLRasterizerValues& values)
        : DeviceChild(device), desc_(desc), values_(values)
    { }
    D3D11_RASTERIZER_DESC desc_;
    GLRasterizerValues values_;
};

class GLSamplerState final : public DeviceChild<ID3D11SamplerState> {
public:
    static HRESULT Create(GLDevice* device, const D3D11_SAMPLER_DESC& desc, GLSamplerState** state);
    void GetDesc(D3D11_SAMPLER_DESC* desc) override { *desc = desc_; }
    GLuint Name() const { return name_; }

private:
    // Takes over the GL sampler: the destructor deletes the name, so the caller must not.
    GLSamplerState(GLDevice* device, const D3D11_SAMPLER_DESC& desc, GLuint name)
        : DeviceChild(device), desc_(desc), name_(name)
    { }
    // This is a GL call, so the object has to die while its context is current.
    ~GLSamplerState() override { glDeleteSamplers(1, &name_); }
    D3D11_SAMPLER_DESC desc_;
    GLuint name_;
};

// A GL sampler object set up from a description; 0 when the description is
// not one this layer offers.
GLuint Sampler_Make(const D3D11_SAMPLER_DESC& desc, bool anisotropy);
// Direct3D's default sampler (trilinear, clamped).
D3D11_SAMPLER_DESC Sampler_DefaultDesc();

}  // namespace host::d3d11
