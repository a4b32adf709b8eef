// Input queues: frame delay padding, late inputs, delay settings, prediction.
#include <gtest/gtest.h>

#include <vector>

#include "multiplayer/lib/InputQueue.h"
#include "tests/multiplayer/MultiplayerTestSupport.h"

namespace {

using rollbacktest::MakeInput;

std::vector<int32_t> FramesOf(const std::vector<GameInput>& inputs)
{
    std::vector<int32_t> frames;
    for (const GameInput& input : inputs)
        frames.push_back(input.frame);
    return frames;
}

TEST(InputQueue, DelayPadsTheFirstFramesWithBlankInputs)
{
    InputQueue queue;
    queue.Configure(0, 2);
    queue.SetFrameDelay(2);
    // With a delay of 2 the input of frame 0 is stored as frame 2, and frames 0 and 1 are filled
    // with zero bytes. The call returns the three inputs it stored, padding included.
    const std::vector<GameInput> stored = queue.PushInput(MakeInput(0, 0, {0xAB, 0x01}));
    // Fatal on failure, since the loop below indexes the returned inputs by frame.
    ASSERT_EQ(FramesOf(stored), (std::vector<int32_t>{0, 1, 2}));
    const uint8_t expected[3][2] = {{0, 0}, {0, 0}, {0xAB, 0x01}};
    for (int32_t frame = 0; frame < 3; ++frame) {
        GameInput input;
        ASSERT_TRUE(queue.ConfirmedInput(frame, &input)) << frame;
        EXPECT_EQ(input.bits[0], expected[frame][0]) << frame;
        EXPECT_EQ(input.bits[1], expected[frame][1]) << frame;
        EXPECT_EQ(stored[size_t(frame)].bits[0], expected[frame][0]) << frame;
    }
    EXPECT_EQ(queue.LastConfirmedFrame(), 2);
}

TEST(InputQueue, AnInputDelayedBeforeTheNextFrameIsDropped)
{
    InputQueue queue;
    queue.Configure(0, 1);
    queue.SetFrameDelay(2);
    queue.PushInput(MakeInput(0, 0, {1}));
    // The inputs of frames 0 and 1 are now stored as frames 2 and 3, so frame 3 holds the value 2.
    queue.PushInput(MakeInput(0, 1, {2}));
    queue.SetFrameDelay(1);
    // Frame 2 would land on frame 3, which is stored.
    EXPECT_TRUE(queue.PushInput(MakeInput(0, 2, {3})).empty());
    EXPECT_EQ(queue.LastConfirmedFrame(), 3);
    GameInput input;
    ASSERT_TRUE(queue.ConfirmedInput(3, &input));
    EXPECT_EQ(input.bits[0], 2);
    // The next input follows the dropped one.
    EXPECT_EQ(FramesOf(queue.PushInput(MakeInput(0, 3, {4}))), (std::vector<int32_t>{4}));
}

// A queue set to the start delay is then asked for another one, either eased or set outright.
struct DelayCase {
    int32_t start;
    bool ease;
    int32_t asked;
    int32_t result;
};

TEST(InputQueue, FrameDelaySettings)
{
    // Easing keeps the delay when the wish is one or two frames away, and moves it by five for the
    // distant ones: 3 towards 12 gives 8, and 8 towards 0 gives 3. Setting brings 25 down to 20
    // and 0 up to 1, while -3 gives 5 and not the lowest delay.
    const DelayCase cases[] = {
        {3, true, 4, 3},   {3, true, 5, 3},    {3, true, 12, 8}, {8, true, 0, 3},  {3, true, 1, 3},
        {3, false, -3, 5}, {3, false, 25, 20}, {3, false, 0, 1}, {3, false, 4, 4},
    };
    for (const DelayCase& c : cases) {
        InputQueue queue;
        queue.Configure(0, 1);
        queue.SetFrameDelay(c.start);
        if (c.ease)
            queue.EaseFrameDelay(c.asked);
        else
            queue.SetFrameDelay(c.asked);
        EXPECT_EQ(queue.FrameDelay(), c.result) << c.start << (c.ease ? " eased to " : " set to ") << c.asked;
    }
}

struct PredictionCase {
    uint8_t frame9;
    int32_t firstIncorrect;
};

// Frames 0 to 7 stored, 8 to 10 asked for before they arrive.
TEST(InputQueue, PredictsFromTheLastFrameUntilTheInputsArrive)
{
    // The prediction for frame 9 is 7, the value of the last stored frame. An arriving 7 confirms
    // it and leaves no incorrect frame; an arriving 9 makes frame 9 the first incorrect one.
    const PredictionCase cases[] = {{0x07, GameInput::NullFrame}, {0x09, 9}};
    for (const PredictionCase& c : cases) {
        InputQueue queue;
        queue.Configure(1, 1);
        for (int32_t frame = 0; frame < 8; ++frame)
            queue.PushInput(MakeInput(0, frame, {uint8_t(frame)}));
        for (int32_t frame = 8; frame <= 10; ++frame) {
            GameInput input;
            // False means that the input is a prediction; it is filled in all the same, with the
            // frame asked for.
            EXPECT_FALSE(queue.InputForFrame(0, frame, &input));
            EXPECT_EQ(input.frame, frame);
            EXPECT_EQ(input.bits[0], 7);
        }
        // The real inputs arrive in frame order, up to the last frame that was asked for. If they
        // match, the prediction ends by itself, without ClearPrediction.
        queue.PushInput(MakeInput(0, 8, {7}));
        queue.PushInput(MakeInput(0, 9, {c.frame9}));
        queue.PushInput(MakeInput(0, 10, {7}));
        EXPECT_EQ(queue.FirstIncorrectFrame(), c.firstIncorrect);
        // A wrong prediction stays until a roll-back clears it back to its frame.
        if (c.firstIncorrect != GameInput::NullFrame)
            queue.ClearPrediction(c.firstIncorrect);
        GameInput input;
        EXPECT_TRUE(queue.InputForFrame(0, 10, &input)) << "predicting still";
        EXPECT_EQ(input.frame, 10);
        EXPECT_EQ(input.bits[0], 7);
    }
}

TEST(InputQueue, APredictionBegunBeforeTheClearedFrameStays)
{
    InputQueue queue;
    queue.Configure(0, 1);
    queue.PushInput(MakeInput(0, 0, {5}));
    GameInput input;
    // Starts a prediction with the value 5 of frame 0, the only one stored.
    EXPECT_FALSE(queue.InputForFrame(0, 2, &input));
    // The prediction was begun for a frame before 3, so this call leaves it running.
    queue.ClearPrediction(3);
    queue.PushInput(MakeInput(0, 1, {6}));
    // Still predicting: frame 1 differs from the prediction.
    EXPECT_EQ(queue.FirstIncorrectFrame(), 1);
}

TEST(InputQueue, ANewGenerationDiscardsOlderInputsAfterItsStart)
{
    InputQueue queue;
    queue.Configure(0, 1);
    queue.SetFrameDelay(2);
    // The delay moves these inputs to frames 2 to 7, so frame f holds 0x10 + f - 2: frame 4 holds
    // 0x12 and frame 5 holds 0x13.
    for (int32_t frame = 0; frame < 6; ++frame)
        queue.PushInput(MakeInput(0, frame, {uint8_t(0x10 + frame)}));
    // Frames 0 to 7 are stored; generation 5 starts at frame 5.
    queue.StartGeneration(5, 5);
    GameInput input;
    // The delay of two applies again from the start frame: frames 5 and 6 become blank inputs of
    // the new generation, in place of 0x13 and 0x14.
    for (int32_t frame : {5, 6}) {
        ASSERT_TRUE(queue.ConfirmedInput(frame, &input)) << frame;
        EXPECT_EQ(input.generation, 5);
        EXPECT_EQ(input.bits[0], 0);
    }
    // Frame 7 of the older generation is gone and nothing has replaced it, whereas frame 4, before
    // the start, keeps its input.
    EXPECT_FALSE(queue.ConfirmedInput(7, &input));
    ASSERT_TRUE(queue.ConfirmedInput(4, &input));
    EXPECT_EQ(input.bits[0], 0x12);
}

}  // namespace
