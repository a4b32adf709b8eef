// The desktop tool in a real SDL2 window on a virtual X server: clicks sent
// with xdotool, the mode buttons' looks read back from the window, the
// dialogs answered from the scripted list, the output checked.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/data/Art.h"
#include "tests/e2e_datagen/DatagenRun.h"
#include "tests/support/XvfbTestSupport.h"

// After the test headers: Xlib defines short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XErrorTrap.h"

namespace datagentest {
namespace {

using namespace std::chrono_literals;
using zandrel::Placement;

// A child process with its output in a file, stopped when still running at the
// end (asked first: Xvfb then removes its display's lock and socket).
class Child {
public:
    // extraFd, when given, is opened on extraFile for writing in the child.
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const std::string& directory, const std::string& capture, int extraFd = -1, const std::string& extraFile = {})
    {
        std::vector<std::string> args = arguments;
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = environment;
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (extraFd >= 0)
            posix_spawn_file_actions_addopen(&actions, extraFd, extraFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (m_pid <= 0 || m_done)
            return;
        kill(m_pid, SIGTERM);
        if (Wait(5s) < 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return m_pid; }
    // The exit code once it has ended within the limit, else -1.
    int Wait(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0 && !m_done && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_done = true;
                m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        return m_done ? m_code : -1;
    }

private:
    pid_t m_pid = -1;
    bool m_done = false;
    int m_code = -1;
};

const std::string kPath = "PATH=/usr/bin:/bin";

// Runs xdotool with the words; its standard output.
std::string Xdotool(const TempFolder& folder, const std::string& display, const std::vector<std::string>& words)
{
    std::vector<std::string> arguments = {"/usr/bin/xdotool"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const std::string capture = folder.File("xdotool.txt");
    Child child(arguments, {kPath, "DISPLAY=" + display}, folder.Path(), capture);
    return child.Wait(20s) == 0 ? ReadText(capture) : std::string();
}

// The display a new Xvfb serves once it is ready; empty when it is not.
std::string WaitForDisplay(const std::string& numberFile)
{
    for (int i = 0; i < 1000; ++i) {
        const std::string text = ReadText(numberFile);
        if (text.find('\n') != std::string::npos)
            return ":" + text.substr(0, text.find('\n'));
        std::this_thread::sleep_for(10ms);
    }
    return {};
}

// The sprites as the data file's writer draws them, with the face it sets labels in.
const std::vector<std::optional<zandrel::SpriteArt>>& Art()
{
    static const std::vector<std::optional<zandrel::SpriteArt>> art = zandrel::Art_Sprites(
        fontraster::Rasterize(LX_GAME_FONT, 9.0f, 32, 126, 256, 256, false));
    return art;
}

// The frame of the placement's sprite that the window shows there: the one
// whose opaque pixels all match the window's (0xRRGGBB); -1 when none does.
int ShownFrame(const std::vector<uint32_t>& window, const Placement& placement)
{
    const std::vector<zandrel::Image>& frames = Art()[size_t(placement.sprite)]->frames;
    for (size_t k = 0; k < frames.size(); ++k) {
        bool same = window.size() == size_t(placement.width) * size_t(placement.height);
        for (int y = 0; y < placement.height && same; ++y) {
            for (int x = 0; x < placement.width && same; ++x) {
                const zandrel::Colour c = zandrel::Image_At(frames[k], x, y);
                const uint32_t rgb = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
                same = c.a != 255 || window[size_t(y) * size_t(placement.width) + size_t(x)] == rgb;
            }
        }
        if (same)
            return int(k);
    }
    return -1;
}

bool SamePicture(const Image& a, const Image& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

// How the fullscreen picture shows the windowed one: the box around what is
// not black (the letterbox's bars are) must be centred and reach two opposite
// edges of the screen, and each pixel of the window amid others of its
// colour must be found where the box magnifies it to. Empty when it does.
std::string MagnifiedDifference(const Image& full, const Image& window)
{
    if (full.pixels.empty() || window.pixels.empty())
        return "no picture";
    int left = full.width, top = full.height, right = -1, bottom = -1;
    for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width; ++x)
            if ((full.pixels[size_t(y) * size_t(full.width) + size_t(x)] & 0xFFFFFF) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    std::ostringstream box;
    box << "shown in x " << left << ".." << right << ", y " << top << ".." << bottom << " of " << full.width << "x"
        << full.height;
    const bool wide = left == 0 && right == full.width - 1 && std::abs(top - (full.height - 1 - bottom)) <= 1;
    const bool tall = top == 0 && bottom == full.height - 1 && std::abs(left - (full.width - 1 - right)) <= 1;
    if (right < 0 || (!wide && !tall))
        return box.str();
    const auto at = [](const Image& image, int x, int y) {
        return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
    };
    const double scaleX = double(right - left + 1) / window.width;
    const double scaleY = double(bottom - top + 1) / window.height;
    int samples = 0;
    int matches = 0;
    for (int y = 2; y < window.height - 2; y += 3)
        for (int x = 2; x < window.width - 2; x += 3) {
            const uint32_t colour = at(window, x, y);
            bool uniform = true;
            for (int dy = -2; dy <= 2 && uniform; ++dy)
                for (int dx = -2; dx <= 2 && uniform; ++dx)
                    uniform = at(window, x + dx, y + dy) == colour;
            if (!uniform)
                continue;
            ++samples;
            const int fx = left + int((x + 0.5) * scaleX);
            const int fy = top + int((y + 0.5) * scaleY);
            matches += Near(at(full, fx, fy), colour) ? 1 : 0;
        }
    // The pointer may hover over a button in the magnified picture.
    if (samples >= 1000 && matches >= samples * 97 / 100)
        return "";
    box << ": " << matches << " of " << samples << " magnified pixels match";
    return box.str();
}

class WindowTest : public DatagenTest {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
            GTEST_SKIP() << "Xvfb and xdotool are not installed";
        std::vector<std::string> command{"/usr/bin/Xvfb"};
        for (const std::string& number : XvfbDisplayArgument())
            command.push_back(number);
        for (const char* word : {"-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"})
            command.push_back(word);
        xvfb = std::make_unique<Child>(command, std::vector<std::string>{kPath}, folder.Path(), folder.File("xvfb.txt"),
                                       3, folder.File("display.txt"));
        display = WaitForDisplay(folder.File("display.txt"));
        if (display.empty())
            GTEST_SKIP() << "Xvfb did not start: " << ReadText(folder.File("xvfb.txt"));
        x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override
    {
        if (x)
            XCloseDisplay(x);
    }

    // Starts the runner in a window; false when its window does not appear.
    bool StartRunner(const std::vector<std::string>& answers)
    {
        std::ofstream out(folder.File("answers.txt"), std::ios::binary);
        for (const std::string& answer : answers)
            out << answer << '\n';
        out.close();
        runner = std::make_unique<Child>(
            std::vector<std::string>{LX_RUNNER_PATH},
            std::vector<std::string>{kPath, "HOME=" + folder.Path(), "XDG_DATA_HOME=" + folder.File("data"),
                                     "XDG_CONFIG_HOME=" + folder.File("config"), "DISPLAY=" + display,
                                     "LX_DIALOG_ANSWERS=" + folder.File("answers.txt")},
            folder.Path(), folder.File("runner.txt"));
        for (int i = 0; i < 100 && window.empty(); ++i) {
            const std::string found = Xdotool(folder, display,
                                              {"search", "--onlyvisible", "--pid", std::to_string(runner->Pid())});
            window = found.substr(0, found.find('\n'));
            if (window.empty())
                std::this_thread::sleep_for(100ms);
        }
        return !window.empty();
    }

    void MoveTo(lxrecord::Point point)
    {
        Xdotool(folder, display, {"mousemove", "--window", window, std::to_string(point.x), std::to_string(point.y)});
    }
    // Held for a few frames at least, so that the press is seen on its own.
    void Press() { Xdotool(folder, display, {"mousedown", "1", "sleep", "0.2"}); }
    void Release() { Xdotool(folder, display, {"mouseup", "1", "sleep", "0.1"}); }

    // Polls until the condition holds, for a few seconds at most: frames
    // follow the pointer at the runner's own pace.
    template <typename Condition>
    bool Eventually(Condition condition)
    {
        for (int i = 0; i < 200; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // The window's pixels under a placed instance's resting sprite; empty
    // while they cannot be read (the window changing its size meanwhile).
    std::vector<uint32_t> Pixels(const Placement& placement)
    {
        XErrorTrap trap(x);
        XImage* image = XGetImage(x, Window(std::stoul(window)), placement.x, placement.y, unsigned(placement.width),
                                  unsigned(placement.height), AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (trap.Failed() || !image) {
            if (image)
                XDestroyImage(image);
            return pixels;
        }
        for (int row = 0; row < placement.height; ++row) {
            for (int column = 0; column < placement.width; ++column)
                pixels.push_back(uint32_t(XGetPixel(image, column, row) & 0xFFFFFF));
        }
        XDestroyImage(image);
        return pixels;
    }

    // The whole window as the X server shows it, red in the low byte; empty
    // while it cannot be read. A size change between reading the window's
    // size and its picture fails the second request: the picture is read again.
    Image Picture()
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            XErrorTrap trap(x);
            Image picture;
            XWindowAttributes attributes;
            const Window id = Window(std::stoul(window));
            if (!XGetWindowAttributes(x, id, &attributes) || attributes.map_state != IsViewable)
                return picture;
            XImage* image = XGetImage(x, id, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                                      ZPixmap);
            if (trap.Failed() || !image) {
                if (image)
                    XDestroyImage(image);
                continue;
            }
            picture.width = attributes.width;
            picture.height = attributes.height;
            for (int row = 0; row < picture.height; ++row)
                for (int column = 0; column < picture.width; ++column) {
                    const unsigned long rgb = XGetPixel(image, column, row);
                    picture.pixels.push_back(Rgba((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
                }
            XDestroyImage(image);
            return picture;
        }
        return {};
    }

    std::unique_ptr<Child> xvfb;
    std::unique_ptr<Child> runner;
    std::string display;
    std::string window;
    Display* x = nullptr;
};

TEST_F(WindowTest, TheToolRunsInARealWindowWithClicksAndDialogs)
{
    const std::string input = File("in.png");
    const std::string output = File("out.txt");
    ASSERT_TRUE(Image_WritePNG(
        input, Image_Make(3, 4, [](int32_t px, int32_t py) { return (px == 0 && py == 1) || (px == 2 && py == 3); })));
    ASSERT_TRUE(StartRunner({input, output})) << ReadText(folder.File("runner.txt"));

    // Mode buttons: 0 not selected, 1 not selected and hovered, 2 selected, 3 selected and hovered.
    using zandrel::kModeDist;
    using zandrel::kModeHmp;
    const struct {
        const char* name;
        bool press;
        lxrecord::Point point;
        int dist;
        int hmp;
    } steps[] = {
        {"at start Dist is selected", false, lxrecord::Point_Away(), 2, 0},
        {"hovering Hmp", false, lxrecord::Point_Centre(kModeHmp), 2, 1},
        {"pressing Hmp", true, lxrecord::Point_Centre(kModeHmp), 0, 3},
        {"pressing Hmp again", true, lxrecord::Point_Centre(kModeHmp), 0, 3},
        {"moving away", false, lxrecord::Point_Away(), 0, 2},
        {"hovering Dist", false, lxrecord::Point_Centre(kModeDist), 1, 2},
        {"pressing Dist", true, lxrecord::Point_Centre(kModeDist), 3, 0},
        {"pressing Hmp for the run", true, lxrecord::Point_Centre(kModeHmp), 0, 3},
    };
    const auto shown = [this] {
        return std::make_pair(ShownFrame(Pixels(kModeDist), kModeDist), ShownFrame(Pixels(kModeHmp), kModeHmp));
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        MoveTo(step.point);
        if (step.press)
            Press();
        const std::pair<int, int> expected(step.dist, step.hmp);
        EXPECT_TRUE(Eventually([&] { return shown() == expected; }))
            << "Dist shows " << shown().first << ", Hmp " << shown().second;
        if (step.press)
            Release();
    }

    // Load: its dialogs and the scan run in the frame of the press.
    MoveTo(lxrecord::Point_Centre(zandrel::kLoad));
    Press();
    EXPECT_TRUE(Eventually([&] { return ReadText(output) == "[3,0,1]"; })) << ReadText(folder.File("runner.txt"));
    Release();
    // File opens its list; its first entry ends the game.
    const Placement fileList{zandrel::kObjFile,
                             0,
                             zandrel::kFile.x,
                             zandrel::kFile.y,
                             zandrel::kSprFileList,
                             zandrel::kListWidth,
                             zandrel::ListHeight(zandrel::kFileEntries)};
    MoveTo(lxrecord::Point_Centre(zandrel::kFile));
    Press();
    EXPECT_TRUE(Eventually([&] { return ShownFrame(Pixels(fileList), fileList) == 0; }));
    Release();
    MoveTo(lxrecord::Point_ListEntry(zandrel::kFile, 1));
    Press();
    EXPECT_EQ(runner->Wait(20s), 0) << ReadText(folder.File("runner.txt"));
}

// Alt+Enter: the tool fills the screen, magnified between the letterbox's
// bars; Alt+Enter again: its window shows the first frame again, pixel for
// pixel.
TEST_F(WindowTest, AltEnterAndBackShowsTheFirstFrameAgain)
{
    ASSERT_TRUE(StartRunner({})) << ReadText(folder.File("runner.txt"));
    // The keys go to the window under the pointer: a place without a button,
    // where the pointer is again once the window is back.
    MoveTo(lxrecord::Point_Away());
    int awayX = 0;
    int awayY = 0;
    Window child = 0;
    ASSERT_TRUE(XTranslateCoordinates(x, Window(std::stoul(window)), DefaultRootWindow(x), lxrecord::Point_Away().x,
                                      lxrecord::Point_Away().y, &awayX, &awayY, &child));
    // Drawn (a window not yet presented to is of one colour) and settled.
    Image first;
    ASSERT_TRUE(Eventually([&] {
        const Image a = Picture();
        std::this_thread::sleep_for(200ms);
        first = Picture();
        const bool drawn = !first.pixels.empty() &&
            std::any_of(first.pixels.begin(), first.pixels.end(), [&](uint32_t p) { return p != first.pixels[0]; });
        return first.width == zandrel::kRoomWidth && first.height == zandrel::kRoomHeight && drawn &&
            SamePicture(a, first);
    })) << "the first frames never settled";
    const auto save = [this](const char* name, const Image& image) {
        Image_WritePNG(folder.File(name), image);
        return folder.File(name);
    };

    Xdotool(folder, display, {"key", "alt+Return"});
    Image full;
    EXPECT_TRUE(Eventually([&] {
        full = Picture();
        return full.width == 800 && full.height == 600 && MagnifiedDifference(full, first).empty();
    })) << MagnifiedDifference(full, first)
        << "; pictures in " << save("first.png", first) << " and " << save("fullscreen.png", full);

    Xdotool(folder, display, {"mousemove", std::to_string(awayX), std::to_string(awayY)});
    Xdotool(folder, display, {"key", "alt+Return"});
    Image back;
    EXPECT_TRUE(Eventually([&] {
        back = Picture();
        return SamePicture(back, first);
    })) << back.width
        << "x" << back.height << " window; pictures in " << save("first.png", first) << " and "
        << save("back.png", back);
}

}  // namespace
}  // namespace datagentest
