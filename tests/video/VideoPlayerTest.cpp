// The player on real, decoded fixtures: its states as video_get_status
// shows them, the start and end events, loop, seek, volume, the files it
// refuses, audio as real files carry it, and addresses that open beside the
// game while their server holds or trickles, stopped at each step of the open.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "host/video/MediaSession.h"
#include "tests/support/net/LoopbackServer.h"
#include "tests/video/VideoTestSupport.h"

namespace {

using namespace videotest;

class VideoPlayerTest : public ::testing::Test {
protected:
    void TearDown() override { Video_SetOpenLimit(host::kMediaOpenLimitMs); }

    // The clip's bytes, for a server.
    std::string Clip() { return FileBytes(video.area.root / "program" / video.Write("clip.mkv")); }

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

// SDL2's dummy output, which takes the samples as the clock goes, for the
// life of a test: the audio is decoded only when there is an output.
class DummyAudioOutput {
public:
    DummyAudioOutput()
    {
        const char* driver = getenv("SDL_AUDIODRIVER");
        m_saved = driver ? driver : "";
        m_had = driver != nullptr;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~DummyAudioOutput()
    {
        if (m_had)
            setenv("SDL_AUDIODRIVER", m_saved.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    DummyAudioOutput(const DummyAudioOutput&) = delete;
    DummyAudioOutput& operator=(const DummyAudioOutput&) = delete;

private:
    std::string m_saved;
    bool m_had = false;
};

// How far the process has read a file, by the offset of a descriptor it
// has open on it; -1 without one.
int64_t ReadOffset(const std::filesystem::path& file)
{
    const std::filesystem::path target = std::filesystem::canonical(file);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) != target)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("pos:", 0) == 0)
                return std::stoll(line.substr(4));
        }
    }
    return -1;
}

// Answers with the clip once the gate opens, or at once without a gate.
nettest::Handler ServeClip(const std::string& clip, const std::atomic<bool>* gate = nullptr)
{
    return [&clip, gate](const nettest::RequestSeen& request, nettest::Reply& reply) {
        while (gate && !*gate && !reply.Stopping())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reply.Send(request.target == "/clip.mkv" ? nettest::Response(200, clip) : nettest::Response(404, "none"));
        reply.Close();
    };
}

// Announces the clip and sends its first bytes, then a byte of the rest
// every 20 ms: each read moves on, so only a limit on the open as a whole
// ends it.
nettest::Handler TrickleClip(const std::string& clip, size_t head = 0)
{
    return [&clip, head](const nettest::RequestSeen&, nettest::Reply& reply) {
        reply.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(clip.size()) + "\r\n\r\n");
        reply.Send(std::string_view(clip).substr(0, head));
        for (size_t at = head; at < clip.size() && !reply.Stopping(); ++at) {
            if (!reply.Send(std::string_view(clip).substr(at, 1)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        reply.Close();
    };
}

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

TEST_F(VideoPlayerTest, AnAddressOpensBesideTheGameWhileItReportsOpening)
{
    const std::string clip = Clip();
    std::atomic<bool> answer{false};
    nettest::LoopbackServer server(ServeClip(clip, &answer));
    Call("video_open", {Str(server.Url("/clip.mkv").c_str())});
    // Back while the server holds its answer.
    ASSERT_NE(g_pVideoPlayer, nullptr) << log.Text();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(video.Status(), 1);
        Video_Tick();
    }
    // Nothing plays yet: there is nothing to pause or move.
    Call("video_pause");
    Call("video_seek_to", {Real(1500)});
    EXPECT_EQ(Number(Call("video_get_duration")), 0);
    answer = true;
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 1; })) << log.Text();
    EXPECT_EQ(video.Status(), 2);
    EXPECT_EQ(Video_GetWidth(), 32);
    EXPECT_NEAR(Number(Call("video_get_duration")), 2000, 50);
    EXPECT_LT(Number(Call("video_get_position")), 1000);
    std::vector<uint8_t> frame(32 * 16 * 4);
    EXPECT_TRUE(video.TickUntil([&] { return Video_CopyFrame(frame.data(), 32, 16); }));
}

// The player stays after a video ends and serves the next open: the last
// video's length is not the address's while it opens.
TEST_F(VideoPlayerTest, AnAddressOpeningAfterAnotherVideoHasNoLengthYet)
{
    const std::string clip = Clip();
    std::atomic<bool> answer{false};
    nettest::LoopbackServer server(ServeClip(clip, &answer));
    Call("video_open", {Str(video.Write("long.mkv", {.frames = 40}).c_str())});
    EXPECT_NEAR(Number(Call("video_get_duration")), 4000, 50);
    video.Finish();
    video.events.clear();
    Call("video_open", {Str(server.Url("/clip.mkv").c_str())});
    EXPECT_EQ(video.Status(), 1);
    EXPECT_EQ(Number(Call("video_get_duration")), 0);
    answer = true;
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 1; })) << log.Text();
    EXPECT_NEAR(Number(Call("video_get_duration")), 2000, 50);
}

// Stalled before the container's header is read, or while the streams are
// probed.
TEST_F(VideoPlayerTest, AnAddressThatTricklesIsGivenUpAtTheLimitAndAFileStillOpensAtOnce)
{
    const std::string clip = Clip();
    Video_SetOpenLimit(300);
    for (const size_t head : {size_t(0), clip.size() / 2}) {
        SCOPED_TRACE("after " + std::to_string(head) + " bytes");
        nettest::LoopbackServer server(TrickleClip(clip, head));
        const size_t before = log.Text().size();
        Call("video_open", {Str(server.Url("/clip.mkv").c_str())});
        ASSERT_TRUE(video.TickUntil([] { return g_pVideoPlayer == nullptr; })) << log.Text().substr(before);
        EXPECT_EQ(log.Text().substr(before),
                  "Unable to open video: the address did not open within 0.3 seconds\nVideo player being freed\n");
        EXPECT_EQ(video.Status(), 0);
    }
    video.Collect();
    EXPECT_TRUE(video.events.empty());

    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    ASSERT_NE(g_pVideoPlayer, nullptr);
    EXPECT_EQ(Video_GetWidth(), 32) << "a file is open on return";
    EXPECT_NEAR(Number(Call("video_get_duration")), 2000, 50);
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 1; }));
    EXPECT_EQ(video.events, std::vector<std::string>{"video_start"});
}

// The open has no limit to speak of here: only the stop can end it.
TEST_F(VideoPlayerTest, ACloseOrTheGameEndWhileAnAddressOpensEndsTheOpen)
{
    const std::string clip = Clip();
    std::atomic<bool> never{false};
    // Waiting for the answer, reading the container's header, probing the streams.
    const struct {
        const char* name;
        nettest::LoopbackServer server;
    } steps[] = {
        {"held", nettest::LoopbackServer(ServeClip(clip, &never))},
        {"trickling", nettest::LoopbackServer(TrickleClip(clip))},
        {"trickling after half", nettest::LoopbackServer(TrickleClip(clip, clip.size() / 2))},
    };
    for (const auto& step : steps) {
        const nettest::LoopbackServer* server = &step.server;
        for (const bool gameEnd : {false, true}) {
            for (const int delayMs : {0, 1, 5, 30, 100}) {
                SCOPED_TRACE(std::string(step.name) + (gameEnd ? ", game end" : ", close") + " after " +
                             std::to_string(delayMs) + " ms");
                video.events.clear();
                const size_t before = log.Text().size();
                Call("video_open", {Str(server->Url("/clip.mkv").c_str())});
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                if (gameEnd) {
                    Video_Shutdown();
                    EXPECT_EQ(g_pVideoPlayer, nullptr);
                    video.Collect();
                    EXPECT_TRUE(video.events.empty());
                } else {
                    Call("video_close");
                    ASSERT_TRUE(video.TickUntil([] { return Video_GetPlayState() == -1; }));
                    EXPECT_EQ(video.events, std::vector<std::string>{"video_end"});
                }
                EXPECT_EQ(log.Text().find("Unable to open video", before), std::string::npos);
            }
        }
    }
}

// The steps after the session's thread is done: open and waiting for the
// tick to start it, or refused and waiting for the tick to free the player.
TEST_F(VideoPlayerTest, ACloseOrTheGameEndAfterTheOpenEndedBeforeTheTick)
{
    const std::string clip = Clip();
    nettest::LoopbackServer server(ServeClip(clip));
    for (const bool gameEnd : {false, true}) {
        SCOPED_TRACE(gameEnd ? "game end" : "close");
        video.events.clear();
        Call("video_open", {Str(server.Url("/clip.mkv").c_str())});
        ASSERT_TRUE(AwaitState(VIDEO_LOADED)) << log.Text();
        EXPECT_EQ(video.Status(), 1);
        if (gameEnd) {
            Video_Shutdown();
            video.Collect();
            EXPECT_TRUE(video.events.empty());
        } else {
            Call("video_close");
            ASSERT_TRUE(video.TickUntil([] { return Video_GetPlayState() == -1; }));
            EXPECT_EQ(video.events, std::vector<std::string>{"video_end"});
        }

        const size_t before = log.Text().size();
        Call("video_open", {Str(server.Url("/gone.mkv").c_str())});
        ASSERT_TRUE(AwaitState(VIDEO_REFUSED)) << log.Text();
        EXPECT_EQ(video.Status(), 0);
        if (gameEnd) {
            Video_Shutdown();
            EXPECT_EQ(log.Text().substr(before), "");
        } else {
            Call("video_close");
            Video_Tick();
            EXPECT_EQ(g_pVideoPlayer, nullptr);
            const std::string logged = log.Text().substr(before);
            EXPECT_EQ(logged.rfind("Unable to open video: ", 0), 0u) << logged;
            EXPECT_NE(logged.find("404"), std::string::npos) << logged;
            EXPECT_TRUE(logged.ends_with("\nVideo player being freed\n")) << logged;
        }
        video.events.clear();
        video.Collect();
        EXPECT_TRUE(video.events.empty());
    }
}

// MP2 frames carry their own channel mode: a stream may turn from stereo
// to mono between two frames and back.
TEST_F(VideoPlayerTest, AudioThatChangesItsLayoutPlaysToItsEnd)
{
    const DummyAudioOutput output;
    const std::vector<AudioRun> orders[] = {{{2, 0.1}, {1, 0.1}}, {{1, 0.1}, {2, 0.1}}};
    for (const std::vector<AudioRun>& runs : orders) {
        SCOPED_TRACE(runs[0].channels == 2 ? "stereo, then mono" : "mono, then stereo");
        video.events.clear();
        const FixtureShape shape = {.frames = 0, .audioCodec = "mp2", .sampleRate = 48000, .audioRuns = runs};
        Call("video_open", {Str(video.Write("layouts.mkv", shape).c_str())});
        ASSERT_NE(g_pVideoPlayer, nullptr) << log.Text();
        ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_end") == 1; }));
        EXPECT_EQ(video.events, (std::vector<std::string>{"video_start", "video_end"}));
    }
}

// A cover picture beside a long soundtrack: the audio is read as the clock
// goes, a few seconds ahead, not held whole once the pictures have run out.
TEST_F(VideoPlayerTest, LongAudioBesideOnePictureIsReadAFewSecondsAhead)
{
    const DummyAudioOutput output;
    const std::string name = video.Write("cover.mkv", {.frames = 1, .sampleRate = 48000, .audioRuns = {{2, 30}}});
    const std::filesystem::path file = video.area.root / "program" / name;
    Call("video_open", {Str(name.c_str())});
    ASSERT_TRUE(video.TickUntil([&] { return Number(Call("video_get_position")) >= 200; }));
    EXPECT_EQ(video.Status(), 2);
    const int64_t read = ReadOffset(file);
    EXPECT_GT(read, 0);
    EXPECT_LT(read, int64_t(std::filesystem::file_size(file) / 3));
    // And it plays to the end.
    Call("video_seek_to", {Real(29800)});
    EXPECT_TRUE(video.TickUntil([&] { return video.Count("video_end") == 1; }));
}

// A broken audio stamp an hour ahead, before the pictures that follow it in
// the file: the reading waits on the audio only while what was decoded of it
// lasts, and the pictures go on. Counted as the session hands them over.
TEST_F(VideoPlayerTest, AnAudioStampFarAheadHoldsNoPictureBack)
{
    const DummyAudioOutput output;
    const std::filesystem::path file = video.area.root / "program" / "ahead.mkv";
    ASSERT_TRUE(WriteClipWithAnAudioStampAhead(file.string(), {.fps = 25, .frames = 8}));
    std::atomic<int32_t> pictures{0};
    const host::MediaCallbacks callbacks = {
        [](void*, host::MediaEvent) {},
        [](void* user, const uint8_t*, size_t, int32_t) { ++*static_cast<std::atomic<int32_t>*>(user); }, &pictures};
    std::string reason;
    const std::unique_ptr<host::MediaSession> session(
        host::OpenMediaFile(std::filesystem::canonical(file).c_str(), callbacks, &reason));
    ASSERT_NE(session, nullptr) << reason;
    session->Start(host::kMediaCurrentPosition);
    // 0.32 s of pictures, with room for a busy machine.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pictures < 8 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(pictures, 8);
}

// A seek into the sound past a still picture: the picture before the
// target shows from it on, counted as the session hands pictures over.
TEST_F(VideoPlayerTest, ThePictureBeforeASeeksTargetIsShown)
{
    const struct {
        const char* name;
        FixtureShape shape;
        int64_t target;
    } cases[] = {
        // A cover, then 8 s of sound; a second of pictures, then 4 s.
        {"cover.mkv", {.frames = 1, .audioRuns = {{1, 8}}}, 10000000},
        {"last.mkv", {.frames = 10, .audioRuns = {{1, 4}}}, 30000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = video.area.root / "program" / video.Write(c.name, c.shape);
        struct Seen {
            std::atomic<int32_t> pictures{0};
            std::atomic<bool> ended{false};
        } seen;
        const host::MediaCallbacks callbacks = {
            [](void* user, host::MediaEvent event) {
                if (event == host::MediaEvent::Ended)
                    static_cast<Seen*>(user)->ended = true;
            },
            [](void* user, const uint8_t*, size_t, int32_t) { ++static_cast<Seen*>(user)->pictures; }, &seen};
        std::string reason;
        const std::unique_ptr<host::MediaSession> session(
            host::OpenMediaFile(std::filesystem::canonical(file).c_str(), callbacks, &reason));
        ASSERT_NE(session, nullptr) << reason;
        session->Start(c.target);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (seen.pictures == 0 && !seen.ended && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(seen.pictures, 1);
    }
}

// Clips at 20 pictures a second looping for 0.3 s: a restart once per
// length, which holds the last picture for its duration. A file that states
// no rate gives its last picture the step from the one before it, and a
// lone picture a twenty-fifth of a second.
TEST_F(VideoPlayerTest, ALoopRestartsOncePerTheClipsLength)
{
    const struct {
        const char* name;
        FixtureShape shape;
        double length;
    } clips[] = {
        {"one.mkv", {.fps = 20, .frames = 1, .audio = false, .statesRate = true}, 50},
        {"two-unstated.mkv", {.fps = 20, .frames = 2, .audio = false}, 100},
        {"one-unstated.mkv", {.fps = 20, .frames = 1, .audio = false}, 40},
    };
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip.name);
        video.events.clear();
        Call("video_open", {Str(video.Write(clip.name, clip.shape).c_str())});
        Call("video_enable_loop", {Real(1)});
        ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") >= 1; }));
        // A busy machine makes fewer restarts in the time measured, never more.
        const int64_t before = video.Count("video_start");
        const auto start = std::chrono::steady_clock::now();
        video.TickUntil([] { return false; }, 0.3);
        const std::chrono::duration<double, std::milli> ticked = std::chrono::steady_clock::now() - start;
        EXPECT_LE(double(video.Count("video_start") - before), 1.5 * ticked.count() / clip.length);
        ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") >= 2; }));
        EXPECT_EQ(Number(Call("video_get_duration")), clip.length);
        video.Finish();
    }
}

TEST_F(VideoPlayerTest, TheDurationIsThePresentationsNotItsLastPicturesTime)
{
    for (const int32_t frames : {1, 2, 5, 20}) {
        Call("video_open",
             {Str(video.Write("clip.mkv", {.frames = frames, .audio = false, .statesRate = true}).c_str())});
        EXPECT_EQ(Number(Call("video_get_duration")), frames * 100.0) << frames;
        video.Finish();
    }
}

// Milliseconds past any end, and values no 64-bit position holds.
TEST_F(VideoPlayerTest, ASeekPastTheEndHoweverFarEndsTheVideo)
{
    // 10 s, which a busy machine does not play through while the test waits.
    const std::string clip = video.Write("clip.mkv", {.frames = 100, .audio = false});
    for (const double past : {double(INFINITY), 1e300, 1e15, 1e9}) {
        SCOPED_TRACE(past);
        video.events.clear();
        Call("video_open", {Str(clip.c_str())});
        ASSERT_TRUE(video.TickUntil([&] { return video.Status() == 2; }));
        Call("video_seek_to", {Real(past)});
        EXPECT_TRUE(video.TickUntil([&] { return video.Count("video_end") == 1; }, 5.0));
    }
    // NaN changes nothing; below the start is the start.
    video.events.clear();
    Call("video_open", {Str(clip.c_str())});
    ASSERT_TRUE(video.TickUntil([&] { return video.Status() == 2; }));
    Call("video_seek_to", {Real(NAN)});
    Call("video_seek_to", {Real(-INFINITY)});
    Call("video_seek_to", {Real(-1e300)});
    ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 3; }));
    EXPECT_LT(Number(Call("video_get_position")), 1000);
    EXPECT_EQ(video.Status(), 2);
    EXPECT_EQ(video.Count("video_end"), 0);
}

// A channel volume is a gain on every sample sent out.
TEST_F(VideoPlayerTest, TheVolumeStaysWithinZeroAndOne)
{
    Call("video_open", {Str(video.Write("clip.mkv").c_str())});
    const struct {
        double set;
        double read;
    } cases[] = {{0.5, 0.5}, {100, 1}, {0.25, 0.25}, {1e300, 1}, {-5, 0}, {NAN, 0}, {INFINITY, 1}, {NAN, 1}};
    for (const auto& c : cases) {
        Call("video_set_volume", {Real(c.set)});
        Video_Tick();
        EXPECT_EQ(Number(Call("video_get_volume")), c.read) << c.set;
    }
}

}  // namespace
