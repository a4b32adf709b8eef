// The rollback frame driver: the first simulated frame, the two random
// states, room changes and their synchronisation, the reset after the
// session's end, and the sync test over a deterministic and a
// non-deterministic game.
#include <algorithm>

#include "Files/Base/Random.h"
#include "Files/Room/Room.h"
#include "Platform/Support_Various.h"
#include "multiplayer/lib/SinglePlayerBackend.h"
#include "tests/multiplayer/RollbackSessionTestSupport.h"

namespace {

using namespace rollbacksession;

// Index of the one object that StartTicker defines; some tests also make it the player object.
constexpr int32_t kTicker = 0;

// Drives whole frames through the frame driver. A test starts its rooms, begins a session, calls
// Frame() once per game frame, and then reads the rollback state, the debug console and the error
// messages. The work is done in event handlers, which note what they see in locals of the test;
// those locals are not rolled back, so they also show the repeated runs of a frame.
class RollbackFrameTest : public RollbackSessionTest {
protected:
    // A managed instance running the step handler, in each of the rooms.
    void StartTicker(EventHandler step, std::vector<lxdata::ObjectEventDesc> more = {}, int32_t rooms = 1)
    {
        more.push_back(On(EVENT_STEP, 0, std::move(step)));
        std::vector<std::vector<lxdata::RoomInstanceDesc>> placed;
        // The ids differ from room to room: two rooms give 100001 and 100002.
        for (int32_t room = 0; room < rooms; ++room)
            placed.push_back({Placed(kTicker, 100001 + room)});
        StartRooms({Managed("ticker", std::move(more))}, placed);
    }
};

// A back end whose synchronisations on a frame fail a number of times.
class StubbornBackend : public SinglePlayerBackend {
public:
    using SinglePlayerBackend::SinglePlayerBackend;
    // The counter is tested before it is lowered. With refusals at 1, the first call returns 4 and
    // the next returns BACKEND_OK.
    int32_t SyncOnFrame(bool) override { return refusals-- > 0 ? 4 : BACKEND_OK; }
    int32_t refusals = 1;
};

TEST_F(RollbackFrameTest, TheFirstFrameStartsTheGameSimulatesFrameZeroAndEndsAtOne)
{
    std::vector<int64_t> frames;
    StartTicker([&](CInstance*, VXObjectBase*) { frames.push_back(g_Rollback.currentFrame); });
    BeginSession(1, false);
    Frame();
    EXPECT_TRUE(g_Rollback.running);
    // The same call that starts the game also simulates frame 0. The step sees 0 as the current
    // frame, and the number moves on to 1 only afterwards.
    EXPECT_EQ(frames, std::vector<int64_t>{0});
    EXPECT_EQ(g_Rollback.currentFrame, 1);
    EXPECT_EQ(Run_GetFrameNumber(), 1);
    EXPECT_EQ(Run_GetDestroyFrame(), -1) << "the single player back end has confirmed nothing yet";
    Frame();
    EXPECT_EQ(frames, (std::vector<int64_t>{0, 1}));
    // Confirmation trails by one frame: after the second call, with the current frame at 2, frame
    // 0 is the last one confirmed.
    EXPECT_EQ(Run_GetDestroyFrame(), 0);
    EXPECT_EQ(Rollback_ReadOnlyDepth, 0);
    EXPECT_EQ(Random_SeedReadOnly, 0);
}

TEST_F(RollbackFrameTest, BeforeTheStartTheStepRunsUnderTheGuard)
{
    std::vector<std::string> seen;
    StartTicker([&](CInstance*, VXObjectBase*) {
        seen.push_back(std::to_string(Rollback_ReadOnlyDepth) + ":" + Rollback_ReadOnlyReason);
    });
    // The third argument holds back the start: after a whole Frame() the game is still not running
    // and its frame number stays 0.
    BeginSession(1, false, true);
    Frame();
    EXPECT_FALSE(g_Rollback.running);
    // The step does run once, at guard depth 1. The depth is back at 0 after the frame, so the
    // guard covers only the frame's own work.
    EXPECT_EQ(seen, std::vector<std::string>{"1:Managed object can't be changed before the game has started"});
    EXPECT_EQ(g_Rollback.currentFrame, 0);
    EXPECT_EQ(Rollback_ReadOnlyDepth, 0);
}

TEST_F(RollbackFrameTest, SeedingIsRefusedInTheStepAndTakesTheGameRandomStateInTheDraw)
{
    // Two different seeds, so that the result shows which call took effect: 5 from the step is
    // refused with an error, 7 from the draw goes into the game random state.
    StartTicker([](CInstance*, VXObjectBase*) { Call("random_set_seed", {Real(5)}); },
                {On(EVENT_DRAW, 0, [](CInstance*, VXObjectBase*) { Call("random_set_seed", {Real(7)}); })});
    BeginSession(1, false);
    Frame();
    const std::vector<std::string>& messages = errors.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "The random number seed is set to be read-only"), 1);
    EXPECT_EQ(Random_GetSeed(), 7u) << "the game random state";
    EXPECT_EQ(g_Rollback.randomState.seed, 0u) << "the rollback random state";
}

TEST_F(RollbackFrameTest, RandomNumbersRepeatUnderResimulationAndDrawsLeaveThemAlone)
{
    std::vector<double> drawn;
    StartTicker([&](CInstance*, VXObjectBase*) { drawn.push_back(Number(Call("random", {Real(1)}))); },
                {On(EVENT_DRAW, 0, [](CInstance*, VXObjectBase*) { Call("random", {Real(1)}); })});
    // The expected series is drawn from seed 0, the seed the rollback random state starts with.
    // The state is saved before and restored after, so that working out the series leaves the
    // game's own random state as it was.
    RandomState outside;
    Random_SaveState(&outside);
    Random_SetSeed(0);
    std::vector<double> expected;
    for (int32_t i = 0; i < 6; ++i)
        expected.push_back(Random_Real(1.0));
    Random_RestoreState(&outside);

    BeginSession(1, true);
    for (int32_t frame = 0; frame < 6; ++frame)
        Frame();
    // Frame 0 runs once, every later frame twice on the same state.
    ASSERT_EQ(drawn.size(), 11u);
    // Frame 0 gives one number and frames 1 to 5 give pairs, hence 1 + 5 * 2 = 11. Each pair must
    // match, and the first of each, together with frame 0, makes up the six expected numbers. A
    // random call in the draw that used the same state would shift the series.
    std::vector<double> firstRuns{drawn[0]};
    for (size_t i = 1; i < drawn.size(); i += 2) {
        EXPECT_EQ(drawn[i], drawn[i + 1]);
        firstRuns.push_back(drawn[i]);
    }
    EXPECT_EQ(firstRuns, expected);
}

TEST_F(RollbackFrameTest, ARoomChangeBringsNewPlayerObjectsAndAStartEventThatIsNotTheFirst)
{
    std::vector<std::string> starts;
    StartTicker(
        [](CInstance*, VXObjectBase*) {
            // The room check keeps the ticker of the second room from asking for a change as well.
            if (g_Rollback.currentFrame == 3 && Run_GetCurrentRoomIndex() == 0)
                Call("room_goto_next");
        },
        {On(EVENT_OTHER, kEventRollbackStart,
            [&](CInstance* self, VXObjectBase*) {
                const RValue* first = Param("first_start");
                // Written as id and flag, such as "100001:1" for a first start and "100001:0" for
                // a later one.
                starts.push_back(std::to_string(self->id) + ":" + std::to_string(first->v64 != 0));
            })},
        2);
    g_Rollback.playerObject = kTicker;
    BeginSession(1, true);
    // Runs frames 0 to 2. The request comes in frame 3, so the player object noted next still
    // belongs to the first room.
    for (int32_t frame = 0; frame < 3; ++frame)
        Frame();
    const int32_t firstPlayer = g_Rollback.playerObjects[0];
    ASSERT_EQ(Run_GetCurrentRoomIndex(), 0);
    Frame();

    EXPECT_EQ(Run_GetCurrentRoomIndex(), 1);
    EXPECT_EQ(g_Rollback.currentFrame, 4);
    const int32_t player = g_Rollback.playerObjects[0];
    EXPECT_NE(player, firstPlayer);
    ASSERT_NE(Find(player), nullptr);
    // Searched for by the new player's id, since the list also holds the starts from the first
    // room.
    EXPECT_NE(std::find(starts.begin(), starts.end(), std::to_string(player) + ":0"), starts.end());
    EXPECT_EQ(consoles.debug.Count("Success sync_on_frame: 3, change room to 1.\n"), 1);
    // Checksum mismatches of the sync test are written to stderr, so empty output means that no
    // state from before the room change was held against one from after it.
    testing::internal::CaptureStderr();
    for (int32_t frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no check across the change";
    EXPECT_EQ(g_Rollback.currentFrame, 7);
}

TEST_F(RollbackFrameTest, AFailedSyncOnFrameCancelsTheRoomChangeAndRunsTheFrameAgain)
{
    std::vector<int64_t> frames;
    StartTicker(
        [&](CInstance*, VXObjectBase*) {
            frames.push_back(g_Rollback.currentFrame);
            // Asks again on every run in the first room, so the repeated frame makes the same
            // request and gets its second chance to synchronise.
            if (Run_GetCurrentRoomIndex() == 0)
                Call("room_goto_next");
        },
        {}, 2);
    BeginSession(1, false);
    auto* stubborn = new StubbornBackend(Rollback_GetListener(), false, false);
    // The session keeps a plain pointer, so the old back end is deleted by hand before the new one
    // takes its place. This is done before the first Frame(), so the new back end serves the game
    // from frame 0.
    delete g_Rollback.session->backend;
    g_Rollback.session->backend = stubborn;
    Frame();
    EXPECT_EQ(consoles.debug.Count("Failed sync_on_frame: 0, skip changing rooms to 1 and rerun the frame.\n"), 1);
    // The request itself must be dropped, not just put off; it is the rerun of the frame that
    // makes it anew.
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_NONE);
    EXPECT_EQ(Run_GetCurrentRoomIndex(), 0);
    EXPECT_EQ(g_Rollback.currentFrame, 0);
    Frame();
    // Frame 0 is simulated twice because the failed synchronisation did not advance the frame
    // number. The second try succeeds, and both the room and the number move on.
    EXPECT_EQ(frames, (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(Run_GetCurrentRoomIndex(), 1);
    EXPECT_EQ(g_Rollback.currentFrame, 1);
}

TEST_F(RollbackFrameTest, AfterTheSessionEndsOneFrameOnlyResetsAndTheNextRunsTheNormalBody)
{
    int32_t steps = 0;
    StartTicker([&](CInstance*, VXObjectBase*) { ++steps; });
    g_Rollback.playerObject = kTicker;
    g_Rollback.displayEvents = false;
    BeginSession(2, true);
    Frame();
    // Counted relative to this point, since a frame may run the step more than once.
    const int32_t afterStart = steps;
    Rollback_EndSession();
    consoles.debug.Clear();
    Frame();
    // Ending the session does not reset anything by itself. The next Frame() does, and does
    // nothing else: the text is the reset line alone and no step has run.
    EXPECT_EQ(consoles.debug.Text(), "Resetting the game state\n");
    EXPECT_EQ(steps, afterStart);
    EXPECT_EQ(g_Rollback.session, nullptr);
    EXPECT_FALSE(g_Rollback.created);
    EXPECT_EQ(g_Rollback.localPlayer, -1);
    EXPECT_TRUE(g_Rollback.playerObjects.empty());
    EXPECT_FALSE(Run_IsRollbackActive());
    EXPECT_EQ(Rollback_GetInputSize(), 0);
    // The reset clears what belongs to the session, such as the player list and the input size,
    // but keeps what the game has set up: the player object and the switch for displaying events.
    EXPECT_EQ(g_Rollback.playerObject, kTicker) << "settings stay";
    EXPECT_FALSE(g_Rollback.displayEvents);
    Frame();
    EXPECT_GT(steps, afterStart) << "the normal frame body";
}

// rollback_create_game in a step of a running sync test, where the session
// is inside its own work: refused each time (the step runs twice a frame),
// the running game left whole and deterministic.
TEST_F(RollbackFrameTest, CreatingAGameInTheStepOfARunningOneIsRefusedAndChangesNothing)
{
    StartTicker([](CInstance* self, VXObjectBase*) {
        // A change that depends only on the saved state, so every rerun gives the same result and
        // a mismatch could come only from the refused call.
        self->x += 1;
        Call("rollback_create_game", {Real(2)});
    });
    // With no second argument the session is a sync test. Its address is kept to show later that
    // it is the very same session, not an equal one made in its place.
    Call("rollback_create_game", {Real(2)});
    const RollbackSession* session = g_Rollback.session;
    ASSERT_NE(session, nullptr);
    testing::internal::CaptureStderr();
    for (int32_t frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_Rollback.session, session);
    EXPECT_EQ(g_Rollback.sessionType, SESSION_SYNC_TEST);
    EXPECT_TRUE(g_Rollback.running);
    EXPECT_EQ(g_Rollback.currentFrame, 5);
    const std::vector<std::string>& messages = errors.Messages();
    EXPECT_GE(std::count(messages.begin(), messages.end(),
                         "rollback_create_game: a rollback game already exists; call rollback_leave_game first."),
              5);
}

// Leaving and creating in one step: the frame driver resets the ended game
// and then makes the new one, with the inputs the game defined, and it runs.
TEST_F(RollbackFrameTest, LeavingThenCreatingInOneStepGivesTheNewGame)
{
    bool again = false;
    StartTicker([&again](CInstance*, VXObjectBase*) {
        if (!again)
            return;
        // Cleared before the calls, so that a further run of the step does not leave and create
        // again. The test sets the flag when it wants this to happen, after the first game is
        // running.
        again = false;
        Call("rollback_leave_game");
        Call("rollback_create_game", {Real(1), Bool(false)});
    });
    Val inputs = NewStruct();
    inputs.v.obj->AddReal("fire", 32, 0);
    // Defined before the first game is created. The size is noted here so that the second game can
    // be shown to use the same inputs after the reset.
    Call("rollback_define_input", {inputs});
    const int32_t inputSize = Rollback_GetInputSize();
    Call("rollback_create_game", {Real(2)});
    Frame();
    ASSERT_TRUE(g_Rollback.running);
    again = true;
    Frame();
    // The frame in which the game is left only marks it as ended. The reset and the new session
    // come in the next Frame(), in that order, as the two console lines show.
    EXPECT_TRUE(g_Rollback.ended);
    consoles.debug.Clear();
    Frame();
    EXPECT_EQ(consoles.debug.Text(), "Resetting the game state\nStarting in single player mode.\n");
    ASSERT_NE(g_Rollback.session, nullptr);
    EXPECT_FALSE(g_Rollback.ended);
    EXPECT_TRUE(g_Rollback.created);
    EXPECT_EQ(g_Rollback.sessionType, SESSION_SINGLE_PLAYER);
    EXPECT_EQ(g_Rollback.numPlayers, 1);
    EXPECT_EQ(Rollback_GetInputSize(), inputSize) << "the game's own inputs, not the default ones";
    EXPECT_TRUE(Rollback_ManagedObjects);
    // The frame that resets and creates does not simulate. It takes this one to start the new game
    // and run its frame 0.
    Frame();
    EXPECT_TRUE(g_Rollback.running);
    EXPECT_EQ(g_Rollback.currentFrame, 1);
}

// The last of leave and create in one step wins: leaving after a create that
// waits for the reset takes that game back.
TEST_F(RollbackFrameTest, LeavingAgainAfterACreateInOneStepLeavesNoGame)
{
    bool again = false;
    StartTicker([&again](CInstance*, VXObjectBase*) {
        if (!again)
            return;
        again = false;
        Call("rollback_leave_game");
        Call("rollback_create_game", {Real(1), Bool(false)});
        Call("rollback_leave_game");
    });
    Call("rollback_create_game", {Real(2)});
    Frame();
    ASSERT_TRUE(g_Rollback.running);
    again = true;
    Frame();
    consoles.debug.Clear();
    Frame();
    // There is no "Starting" line, unlike in the test above: the waiting create was withdrawn
    // before the reset could act on it.
    EXPECT_EQ(consoles.debug.Text(), "Resetting the game state\n");
    EXPECT_EQ(g_Rollback.session, nullptr);
    EXPECT_FALSE(g_Rollback.created);
    EXPECT_FALSE(Rollback_ManagedObjects);
}

TEST_F(RollbackFrameTest, ADeterministicGameRunsThreeHundredSyncTestFramesWithoutAMismatch)
{
    StartTicker([](CInstance* self, VXObjectBase*) {
        // Adds 0 to 3 each frame, so the position sums up all random numbers so far. A random
        // state restored wrongly even once would show in the checksum from then on.
        self->x += float(Number(Call("irandom", {Real(3)})));
        Val input;
        Rollback_GetInputStruct(&input.v, 1, false);
        // Storing the input in a variable makes it part of the saved state, so the inputs too must
        // repeat exactly.
        SetVariable(self, "input", input);
    });
    BeginSession(2, true);
    testing::internal::CaptureStderr();
    for (int32_t frame = 0; frame < 300; ++frame)
        Frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_Rollback.currentFrame, 300);
    EXPECT_FALSE(consoles.debug.Has("** state summary **"));
}

TEST_F(RollbackFrameTest, AStepReadingTheClockIsReportedWithBothDumps)
{
    // The clock moves on between the two runs of a frame, so the position differs from one to the
    // other. The remainder stays below 100000, where a float still holds every whole number.
    StartTicker([](CInstance* self, VXObjectBase*) { self->x = float(Timing_Microseconds() % 100000); });
    BeginSession(1, true);
    testing::internal::CaptureStderr();
    Frame();
    // The first call runs frame 0 once and has nothing to compare. This one runs frame 1 twice,
    // and the state that fails to match is the one after it, which the message calls frame 2.
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Checksum for frame 2 does not match saved ("), std::string::npos) << err;
    // One summary for each of the two states, followed by the diff that names the ticker's fields.
    EXPECT_EQ(consoles.debug.Count("** state summary **"), 2);
    EXPECT_TRUE(consoles.debug.Has("Instance 0 (ticker) diff in "));
}

}  // namespace
