// A device on a context that has a window: here an EGL pbuffer stands in for
// the window's default framebuffer, so presents can be read back as shown.
#define EGL_EGLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "RenderTestSupport.h"
#include "host/d3d11/gl/GL.h"
#include "host/d3d11/gl/GLContext.h"

namespace render_test {
namespace {

// Plays the window for the device under test. Create makes the surface and context, MakeCurrent
// must succeed before a device is created on them, and each SwapBuffers takes a copy of the
// default framebuffer in place of showing it.
class PbufferWindow final : public GLContext {
public:
    static std::unique_ptr<PbufferWindow> Create(int width, int height)
    {
        // Mesa's surfaceless platform needs no display server, so the test can run on a machine
        // without a desktop.
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
            return nullptr;
        const EGLint wanted[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        // eglChooseConfig also succeeds when no configuration matches, so the count has to be
        // checked before the configuration is used.
        if (!eglChooseConfig(display, wanted, &config, 1, &count) || count == 0)
            return nullptr;
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, size);
        const EGLint version[] = {
            EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
        if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT)
            return nullptr;
        // The constructor is private, which std::make_unique could not reach.
        return std::unique_ptr<PbufferWindow>(new PbufferWindow(display, surface, context, width, height));
    }

    ~PbufferWindow() override
    {
        // A context destroyed while current lives on until it is released, so it is unbound first.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        eglDestroySurface(display_, surface_);
    }

    bool MakeCurrent() override { return eglMakeCurrent(display_, surface_, surface_, context_); }
    bool IsCurrent() override { return eglGetCurrentContext() == context_; }
    bool HasWindow() override { return true; }
    void GetDrawableSize(int* width, int* height) override
    {
        *width = width_;
        *height = height_;
    }
    // Keeps what the window shows, bottom row first as GL reads it.
    void SwapBuffers(uint32_t syncInterval) override
    {
        // Kept so that the test can see the sync interval given to Present arrive here.
        lastInterval = syncInterval;
        shown.assign(size_t(width_) * height_, 0);
        // Framebuffer 0 is the pbuffer. The read binding belongs to the device's own GL state, so
        // it is put back after the read; otherwise later reads by the device could come from the
        // wrong framebuffer.
        GLint read = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
    }
    // The answer is the same for entering and leaving; the test sets it to try both a refusal and
    // a success.
    bool SetFullscreen(bool) override { return allowFullscreen; }
    bool GetDesktopRect(RECT* rect) override
    {
        *rect = {0, 0, 1920, 1080};
        return true;
    }

    std::vector<uint32_t> shown;
    // A value the test never passes to Present, so the later check for 1 cannot pass without a
    // swap.
    uint32_t lastInterval = 99;
    bool allowFullscreen = false;

private:
    PbufferWindow(EGLDisplay display, EGLSurface surface, EGLContext context, int width, int height)
        : display_(display), surface_(surface), context_(context), width_(width), height_(height)
    { }

    EGLDisplay display_;
    EGLSurface surface_;
    EGLContext context_;
    int width_;
    int height_;
};

// Goes the way a program does: device, adapter, factory, swap chain, back buffer, present. The
// window's copy is then compared with what was written to the back buffer.
TEST(WindowPresentTest, PresentShowsTheBackBufferTopRowAtTheTop)
{
    std::unique_ptr<PbufferWindow> window = PbufferWindow::Create(4, 2);
    if (!window || !window->MakeCurrent())
        GTEST_SKIP() << "no EGL pbuffer with an OpenGL 4.5 core context";
    Ref<ID3D11Device> device;
    Ref<ID3D11DeviceContext> context;
    // The software renderer is no hardware device.
    EXPECT_EQ(
        D3D11CreateDevice(window.get(), D3D_DRIVER_TYPE_HARDWARE, 0, nullptr, 0, device.Put(), nullptr, context.Put()),
        E_FAIL);
    ASSERT_EQ(
        D3D11CreateDevice(window.get(), D3D_DRIVER_TYPE_WARP, 0, nullptr, 0, device.Put(), nullptr, context.Put()),
        S_OK);
    Ref<IDXGIDevice> dxgi;
    Ref<IDXGIAdapter> adapter;
    Ref<IDXGIFactory> factory;
    Ref<IDXGIOutput> output;
    // The factory is reached from the device through its adapter, since a swap chain should come
    // from the factory that belongs to its device.
    ASSERT_EQ(device->QueryInterface(dxgi.Put()), S_OK);
    ASSERT_EQ(dxgi->GetAdapter(adapter.Put()), S_OK);
    ASSERT_EQ(adapter->GetParent(factory.Put()), S_OK);
    ASSERT_EQ(adapter->EnumOutputs(0, output.Put()), S_OK);
    DXGI_OUTPUT_DESC outputDesc;
    ASSERT_EQ(output->GetDesc(&outputDesc), S_OK);
    // These are the right and bottom edges that GetDesktopRect gives, passed on through the
    // output.
    EXPECT_EQ(outputDesc.DesktopCoordinates.right, 1920);
    EXPECT_EQ(outputDesc.DesktopCoordinates.bottom, 1080);
    EXPECT_EQ(output->WaitForVBlank(), DXGI_ERROR_UNSUPPORTED);

    // Width and height 0 take the window's size.
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.BufferCount = 1;
    desc.Windowed = true;
    Ref<IDXGISwapChain> swapChain;
    // The description was zeroed and its width and height never set, so the back buffer's 4 x 2
    // checked below can only come from GetDrawableSize.
    ASSERT_EQ(factory->CreateSwapChain(device.Get(), &desc, swapChain.Put()), S_OK);
    Ref<ID3D11Texture2D> backBuffer;
    ASSERT_EQ(swapChain->GetBuffer(0, backBuffer.Put()), S_OK);
    D3D11_TEXTURE2D_DESC bufferDesc;
    backBuffer->GetDesc(&bufferDesc);
    ASSERT_EQ(bufferDesc.Width, 4u);
    ASSERT_EQ(bufferDesc.Height, 2u);

    // Row 0 of the back buffer: red, green, blue, white; row 1 black.
    const uint32_t top[4] = {Rgba(0, 0, 255), Rgba(0, 255, 0), Rgba(255, 0, 0), Rgba(255, 255, 255)};  // BGRA
    // Right and bottom are exclusive: this box is columns 0 to 3 of row 0, and the next one the
    // same columns of row 1. Each upload is one row of 16 bytes.
    const D3D11_BOX row0 = {0, 0, 0, 4, 1, 1};
    const uint32_t black[4] = {Rgba(0, 0, 0), Rgba(0, 0, 0), Rgba(0, 0, 0), Rgba(0, 0, 0)};
    const D3D11_BOX row1 = {0, 1, 0, 4, 2, 1};
    context->UpdateSubresource(backBuffer.Get(), 0, &row0, top, 16, 0);
    context->UpdateSubresource(backBuffer.Get(), 0, &row1, black, 16, 0);
    ASSERT_EQ(swapChain->Present(1, 0), S_OK);
    EXPECT_EQ(window->lastInterval, 1u);
    // The window is read as RGBA while the upload was BGRA. The first texel's bytes 0, 0, 255, 255
    // were stored as blue 0, green 0, red 255, and so come back as 255, 0, 0, 255, which is red.
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0), blue = Rgba(0, 0, 255), white = Rgba(255, 255, 255);
    const uint32_t none = Rgba(0, 0, 0);
    // GL reads the window bottom row first.
    EXPECT_EQ(window->shown, (std::vector<uint32_t>{none, none, none, none, red, green, blue, white}));

    // The window refuses to go fullscreen now.
    EXPECT_EQ(swapChain->SetFullscreenState(true, nullptr), DXGI_ERROR_NOT_CURRENTLY_AVAILABLE);
    // The same call is made again with only the window's answer changed, so the earlier error is
    // shown to come from the window.
    window->allowFullscreen = true;
    EXPECT_EQ(swapChain->SetFullscreenState(true, nullptr), S_OK);

    // The window is declared first and so destroyed last: its GL context is still there while
    // these objects, and the DXGI references after them, are released.
    backBuffer.Reset();
    swapChain.Reset();
    context.Reset();
    device.Reset();
}

}  // namespace
}  // namespace render_test
