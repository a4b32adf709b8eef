// DXGI objects of a GL device: its DXGI face, the adapter (the GL renderer),
// the desktop output of a windowed device, the factory and the swap chain.
#pragma once

#include "host/d3d11/Ref.h"
#include "host/d3d11/gl/Device.h"
#include "host/d3d11/gl/Texture.h"

namespace host::d3d11 {

class DxgiDevice final : public RefCounted<IDXGIDevice> {
public:
    explicit DxgiDevice(GLDevice* device) : device_(device) { }
    HRESULT GetAdapter(IDXGIAdapter** adapter) override;

private:
    Ref<GLDevice> device_;
};

class DxgiAdapter final : public RefCounted<IDXGIAdapter> {
public:
    explicit DxgiAdapter(GLDevice* device) : device_(device) { }
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override;
    HRESULT EnumOutputs(uint32_t index, IDXGIOutput** output) override;
    HRESULT GetParent(IDXGIFactory** factory) override;

private:
    Ref<GLDevice> device_;
};

class DxgiOutput final : public RefCounted<IDXGIOutput> {
public:
    // Takes a copy of the rectangle, so the output keeps the desktop bounds it was made with.
    explicit DxgiOutput(const RECT& desktop) : desktop_(desktop) { }
    HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) override;
    // Never blocks, so a caller cannot pace frames with it; the wait for the vertical blank
    // belongs to GLContext::SwapBuffers with an interval of 1.
    HRESULT WaitForVBlank() override { return DXGI_ERROR_UNSUPPORTED; }

private:
    RECT desktop_;
};

class DxgiFactory final : public RefCounted<IDXGIFactory> {
public:
    explicit DxgiFactory(DxgiAdapter* adapter) : adapter_(adapter) { }
    HRESULT CreateSwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc,
                            IDXGISwapChain** swapChain) override;
    // Accepts whatever window and flags it is given and keeps neither, so success here changes
    // nothing about how the window behaves.
    HRESULT MakeWindowAssociation(void*, uint32_t) override { return S_OK; }
    HRESULT EnumAdapters(uint32_t index, IDXGIAdapter** adapter) override;

private:
    Ref<DxgiAdapter> adapter_;
};

// The back buffer is a texture like any other (so a framebuffer object when
// bound); Present copies it to the window.
class DxgiSwapChain final : public RefCounted<IDXGISwapChain> {
public:
    static HRESULT Create(GLDevice* device, const DXGI_SWAP_CHAIN_DESC& desc, DxgiSwapChain** swapChain);

    HRESULT Present(uint32_t syncInterval, uint32_t flags) override;
    HRESULT GetBuffer(uint32_t index, ID3D11Texture2D** texture) override;
    HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t flags) override;
    HRESULT SetFullscreenState(bool fullscreen, IDXGIOutput* target) override;
    HRESULT GetFullscreenState(bool* fullscreen, IDXGIOutput** target) override;
    HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override;
    // No output is ever handed out, windowed or not: a valid pointer gets DXGI_ERROR_NOT_FOUND and
    // is left unwritten, a null one gets E_INVALIDARG.
    HRESULT GetContainingOutput(IDXGIOutput** output) override { return output ? DXGI_ERROR_NOT_FOUND : E_INVALIDARG; }
    uint64_t GetPresentCount() override { return presents_; }

private:
    // Private because it only stores its arguments: backBuffer_ is still empty afterwards, and a
    // failure can only be reported through Create's HRESULT.
    DxgiSwapChain(GLDevice* device, const DXGI_SWAP_CHAIN_DESC& desc) : device_(device), desc_(desc) { }
    HRESULT MakeBackBuffer();

    Ref<GLDevice> device_;
    // A copy of the caller's description, so later changes to the caller's struct do not reach the
    // swap chain.
    DXGI_SWAP_CHAIN_DESC desc_;
    Ref<GLTexture2D> backBuffer_;
    bool fullscreen_ = false;
    // Counted per swap chain from zero; GetPresentCount returns it as it stands.
    uint64_t presents_ = 0;
};

}  // namespace host::d3d11
