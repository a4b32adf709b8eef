// Views on 2-D textures. Target views own a framebuffer object with just
// their texture, which clears and resolves use.
#pragma once

#include "host/d3d11/Ref.h"
#include "host/d3d11/gl/Texture.h"

namespace host::d3d11 {

// Holds a counted reference, so the texture lives as long as a view on it, even when the
// application has released its own. A derived destructor runs before this member's, so a
// framebuffer is deleted while its texture still exists.
template <typename Interface>
class TextureView : public DeviceChild<Interface> {
public:
    TextureView(GLDevice* device, GLTexture2D* texture) : DeviceChild<Interface>(device), texture_(texture) { }

    void GetResource(ID3D11Resource** resource) override
    {
        // The caller gets a reference of its own and has to release it.
        texture_->AddRef();
        *resource = texture_.Get();
    }

    // Adds no reference, so the result is to be used only while the view or another owner holds
    // the texture.
    GLTexture2D& Texture() const { return *texture_.Get(); }

protected:
    Ref<GLTexture2D> texture_;
};

class GLShaderResourceView final : public TextureView<ID3D11ShaderResourceView> {
public:
    static HRESULT Create(GLDevice* device, ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                          GLShaderResourceView** view);

private:
    using TextureView::TextureView;
};

class GLRenderTargetView final : public TextureView<ID3D11RenderTargetView> {
public:
    static HRESULT Create(GLDevice* device, ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                          GLRenderTargetView** view);

    // The framebuffer has the size of this level: level 2 of a texture 256 wide is a target 64
    // wide.
    uint32_t Level() const { return level_; }
    GLuint Framebuffer() const { return framebuffer_; }

private:
    GLRenderTargetView(GLDevice* device, GLTexture2D* texture, uint32_t level);
    ~GLRenderTargetView() override;

    uint32_t level_;
    GLuint framebuffer_ = 0;
};

class GLDepthStencilView final : public TextureView<ID3D11DepthStencilView> {
public:
    static HRESULT Create(GLDevice* device, ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                          GLDepthStencilView** view);

    uint32_t Level() const { return level_; }
    GLuint Framebuffer() const { return framebuffer_; }

private:
    GLDepthStencilView(GLDevice* device, GLTexture2D* texture, uint32_t level);
    ~GLDepthStencilView() override;

    uint32_t level_;
    // Owned by the view. The depth and stencil parts of the level are both attached to it.
    GLuint framebuffer_ = 0;
};

// The resource as one of our textures; null for buffers and null.
GLTexture2D* Resource_Texture(ID3D11Resource* resource);

}  // namespace host::d3d11
