// video_draw on an offscreen device: nothing before an open, a surface and a
// buffer kept at the video's frame size, the frame's pixels in the surface,
// for videos of every width as real tools write them, beside a game that
// reuses the buffer's id or runs short of memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "tests/support/MemoryShortage.h"
#include "tests/video/VideoTestSupport.h"
#include "video/Video_Convert.h"

extern char** environ;

namespace {

using namespace videotest;

class VideoDrawTest : public gfxtest::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        video = std::make_unique<VideoSession>();
    }
    void TearDown() override
    {
        video->Finish();
        Call("video_draw");
        video.reset();
        DeviceTest::TearDown();
    }

    std::vector<double> Draw() { return Reals(Call("video_draw")); }
    // The log from an offset on.
    std::string LogSince(size_t offset) const { return log.Text().substr(offset); }

    std::unique_ptr<VideoSession> video;
};

const std::vector<double> kNothing = {-1, -1, -1};

// An odd last pixel is its pair's first.
std::vector<uint32_t> ExpectedPixels(int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels;
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t pair = 0; pair < (width + 1) / 2; ++pair) {
            const PairColour c = FixturePair(pair);
            const uint8_t sample[4] = {c.y0, c.u, c.y1, c.v};
            uint32_t two[2];
            Video_ConvertYUY2(sample, 4, 2, 1, 4, reinterpret_cast<uint8_t*>(two));
            pixels.push_back(two[0]);
            if (2 * pair + 1 < width)
                pixels.push_back(two[1]);
        }
    }
    return pixels;
}

// Clips as encoders write them, at widths players use: the picture
// converters write whole blocks of pixels past widths that are no multiple
// of 16. FFV1 is lossless, so its pixels are known.
struct WidthCase {
    const char* codec;
    const char* pixelFormat;
    int32_t width;
    int32_t height;
    // The frame's width: H.264's rounded up to whole 16-pixel blocks.
    int32_t frameWidth;
    bool exact;
};
const WidthCase kWidthCases[] = {
    {"ffv1", "yuv420p", 34, 20, 34, true},
    {"ffv1", "yuv420p", 53, 31, 53, true},
    // Whole blocks and one pixel, which the blocks leave out.
    {"ffv1", "yuv420p", 4097, 2, 4097, true},
    {"ffv1", "yuv444p", 101, 75, 101, true},
    {"mpeg4", "yuv420p", 854, 480, 854, false},
    // The width is what matters: fewer rows make the others quick.
    {"mpeg4", "yuv420p", 426, 32, 426, false},
    {"libvpx-vp9", "yuv420p", 854, 32, 854, false},
    // H.264's width rounded up to whole blocks.
    {"libx264", "yuv420p", 854, 32, 864, false},
};

// This executable run again with one test, and the environment given added
// to its own; its exit status, with its output.
int RunTestAlone(const std::string& test, const std::vector<std::string>& extra, const char* capture)
{
    std::vector<std::string> environment(extra);
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + test;
    char* argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, capture, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (spawned && waitpid(pid, &status, 0) != pid)
        status = -1;
    return status;
}

TEST_F(VideoDrawTest, BeforeAnOpenNothingIsMade)
{
    const int32_t surfaces = Surface_CountUsed();
    EXPECT_EQ(Draw(), kNothing);
    EXPECT_EQ(Surface_CountUsed(), surfaces);
    EXPECT_EQ(log.Text().find("Surface"), std::string::npos);
    EXPECT_EQ(log.Text().find("Buffer"), std::string::npos);
    EXPECT_EQ(Number(Call("video_get_volume")), 1);
}

TEST_F(VideoDrawTest, TheSurfaceFollowsTheFrameSizeAndHoldsTheFrame)
{
    // The pictures start at half a second: the first draws come before them.
    Call("video_open", {Str(video->Write("late.mkv", {.frames = 10, .firstFrame = 5}).c_str())});
    EXPECT_EQ(Draw(), kNothing);
    // A 1 x 1 surface and a 4-byte buffer first, then both at the frame size.
    const std::regex made("Surface Created!!! \\d+CreateBuffer!!! \\d+Surface FreeBuffer delete"
                          "Surface Created!!! \\d+; W: 32 H: 16\nCreateBuffer!!! \\d+; size: 2048\n");
    EXPECT_TRUE(std::regex_search(log.Text(), made)) << log.Text();

    std::vector<double> drawn;
    ASSERT_TRUE(video->TickUntil([&] { return (drawn = Draw())[0] == 0; }));
    const int32_t surface = int32_t(drawn[1]);
    EXPECT_EQ(drawn[2], -1);
    EXPECT_EQ(Surface_GetWidth(surface), 32);
    EXPECT_EQ(Surface_GetHeight(surface), 16);
    EXPECT_EQ(SurfacePixels(surface), ExpectedPixels(32, 16));

    // A video of another size re-makes surface and buffer once.
    video->Finish();
    Call("video_open", {Str(video->Write("wide.mkv", {.width = 48}).c_str())});
    const size_t before = log.Text().size();
    Draw();
    const std::string remade = LogSince(before);
    EXPECT_NE(remade.find("Surface Free"), std::string::npos);
    EXPECT_NE(remade.find("Buffer delete"), std::string::npos);
    EXPECT_NE(remade.find("; W: 48 H: 16\n"), std::string::npos);
    const size_t kept = log.Text().size();
    Draw();
    EXPECT_EQ(LogSince(kept).find("Surface Created"), std::string::npos);

    // After the player finished the next draw frees both.
    video->Finish();
    const int32_t last = int32_t(drawn[1]);
    EXPECT_EQ(Draw(), kNothing);
    EXPECT_FALSE(Surface_Exists(last));
}

TEST_F(VideoDrawTest, VideosOfAnyWidthPlayToTheirEndDrawnEveryFrame)
{
    for (const WidthCase& c : kWidthCases) {
        const std::string name = std::string(c.codec) + "-" + c.pixelFormat + "-" + std::to_string(c.width) + "x" +
            std::to_string(c.height) + ".mkv";
        SCOPED_TRACE(name);
        const FixtureShape shape = {.width = c.width,
                                    .height = c.height,
                                    .fps = 50,
                                    .frames = 2,
                                    .audio = false,
                                    .videoCodec = c.codec,
                                    .pixelFormat = c.pixelFormat};
        Call("video_open", {Str(video->Write(name, shape).c_str())});
        video->events.clear();
        int32_t drawn = 0;
        ASSERT_TRUE(video->TickUntil([&] {
            const std::vector<double> frame = Draw();
            if (frame[0] == 0 && drawn++ == 0) {
                const int32_t surface = int32_t(frame[1]);
                EXPECT_EQ(Surface_GetWidth(surface), c.frameWidth);
                EXPECT_EQ(Surface_GetHeight(surface), c.height);
                if (c.exact) {
                    EXPECT_EQ(SurfacePixels(surface), ExpectedPixels(c.width, c.height));
                }
            }
            return video->Count("video_end") == 1;
        }));
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(video->events, (std::vector<std::string>{"video_start", "video_end"}));
    }
}

// The converters' writes past a frame are made inside FFmpeg, where the
// address checker does not look; the C library's debugging allocator checks
// the bytes past each block when it is freed.
TEST(VideoDrawHeapChecks, VideosOfAnyWidthPassThem)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the checkers' allocators stand in front of the C library's";
#endif
    if (access("/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0", R_OK) != 0)
        GTEST_SKIP() << "no debugging allocator";
    char capture[] = "/tmp/lx_video_heap_XXXXXX";
    const int file = mkstemp(capture);
    ASSERT_GE(file, 0);
    close(file);
    const int status = RunTestAlone("VideoDrawTest.VideosOfAnyWidthPlayToTheirEndDrawnEveryFrame",
                                    {"LD_PRELOAD=libc_malloc_debug.so.0", "MALLOC_CHECK_=3"}, capture);
    const std::string output = FileBytes(capture);
    unlink(capture);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

// Buffer ids are reused lowest first: a game that deletes an id of its own
// that is stale can delete video_draw's buffer and take its id.
TEST_F(VideoDrawTest, AGameBufferThatTookTheFrameBuffersIdIsLeftAlone)
{
    int32_t id = -1;
    if (!Function_Find("buffer_create", &id))
        Buffer_Init();
    // Booleans and integers as reals.
    const auto AnyReal = [](const Val& value) { return RValue_GetReal(&value.v); };
    const std::regex made("CreateBuffer!!! (\\d+); size: 2048\n");
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "the video ended first" : "while it plays");
        const size_t before = log.Text().size();
        Call("video_open", {Str(video->Write("clip.mkv", {.fps = 50, .frames = 5}).c_str())});
        ASSERT_TRUE(video->TickUntil([&] { return Draw()[0] == 0; }));
        std::smatch match;
        const std::string logged = LogSince(before);
        ASSERT_TRUE(std::regex_search(logged, match, made)) << logged;
        const double frameBuffer = std::stod(match[1]);
        Call("buffer_delete", {Real(frameBuffer)});
        const double game = Number(Call("buffer_create", {Real(16), Real(0), Real(1)}));
        ASSERT_EQ(game, frameBuffer);
        Call("buffer_fill", {Real(game), Real(0), Real(1), Real(0xAB), Real(16)});
        if (ended) {
            ASSERT_TRUE(video->TickUntil([] { return Video_GetPlayState() == -1; }));
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Draw()[0], ended ? -1 : 0);
        EXPECT_EQ(AnyReal(Call("buffer_exists", {Real(game)})), 1);
        EXPECT_EQ(AnyReal(Call("buffer_get_size", {Real(game)})), 16);
        for (int at = 0; at < 16; ++at)
            EXPECT_EQ(AnyReal(Call("buffer_peek", {Real(game), Real(at), Real(1)})), 0xAB) << at;
        video->Finish();
        Draw();
        Call("buffer_delete", {Real(game)});
    }
}

// Under a data limit a little above what the process holds, the frames of
// a large picture (the decoder's, the YUY2 frame, the player's RGBA frame,
// video_draw's buffer and surface) cannot all be allocated: over these rooms
// each of them fails in turn, on the session's thread or on the game's.
class VideoDrawShortageTest : public VideoDrawTest {
protected:
    // Where the test cannot run it is skipped before a device is made.
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        m_skipped = true;
        GTEST_SKIP() << "the checkers' allocators do not run out at the data limit";
#endif
        VideoDrawTest::SetUp();
    }
    void TearDown() override
    {
        if (!m_skipped)
            VideoDrawTest::TearDown();
    }

private:
    bool m_skipped = false;
};

TEST_F(VideoDrawShortageTest, AVideoTooLargeForTheMemoryLeftIsRefusedOrPlaysToItsEnd)
{
    const std::string clip = video->Write("large.mkv",
                                          {.width = 2048,
                                           .height = 2048,
                                           .fps = 50,
                                           .frames = 1,
                                           .audio = false,
                                           .videoCodec = "mpeg4",
                                           .pixelFormat = "yuv420p"});
    // Played once with room: the libraries are loaded and a thread's stack
    // is kept for the next, so that the limit meets the frames.
    Call("video_open", {Str(clip.c_str())});
    video->Finish();
    for (uint64_t room = 4ull << 20; room <= 16ull << 20; room += 2ull << 20) {
        SCOPED_TRACE(std::to_string(room >> 20) + " MB");
        const size_t before = log.Text().size();
        video->events.clear();
        {
            memtest::MemoryShortage shortage(room);
            ASSERT_TRUE(shortage.Lowered());
            Call("video_open", {Str(clip.c_str())});
            if (g_pVideoPlayer) {
                EXPECT_TRUE(video->TickUntil([&] {
                    Draw();
                    return video->Count("video_end") == 1;
                }));
            }
        }
        Draw();
        const std::string logged = LogSince(before);
        const bool refused = logged.find("Unable to open video") != std::string::npos;
        EXPECT_EQ(refused, video->events.empty()) << logged;
    }
    // With room again the picture is drawn.
    Call("video_open", {Str(clip.c_str())});
    EXPECT_TRUE(video->TickUntil([&] { return Draw()[0] == 0; }));
}

}  // namespace
