// The real SDL2 window on a virtual X display: xdotool clicks and types into
// it, and Alt+F4 ends the loop. Skipped where Xvfb or xdotool is missing.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "InputTestSupport.h"

// Children get the environment as it stands when they are spawned, so an xdotool started after the
// test sets DISPLAY talks to the virtual display.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Looks through PATH one directory at a time for an executable of that name. An unset PATH is read
// as empty and finds nothing.
bool OnPath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        // For "/bin:/usr/bin" the first round takes "/bin" (end is 4) and the next starts at 5,
        // where no colon is left and the rest of the string is the directory.
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Runs a program with its standard output in a pipe; -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, int* output)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe. The read end stays with the
    // parent, so it is closed in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which outlive the spawn. The list must end in a
    // null pointer.
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copy of the write end: while it is open, a reader would never see
    // the end of the output and ReadAll would hang.
    close(fds[1]);
    *output = fds[0];
    return pid;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    // A read of 0 means that the last write end is closed, usually because the child has ended. An
    // error ends the loop as well and keeps the text read so far.
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, size_t(n));
    close(fd);
    return text;
}

// Runs xdotool to its end; true when it succeeded.
bool Xdotool(const std::vector<std::string>& args, std::string* output = nullptr)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    int fd = -1;
    const pid_t pid = Spawn(command, &fd);
    if (pid < 0)
        return false;
    // The output is read before the wait. A child that fills the pipe blocks until someone reads,
    // so waiting first could hang both sides.
    std::string text = ReadAll(fd);
    if (output)
        *output = text;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An Xvfb server on a free display number, stopped with the object.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int output = -1;
        // With -displayfd 1 the server picks a free display number itself and writes it to its
        // standard output, which is the pipe.
        m_pid = Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, &output);
        if (m_pid < 0)
            return;
        // Xvfb writes the display number once it accepts clients.
        std::string number;
        char c = 0;
        // Read byte by byte up to the line end, since the server keeps running and ReadAll would
        // wait for its exit. The output "99" and a newline gives the name ":99"; a server that
        // dies first leaves the name empty, which the test asserts on.
        while (read(output, &c, 1) == 1 && c != '\n')
            number += c;
        close(output);
        if (!number.empty())
            m_name = ":" + number;
    }
    ~VirtualDisplay()
    {
        // The check matters beyond tidiness: kill with a pid of -1 would signal every process the
        // user may signal.
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        // Reaps the server, so that no zombie stays behind and the display is gone when the
        // destructor returns.
        waitpid(m_pid, nullptr, 0);
    }
    // A copy would stop and reap the same process twice.
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

class WindowXvfbTest : public WindowFixture {
protected:
    // Runs frames until the condition holds; false after ten seconds.
    static bool RunFramesUntil(const std::function<bool()>& condition)
    {
        // The condition is checked after each whole frame, so a press or release that shows for
        // one frame only is not missed. At least one frame runs before the first check.
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            ProcessMessages();
            IO_Update();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(WindowXvfbTest, RealWindowTakesAClickAndAKeyAndClosesWithExitCodeZero)
{
    if (!OnPath("Xvfb") || !OnPath("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps installs xvfb and xdotool)";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    ScopedEnvironment environment;
    environment.Set("DISPLAY", display.Name().c_str());
    // Holds SDL to X11. On a Wayland desktop it could otherwise open the window there, where
    // xdotool on the virtual display cannot find it.
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("SDL_VIDEODRIVER", "x11");

    // The process id keeps the title apart from those of other runs, as xdotool finds the window
    // by it.
    const std::string title = "lx window test " + std::to_string(getpid());
    g_WindowSettings.offscreen = false;
    g_WindowSettings.displayName = title.c_str();
    g_WindowSettings.headerFlags = 0x20;
    Win32_CreateMainWindow(320, 240);
    host::Window* window = Window_Handle();
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->IsOffscreen()) << "SDL2 could not open a window on " << display.Name();
    IO_Init();
    // Cleared first, so that the 1 awaited below must come from a focus event handled in the loop.
    Window_SharedFlags.focus = 0;
    Win32_BringWindowToFront();
    ASSERT_TRUE(RunFramesUntil([] { return Window_SharedFlags.focus == 1; })) << "the window never got the focus";
    EXPECT_TRUE(window->IsVisible());

    std::string id;
    ASSERT_TRUE(Xdotool({"search", "--name", title}, &id)) << "xdotool found no window named " << title;
    // xdotool prints one window id per line; the first is used.
    id = id.substr(0, id.find('\n'));

    // The position is relative to the window, so the frame state must show the same 40 and 30.
    // Press and release are sent apart, with frames run between them, so that the held state can
    // be seen before the release.
    ASSERT_TRUE(Xdotool({"mousemove", "--window", id, "40", "30"}));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(RunFramesUntil([] { return IO_MouseButtonDown(1, 0) == 1; }));
    EXPECT_EQ(g_IOFrame.mouseX, 40);
    EXPECT_EQ(g_IOFrame.mouseY, 30);
    EXPECT_EQ(IO_GetMouseButton(0), 1);
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(RunFramesUntil([] { return IO_MouseButtonReleased(1, 0) == 1; }));

    ASSERT_TRUE(Xdotool({"key", "a"}));
    ASSERT_TRUE(RunFramesUntil([] { return std::string(IO_GetKeyboardString()) == "a"; }));
    // The last key is the key's code, the capital letter, while the last character is what was
    // typed.
    EXPECT_EQ(IO_GetLastKey(), 'A');
    EXPECT_EQ(IO_GetLastChar(), 'a');

    // Set to 1 so that the 0 awaited below can only come from closing the window. No window
    // manager is started on this display, so Alt+F4 reaches the window itself.
    g_RunFlag = 1;
    ASSERT_TRUE(Xdotool({"key", "alt+F4"}));
    ASSERT_TRUE(RunFramesUntil([] { return g_RunFlag == 0; }));
    EXPECT_EQ(g_QuitSeen, 1);
    EXPECT_EQ(g_ExitCode, 0);

    Win32_DestroyWindow(window);
}

}  // namespace
