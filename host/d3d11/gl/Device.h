// The device on an OpenGL 4.5 core context.
//
// Lifetime: callers hold references to the device (the immediate context
// shares them). Objects the device made keep it alive without a reference of
// their own: when the last caller reference goes, the immediate context drops
// what it has bound, and the GL context is destroyed once the last object is
// gone too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/d3d11/D3D11.h"
#include "host/d3d11/gl/GL.h"
#include "host/d3d11/gl/GLContext.h"

namespace host::d3d11 {

class GLDeviceContext;

// One vertex-shader input: semantic (upper case), index, attribute location.
struct ShaderInput {
    std::string semantic;
    uint32_t index;
    GLint location;
    bool integer;
};
using ShaderSignature = std::vector<ShaderInput>;

// One stage compiled into a separable program: 0 and the compiler's log when
// it did not compile; a vertex stage's inputs.
struct StageProgram {
    GLuint program = 0;
    std::string log;
    ShaderSignature inputs;
};

class AheadCompiler;

class GLDevice final : public ID3D11Device {
public:
    // external: a window's context (kept by its owner); otherwise owned.
    GLDevice(GLContext* external, std::unique_ptr<GLContext> owned, D3D_FEATURE_LEVEL level);

    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                         ID3D11Buffer** buffer) override;
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                            ID3D11Texture2D** texture) override;
    HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                     ID3D11ShaderResourceView** view) override;
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view) override;
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view) override;
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const void* signature,
                              size_t signatureSize, ID3D11InputLayout** layout) override;
    HRESULT CreateVertexShader(const void* bytecode, size_t size, ID3D11VertexShader** shader) override;
    HRESULT CreatePixelShader(const void* bytecode, size_t size, ID3D11PixelShader** shader) override;
    HRESULT CreateVertexShaderFromGLSL(const char* source, ID3D11VertexShader** shader) override;
    HRESULT CreatePixelShaderFromGLSL(const char* source, ID3D11PixelShader** shader) override;
    bool CompileGLSLAhead(const GLSLStage* stages, uint32_t count) override;
    const char* GetShaderCompileLog() override { return shaderLog_.c_str(); }
    HRESULT CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) override;
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc, ID3D11DepthStencilState** state) override;
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc, ID3D11RasterizerState** state) override;
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) override;
    HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, uint32_t sampleCount, uint32_t* qualityLevels) override;
    D3D_FEATURE_LEVEL GetFeatureLevel() override { return level_; }
    HRESULT GetDeviceRemovedReason() override { return S_OK; }
    void GetImmediateContext(ID3D11DeviceContext** context) override;
    HRESULT QueryInterface(IDXGIDevice** dxgiDevice) override;

    GLContext& Context() { return external_ ? *external_ : *owned_; }
    // Makes the device's context current when another one is (several
    // devices, or GL code of others, on this thread).
    void Use()
    {
        if (!Context().IsCurrent())
            Context().MakeCurrent();
    }
    GLDeviceContext& Immediate() { return *immediate_; }
    bool HasAnisotropy() const { return anisotropy_; }
    // The renderer's name as GL reports it.
    const std::string& Renderer() const { return renderer_; }

    // The inputs of a vertex shader by its GLSL source, reflected once.
    const ShaderSignature* Signature(const std::string& source);
    void RememberSignature(const std::string& source, const ShaderSignature& signature);
    void SetShaderCompileLog(std::string log) { shaderLog_ = std::move(log); }
    // The stage compiled ahead when it was asked for, else compiled now.
    StageProgram MakeStage(GLenum stage, const char* source);

    void ChildCreated() { ++children_; }
    void ChildDestroyed();

private:
    ~GLDevice();
    void DestroyIfUnused();

    GLContext* external_;
    std::unique_ptr<GLContext> owned_;
    D3D_FEATURE_LEVEL level_;
    std::unique_ptr<GLDeviceContext> immediate_;
    std::unique_ptr<AheadCompiler> ahead_;
    std::unordered_map<std::string, ShaderSignature> signatures_;
    std::string renderer_;
    std::string shaderLog_;
    bool anisotropy_ = false;
    uint32_t refs_ = 1;
    uint32_t children_ = 0;
};

// Base of every object the device makes.
template <typename Interface>
class DeviceChild : public Interface {
public:
    explicit DeviceChild(GLDevice* device) : device_(device) { device_->ChildCreated(); }

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        const uint32_t left = --refs_;
        if (left == 0) {
            device_->Use();
            delete this;
        }
        return left;
    }

    uint32_t References() const { return refs_; }

protected:
    ~DeviceChild() override { device_->ChildDestroyed(); }

private:
    GLDevice* device_;
    uint32_t refs_ = 1;
};

// Base of the DXGI objects: counted on their own, holding what they need.
template <typename Interface>
class RefCounted : public Interface {
public:
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        const uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

private:
    uint32_t refs_ = 1;
};

// Stores a new object in an out parameter, or releases it when there is none.
template <typename Interface, typename Object>
HRESULT Device_Hand(Object* object, Interface** out)
{
    if (out)
        *out = object;
    else
        object->Release();
    return S_OK;
}

}  // namespace host::d3d11
