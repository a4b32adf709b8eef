// video_draw on an offscreen device: nothing before an open, a surface and a
// buffer kept at the video's frame size, the frame's pixels in the surface.
#include <regex>

#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "tests/video/VideoTestSupport.h"
#include "video/Video_Convert.h"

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

std::vector<uint32_t> ExpectedPixels(int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels;
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t pair = 0; pair < width / 2; ++pair) {
            const PairColour c = FixturePair(pair);
            const uint8_t sample[4] = {c.y0, c.u, c.y1, c.v};
            uint32_t two[2];
            Video_ConvertYUY2(sample, 4, 2, 1, 4, reinterpret_cast<uint8_t*>(two));
            pixels.push_back(two[0]);
            pixels.push_back(two[1]);
        }
    }
    return pixels;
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

}  // namespace
