// The DXGI side of the graphics layer: result codes, pixel formats, the
// adapter and its output, the factory and the swap chain.
//
// Only what the renderer calls is here. Interfaces are reference counted:
// every object handed out carries one reference that the caller releases.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::d3d11 {

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT DXGI_STATUS_OCCLUDED = HRESULT(0x087A0001);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = HRESULT(0x887A0001);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = HRESULT(0x887A0002);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = HRESULT(0x887A0004);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = HRESULT(0x887A0005);
constexpr HRESULT DXGI_ERROR_DEVICE_RESET = HRESULT(0x887A0007);
constexpr HRESULT DXGI_ERROR_NOT_CURRENTLY_AVAILABLE = HRESULT(0x887A0022);

inline bool FAILED(HRESULT hr)
{
    return hr < 0;
}
inline bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}

enum DXGI_FORMAT : uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R32G32B32_FLOAT = 6,
    DXGI_FORMAT_R32G32_FLOAT = 16,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UINT = 30,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R16_FLOAT = 54,
    DXGI_FORMAT_A8_UNORM = 65,
    DXGI_FORMAT_BC1_UNORM = 71,
    DXGI_FORMAT_BC2_UNORM = 74,
    DXGI_FORMAT_BC3_UNORM = 77,
    DXGI_FORMAT_B5G6R5_UNORM = 85,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
};

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class IUnknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

struct DXGI_ADAPTER_DESC {
    char16_t Description[128];
    uint32_t VendorId;
    uint32_t DeviceId;
    uint32_t SubSysId;
    uint32_t Revision;
    size_t DedicatedVideoMemory;
    size_t DedicatedSystemMemory;
    size_t SharedSystemMemory;
};

struct DXGI_OUTPUT_DESC {
    char16_t DeviceName[32];
    RECT DesktopCoordinates;
    bool AttachedToDesktop;
};

class IDXGIOutput : public IUnknown {
public:
    virtual HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
    // There is no vertical-blank signal to wait for: DXGI_ERROR_UNSUPPORTED.
    virtual HRESULT WaitForVBlank() = 0;
};

class IDXGIFactory;

class IDXGIAdapter : public IUnknown {
public:
    virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
    // Output 0 is the desktop of a windowed device; offscreen there is none
    // (DXGI_ERROR_NOT_FOUND).
    virtual HRESULT EnumOutputs(uint32_t index, IDXGIOutput** output) = 0;
    virtual HRESULT GetParent(IDXGIFactory** factory) = 0;
};

class IDXGIDevice : public IUnknown {
public:
    virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
};

struct DXGI_RATIONAL {
    uint32_t Numerator;
    uint32_t Denominator;
};

struct DXGI_MODE_DESC {
    uint32_t Width;
    uint32_t Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    uint32_t ScanlineOrdering;
    uint32_t Scaling;
};

struct DXGI_SAMPLE_DESC {
    uint32_t Count;
    uint32_t Quality;
};

constexpr uint32_t DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
constexpr uint32_t DXGI_SWAP_EFFECT_DISCARD = 0;
constexpr uint32_t DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2;
constexpr uint32_t DXGI_MWA_NO_ALT_ENTER = 2;

struct DXGI_SWAP_CHAIN_DESC {
    DXGI_MODE_DESC BufferDesc;
    DXGI_SAMPLE_DESC SampleDesc;
    uint32_t BufferUsage;
    uint32_t BufferCount;
    // The window's handle as the window layer gives it; the device draws on
    // the GL context it was created on, so this is only kept.
    void* OutputWindow;
    bool Windowed;
    uint32_t SwapEffect;
    uint32_t Flags;
};

class ID3D11Device;
class ID3D11Texture2D;

class IDXGISwapChain : public IUnknown {
public:
    // Shows the back buffer: blitted to the window (flipped, since a window's
    // rows run bottom-up in GL) and swapped; offscreen it is only counted.
    virtual HRESULT Present(uint32_t syncInterval, uint32_t flags) = 0;
    virtual HRESULT GetBuffer(uint32_t index, ID3D11Texture2D** texture) = 0;
    // DXGI_ERROR_INVALID_CALL while anyone but the swap chain holds the back
    // buffer. Width or height 0 takes the window's size; DXGI_FORMAT_UNKNOWN
    // keeps the format.
    virtual HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format,
                                  uint32_t flags) = 0;
    virtual HRESULT SetFullscreenState(bool fullscreen, IDXGIOutput* target) = 0;
    virtual HRESULT GetFullscreenState(bool* fullscreen, IDXGIOutput** target) = 0;
    virtual HRESULT GetDesc(DXGI_SWAP_CHAIN_DESC* desc) = 0;
    // No output reports vertical blanks here: DXGI_ERROR_NOT_FOUND, so frame
    // pacing falls back to sleeping.
    virtual HRESULT GetContainingOutput(IDXGIOutput** output) = 0;
    // Frames presented so far (offscreen runs count what they would show).
    virtual uint64_t GetPresentCount() = 0;
};

class IDXGIFactory : public IUnknown {
public:
    virtual HRESULT CreateSwapChain(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC* desc,
                                    IDXGISwapChain** swapChain) = 0;
    virtual HRESULT MakeWindowAssociation(void* window, uint32_t flags) = 0;
    virtual HRESULT EnumAdapters(uint32_t index, IDXGIAdapter** adapter) = 0;
};

}  // namespace host::d3d11
