// Time sync: the recommended wait from the advantages of the last 40 frames.
#include <gtest/gtest.h>

#include "multiplayer/lib/network/TimeSync.h"
#include "tests/multiplayer/MultiplayerTestSupport.h"
#include "tests/multiplayer/NetworkTestSupport.h"

namespace {

using rollbacktest::MakeInput;

struct WaitCase {
    int32_t sum;
    int32_t wait;
};

TEST(TimeSync, TheMeanAdvantageRoundedAndCappedIsTheWait)
{
    const WaitCase cases[] = {
        // A mean of 2.5 rounds away from zero.
        {100, 3},
        {99, 0},
        {400, 9},
        {-400, 0},
    };
    for (const WaitCase& c : cases) {
        TimeSync timesync;
        // The sum spread over the window: the first frame carries the rest.
        for (int32_t frame = 0; frame < TIMESYNC_FRAME_WINDOW_SIZE; ++frame) {
            const int32_t share = c.sum / TIMESYNC_FRAME_WINDOW_SIZE;
            timesync.RecordFrame(MakeInput(0, frame, {0}), frame == 0 ? c.sum - share * 39 : share);
        }
        EXPECT_EQ(timesync.RecommendedWait(false), c.wait) << c.sum;
    }
}

TEST(TimeSync, Frame45OverwritesFrame5sAdvantageAndFrame35sInput)
{
    TimeSync timesync;
    for (int32_t frame = 0; frame < TIMESYNC_FRAME_WINDOW_SIZE; ++frame)
        timesync.RecordFrame(MakeInput(0, frame, {uint8_t(frame == 35)}), frame == 5 ? 400 : 0);
    EXPECT_EQ(timesync.RecommendedWait(false), 9);
    // Frames 31 to 40 hold equal inputs but for frame 35's.
    EXPECT_EQ(timesync.RecommendedWait(true), 0);
    timesync.RecordFrame(MakeInput(0, 45, {0}), 120);
    EXPECT_EQ(timesync.RecommendedWait(false), 3);
    EXPECT_EQ(timesync.RecommendedWait(true), 3);
}

}  // namespace
