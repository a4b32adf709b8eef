// A frame presented in the real SDL2 window on a virtual X display: the
// window shows the screen texture the right way up. Skipped where Xvfb is
// missing.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "ScreenCapture.h"
#include "tests/support/InputTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace {

struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause()
    {
        __lsan_disable();
    }
    ~LeakCheckPause()
    {
        __lsan_enable();
    }
#endif
};

bool OnPath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// An Xvfb server, stopped with the object. Its display number is the one
// LX_TEST_XVFB_DISPLAY names (":154"), else picked here, away from the low
// numbers other tests let Xvfb choose at the same time; a number in use
// makes the server quit, and the next one is tried.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        const char* named = getenv("LX_TEST_XVFB_DISPLAY");
        if (named && named[0] == ':') {
            Start(atoi(named + 1));
            return;
        }
        for (int attempt = 0; attempt < 8 && m_name.empty(); ++attempt)
            Start(100 + (getpid() + attempt * 37) % 800);
    }
    ~VirtualDisplay()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return m_name; }

private:
    void Start(int number)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string display = ":" + std::to_string(number);
        const char* args[] = {"Xvfb",       display.c_str(), "-displayfd", "1",        "-screen", "0",
                              "640x480x24", "-nolisten",     "tcp",        "-noreset", nullptr};
        if (posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // Xvfb writes the display number once it accepts clients.
        std::string written;
        char c = 0;
        while (m_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            written += c;
        close(fds[0]);
        if (written == std::to_string(number)) {
            m_name = display;
            return;
        }
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    std::string m_name;
};

void FillRows(float top, float bottom, uint32_t colour)
{
    auto* v = static_cast<VertexColour*>(VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_COLOUR, 6));
    const VertexColour tl{0, top, 0, colour}, tr{64, top, 0, colour};
    const VertexColour bl{0, bottom, 0, colour}, br{64, bottom, 0, colour};
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = br;
    v[4] = bl;
    v[5] = tl;
}

// The window goes before the display it is on. The X and GL libraries keep
// blocks for the process once a GL window has been open (freed by no call
// we can make); the leak checker looks away for this test, and the
// renderer's own memory is checked by the offscreen tests.
class EngineWindowTest : public WindowFixture {
protected:
    void TearDown() override
    {
        GR_D3D_Shutdown();
        g_RenderStateManager.SetDefaults();
        WindowFixture::TearDown();
    }

    LeakCheckPause pause;
    std::unique_ptr<VirtualDisplay> display;
    ScopedEnvironment environment;
};

TEST_F(EngineWindowTest, APresentedFrameShowsTheTopRowAtTheTop)
{
    if (!OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    display = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
    environment.Set("DISPLAY", display->Name().c_str());
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("SDL_VIDEODRIVER", "x11");

    g_WindowSettings.offscreen = false;
    // A busy machine sometimes keeps a fresh server from answering SDL2's
    // first look; ask again before giving up.
    host::Window* window = nullptr;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Win32_CreateMainWindow(64, 48);
        window = Window_Handle();
        if (!window || !window->IsOffscreen())
            break;
        Win32_DestroyWindow(window);
        usleep(200000);
    }
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->IsOffscreen()) << "SDL2 could not open a window on " << display->Name() << ": "
                                        << host::DisplayError();
    window->Show(host::SW_SHOW);
    ProcessMessages();

    ScreenCapture screen(display->Name().c_str());
    ASSERT_TRUE(screen.Ready()) << "libX11 could not open " << display->Name();

    ASSERT_TRUE(GR_D3D_Init(window, 64, 48, 0));
    int32_t x = 0;
    int32_t y = 0;
    window->GetClientPosition(&x, &y);
    // The window may take a few frames to be mapped.
    std::vector<uint32_t> shown;
    for (int frame = 0; frame < 50; ++frame) {
        ASSERT_TRUE(Start_Frame());
        FillRows(0, 16, 0xFF0000FF);  // red
        FillRows(16, 48, 0xFFFF0000);  // blue
        ASSERT_TRUE(End_Frame(true));
        ProcessMessages();
        shown = screen.Read(x, y, 64, 48);
        if (!shown.empty() && shown[10] == 0xFF0000)
            break;
        usleep(20000);
    }
    ASSERT_EQ(shown.size(), size_t(64 * 48));
    for (int32_t row = 0; row < 48; ++row)
        ASSERT_EQ(shown[size_t(row) * 64 + 10], row < 16 ? 0xFF0000u : 0x0000FFu) << "row " << row << " from the top";
}

}  // namespace
