// Sync: the prediction barrier, saved frames and their checksums, forced
// reruns, generations, and two peers converging on the same states.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "multiplayer/lib/Sync.h"
#include "multiplayer/lib/Sync_Checksum.h"
#include "tests/multiplayer/MultiplayerTestSupport.h"

namespace {

using rollbacktest::MakeInput;
using rollbacktest::ToyGame;

constexpr int32_t kMaxPrediction = 8;

// A Sync of two players with one byte of input each over the toy game.
struct TwoPlayers {
    // Sync is built over this array and the disconnect test writes to it afterwards, so Sync must
    // see the same entries rather than a copy. It is declared before sync because members are
    // built in declaration order.
    ConnectStatus status[2] = {{0, -1, -1}, {0, -1, -1}};
    ToyGame game{2};
    Sync sync{status};
    std::vector<bool> active{true, true};

    TwoPlayers()
    {
        // The game points back at the sync beside it, and the config points at the game, so a
        // copied or moved TwoPlayers would still refer to the members of the old object.
        game.sync = &sync;
        SyncConfig config;
        config.listener = &game;
        config.max_prediction_frames = kMaxPrediction;
        config.num_players = 2;
        config.input_size = 1;
        sync.Configure(config);
    }

    // The input is passed with frame 0 each time. Sync places it at its own current frame, so the
    // n-th accepted call lands on frame n - 1 while no frame delay is set. The stored copies are
    // thrown away.
    int32_t Local(uint8_t bits)
    {
        std::vector<GameInput> stored;
        return sync.AcceptLocalInput(0, MakeInput(0, 0, {bits}), active, &stored);
    }

    // Local input and a frame, the given number of times.
    void Run(int32_t frames)
    {
        // The bits are the loop index, so they equal the frame number only for a run that starts
        // at frame 0. A failed ASSERT_EQ leaves this helper alone, and the calling test goes on.
        for (int32_t i = 0; i < frames; ++i) {
            ASSERT_EQ(Local(uint8_t(i)), SYNC_OK);
            game.Step();
        }
    }

    void Remote(int32_t generation, int32_t frame, uint8_t bits)
    {
        sync.AcceptRemoteInput(1, MakeInput(generation, frame, {bits}));
    }
};

struct BarrierCase {
    int32_t remoteLastFrame;
    int32_t code;
};

TEST(Sync, RefusesLocalInputAtThePredictionBarrier)
{
    const BarrierCase cases[] = {{0, SYNC_PREDICTION_THRESHOLD}, {1, SYNC_OK}};
    for (const BarrierCase& c : cases) {
        TwoPlayers peer;
        for (int32_t frame = 0; frame <= c.remoteLastFrame; ++frame)
            peer.Remote(0, frame, 0);
        // Frames 0 to 7 run first, so the next local input is for frame 8. With the remote player
        // at frame 0 that is 8 frames ahead, which reaches kMaxPrediction and is refused. At frame
        // 1 it is 7 ahead and passes.
        peer.Run(kMaxPrediction);
        EXPECT_EQ(peer.Local(1), c.code) << "slowest frame " << c.remoteLastFrame;
        EXPECT_EQ(peer.sync.InputsRejected(), c.code == SYNC_OK ? 0 : 1);
    }
}

TEST(Sync, TheFirstLocalInputSavesFrameZero)
{
    TwoPlayers peer;
    EXPECT_EQ(peer.sync.LastSavedFrame(), -1);
    // Configuring saves nothing. The save happens inside the first AcceptLocalInput, before any
    // Step, so the checksum of frame 0 is there at once.
    peer.Local(1);
    EXPECT_EQ(peer.sync.LastSavedFrame(), 0);
    EXPECT_EQ(peer.game.saves, 1);
    uint32_t checksum = 0;
    EXPECT_TRUE(peer.sync.ChecksumOfFrame(0, &checksum));
}

TEST(Sync, ChecksumsLastForTenSavedFrames)
{
    TwoPlayers peer;
    // The first input saves frame 0 and the ten steps save frames 1 to 10, eleven saves for ten
    // entries. No remote frame arrives here, and Run still expects all ten inputs to be accepted.
    peer.Run(10);
    const SavedGameState& last = peer.sync.LastSavedState();
    EXPECT_EQ(last.frame, 10);
    uint32_t checksum = 0;
    EXPECT_TRUE(peer.sync.ChecksumOfFrame(10, &checksum));
    EXPECT_EQ(checksum, Sync_Checksum(last.state, last.state_size));
    EXPECT_TRUE(peer.sync.ChecksumOfFrame(1, &checksum));
    EXPECT_FALSE(peer.sync.ChecksumOfFrame(0, &checksum)) << "frame 10 took its entry";
    EXPECT_FALSE(peer.sync.ChecksumOfFrame(11, &checksum));
    // -10 leaves the remainder 0 when divided by ten, like the frame 10 that is stored, so a
    // lookup has to compare the frame number too.
    EXPECT_FALSE(peer.sync.ChecksumOfFrame(-10, &checksum));
}

TEST(Sync, AFrameThatFailedToSyncIsSimulatedAgain)
{
    TwoPlayers peer;
    peer.Remote(0, 0, 0);
    peer.Run(3);
    // Frames 0 to 2 have run, so the failure is noted for frame 3. Nothing is loaded yet: the
    // rerun waits for CheckPredictions, which goes back to frame 3 and simulates 3 and 4 again.
    EXPECT_FALSE(peer.sync.SyncOnFrame(false, peer.active));
    peer.Run(2);
    const uint64_t before = peer.game.value;
    peer.sync.CheckPredictions();
    EXPECT_EQ(peer.game.loads, 1);
    EXPECT_EQ(peer.game.resimulated, 2);
    EXPECT_EQ(peer.sync.FramesResimulated(), 2);
    EXPECT_EQ(peer.sync.FrameCount(), 5);
    // No input changed in between, so the rerun must end on the same value.
    EXPECT_EQ(peer.game.value, before);
    EXPECT_FALSE(peer.sync.InRollback());
    // The rerun is done.
    peer.sync.CheckPredictions();
    EXPECT_EQ(peer.game.loads, 1);
}

TEST(Sync, AWrongPredictionRollsBackToItsFrame)
{
    TwoPlayers peer;
    peer.Remote(0, 0, 0);
    peer.Run(4);
    // Frames 1 to 3 ran on a predicted 0 for the remote player.
    peer.Remote(0, 1, 0);
    // Frame 1 matched the prediction and frame 2 is the first that differs, so the rollback goes
    // to frame 2 and reruns 2 and 3, not frame 1.
    peer.Remote(0, 2, 9);
    peer.Remote(0, 3, 9);
    peer.sync.CheckPredictions();
    EXPECT_EQ(peer.sync.FramesResimulated(), 2);
    EXPECT_EQ(peer.sync.FrameCount(), 4);
    uint64_t expected = 0;
    const uint8_t remote[4] = {0, 0, 9, 9};
    for (int32_t frame = 0; frame < 4; ++frame) {
        // Run gave the local player the frame number as its bits, so the expected state can be
        // folded up from 0 without the Sync.
        const uint8_t inputs[2] = {uint8_t(frame), remote[frame]};
        expected = rollbacktest::Mix(expected, inputs, 2);
    }
    EXPECT_EQ(peer.game.value, expected);
}

TEST(Sync, AResetStartsTheNextGenerationAndDropsOlderInputs)
{
    TwoPlayers peer;
    for (int32_t frame = 0; frame <= 40; ++frame)
        peer.Remote(0, frame, 0);
    // The remote frames were all given beforehand, so the run does not meet the prediction barrier
    // and frame 40 is confirmed for both players.
    peer.Run(40);
    ASSERT_EQ(peer.Local(0), SYNC_OK);
    // Frame 40 has its inputs but has not been stepped. The new generation is numbered by its
    // first frame, 40 + 1 = 41, and earlier frames stay confirmed.
    ASSERT_TRUE(peer.sync.SyncOnFrame(true, peer.active));
    EXPECT_EQ(peer.sync.CurrentGeneration(), 41);
    EXPECT_EQ(peer.sync.LastConfirmedFrame(), 40);

    uint8_t inputs[2];
    peer.Remote(0, 41, 0x55);
    peer.sync.ConfirmedInputsForFrame(inputs, 2, 41);
    EXPECT_EQ(inputs[1], 0) << "the generation 0 input was dropped";
    peer.Remote(41, 41, 0x66);
    peer.sync.ConfirmedInputsForFrame(inputs, 2, 41);
    EXPECT_EQ(inputs[1], 0x66);
}

// A peer's input goes into its queue only where the queue can hold it: the
// next frame, or a new generation from its own first frame, which must
// follow a stored frame.
TEST(Sync, ARemoteInputIsTakenOnlyWhereItsQueueCanHoldIt)
{
    struct Case {
        int32_t framesBefore;
        int32_t generation;
        int32_t frame;
        bool taken;
    };
    // With frames 0 to 3 stored, (3, 3) follows frame 2 and replaces the old frame 3, while (5, 5)
    // would leave frame 4 empty. (2, 3) skips the first frame of its generation, and (1, 0) lies
    // before it.
    const Case cases[] = {
        {0, 0, 0, true}, {0, 1, 1, false}, {0, 5, 5, false}, {0, 1, 0, false}, {4, 0, 4, true},  {4, 4, 4, true},
        {4, 3, 3, true}, {4, 5, 5, false}, {4, 0, 6, false}, {4, 2, 3, false}, {4, 1, 0, false},
    };
    for (const Case& c : cases) {
        TwoPlayers peer;
        for (int32_t frame = 0; frame < c.framesBefore; ++frame)
            ASSERT_TRUE(peer.sync.AcceptRemoteInput(1, MakeInput(0, frame, {1})));
        const GameInput input = MakeInput(c.generation, c.frame, {0x42});
        EXPECT_EQ(peer.sync.AcceptRemoteInput(1, input), c.taken)
            << "(" << c.generation << ", " << c.frame << ") after " << c.framesBefore << " frames";
        uint8_t inputs[2] = {};
        peer.sync.ConfirmedInputsForFrame(inputs, 2, c.frame);
        // The earlier frames hold 1, so reading back 0x42 shows that this very input was stored,
        // also where it replaced an older one.
        EXPECT_EQ(inputs[1] == 0x42, c.taken);
    }
}

TEST(Sync, ADisconnectedPlayerGivesZerosAfterItsLastFrame)
{
    TwoPlayers peer;
    peer.Remote(0, 0, 7);
    peer.Remote(0, 1, 7);
    peer.status[1].disconnected = 1;
    // The queue holds a 7 for frame 1 as well, but the status ends the player at frame 0, and the
    // status decides.
    peer.status[1].last_frame = 0;
    uint8_t inputs[2];
    EXPECT_EQ(peer.sync.ConfirmedInputsForFrame(inputs, 2, 0), 0);
    EXPECT_EQ(inputs[1], 7);
    // The result is a mask of disconnected players: 2 is the bit of player 1.
    EXPECT_EQ(peer.sync.ConfirmedInputsForFrame(inputs, 2, 1), 2);
    EXPECT_EQ(inputs[1], 0);
}

// Two peers on one Sync each: each sends the frames its local input was
// stored as, and they arrive some ticks later, in order.
struct Peer : TwoPlayers {
    int32_t local;
    std::deque<std::pair<int32_t, GameInput>> inbox;  // arrival tick, input

    // The base constructor has already configured the sync when the delay is set.
    Peer(int32_t player, int32_t delay) : local(player) { sync.SetFrameDelay(local, delay); }

    void Receive(int32_t tick)
    {
        // Arrival ticks do not decrease along the queue, so the loop can stop at the first late
        // one. Predictions are checked once after the whole batch, so several late frames cost one
        // rollback.
        while (!inbox.empty() && inbox.front().first <= tick) {
            sync.AcceptRemoteInput(1 - local, inbox.front().second);
            inbox.pop_front();
        }
        sync.CheckPredictions();
    }
};

uint8_t InputOf(int32_t player, int32_t frame, uint32_t seed)
{
    // The value depends on nothing but its arguments, so a refused input can be made again and
    // ReferenceState can rebuild it. Unsigned arithmetic wraps, and the mask keeps it within 0 to
    // 15.
    return uint8_t((uint32_t(frame) * 2654435761u + seed * 40503u) >> (player ? 20 : 13)) & 0x0F;
}

// The state after the frames when every input is known in advance.
uint64_t ReferenceState(int32_t frames, const int32_t delays[2], uint32_t seed)
{
    uint64_t state = 0;
    for (int32_t frame = 0; frame < frames; ++frame) {
        uint8_t inputs[2];
        // With a delay of 3, frames 0 to 2 are zero and frame 3 gets the input made at frame 0.
        for (int32_t player = 0; player < 2; ++player)
            inputs[player] = frame < delays[player] ? 0 : InputOf(player, frame - delays[player], seed);
        state = rollbacktest::Mix(state, inputs, 2);
    }
    return state;
}

TEST(Sync, PeersWithLateInputsReachTheStatesOfARunWithoutPrediction)
{
    constexpr int32_t kFrames = 150;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        const int32_t delays[2] = {int32_t(random() % 4), int32_t(random() % 4)};
        // Each Peer is built in place from its temporary under C++17 rules, which keeps the inner
        // pointers valid.
        Peer peers[2] = {Peer(0, delays[0]), Peer(1, delays[1])};
        int32_t lastArrival[2] = {0, 0};
        for (int32_t tick = 0; tick < 4 * kFrames; ++tick) {
            for (int32_t p = 0; p < 2; ++p) {
                Peer& peer = peers[p];
                peer.Receive(tick);
                const int32_t frame = peer.sync.FrameCount();
                // Skipping about a quarter of the ticks makes the peers drift apart, so each has
                // to predict.
                if (frame == kFrames || random() % 4 == 0)
                    continue;
                std::vector<GameInput> stored;
                const GameInput input = MakeInput(0, frame, {InputOf(p, frame, seed)});
                // A refusal leaves the frame count as it was, so a later tick offers the same
                // frame with the same bits.
                if (peer.sync.AcceptLocalInput(p, input, peer.active, &stored) != SYNC_OK)
                    continue;
                for (const GameInput& sent : stored) {
                    // A message takes 1 to 12 ticks but does not overtake an earlier one: after an
                    // arrival at 20, a draw of 13 becomes 20. Sync takes only the next frame, so
                    // an input out of order would be lost.
                    lastArrival[p] = std::max(lastArrival[p], tick + 1 + int32_t(random() % 12));
                    peers[1 - p].inbox.emplace_back(lastArrival[p], sent);
                }
                peer.game.Step();
            }
        }
        for (int32_t p = 0; p < 2; ++p) {
            // This tick lies beyond any arrival, so the inbox empties and the last wrong
            // predictions are corrected before the states are compared.
            peers[p].Receive(1 << 30);
            ASSERT_EQ(peers[p].sync.FrameCount(), kFrames) << "seed " << seed;
            EXPECT_EQ(peers[p].game.value, ReferenceState(kFrames, delays, seed)) << "seed " << seed << " peer " << p;
        }
        // Without a rollback the comparison above would prove nothing about reruns.
        EXPECT_GT(peers[0].sync.FramesResimulated() + peers[1].sync.FramesResimulated(), 0) << "seed " << seed;
    }
}

}  // namespace
