// FFmpeg's libraries, loaded when the first media file opens, are the ones
// the program was built against: every function is found, and those this test
// program also links directly are the very same.
#include <gtest/gtest.h>

#include "host/video/ffmpeg/FfmpegLibrary.h"

namespace {

TEST(FfmpegLibrary, TheLoadedFunctionsAreAllThereAndAreTheLinkedOnes)
{
    ASSERT_TRUE(host::Ffmpeg_Load());
#define LX_EXPECT_LOADED(library, name) EXPECT_NE(host::name, nullptr) << #name;
    LX_FFMPEG_FUNCTIONS(LX_EXPECT_LOADED)
#undef LX_EXPECT_LOADED
    EXPECT_EQ(host::av_frame_alloc, &::av_frame_alloc);
    EXPECT_EQ(host::avcodec_send_packet, &::avcodec_send_packet);
    EXPECT_EQ(host::avformat_open_input, &::avformat_open_input);
    EXPECT_TRUE(host::Ffmpeg_Load());
}

}  // namespace
