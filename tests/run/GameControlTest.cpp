// Room changes, the end of the game with its game-end code, restarts and the
// timer resolution, through the builtin table on writer-made games.
#include <cmath>

#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Room/Room_Run.h"
#include "Files/Run/Run_Frame.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Timer.h"
#include <algorithm>

#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// Adds to the instance fixture the state that ending a game touches. The exit code and the
// game-end table are globals, so each test starts with exit code 0 and leaves neither behind.
class GameControlTest : public InstancesTest {
protected:
    // The base is set up first and torn down last, so the steps here run while its state exists.
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        m_exitCode = g_ExitCode;
        g_ExitCode = 0;
    }

    void TearDown() override
    {
        // Frees the table that GameEndCode allocated. Pointer and count are reset together, so
        // nothing walks the freed rows.
        MemoryManager_Free(g_Chunks.gameEnd);
        g_Chunks.gameEnd = nullptr;
        g_Chunks.gameEndCount = 0;
        g_ExitCode = m_exitCode;
        InstancesTest::TearDown();
    }

    // Starts a game of count empty rooms, numbered from 0, with room 0 current.
    void StartRooms(int32_t count, std::vector<std::optional<ObjectDesc>> objects = {ObjectNamed("a")})
    {
        std::vector<std::optional<RoomDesc>> rooms;
        for (int32_t i = 0; i < count; ++i)
            rooms.push_back(RoomWith({}));
        Start(std::move(objects), rooms);
        // Tests compare the whole console text, so what starting the game printed has to go first.
        consoles.output.Clear();
        consoles.error.Clear();
    }

    // The game-end code: link-table rows of handlers.
    static void GameEndCode(std::vector<lxdata::ObjectEventDesc> rows)
    {
        // Only the code index of each row is stored, in the order given, which is the order the
        // handlers run in.
        g_Chunks.gameEnd = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * rows.size(), true));
        g_Chunks.gameEndCount = int32_t(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            g_Chunks.gameEnd[i] = rows[i].codeIndex;
    }

private:
    int32_t m_exitCode = 0;
};

TEST_F(GameControlTest, RoomGotoRequestsTheRoomOrAbortsForAMissingOne)
{
    StartRooms(3);
    // The call only records the request in g_PendingRoom; the room itself changes in
    // Run_ProcessPendingRoom.
    Call("room_goto", {Real(2)});
    EXPECT_EQ(g_PendingRoom, 2);
    Call("room_goto", {Real(7)});
    EXPECT_EQ(errors.Last(), "Unexisting room number: 7");
    // The abort replaces the valid request for room 2 that was still pending.
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_ABORT);
}

TEST_F(GameControlTest, NeighboursInTheRoomOrder)
{
    StartRooms(3);
    struct Case {
        const char* name;
        double room, expected;
    };
    // With rooms 0 to 2, the answer is -1 both past an end of the order and for a room that is not
    // in it, such as 9 or -1.
    const Case cases[] = {{"room_next", 0, 1},      {"room_next", 1, 2},     {"room_next", 2, -1},
                          {"room_next", 9, -1},     {"room_next", -1, -1},   {"room_previous", 2, 1},
                          {"room_previous", 0, -1}, {"room_previous", 9, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Number(Call(c.name, {Real(c.room)})), c.expected) << c.name << " " << c.room;
}

TEST_F(GameControlTest, NextAndPreviousRoomStopAtTheEndsOfTheOrder)
{
    StartRooms(2);
    Call("room_goto_previous");
    EXPECT_EQ(errors.Last(), "Moving to previous room before the first room.");
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_ABORT);

    // Drops the abort by hand, so that the next value seen is the one room_goto_next asked for.
    g_PendingRoom = PENDING_ROOM_NONE;
    Call("room_goto_next");
    EXPECT_EQ(g_PendingRoom, 1);
    Run_ProcessPendingRoom();
    EXPECT_EQ(Run_GetCurrentRoomIndex(), 1);
    // A restart is a request for the current room, here 1, not for the first one.
    Call("room_restart");
    EXPECT_EQ(g_PendingRoom, 1);
    g_PendingRoom = PENDING_ROOM_NONE;
    Call("room_goto_next");
    EXPECT_EQ(errors.Last(), "Moving to next room after the last room.");
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_ABORT);
}

TEST_F(GameControlTest, PersistentInstancesComeAlongToTheNextRoom)
{
    ObjectDesc kept = ObjectNamed("kept");
    kept.persistent = true;
    // Room 0 holds 100001 of the persistent object and 100002 of the plain one. After the change
    // 100002 is gone, while 100001 joins 100003, which room 1 places itself.
    std::vector<std::optional<RoomDesc>> rooms = {RoomWith({Placed(0, 100001), Placed(1, 100002)}),
                                                  RoomWith({Placed(1, 100003)})};
    Start({kept, ObjectNamed("plain")}, rooms);
    Call("room_goto", {Real(1)});
    Run_ProcessPendingRoom();
    EXPECT_EQ(Run_GetCurrentRoomIndex(), 1);
    std::vector<int32_t> ids = ActiveIds();
    // Sorted because the test is about which instances are active, not their order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{100001, 100003}));
}

TEST_F(GameControlTest, GameEndPrintsItsCodeRunsTheEndCodeOnceAndEndsTheGame)
{
    StartRooms(2);
    VXObjectBase* seenSelf = nullptr;
    // The handler keeps its second instance argument, which is expected to be the global object,
    // and then calls game_end again from inside the end code.
    GameEndCode({On(0, 0,
                    [&](CInstance*, VXObjectBase* other) {
                        seenSelf = other;
                        g_TestEvents.log.push_back("end-code");
                        // game_end from the game-end code does nothing.
                        Call("game_end", {Real(9)});
                    }),
                 Log(0, 0, "second")});
    Call("game_end", {Real(3)});
    EXPECT_EQ(consoles.output.Text(), "###game_end###3\n");
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"end-code", "second:-1"}));
    EXPECT_EQ(seenSelf, g_pGlobalObject);
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_END);
    // The nested call prints nothing and does not run the handlers again, but its code still
    // counts: 3 is set first, then 9 replaces it.
    EXPECT_EQ(g_ExitCode, 9);

    // A room change after the end request only logs.
    Call("room_goto", {Real(1)});
    // Room 1 exists, so the refusal comes from the pending end and not from the room number.
    EXPECT_EQ(consoles.error.Text(), "Unable to change room when exiting the game\n");
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_END);

    consoles.output.Clear();
    // Without an argument the exit code stays as it was, so 9 is printed. The log still has two
    // entries: the end code did not run a second time.
    Call("game_end");
    EXPECT_EQ(consoles.output.Text(), "###game_end###9\n");
    EXPECT_EQ(g_TestEvents.log.size(), 2u);
}

TEST_F(GameControlTest, GameEndLeavesARestartTheDebuggerAskedFor)
{
    StartRooms(1);
    GameEndCode({Log(0, 0, "end-code")});
    Call("game_restart");
    // Clears the flag in its destructor, so it does not outlast the block.
    struct PendingRestart {
        PendingRestart() { Debug_SetRestartPending(true); }
        ~PendingRestart() { Debug_SetRestartPending(false); }
    };
    {
        PendingRestart restart;
        Call("game_end", {Real(3)});
    }
    EXPECT_EQ(consoles.output.Text(), "###game_end###3\n");
    // While the debugger's restart is pending, game_end still prints its line but neither replaces
    // the restart request nor runs the end code.
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_RESTART);
    EXPECT_TRUE(g_TestEvents.log.empty());

    // Once the restart is no longer pending, game_end ends the game as before.
    Call("game_end");
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"end-code:-1"});
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_END);
}

TEST_F(GameControlTest, TheDirectEntryEndsTheGameLikeTheBuiltin)
{
    StartRooms(1);
    // With no arguments args may be null, and the exit code stays 0.
    LXL_game_end(0, nullptr);
    EXPECT_EQ(consoles.output.Text(), "###game_end###0\n");
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_END);
    EXPECT_EQ(g_ExitCode, 0);

    Val code = Real(4);
    RValue* args[] = {&code.v};
    LXL_game_end(1, args);
    EXPECT_EQ(g_ExitCode, 4);
    const uint8_t running = g_RunFlag;
    // Set to 1 so that the 0 below can only come from processing the pending end. The old value is
    // put back afterwards for later tests.
    g_RunFlag = 1;
    EXPECT_TRUE(Run_ProcessPendingRoom());
    EXPECT_EQ(g_RunFlag, 0);
    g_RunFlag = running;
}

TEST_F(GameControlTest, RestartTransitionsAndTheSchedulerResolution)
{
    StartRooms(1);
    Call("game_restart");
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_RESTART);
    g_PendingRoom = PENDING_ROOM_NONE;

    // Both transition functions answer -1, even for the number that was just defined.
    EXPECT_EQ(Number(Call("transition_define", {Real(1), Str("x")})), -1);
    EXPECT_EQ(Number(Call("transition_exists", {Real(1)})), -1);

    Call("scheduler_resolution_set", {Real(2)});
    EXPECT_EQ(Number(Call("scheduler_resolution_get")), 2);
    // Setting 0 removes the resolution: the getter then gives -1, and the message names the 2 that
    // was in force.
    Call("scheduler_resolution_set", {Real(0)});
    EXPECT_EQ(Number(Call("scheduler_resolution_get")), -1);
    EXPECT_EQ(consoles.error.Text(),
              "Setting scheduler resolution to 2\nUnsetting previous scheduler resolution of 2\n");

    // Nothing is compared for these calls; the test passes when each of them returns. Zero and
    // negative times must not hold it up.
    Call("sleep", {Real(0)});
    Call("sleep", {Real(-5)});
    // NaN and times past 64 bits of microseconds are read without overflow.
    Call("sleep", {Real(NAN)});
    Call("sleep", {Real(-INFINITY)});
    Call("sleep", {Real(-1e300)});
}

}  // namespace
