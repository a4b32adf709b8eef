/*
 * Provides the DXGI side: adapter and output queries answered from the GL context, and a swap
 * chain whose back buffer is an ordinary texture. Rendering goes into that texture, and presenting
 * copies it to the window's framebuffer and swaps. The swap chain's stored description drives the
 * making of the back buffer, so resizing edits the description first and then builds the texture
 * anew. Objects made here start with one reference, which belongs to the caller.
 */
#include "host/d3d11/gl/Dxgi.h"

#include <algorithm>

#include "host/d3d11/gl/Context.h"

namespace host::d3d11 {
namespace {

// N is taken from the target array. A name that is too long is cut to leave room for the final
// zero: with N of 4, "display" becomes "dis".
template <size_t N>
void CopyName(const std::string& name, char16_t (&to)[N])
{
    const size_t length = std::min(name.size(), N - 1);
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended where char is
    // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (size_t i = 0; i < length; ++i)
        to[i] = char16_t(static_cast<unsigned char>(name[i]));
    to[length] = 0;
}

}  // namespace

HRESULT DxgiDevice::GetAdapter(IDXGIAdapter** adapter)
{
    if (!adapter)
        return E_INVALIDARG;
    *adapter = new DxgiAdapter(device_.Get());
    return S_OK;
}

HRESULT DxgiAdapter::GetDesc(DXGI_ADAPTER_DESC* desc)
{
    if (!desc)
        return E_INVALIDARG;
    // GL names the renderer but tells nothing of ids or memory sizes.
    *desc = {};
    CopyName(device_->Renderer(), desc->Description);
    return S_OK;
}

HRESULT DxgiAdapter::EnumOutputs(uint32_t index, IDXGIOutput** output)
{
    if (!output)
        return E_INVALIDARG;
    // At most one output exists, and none when the context cannot tell the desktop's size. The
    // rectangle is read only after that call has succeeded.
    RECT desktop;
    if (index != 0 || !device_->Context().GetDesktopRect(&desktop))
        return DXGI_ERROR_NOT_FOUND;
    *output = new DxgiOutput(desktop);
    return S_OK;
}

HRESULT DxgiAdapter::GetParent(IDXGIFactory** factory)
{
    if (!factory)
        return E_INVALIDARG;
    *factory = new DxgiFactory(this);
    return S_OK;
}

HRESULT DxgiOutput::GetDesc(DXGI_OUTPUT_DESC* desc)
{
    if (!desc)
        return E_INVALIDARG;
    *desc = {};
    CopyName("display", desc->DeviceName);
    desc->DesktopCoordinates = desktop_;
    desc->AttachedToDesktop = true;
    return S_OK;
}

HRESULT DxgiFactory::CreateSwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc, IDXGISwapChain** swapChain)
{
    if (!device || !desc || !swapChain)
        return DXGI_ERROR_INVALID_CALL;
    DxgiSwapChain* created = nullptr;
    // The cast is unchecked, so the device must be one made by this layer.
    const HRESULT result = DxgiSwapChain::Create(static_cast<GLDevice*>(device), *desc, &created);
    // Tests for success in general, not S_OK, because Create can return DXGI_STATUS_OCCLUDED
    // together with a usable swap chain.
    if (SUCCEEDED(result))
        *swapChain = created;
    return result;
}

HRESULT DxgiFactory::EnumAdapters(uint32_t index, IDXGIAdapter** adapter)
{
    if (!adapter)
        return E_INVALIDARG;
    if (index != 0)
        return DXGI_ERROR_NOT_FOUND;
    // The factory keeps its own reference, so the caller needs another one to release.
    adapter_->AddRef();
    *adapter = adapter_.Get();
    return S_OK;
}

HRESULT DxgiSwapChain::Create(GLDevice* device, const DXGI_SWAP_CHAIN_DESC& desc, DxgiSwapChain** swapChain)
{
    if (desc.BufferDesc.Format != DXGI_FORMAT_B8G8R8A8_UNORM && desc.BufferDesc.Format != DXGI_FORMAT_R8G8B8A8_UNORM)
        return DXGI_ERROR_INVALID_CALL;
    // Any buffer count above zero is accepted, but a single back buffer is made whatever the
    // number.
    if (desc.SampleDesc.Count != 1 || desc.BufferCount == 0)
        return DXGI_ERROR_INVALID_CALL;
    DxgiSwapChain* created = new DxgiSwapChain(device, desc);
    const HRESULT result = created->MakeBackBuffer();
    if (FAILED(result)) {
        created->Release();
        return result;
    }
    created->fullscreen_ = !desc.Windowed;
    // Failing to go fullscreen does not fail the creation: the caller gets a windowed swap chain
    // and a status that says so.
    if (created->fullscreen_ && !device->Context().SetFullscreen(true)) {
        created->fullscreen_ = false;
        *swapChain = created;
        return DXGI_STATUS_OCCLUDED;
    }
    *swapChain = created;
    return S_OK;
}

HRESULT DxgiSwapChain::MakeBackBuffer()
{
    device_->Use();
    GLContext& context = device_->Context();
    // A zero side is filled from the window: 0 by 720 with a drawable of 1280 by 800 gives 1280 by
    // 720. The floor of 1 avoids an empty texture when the drawable has no size.
    if (desc_.BufferDesc.Width == 0 || desc_.BufferDesc.Height == 0) {
        int width = 0;
        int height = 0;
        context.GetDrawableSize(&width, &height);
        desc_.BufferDesc.Width = desc_.BufferDesc.Width ? desc_.BufferDesc.Width : uint32_t(std::max(width, 1));
        desc_.BufferDesc.Height = desc_.BufferDesc.Height ? desc_.BufferDesc.Height : uint32_t(std::max(height, 1));
    }
    D3D11_TEXTURE2D_DESC texture = {};
    texture.Width = desc_.BufferDesc.Width;
    texture.Height = desc_.BufferDesc.Height;
    texture.MipLevels = 1;
    texture.ArraySize = 1;
    texture.Format = desc_.BufferDesc.Format;
    texture.SampleDesc = {1, 0};
    texture.Usage = D3D11_USAGE_DEFAULT;
    texture.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    GLTexture2D* created = nullptr;
    const HRESULT result = GLTexture2D::Create(device_.Get(), texture, nullptr, &created);
    if (FAILED(result))
        return DXGI_ERROR_INVALID_CALL;
    // Takes over the texture's first reference without adding one, so the count is 1 until someone
    // else holds it. ResizeBuffers relies on that.
    backBuffer_ = Ref<GLTexture2D>::Adopt(created);
    return S_OK;
}

HRESULT DxgiSwapChain::Present(uint32_t syncInterval, uint32_t)
{
    device_->Use();
    GLContext& context = device_->Context();
    ++presents_;
    // With no window there is nothing to swap, but the flush still sends the queued commands on to
    // GL.
    if (!context.HasWindow()) {
        glFlush();
        return S_OK;
    }
    int width = 0;
    int height = 0;
    context.GetDrawableSize(&width, &height);
    // A window without area gets no copy and no swap. The status is a success code, so callers
    // testing with FAILED carry on.
    if (width <= 0 || height <= 0)
        return DXGI_STATUS_OCCLUDED;
    device_->Immediate().BlitToWindow(*backBuffer_.Get(), width, height);
    // Intervals above 1 are treated as 1: a request for 4 still waits for one refresh.
    context.SwapBuffers(syncInterval > 0 ? 1 : 0);
    return S_OK;
}

HRESULT DxgiSwapChain::GetBuffer(uint32_t index, ID3D11Texture2D** texture)
{
    if (index != 0 || !texture)
        return DXGI_ERROR_INVALID_CALL;
    // The caller must release this before ResizeBuffers, which refuses to run while others hold
    // the buffer.
    backBuffer_->AddRef();
    *texture = backBuffer_.Get();
    return S_OK;
}

HRESULT DxgiSwapChain::ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t)
{
    // The back buffer must be the swap chain's alone.
    if (backBuffer_->References() != 1)
        return DXGI_ERROR_INVALID_CALL;
    if (format != DXGI_FORMAT_UNKNOWN && format != DXGI_FORMAT_B8G8R8A8_UNORM && format != DXGI_FORMAT_R8G8B8A8_UNORM)
        return DXGI_ERROR_INVALID_CALL;
    int windowWidth = 0;
    int windowHeight = 0;
    device_->Context().GetDrawableSize(&windowWidth, &windowHeight);
    // Kept so that a failed resize can go back to the old size and format.
    const DXGI_SWAP_CHAIN_DESC previous = desc_;
    if (count != 0)
        desc_.BufferCount = count;
    if (format != DXGI_FORMAT_UNKNOWN)
        desc_.BufferDesc.Format = format;
    // Without a window, a zero side keeps its size.
    if (width != 0 || windowWidth > 0)
        desc_.BufferDesc.Width = width ? width : uint32_t(windowWidth);
    // With a window 600 high, a height of 0 becomes 600. With no window it stays at, say, 720.
    if (height != 0 || windowHeight > 0)
        desc_.BufferDesc.Height = height ? height : uint32_t(windowHeight);
    // The old texture goes first, so the two need not fit in memory together. That is why a
    // failure has to rebuild the old one.
    backBuffer_.Reset();
    const HRESULT result = MakeBackBuffer();
    if (FAILED(result)) {
        desc_ = previous;
        MakeBackBuffer();
    }
    return result;
}

HRESULT DxgiSwapChain::SetFullscreenState(bool fullscreen, IDXGIOutput*)
{
    if (fullscreen == fullscreen_)
        return S_OK;
    // If the context refuses, neither the flag nor the description has changed yet.
    if (!device_->Context().SetFullscreen(fullscreen))
        return DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
    fullscreen_ = fullscreen;
    desc_.Windowed = !fullscreen;
    return S_OK;
}

HRESULT DxgiSwapChain::GetFullscreenState(bool* fullscreen, IDXGIOutput** target)
{
    // Either pointer may be null. The target is reported as null even in fullscreen, as no output
    // is remembered.
    if (fullscreen)
        *fullscreen = fullscreen_;
    if (target)
        *target = nullptr;
    return S_OK;
}

// Sides given as zero at creation come back as real sizes, since MakeBackBuffer writes them into
// the description.
HRESULT DxgiSwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* desc)
{
    if (!desc)
        return E_INVALIDARG;
    *desc = desc_;
    return S_OK;
}

}  // namespace host::d3d11
