// The immediate context: Direct3D's pipeline state kept as references and
// applied to GL as it is set; draws only resolve the vertex array.
#pragma once

#include "host/d3d11/Ref.h"
#include "host/d3d11/gl/Buffer.h"
#include "host/d3d11/gl/Shaders.h"
#include "host/d3d11/gl/States.h"
#include "host/d3d11/gl/Views.h"

namespace host::d3d11 {

// The device owns this object and lends its own count to it, so a caller holding just the context
// still keeps the device alive. What gets bound is held through the Ref members, so a caller may
// release an object while it is bound.
class GLDeviceContext final : public ID3D11DeviceContext {
public:
    explicit GLDeviceContext(GLDevice* device);
    // Runs from the device's destructor, which first makes the GL context current. Nothing is
    // still bound by then, as a bound object would count as a living child of the device and hold
    // off its end.
    ~GLDeviceContext() override;

    // The context counts as its device.
    uint32_t AddRef() override { return device_->AddRef(); }
    // The last release can delete the device and, with it, this context, so nothing here may be
    // touched afterwards.
    uint32_t Release() override { return device_->Release(); }

    void VSSetShader(ID3D11VertexShader* shader) override;
    void PSSetShader(ID3D11PixelShader* shader) override;
    void VSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers) override;
    void PSSetConstantBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers) override;
    void PSSetShaderResources(uint32_t start, uint32_t count, ID3D11ShaderResourceView* const* views) override;
    void PSSetSamplers(uint32_t start, uint32_t count, ID3D11SamplerState* const* samplers) override;
    void IASetInputLayout(ID3D11InputLayout* layout) override;
    void IASetVertexBuffers(uint32_t start, uint32_t count, ID3D11Buffer* const* buffers, const uint32_t* strides,
                            const uint32_t* offsets) override;
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override;
    void OMSetBlendState(ID3D11BlendState* state, const float factor[4], uint32_t sampleMask) override;
    void OMSetDepthStencilState(ID3D11DepthStencilState* state, uint32_t stencilRef) override;
    void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                            ID3D11DepthStencilView* depthView) override;
    void RSSetState(ID3D11RasterizerState* state) override;
    void RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) override;
    void RSSetScissorRects(uint32_t count, const D3D11_RECT* rects) override;
    void Draw(uint32_t vertexCount, uint32_t startVertex) override;
    HRESULT Map(ID3D11Resource* resource, uint32_t subresource, D3D11_MAP type, uint32_t flags,
                D3D11_MAPPED_SUBRESOURCE* mapped) override;
    void Unmap(ID3D11Resource* resource, uint32_t subresource) override;
    void UpdateSubresource(ID3D11Resource* resource, uint32_t subresource, const D3D11_BOX* box, const void* data,
                           uint32_t rowPitch, uint32_t depthPitch) override;
    void CopySubresourceRegion(ID3D11Resource* destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                               uint32_t z, ID3D11Resource* source, uint32_t sourceSubresource,
                               const D3D11_BOX* box) override;
    void ResolveSubresource(ID3D11Resource* destination, uint32_t destinationSubresource, ID3D11Resource* source,
                            uint32_t sourceSubresource, DXGI_FORMAT format) override;
    void ClearRenderTargetView(ID3D11RenderTargetView* view, const float colour[4]) override;
    void ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) override;
    void Flush() override;

    // Drops every bound object (the device's last reference went).
    void ClearState();
    // Copies a texture to the window's default framebuffer, bottom row first.
    void BlitToWindow(GLTexture2D& texture, int width, int height);

private:
    void ApplyBlend();
    void ApplyDepthStencil();
    void ApplyRasterizer();
    // Blits and clears ignore the scissor and write masks; these bracket them.
    void BeginRawWrite();
    void EndRawWrite();

    // A plain pointer, as a counted one would be a cycle: the device would hold the context and
    // the context the device, and the count would never reach zero.
    GLDevice* device_;
    GLuint framebuffer_ = 0;
    GLuint readFramebuffer_ = 0;
    GLuint writeFramebuffer_ = 0;
    // Each stage is a separable program of its own. GL joins such programs through a pipeline
    // object, so changing one shader needs no relinking with the other.
    GLuint pipeline_ = 0;
    GLuint emptyArray_ = 0;
    GLuint defaultSampler_ = 0;

    // From here on the Refs keep bound objects alive. ClearState must let go of each of them,
    // since one left behind would keep the device from being destroyed.
    Ref<GLVertexShader> vertexShader_;
    Ref<GLPixelShader> pixelShader_;
    Ref<GLInputLayout> layout_;
    // One vertex buffer is remembered, with one stride and offset, although the setter takes a
    // range of slots.
    Ref<GLBuffer> vertexBuffer_;
    uint32_t stride_ = 0;
    uint32_t offset_ = 0;
    // Starts at a value that is no GL primitive. Zero would not do, as it is GL_POINTS.
    GLenum mode_ = 0xFFFFFFFF;
    // Direct3D numbers constant buffer slots per stage, while GL has one set of uniform buffer
    // bindings for both. The pixel stage's slots therefore begin at kPixelConstantBase.
    Ref<GLBuffer> vertexConstants_[D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT];
    Ref<GLBuffer> pixelConstants_[D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT];
    Ref<GLShaderResourceView> views_[D3D11_SHADER_RESOURCE_SLOT_COUNT];
    Ref<GLSamplerState> samplers_[D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT];
    Ref<GLBlendState> blend_;
    // Blend factor and sample mask start at Direct3D's defaults: factors of one, and a mask with
    // each bit set so that no sample is held back.
    float blendFactor_[4] = {1, 1, 1, 1};
    uint32_t sampleMask_ = 0xFFFFFFFF;
    Ref<GLDepthStencilState> depthStencil_;
    uint32_t stencilRef_ = 0;
    Ref<GLRasterizerState> rasterizer_;
    Ref<GLRenderTargetView> targets_[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT];
    Ref<GLDepthStencilView> depthTarget_;
    // The viewport last set, given back after a present.
    D3D11_VIEWPORT viewport_ = {};
    GLuint boundArray_ = 0;
};

}  // namespace host::d3d11
