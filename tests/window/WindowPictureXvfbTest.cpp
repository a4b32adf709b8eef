// What the game window shows, read back from the X server, after every kind
// of size change: every frame clears to red, and the red must cover the
// whole client area at the size the window has. Skipped where Xvfb is missing.
#include <atomic>
#include <sstream>
#include <thread>

#include "Files/Graphics/Graphics_Draw.h"

#include "tests/window/GameWindowXvfb.h"

namespace {

using namespace gamewindow;

// The box around the red pixels and the count of the others.
std::string DescribeRed(const XWindowPicture& picture)
{
    int32_t left = picture.width, top = picture.height, right = -1, bottom = -1;
    int64_t others = 0;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            if (picture.At(x, y) != kShownRed) {
                ++others;
                continue;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    std::ostringstream out;
    out << picture.width << "x" << picture.height << " window: ";
    if (right < 0)
        out << "no red";
    else
        out << "red in x " << left << ".." << right << ", y " << top << ".." << bottom;
    out << ", " << others << " pixels not red";
    return out.str();
}

bool AllRed(const XWindowPicture& picture)
{
    for (uint32_t pixel : picture.pixels)
        if (pixel != kShownRed)
            return false;
    return !picture.pixels.empty();
}

// Draw colours hold red in the low byte; the picture in the high one.
constexpr uint32_t kBlueColour = 0xFF0000;
constexpr uint32_t kShownBlue = 0x0000FF;

// Blue over the bottom-right quarter of the window, red elsewhere.
bool BlueQuarter(const XWindowPicture& picture)
{
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const bool quarter = x >= picture.width / 2 && y >= picture.height / 2;
            if (picture.At(x, y) != (quarter ? kShownBlue : kShownRed))
                return false;
        }
    return !picture.pixels.empty();
}

class WindowPictureXvfbTest : public GameWindowXvfbTest {
protected:
    // Frames until the window shows red over all of its width x height; false
    // after ten seconds, with the last picture described in `seen`.
    bool FramesUntilFilled(int32_t width, int32_t height, bool (*shown)(const XWindowPicture&) = AllRed)
    {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            Frame();
            if (!XWindowState_ReadPicture(Window_Handle(), &picture))
                continue;
            seen = DescribeRed(picture);
            if (picture.width == width && picture.height == height && shown(picture))
                return true;
        }
        return false;
    }

    // The window settles as expected and its frames cover it, and go on doing so.
    void ExpectFilled(const Expected& expected, bool (*shown)(const XWindowPicture&) = AllRed)
    {
        EXPECT_TRUE(FramesUntil(expected)) << XWindowState_Describe(state);
        EXPECT_TRUE(FramesUntilFilled(expected.width, expected.height, shown)) << seen;
        EXPECT_TRUE(StaysFor(10, expected)) << XWindowState_Describe(state);
        ASSERT_TRUE(XWindowState_ReadPicture(Window_Handle(), &picture));
        EXPECT_TRUE(shown(picture)) << DescribeRed(picture);
    }

    // What the engine's own state says of the size, beside the picture.
    void ExpectSizes(int32_t width, int32_t height)
    {
        int32_t screenWidth = 0;
        int32_t screenHeight = 0;
        Graphics_GetScreenSize(&screenWidth, &screenHeight);
        EXPECT_EQ(Window_GetClientWidth(), width);
        EXPECT_EQ(Window_GetClientHeight(), height);
        EXPECT_EQ(g_D3D.backBufferWidth, width);
        EXPECT_EQ(g_D3D.backBufferHeight, height);
        EXPECT_EQ(screenWidth, width);
        EXPECT_EQ(screenHeight, height);
    }

    XWindowPicture picture;
    std::string seen;
};

// One game through every kind of change, in turn, and round trips of the
// fullscreen switch: the frame fills the window after each.
TEST_F(WindowPictureXvfbTest, TheFrameFillsTheWindowAfterEachKindOfSizeChange)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    ASSERT_NE(OpenGame(kShowCursor | kSizeable, 320, 240), nullptr);
    {
        SCOPED_TRACE("first frames");
        ExpectFilled({false, true, 320, 240});
    }
    const struct {
        const char* name;
        std::function<void()> change;
        Expected expected;
    } steps[] = {
        {"window_set_size", [] { Window_SetSize(640, 400); }, {false, true, 640, 400}},
        {"resized from outside",
         [] { XWindowState_Configure(Window_Handle(), 10, 10, 500, 350); },
         {false, true, 500, 350}},
        {"fullscreen", [] { Window_SetFullscreen(true); }, kCovering},
        {"back from fullscreen", [] { Window_SetFullscreen(false); }, {false, true, 500, 350}},
        {"fullscreen again", [] { Window_SetFullscreen(true); }, kCovering},
        {"back again", [] { Window_SetFullscreen(false); }, {false, true, 500, 350}},
        {"window_set_size after the round trips", [] { Window_SetSize(300, 200); }, {false, true, 300, 200}},
        {"fullscreen once more", [] { Window_SetFullscreen(true); }, kCovering},
        {"window_set_size while fullscreen", [] { Window_SetSize(420, 300); }, kCovering},
        {"back to the size asked meanwhile", [] { Window_SetFullscreen(false); }, {false, true, 420, 300}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Frame(step.change);
        ExpectFilled(step.expected);
        ExpectSizes(step.expected.width, step.expected.height);
    }
}

TEST_F(WindowPictureXvfbTest, AFullscreenStartFillsTheScreenFromItsFirstFramesAndItsWindowAfterwards)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    ASSERT_NE(OpenGame(kFullscreen | kShowCursor | kSizeable, 320, 240), nullptr);
    {
        SCOPED_TRACE("fullscreen start");
        ExpectFilled(kCovering);
        EXPECT_EQ(g_D3D.backBufferWidth, kScreenWidth);
        EXPECT_EQ(g_D3D.backBufferHeight, kScreenHeight);
    }
    Frame([] { Window_SetFullscreen(false); });
    SCOPED_TRACE("leaving it");
    ExpectFilled({false, true, 320, 240});
    ExpectSizes(320, 240);
}

// The game asks for sizes from its step: in two consecutive steps, twice in
// one step, and one step larger at a time; the last size it asked for is
// the one the window, the back buffer and the game's questions end at.
TEST_F(WindowPictureXvfbTest, TheLastSizeTheGameAskedForIsTheOneKept)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    for (const bool sizeable : {true, false}) {
        SCOPED_TRACE(sizeable ? "sizeable" : "fixed");
        ASSERT_NE(OpenGame(kShowCursor | (sizeable ? kSizeable : 0), 320, 240), nullptr);
        ExpectFilled({false, sizeable, 320, 240});
        {
            SCOPED_TRACE("two consecutive steps");
            Frame([] { Window_SetSize(500, 400); });
            Frame([] { Window_SetSize(600, 450); });
            ExpectFilled({false, sizeable, 600, 450});
            ExpectSizes(600, 450);
        }
        {
            SCOPED_TRACE("twice in one step");
            Frame([] {
                Window_SetSize(400, 300);
                Window_SetSize(420, 310);
            });
            ExpectFilled({false, sizeable, 420, 310});
            ExpectSizes(420, 310);
        }
        {
            SCOPED_TRACE("grown one step at a time");
            for (int32_t step = 1; step <= 20; ++step)
                Frame([step] { Window_SetSize(420 + 10 * step, 310 + 5 * step); });
            ExpectFilled({false, sizeable, 620, 410});
            ExpectSizes(620, 410);
        }
        {
            SCOPED_TRACE("asked between the reset's frames");
            Frame([] { Window_SetSize(360, 280); });
            for (int32_t frame = 0; frame < WINDOW_RESET_FRAMES - 2; ++frame)
                Frame();
            Frame([] { Window_SetSize(380, 290); });
            ExpectFilled({false, sizeable, 380, 290});
            ExpectSizes(380, 290);
        }
        CloseGame();
    }
}

// A size given from outside (a window manager's drag) while a reset counts
// down is the one the reset takes, whatever started it: the picture, the
// back buffer and the game's questions follow the window. Each frame draws
// blue over the bottom-right quarter of the size the game reads: a frame
// stretched from another size shows it elsewhere or not at all. Last, the
// picture is read through sizes changing from outside without pause.
TEST_F(WindowPictureXvfbTest, ASizeFromOutsideDuringAResetsCountdownIsKept)
{
    if (!StartDisplay())
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb)";
    draw = [] {
        const float width = float(Window_GetClientWidth());
        const float height = float(Window_GetClientHeight());
        GR_Draw_SetColour(kBlueColour);
        GR_Draw_Rectangle(width / 2.0f, height / 2.0f, width, height, false);
    };
    ASSERT_NE(OpenGame(kShowCursor | kSizeable, 320, 240), nullptr);
    ExpectFilled({false, true, 320, 240}, BlueQuarter);
    const auto outside = [](int32_t width, int32_t height) {
        return [width, height] { XWindowState_Configure(Window_Handle(), 10, 10, width, height); };
    };
    const struct {
        const char* name;
        std::function<void()> start;
        int32_t framesBefore;
        int32_t width;
        int32_t height;
    } cases[] = {
        {"display_reset", [] { Graphics_RequestDisplayReset(0, false); }, 0, 800, 600},
        {"fullscreen asked and taken back",
         [] {
             Window_SetFullscreen(true);
             Window_SetFullscreen(false);
         },
         2, 500, 360},
        {"the game's window_set_size", [] { Window_SetSize(640, 400); }, 3, 560, 420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.framesBefore == 0) {
            Frame([&] {
                c.start();
                outside(c.width, c.height)();
            });
        } else {
            Frame(c.start);
            for (int32_t frame = 1; frame < c.framesBefore; ++frame)
                Frame();
            ASSERT_GT(g_WindowDisplay.resetCountdown, 1);
            Frame(outside(c.width, c.height));
        }
        ExpectFilled({false, true, c.width, c.height}, BlueQuarter);
        ExpectSizes(c.width, c.height);
    }
    // The picture is read while sizes come from outside again and again: a
    // size change between reading the size and the picture is never fatal,
    // and pictures keep coming.
    std::atomic<bool> stop{false};
    std::thread resizer([&stop] {
        while (!stop) {
            XWindowState_Configure(Window_Handle(), 10, 10, 16, 16);
            XWindowState_Configure(Window_Handle(), 10, 10, 64, 64);
        }
    });
    int32_t read = 0;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < end)
        read += XWindowState_ReadPicture(Window_Handle(), &picture) ? 1 : 0;
    stop = true;
    resizer.join();
    EXPECT_GT(read, 0);
}

}  // namespace
