// FFmpeg's libraries, loaded when the first media file opens, come with every
// function the player calls also when the first load found no descriptor
// free. This program does not link them, so a process of its own starts
// without them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/video/ffmpeg/FfmpegLibrary.h"
#include "tests/support/DescriptorShortage.h"

namespace {

TEST(FfmpegLoad, ALoadThatFoundNoDescriptorFreeIsTriedAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fdtest::DescriptorShortage shortage;
            const bool taken = shortage.TakeAll();
            const bool loadedWithout = host::Ffmpeg_Load();
            shortage.GiveBack();
            const bool loadedAfter = host::Ffmpeg_Load() && host::avformat_open_input != nullptr;
            std::exit(!taken || loadedWithout ? 2 : loadedAfter ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
