// The session front and the two local back ends on a toy game: the start,
// the local input, preferences, the confirmed frame, the random input of the
// other players, and the self-check of the sync test.
#include <algorithm>
#include <memory>
#include <vector>

#include "multiplayer/lib/RollbackSession.h"
#include "multiplayer/lib/SinglePlayerBackend.h"
#include "multiplayer/lib/SyncTestBackend.h"
#include "tests/multiplayer/MultiplayerTestSupport.h"

namespace {

using namespace rollbacktest;

// Input bytes per player per frame. A synced frame holds one such block for each player, so with
// two players the second one's bytes start at offset 2.
constexpr int32_t kInputSize = 2;

// The toy game behind a back end: a frame takes the back end's inputs into
// the state and advances it; events are recorded.
class Recorder : public ToyGame {
public:
    // Sized for two players; a test with another number of players sets inputBytes before it runs
    // a frame.
    Recorder() : ToyGame(kInputSize * 2) { }

    bool OnEvent(const SessionEvent& event) override
    {
        codes.push_back(event.code);
        if (event.code == SESSION_EVENT_PREFERENCES)
            preferenceSizes.push_back(event.u.preferences.size);
        return true;
    }
    // Called by the back end when it simulates a frame again. It runs the same Frame() as the
    // tests, so both passes go through identical steps; the tests call Frame() directly, which
    // keeps resimulated a count of the repeats alone.
    bool AdvanceFrame() override
    {
        ++resimulated;
        Frame();
        return true;
    }
    bool LogGameState(const char* name, const uint8_t*, int32_t) override
    {
        logged.emplace_back(name);
        return false;
    }
    bool SaveGameState(uint8_t** state, int32_t* size, uint8_t** list, int32_t* listSize) override
    {
        // A drifting game: every save sees another state.
        value += drift * uint64_t(saves);
        // With drift at 0 the line above adds nothing, so the same hook serves the runs whose
        // states must match.
        return ToyGame::SaveGameState(state, size, list, listSize);
    }

    // One frame as the frame driver runs it.
    std::vector<uint8_t> Frame()
    {
        std::vector<uint8_t> inputs(static_cast<size_t>(inputBytes));
        // Starts at -1 so that the check for 0 shows the back end really wrote the flags.
        int32_t flags = -1;
        EXPECT_EQ(backend->SyncInput(inputs.data(), inputBytes, &flags), BACKEND_OK);
        EXPECT_EQ(flags, 0);
        // The inputs must be in the state before the back end hears that the frame is over; the
        // other way round, the state at that point would still lack this frame's inputs.
        value = Mix(value, inputs.data(), inputBytes);
        backend->AdvanceFrame();
        return inputs;
    }

    // Not owned. Make() sets it, so Frame() may only run on a back end made there, not on one
    // started through a RollbackSession.
    Backend* backend = nullptr;
    uint64_t drift = 0;
    std::vector<int32_t> codes;
    std::vector<int32_t> preferenceSizes;
    std::vector<std::string> logged;
};

class SessionBackendTest : public ::testing::Test {
protected:
    void TearDown() override { backend.reset(); }

    template <typename B, typename... Args>
    B* Make(Args... args)
    {
        // The new back end is built while the previous one still exists, and both have the same
        // game as listener. The recorder's lists and counters carry over, so a test that makes
        // several back ends clears what it compares.
        auto* made = new B(&game, args...);
        backend.reset(made);
        game.backend = made;
        return made;
    }

    Recorder game;
    // Declared after game, which it points to, so it is also destroyed first.
    std::unique_ptr<Backend> backend;
};

TEST_F(SessionBackendTest, WithoutABackEndTheFrontAnswersOneAndNoConfirmedFrame)
{
    RollbackSession session;
    RollbackSession_Init(&session);
    EXPECT_EQ(RollbackSession_Poll(&session), SESSION_NO_BACKEND);
    EXPECT_EQ(RollbackSession_StartGame(&session), SESSION_NO_BACKEND);
    EXPECT_EQ(RollbackSession_ConfirmedFrame(&session), -1);
    EXPECT_EQ(RollbackSession_Start(&session, &game, "lumbrix", 5, kInputSize, 0, 0, false, false),
              BACKEND_UNSUPPORTED);
    // The refused start leaves nothing behind, which lets the same session start again below.
    EXPECT_EQ(session.backend, nullptr);

    ASSERT_EQ(RollbackSession_Start(&session, &game, "lumbrix", 1, kInputSize, 0, 0, false, false), BACKEND_OK);
    EXPECT_EQ(RollbackSession_SetFrameDelay(&session, 2), BACKEND_UNSUPPORTED);
    EXPECT_EQ(RollbackSession_Poll(&session), BACKEND_OK);
    // With neither a manual start nor preferences to wait for, the first poll alone sets the game
    // running.
    EXPECT_EQ(game.codes, std::vector<int32_t>{SESSION_EVENT_RUNNING});
    // This back end came from the session and not from Make(), so TearDown does not free it.
    RollbackSession_Destroy(&session);
}

TEST_F(SessionBackendTest, SinglePlayerConfirmsMinusOneThenCountsTheFramesOnAccumulatedInput)
{
    auto* single = Make<SinglePlayerBackend>(false, false);
    int32_t handle = -1;
    // Players are numbered from 1 and handles from 0: player 1 gets handle 0, and player 2 does
    // not fit a single-player game.
    EXPECT_EQ(single->AddPlayer({PLAYER_LOCAL, 2}, &handle), BACKEND_PLAYER_OUT_OF_RANGE);
    ASSERT_EQ(single->AddPlayer({PLAYER_LOCAL, 1}, &handle), BACKEND_OK);
    EXPECT_EQ(handle, 0);
    const uint8_t low[kInputSize] = {0x01, 0x00};
    const uint8_t high[kInputSize] = {0x80, 0x02};
    EXPECT_EQ(single->AddLocalInput(0, low, kInputSize), BACKEND_NOT_RUNNING);
    single->Poll();
    EXPECT_EQ(single->ConfirmedFrame(), -1);

    ASSERT_EQ(single->AddLocalInput(0, low, kInputSize), BACKEND_OK);
    ASSERT_EQ(single->AddLocalInput(0, high, kInputSize), BACKEND_OK);
    uint8_t out[kInputSize] = {};
    int32_t flags = -1;
    single->SyncInput(out, kInputSize, &flags);
    // Inputs added within one frame are combined: 0x01 and 0x80 give 0x81, where a replacing call
    // would leave 0x80.
    EXPECT_EQ(out[0], 0x81);
    EXPECT_EQ(out[1], 0x02);
    // The confirmed frame is the number of advances less one, so the three advances give 0, 1 and
    // 2.
    for (int32_t frame = 0; frame < 3; ++frame) {
        single->AdvanceFrame();
        EXPECT_EQ(single->ConfirmedFrame(), frame);
    }
    single->SyncInput(out, kInputSize, &flags);
    EXPECT_EQ(out[0], 0) << "an advance clears the input";
}

TEST_F(SessionBackendTest, StartWaitsForTheRequestAndForPreferencesWhenTheyAreUsed)
{
    struct Case {
        bool manualStart;
        bool usePreferences;
    };
    // The case with both off is left out, as it runs from the first poll and has nothing to wait
    // for.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        for (int32_t kind = 0; kind < 2; ++kind) {
            game.codes.clear();
            LocalBackend* local = kind == 0
                ? static_cast<LocalBackend*>(Make<SinglePlayerBackend>(c.manualStart, c.usePreferences))
                : Make<SyncTestBackend>(2, kInputSize, c.manualStart, c.usePreferences);
            local->Poll();
            EXPECT_TRUE(game.codes.empty());
            const uint8_t prefs[1] = {7};
            if (c.usePreferences) {
                // Preferences come before the start: until the local ones are set, the request is
                // refused even when no manual start was asked for.
                EXPECT_EQ(local->StartGame(), BACKEND_NOT_ALLOWED);
                local->Poll();
                EXPECT_TRUE(game.codes.empty());
                EXPECT_EQ(local->SetLocalPrefs(prefs, 1), BACKEND_OK);
            } else {
                EXPECT_EQ(local->SetLocalPrefs(prefs, 1), BACKEND_NOT_ALLOWED);
            }
            // Having the preferences is not enough; input is refused until the start is requested
            // and a poll has followed.
            EXPECT_EQ(local->AddLocalInput(0, prefs, 1), BACKEND_NOT_RUNNING);
            EXPECT_EQ(local->StartGame(), BACKEND_OK);
            local->Poll();
            // The second poll shows that the running event is not sent again.
            local->Poll();
            EXPECT_EQ(local->AddLocalInput(0, prefs, 1), BACKEND_OK);
            // Looks at the last code and the count of this one, so that other events may come
            // before it.
            EXPECT_EQ(game.codes.back(), SESSION_EVENT_RUNNING);
            EXPECT_EQ(std::count(game.codes.begin(), game.codes.end(), SESSION_EVENT_RUNNING), 1);
            EXPECT_EQ(local->SetLocalPrefs(prefs, 1), BACKEND_NOT_ALLOWED) << "not once running";
        }
    }
}

TEST_F(SessionBackendTest, PreferencesOf800BytesAreTakenAnd801Refused)
{
    auto* sync = Make<SyncTestBackend>(2, kInputSize, false, true);
    std::vector<uint8_t> bytes(801, 0x5A);
    EXPECT_EQ(sync->SetPlayerPrefs(bytes.data(), 801, 1), BACKEND_PREFERENCES_TOO_LONG);
    EXPECT_EQ(sync->SetLocalPrefs(bytes.data(), 801), BACKEND_PREFERENCES_TOO_LONG);
    // A refused call must not reach the game as an event either.
    EXPECT_TRUE(game.codes.empty());
    EXPECT_EQ(sync->SetPlayerPrefs(bytes.data(), 800, 1), BACKEND_OK);
    EXPECT_EQ(game.preferenceSizes, std::vector<int32_t>{800});
}

TEST_F(SessionBackendTest, SyncTestGivesRandomBytesToThePlayersAfterTheFirstOnly)
{
    for (const int32_t players : {1, 2}) {
        auto* sync = Make<SyncTestBackend>(players, kInputSize, false, false);
        // Must follow the player count, since Frame() asks for exactly this many bytes.
        game.inputBytes = players * kInputSize;
        sync->Poll();
        std::vector<uint8_t> second;
        for (int32_t frame = 0; frame < 8; ++frame) {
            const std::vector<uint8_t> inputs = game.Frame();
            EXPECT_EQ(inputs[0] | inputs[1], 0) << "player 0 pressed nothing";
            if (players == 2)
                second.insert(second.end(), inputs.begin() + kInputSize, inputs.end());
        }
        if (players == 2) {
            // A single random byte may well be 0, so the check fails only if all 16 bytes, 8
            // frames of 2, are 0.
            EXPECT_NE(std::count(second.begin(), second.end(), 0), int32_t(second.size()));
        }
        backend.reset();
    }
}

TEST_F(SessionBackendTest, SyncTestConfirmsFrameZeroUntilItsCounterReachesTwo)
{
    auto* sync = Make<SyncTestBackend>(1, kInputSize, false, false);
    game.inputBytes = kInputSize;
    sync->Poll();
    // The first entry is taken before any frame, so four frames give five entries. The counter
    // values 0 and 1 both confirm frame 0, then 2 confirms 1, up to 4 confirming 3.
    std::vector<int32_t> confirmed{sync->ConfirmedFrame()};
    for (int32_t frame = 0; frame < 4; ++frame) {
        game.Frame();
        confirmed.push_back(sync->ConfirmedFrame());
    }
    EXPECT_EQ(confirmed, (std::vector<int32_t>{0, 0, 1, 2, 3}));
    EXPECT_EQ(sync->FrameCount(), 4);
}

TEST_F(SessionBackendTest, SyncTestSimulatesEveryFrameTwiceAndReportsADriftingState)
{
    auto* sync = Make<SyncTestBackend>(2, kInputSize, false, false);
    sync->Poll();
    // Mismatches are reported on stderr, so empty output means that every repeat matched.
    testing::internal::CaptureStderr();
    for (int32_t frame = 0; frame < 30; ++frame)
        game.Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(game.resimulated, 29) << "each frame after the first once more";
    EXPECT_EQ(game.loads, 29);

    // Switched on only after 30 matching frames, so the report must name the 31st.
    game.drift = 1;
    testing::internal::CaptureStderr();
    game.Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    // The text is matched up to the bracket only, which keeps the checksum values out of the test.
    EXPECT_NE(err.find("Checksum for frame 31 does not match saved ("), std::string::npos) << err;
    EXPECT_EQ(game.logged, (std::vector<std::string>{"state-original.log", "state-rollback.log"}));
}

}  // namespace
