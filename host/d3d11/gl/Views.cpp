/*
 * Creates shader-resource, render-target and depth-stencil views on a texture. Each Create turns
 * the resource into a texture, requires the matching bind flag, holds the optional description
 * against the texture and then constructs the view. A shader view makes no GL object of its own,
 * while a target view builds a framebuffer around one level in its constructor and deletes it in
 * its destructor. The out pointer is written only once the checks have passed.
 */
#include "host/d3d11/gl/Views.h"

#include <new>

namespace host::d3d11 {
namespace {

// A view may restate the texture's own format and dimension, nothing else.
bool MatchesTexture(const GLTexture2D& texture, DXGI_FORMAT format, uint32_t dimension, uint32_t plain,
                    uint32_t multisampled)
{
    // DXGI_FORMAT_UNKNOWN asks for the texture's own format, so it matches any texture.
    if (format != DXGI_FORMAT_UNKNOWN && format != texture.Desc().Format)
        return false;
    return dimension == (texture.IsMultisampled() ? multisampled : plain);
}

}  // namespace

GLTexture2D* Resource_Texture(ID3D11Resource* resource)
{
    if (!resource)
        return nullptr;
    D3D11_RESOURCE_DIMENSION dimension;
    resource->GetType(&dimension);
    // The cast has no check at run time, so the dimension is asked first. It relies on each 2-D
    // texture that comes in being a GLTexture2D.
    return dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D ? static_cast<GLTexture2D*>(resource) : nullptr;
}

HRESULT GLShaderResourceView::Create(GLDevice* device, ID3D11Resource* resource,
                                     const D3D11_SHADER_RESOURCE_VIEW_DESC* desc, GLShaderResourceView** view)
{
    GLTexture2D* texture = Resource_Texture(resource);
    if (!texture || !(texture->Desc().BindFlags & D3D11_BIND_SHADER_RESOURCE))
        return E_INVALIDARG;
    if (desc) {
        // Views of every level only.
        const uint32_t levels = desc->Texture2D.MipLevels;
        if (!MatchesTexture(*texture, desc->Format, desc->ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D,
                            D3D11_SRV_DIMENSION_TEXTURE2DMS))
            return E_INVALIDARG;
        // On a texture with 5 levels, MostDetailedMip 0 passes with MipLevels 5 or ~0u (all that
        // remain); a count of 4 or a start at level 1 does not. Multisampled descriptions carry no
        // level fields, so nothing is tested for them.
        if (!texture->IsMultisampled() &&
            (desc->Texture2D.MostDetailedMip != 0 || (levels != ~0u && levels != texture->Desc().MipLevels)))
            return E_INVALIDARG;
    }
    *view = new (std::nothrow) GLShaderResourceView(device, texture);
    return *view ? S_OK : E_OUTOFMEMORY;
}

GLRenderTargetView::GLRenderTargetView(GLDevice* device, GLTexture2D* texture, uint32_t level)
    : TextureView(device, texture), level_(level)
{
    glCreateFramebuffers(1, &framebuffer_);
    // A new framebuffer already draws to colour attachment 0, so no draw buffer has to be set.
    glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, texture->Name(), GLint(level));
}

GLRenderTargetView::~GLRenderTargetView()
{
    glDeleteFramebuffers(1, &framebuffer_);
}

HRESULT GLRenderTargetView::Create(GLDevice* device, ID3D11Resource* resource,
                                   const D3D11_RENDER_TARGET_VIEW_DESC* desc, GLRenderTargetView** view)
{
    GLTexture2D* texture = Resource_Texture(resource);
    if (!texture || !(texture->Desc().BindFlags & D3D11_BIND_RENDER_TARGET))
        return E_INVALIDARG;
    uint32_t level = 0;
    if (desc) {
        if (!MatchesTexture(*texture, desc->Format, desc->ViewDimension, D3D11_RTV_DIMENSION_TEXTURE2D,
                            D3D11_RTV_DIMENSION_TEXTURE2DMS))
            return E_INVALIDARG;
        // A multisampled texture has one level and its description no MipSlice, so the level stays
        // 0.
        if (!texture->IsMultisampled())
            level = desc->Texture2D.MipSlice;
        // Levels count from 0: of 5 levels, MipSlice 4 is the last that passes.
        if (level >= texture->Desc().MipLevels)
            return E_INVALIDARG;
    }
    *view = new (std::nothrow) GLRenderTargetView(device, texture, level);
    return *view ? S_OK : E_OUTOFMEMORY;
}

GLDepthStencilView::GLDepthStencilView(GLDevice* device, GLTexture2D* texture, uint32_t level)
    : TextureView(device, texture), level_(level)
{
    glCreateFramebuffers(1, &framebuffer_);
    glNamedFramebufferTexture(framebuffer_, GL_DEPTH_STENCIL_ATTACHMENT, texture->Name(), GLint(level));
    // There is no colour attachment here, so the default draw buffer would name a missing one,
    // which can make the framebuffer incomplete.
    glNamedFramebufferDrawBuffer(framebuffer_, GL_NONE);
}

GLDepthStencilView::~GLDepthStencilView()
{
    glDeleteFramebuffers(1, &framebuffer_);
}

HRESULT GLDepthStencilView::Create(GLDevice* device, ID3D11Resource* resource,
                                   const D3D11_DEPTH_STENCIL_VIEW_DESC* desc, GLDepthStencilView** view)
{
    GLTexture2D* texture = Resource_Texture(resource);
    if (!texture || !(texture->Desc().BindFlags & D3D11_BIND_DEPTH_STENCIL))
        return E_INVALIDARG;
    uint32_t level = 0;
    if (desc) {
        // Flags would ask for a read-only depth or stencil part, which is refused.
        if (desc->Flags != 0 ||
            !MatchesTexture(*texture, desc->Format, desc->ViewDimension, D3D11_DSV_DIMENSION_TEXTURE2D,
                            D3D11_DSV_DIMENSION_TEXTURE2DMS))
            return E_INVALIDARG;
        if (!texture->IsMultisampled())
            level = desc->Texture2D.MipSlice;
        if (level >= texture->Desc().MipLevels)
            return E_INVALIDARG;
    }
    *view = new (std::nothrow) GLDepthStencilView(device, texture, level);
    return *view ? S_OK : E_OUTOFMEMORY;
}

}  // namespace host::d3d11
