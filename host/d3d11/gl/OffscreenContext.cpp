// Offscreen GL contexts on EGL's device platform: no window system, no
// surface; everything is drawn into framebuffer objects.
#define EGL_EGLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <system_error>
#include <thread>

#include "host/d3d11/gl/GLContext.h"

#if defined(__SANITIZE_THREAD__)
// Mesa's software rasteriser hands work and fences between its own threads
// through code the thread checker does not see into; its reports are about
// the driver's insides, not ours to fix. The only suppression of the thread
// checks, beside the driver's loading.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\n";
}
#endif

namespace host::d3d11 {
namespace {

class OffscreenContext final : public GLContext {
public:
    OffscreenContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) { }

    ~OffscreenContext() override
    {
        // Another context current on this thread stays current.
        if (IsCurrent())
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }

    bool MakeCurrent() override { return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
    bool IsCurrent() override { return eglGetCurrentContext() == context_; }
    bool HasWindow() override { return false; }

    void GetDrawableSize(int* width, int* height) override
    {
        *width = 0;
        *height = 0;
    }

    void SwapBuffers(uint32_t) override { }
    bool SetFullscreen(bool) override { return true; }
    bool GetDesktopRect(RECT*) override { return false; }
    std::unique_ptr<GLContext> CreateShared() override;

private:
    EGLDisplay display_;
    EGLContext context_;
};

const EGLint kContextAttributes[] = {
    EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
    EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};

std::unique_ptr<GLContext> OffscreenContext::CreateShared()
{
    EGLContext shared = eglCreateContext(display_, EGL_NO_CONFIG_KHR, context_, kContextAttributes);
    if (shared == EGL_NO_CONTEXT)
        return nullptr;
    return std::make_unique<OffscreenContext>(display_, shared);
}

bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = strlen(name);
    for (const char* at = strstr(list, name); at; at = strstr(at + 1, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

// Mesa marks its software rasteriser's device; a GPU is a device with a
// render node.
EGLDeviceEXT FindDevice(bool software)
{
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(client, "EGL_EXT_device_enumeration") || !HasExtension(client, "EGL_EXT_platform_device"))
        return EGL_NO_DEVICE_EXT;
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (!queryDevices || !queryString)
        return EGL_NO_DEVICE_EXT;
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (!queryDevices(16, devices, &count))
        return EGL_NO_DEVICE_EXT;
    for (EGLint i = 0; i < count; ++i) {
        const char* extensions = queryString(devices[i], EGL_EXTENSIONS);
        const bool isSoftware = HasExtension(extensions, "EGL_MESA_device_software");
        if (software && isSoftware)
            return devices[i];
        if (!software && !isSoftware && HasExtension(extensions, "EGL_EXT_device_drm_render_node") &&
            queryString(devices[i], EGL_DRM_RENDER_NODE_FILE_EXT))
            return devices[i];
    }
    return EGL_NO_DEVICE_EXT;
}

// A context of that kind, current on the calling thread.
std::unique_ptr<GLContext> MakeContext(bool software)
{
    EGLDeviceEXT device = FindDevice(software);
    if (device == EGL_NO_DEVICE_EXT)
        return nullptr;
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // A device's display is one per process and stays initialised: devices
    // come and go while others live, and terminating it would unload the
    // driver under them.
    if (!eglInitialize(display, nullptr, nullptr))
        return nullptr;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!HasExtension(extensions, "EGL_KHR_no_config_context") ||
        !HasExtension(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kContextAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    auto result = std::make_unique<OffscreenContext>(display, context);
    if (!result->MakeCurrent())
        return nullptr;
    return result;
}

// A context made on a thread of its own. Only the thread that starts the
// maker reads or changes this, and only once the maker has ended.
struct PreparedContext {
    std::thread maker;
    std::unique_ptr<GLContext> context;
    bool software = false;

    ~PreparedContext()
    {
        if (maker.joinable())
            maker.join();
    }
};

PreparedContext g_Prepared;

// Hardware first, then software, as a device asks for them; the context is
// left current on no thread.
void MakePreparedContext()
{
    for (const bool software : {false, true}) {
        g_Prepared.context = MakeContext(software);
        g_Prepared.software = software;
        if (g_Prepared.context)
            break;
    }
    GL_ReleaseThread();
}

// The prepared context when it is of that kind. A prepared software context
// also answers a hardware request: the maker found no hardware one.
std::unique_ptr<GLContext> TakePreparedContext(bool software, bool* answered)
{
    if (g_Prepared.maker.joinable())
        g_Prepared.maker.join();
    *answered = false;
    if (!g_Prepared.context)
        return nullptr;
    if (g_Prepared.software != software) {
        *answered = !software;
        return nullptr;
    }
    *answered = true;
    std::unique_ptr<GLContext> taken = std::move(g_Prepared.context);
    return taken->MakeCurrent() ? std::move(taken) : nullptr;
}

}  // namespace

std::unique_ptr<GLContext> GL_CreateOffscreenContext(bool software)
{
    bool answered = false;
    std::unique_ptr<GLContext> prepared = TakePreparedContext(software, &answered);
    return answered ? std::move(prepared) : MakeContext(software);
}

bool GL_PrepareOffscreenContext()
{
    if (g_Prepared.maker.joinable() || g_Prepared.context)
        return true;
    try {
        g_Prepared.maker = std::thread(MakePreparedContext);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void GL_ReleaseThread()
{
    eglReleaseThread();
}

void GL_DropPreparedContext()
{
    if (g_Prepared.maker.joinable())
        g_Prepared.maker.join();
    g_Prepared.context.reset();
}

}  // namespace host::d3d11
