// The player on real, decoded fixtures: its states as video_get_status
// shows them, the start and end events, loop, seek, volume, and the files
// it refuses.
#include <filesystem>
#include <fstream>

#include "tests/video/VideoTestSupport.h"

namespace {

using namespace videotest;

class VideoPlayerTest : public ::testing::Test {
protected:
    // Waits, without ticking, until the session's thread has moved the player to the state.
    static bool AwaitState(int32_t state)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (g_pVideoPlayer && g_pVideoPlayer->state != state) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return g_pVideoPlayer != nullptr;
    }

    VideoSession video;
    TestConsole log{g_pDebugConsole};
};

TEST_F(VideoPlayerTest, StartPauseAndResume)
{
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    ASSERT_NE(g_pVideoPlayer, nullptr);
    EXPECT_NEAR(Number(Call("video_get_duration")), 2000, 50);
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 1; }));
    EXPECT_EQ(video.Status(), 2);

    Call("video_pause");
    ASSERT_TRUE(video.TickUntil([&] { return video.Status() == 3; }));
    const double paused = Number(Call("video_get_position"));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Number(Call("video_get_position")), paused);

    Call("video_resume");
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 2; }));
    EXPECT_EQ(video.Status(), 2);
    EXPECT_EQ(video.Count("video_end"), 0);
}

TEST_F(VideoPlayerTest, TheEndPostsVideoEndOnce)
{
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    ASSERT_TRUE(video.TickUntil([&] { return video.Status() == 2; }));
    Call("video_seek_to", {Real(1800)});
    ASSERT_TRUE(video.TickUntil([] { return Video_GetPlayState() == -1; }));
    for (int i = 0; i < 5; ++i)
        video.TickUntil([] { return false; }, 0.01);
    EXPECT_EQ(video.Count("video_end"), 1);
    EXPECT_EQ(video.events.back(), "video_end");
    EXPECT_EQ(video.Status(), 0);
}

TEST_F(VideoPlayerTest, ALoopStartsAgainAtTheBeginning)
{
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    Call("video_enable_loop", {Real(1)});
    EXPECT_EQ(Number(Call("video_is_looping")), 1);
    ASSERT_TRUE(video.TickUntil([&] { return video.Status() == 2; }));
    Call("video_seek_to", {Real(1800)});
    // The open, the seek and the restart.
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 3; }));
    EXPECT_LT(Number(Call("video_get_position")), 1000);
    EXPECT_EQ(video.Status(), 2);
    EXPECT_EQ(video.Count("video_end"), 0);
}

TEST_F(VideoPlayerTest, ASeekResumesAtItsPositionInMilliseconds)
{
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 1; }));
    Call("video_seek_to", {Real(1500)});
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 2; }));
    const double position = Number(Call("video_get_position"));
    EXPECT_GE(position, 1500);
    EXPECT_LT(position, 1800);
}

TEST_F(VideoPlayerTest, ASecondOpenWhileOneIsOpenKeepsTheFirst)
{
    const std::string first = video.Write("clip.mkv");
    const std::string second = video.Write("wide.mkv", {.width = 48});
    Call("video_open", {Str(first.c_str())});
    Call("video_open", {Str(second.c_str())});
    EXPECT_NE(log.Text().find("Please close video player before attempting to play a new one\n"), std::string::npos);
    EXPECT_EQ(Video_GetWidth(), 32);
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 1; }));
    EXPECT_EQ(video.Status(), 2);
}

TEST_F(VideoPlayerTest, AVolumeSetBeforeTheFirstTickIsAppliedByIt)
{
    EXPECT_EQ(Number(Call("video_get_volume")), 1);
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    Call("video_set_volume", {Real(0.25)});
    Video_Tick();
    EXPECT_EQ(Number(Call("video_get_volume")), 0.25);
    video.Finish();

    // Without an audio stream there is no volume to set.
    Call("video_open", {Str(video.Write("mute.mkv", {.audio = false}).c_str())});
    Call("video_set_volume", {Real(0.25)});
    Video_Tick();
    EXPECT_EQ(Number(Call("video_get_volume")), 1);
}

TEST_F(VideoPlayerTest, TheStatusIsZeroWhileClosing)
{
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    ASSERT_TRUE(video.TickUntil([&] { return video.Status() == 2; }));
    Call("video_close");
    bool alwaysZero = true;
    ASSERT_TRUE(video.TickUntil([&] {
        alwaysZero = alwaysZero && video.Status() == 0;
        return Video_GetPlayState() == -1;
    }));
    EXPECT_TRUE(alwaysZero);
    EXPECT_EQ(video.Count("video_end"), 1);
}

// The session reports on its own thread; a report that arrives after the
// close must not bring the player back.
TEST_F(VideoPlayerTest, ACloseRightAfterAnOpenOrAPauseStillEnds)
{
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    Call("video_close");
    ASSERT_TRUE(video.TickUntil([] { return Video_GetPlayState() == -1; }, 1.0));

    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    ASSERT_TRUE(video.TickUntil([&] { return video.Status() == 2; }));
    Call("video_pause");
    Call("video_close");
    ASSERT_TRUE(video.TickUntil([] { return Video_GetPlayState() == -1; }, 1.0));
    EXPECT_EQ(video.Count("video_end"), 2);
}

TEST_F(VideoPlayerTest, TheGameEndStopsAPlayingVideoWithoutEvents)
{
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    ASSERT_TRUE(video.TickUntil([&] { return video.Status() == 2; }));
    Video_Shutdown();
    EXPECT_EQ(g_pVideoPlayer, nullptr);
    video.Collect();
    EXPECT_EQ(video.events, std::vector<std::string>{"video_start"});
}

TEST_F(VideoPlayerTest, PathsOutsideTheSandboxOrOfNoVideoAreRefusedWithTheirReason)
{
    const std::string clip = video.Write("clip.mkv");
    const std::filesystem::path outside = video.area.root / "outside.mkv";
    std::filesystem::copy_file(video.area.root / "program" / clip, outside);
    std::ofstream(video.area.root / "program" / "text.mkv") << "not a video";
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {outside.string(), "the file sandbox refuses the path"},
        {"missing.mkv", "No such file or directory"},
        {"concat:clip.mkv|clip.mkv", "No such file or directory"},
        {"text.mkv", "Invalid data found when processing input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t before = log.Text().size();
        Call("video_open", {Str(c.path.c_str())});
        EXPECT_EQ(g_pVideoPlayer, nullptr);
        const std::string logged = log.Text().substr(before);
        EXPECT_EQ(logged.rfind("Unable to open video: " + std::string(c.reason), 0), 0u) << logged;
        EXPECT_TRUE(logged.ends_with("\nVideo player being freed\n")) << logged;
        EXPECT_EQ(video.Status(), 0);
    }
    video.Collect();
    EXPECT_TRUE(video.events.empty());
}

// The game may call video_close each frame: a close that comes after the
// session reported its end must not ask the finished session again.
TEST_F(VideoPlayerTest, ACloseAfterTheSessionClosedStillFinishes)
{
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    ASSERT_TRUE(video.TickUntil([&] { return video.Status() == 2; }));
    Call("video_close");
    Video_Tick();
    ASSERT_TRUE(AwaitState(VIDEO_CLOSED));
    Call("video_close");
    EXPECT_TRUE(video.TickUntil([] { return Video_GetPlayState() == -1; }, 2.0));
    EXPECT_EQ(video.Count("video_end"), 1);
}

}  // namespace
