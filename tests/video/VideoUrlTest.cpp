// Videos at http and https addresses, served on loopback: played as files
// are once open, with the server's certificate verified, and refused with a
// reason when they do not open.
#include <filesystem>
#include <fstream>

#include "host/net/Http.h"
#include "tests/support/ThreadShortage.h"
#include "tests/support/net/LoopbackServer.h"
#include "tests/video/VideoTestSupport.h"

namespace videourltest {

using namespace videotest;

// Each test serves the same in-memory clip from loopback servers of its own, opens it with
// video_open, and ticks the player through VideoSession until the expected event comes or the
// player is gone. SetUp has to hand over the fixture's authority before a test opens an https
// address, and TearDown sets the path again because that setting is not held by the fixture. The
// log keeps growing through a test, so the refusal checks look only at the text added since their
// own open.
class VideoUrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Write returns the bare name, so the path is built again here; the file stays on disk,
        // and a test can also open it as "clip.mkv".
        clip = FileBytes(video.area.root / "program" / video.Write("clip.mkv"));
        const std::filesystem::path caFile = video.area.root / "ca.pem";
        // The unnamed stream is destroyed at the end of this statement, so the certificate is
        // flushed and closed before its path is handed on.
        std::ofstream(caFile) << trusted.caPem;
        host::HttpSetTrustedCaFile(caFile.string());
    }
    void TearDown() override { host::HttpSetTrustedCaFile(""); }

    // Serves the clip at "/clip.mkv"; anything else is not found.
    nettest::Handler ServeClip()
    {
        // The handler reads clip through this at each request, so a server using it must not
        // outlive the fixture; the tests' servers are locals.
        return [this](const nettest::RequestSeen& request, nettest::Reply& reply) {
            if (request.target == "/clip.mkv")
                reply.Send(nettest::Response(200, clip, {"Content-Type: video/x-matroska"}));
            else
                reply.Send(nettest::Response(404, "none"));
            reply.Close();
        };
    }

    VideoSession video;
    TestConsole log{g_pDebugConsole};
    std::string clip;
    nettest::TlsIdentity trusted = nettest::MakeTlsIdentity("Trusted Video CA");
};

TEST_F(VideoUrlTest, AVideoServedOverHttpOrHttpsPlays)
{
    nettest::LoopbackServer plain(ServeClip());
    nettest::LoopbackServer secure(ServeClip(), &trusted);
    for (const std::string& url : {plain.Url("/clip.mkv"), secure.Url("/clip.mkv", "localhost")}) {
        SCOPED_TRACE(url);
        // A video_start left from the first address would make the count 1 before the second video
        // had started.
        video.events.clear();
        Call("video_open", {Str(url.c_str())});
        ASSERT_NE(g_pVideoPlayer, nullptr) << log.Text();
        ASSERT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 1; })) << log.Text();
        EXPECT_EQ(Video_GetWidth(), 32);
        EXPECT_NEAR(Number(Call("video_get_duration")), 2000, 50);
        std::vector<uint8_t> frame(32 * 16 * 4);
        EXPECT_TRUE(video.TickUntil([&] { return Video_CopyFrame(frame.data(), 32, 16); }));
        video.Finish();
    }
}

TEST_F(VideoUrlTest, AnUnknownAuthorityOrAMissingVideoIsRefusedWithItsReason)
{
    const nettest::TlsIdentity stranger = nettest::MakeTlsIdentity("Unknown Video CA");
    nettest::LoopbackServer untrusted(ServeClip(), &stranger);
    nettest::LoopbackServer plain(ServeClip());
    const struct {
        std::string url;
        const char* reason;
    } cases[] = {
        {untrusted.Url("/clip.mkv", "localhost"), "certificate"},
        {plain.Url("/gone.mkv"), "404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t before = log.Text().size();
        Call("video_open", {Str(c.url.c_str())});
        EXPECT_TRUE(video.TickUntil([] { return g_pVideoPlayer == nullptr; }));
        const std::string logged = log.Text().substr(before);
        // Searching backwards from position 0 can match only there, so this checks how the text
        // begins.
        EXPECT_EQ(logged.rfind("Unable to open video: ", 0), 0u) << logged;
        EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
        EXPECT_TRUE(logged.ends_with("\nVideo player being freed\n")) << logged;
    }
    EXPECT_TRUE(untrusted.Requests().empty()) << "nothing is asked of a server that is not trusted";
    // Nothing clears the events between the two cases, so this covers both.
    video.Collect();
    EXPECT_TRUE(video.events.empty());
}

// While the process can make no thread, a file or an address that needs one
// to play is refused with its reason, nothing is left opening, and once
// threads are back the next open plays.
TEST_F(VideoUrlTest, AnOpenWithoutAThreadIsRefusedAndTheNextPlays)
{
    nettest::LoopbackServer plain(ServeClip());
    for (const std::string& source : {std::string("clip.mkv"), plain.Url("/clip.mkv")}) {
        SCOPED_TRACE(source);
        video.events.clear();
        const size_t before = log.Text().size();
        {
            // The inner block ends the shortage before the second open.
            threadtest::ThreadShortage shortage;
            Call("video_open", {Str(source.c_str())});
        }
        // No tick has run since the open, so the refusal must be complete when video_open returns.
        EXPECT_EQ(g_pVideoPlayer, nullptr);
        const std::string logged = log.Text().substr(before);
        EXPECT_EQ(logged.rfind("Unable to open video: no thread can be made for it\n", 0), 0u) << logged;
        Call("video_open", {Str(source.c_str())});
        ASSERT_NE(g_pVideoPlayer, nullptr) << log.Text();
        EXPECT_TRUE(video.TickUntil([&] { return video.Count("video_start") == 1; })) << log.Text();
        video.Finish();
    }
    // Of four opens, two name the file and one is refused, which leaves one request.
    EXPECT_TRUE(plain.Requests().size() == 1) << "only the open with a thread reached the server";
}

}  // namespace videourltest
