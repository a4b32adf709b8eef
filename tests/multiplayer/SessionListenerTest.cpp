// The engine's session listener: the start of a game with its player
// objects, the session events with their console lines and parameters,
// preferences, time sync, readiness and the printed state dumps.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/Support_Various.h"
#include "multiplayer/Rollback_PlayerInfo.h"
#include "tests/multiplayer/RollbackSessionTestSupport.h"

namespace {

using namespace rollbacksession;

// Drives the rollback session listener from the script side and from the network side and checks
// what a game would see. Some tests place a player object, begin a session and run a frame, so
// that the objects and their start events come out of the real start path. Others build a session
// event by hand and pass it straight to the listener. Results are read back from the shared
// g_Rollback state, the captured consoles and errors, and the log that object events append to.
// Settings such as the player object and its layer have to be in g_Rollback before the session
// begins, because the first frame uses them.
constexpr int32_t kPlayer = 0;

class SessionListenerTest : public RollbackSessionTest {
protected:
    // A player object whose events log, and a room with nothing placed.
    void StartPlayerGame()
    {
        // "player" is the only object handed over, so it gets index 0, which is what kPlayer
        // relies on.
        StartRooms({Managed("player",
                            {Log(EVENT_PRE_CREATE, 0, "precreate"), Log(EVENT_CREATE, 0, "create"),
                             On(EVENT_OTHER, kEventRollbackStart,
                                [](CInstance* self, VXObjectBase*) {
                                    // The parameter can be absent, so the pointer is tested before
                                    // its kind. The log ends in 1 only for a real bool that is
                                    // true; a missing member, another kind or false gives 0.
                                    const RValue* first = Param("first_start");
                                    g_TestEvents.log.push_back(
                                        "start:" + std::to_string(self->id) + ":" +
                                        std::to_string(first && first->kind == VALUE_BOOL && first->v64));
                                })})},
                   {{}});
    }

    static SessionEvent Event(int32_t code)
    {
        SessionEvent event;
        // Clears the whole event, payload included, so a field that a test does not fill in reads
        // as 0 and not as stack garbage.
        memset(&event, 0, sizeof(event));
        event.code = code;
        return event;
    }
};

// A std::map iterates in ascending key order. For playerObjects, keyed by player number, element p
// of the result is therefore the object id of player p, with -1 where there is no object.
std::vector<int32_t> Values(const std::map<int32_t, int32_t>& map)
{
    std::vector<int32_t> values;
    for (const auto& entry : map)
        values.push_back(entry.second);
    return values;
}

TEST_F(SessionListenerTest, ASyncTestOfTwoPlayersStartsWithTwoPlayerObjects)
{
    StartPlayerGame();
    // Must come before the session begins: left unset, the start makes no objects and records -1
    // for both players.
    g_Rollback.playerObject = kPlayer;
    BeginSession(2, true);
    // One frame is enough to get from the begun session to a running game with its objects created
    // and started.
    Frame();

    ASSERT_TRUE(g_Rollback.running);
    const std::vector<int32_t> ids = Values(g_Rollback.playerObjects);
    ASSERT_EQ(ids.size(), 2u);
    for (int32_t player = 0; player < 2; ++player) {
        CInstance* instance = Find(ids[size_t(player)]);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(TextOf(Variable(instance, "player_name")), "player " + std::to_string(player));
        EXPECT_EQ(NumberOf(Variable(instance, "player_id")), player);
        const RValue* local = Variable(instance, "player_local");
        EXPECT_EQ(local->kind, VALUE_BOOL);
        // With two players in one process, player 0 is the local one and player 1 is not. The type
        // follows the same split, "User" for 0 and "Guest" for 1.
        EXPECT_EQ(local->v64 != 0, player == 0);
        EXPECT_EQ(TextOf(Variable(instance, "player_type")), player == 0 ? "User" : "Guest");
        // No preferences were given, and the variable still exists on the instance, holding
        // undefined.
        EXPECT_EQ(Variable(instance, "player_prefs")->kind, VALUE_UNDEFINED);
        EXPECT_TRUE(instance->instanceFlags & INSTANCE_FLAG_CREATED);
        // No layer name was set, so the objects land on the room's instances layer.
        EXPECT_EQ(Layer_GetInstanceLayerId(Room_Current, instance->id), kInstancesLayer);
    }
    const std::string a = std::to_string(ids[0]);
    const std::string b = std::to_string(ids[1]);
    // The order matters to game code: both objects have finished their Create events before the
    // first start event runs, so a start event can already find the other players. Within one
    // object Pre-Create comes before Create.
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"precreate:" + a, "create:" + a, "precreate:" + b, "create:" + b,
                                        "start:" + a + ":1", "start:" + b + ":1"}));
    EXPECT_NE(consoles.debug.Text().find("Game is running! You are player 0.\nCreating 2 player objects in room.\n"),
              std::string::npos);
}

// The start event's parameter struct, made before the player objects, is
// held by nothing else while their Create events run: a collection there
// keeps it, and the structs made after it are not it.
TEST_F(SessionListenerTest, TheStartParameterOutlivesACollectionInAPlayerObjectsCreateEvent)
{
    // The event handler captures this by reference, so it has to outlive the frame that runs the
    // Create events.
    std::vector<VXObjectBase*> made;
    StartRooms({Managed("player",
                        {On(EVENT_CREATE, 0,
                            [&made](CInstance*, VXObjectBase*) {
                                // Create runs once for each of the two players. The collection and
                                // the flood of new structs belong to the first run, while both
                                // start events are still to come.
                                if (!made.empty())
                                    return;
                                // Nothing but the starting code refers to the parameter struct at
                                // this moment, so it survives only if that code has made it
                                // reachable for the collector.
                                GC_Collect(GC_LOAD_GENERATION);
                                // Waits for the collector's thread, so that freed structs are
                                // available again before the allocations below try to reuse them.
                                GC_WaitForThread();
                                // Enough to take every struct the collection freed.
                                for (int i = 0; i < 4096; ++i) {
                                    made.push_back(NewStruct().v.obj);
                                    // Rooting keeps the new structs alive until the checks, so a
                                    // later collection cannot free them and hide a reuse. The
                                    // roots are removed again in the checking loop.
                                    GC_AddRoot(made.back());
                                }
                            }),
                         On(EVENT_OTHER, kEventRollbackStart,
                            [](CInstance* self, VXObjectBase*) {
                                const RValue* first = Param("first_start");
                                g_TestEvents.log.push_back(
                                    "start:" + std::to_string(self->id) + ":" +
                                    std::to_string(first && first->kind == VALUE_BOOL && first->v64));
                            })})},
               {{}});
    g_Rollback.playerObject = kPlayer;
    BeginSession(2, true);
    Frame();

    ASSERT_FALSE(made.empty());
    ASSERT_EQ(RValue_Kind(&g_Rollback.eventParam), VALUE_OBJECT);
    size_t taken = 0;
    for (VXObjectBase* object : made) {
        // Two signs of reuse are counted: a new struct at the very address of the event parameter,
        // or one that has gained a first_start member. A negative slot means the name has no slot,
        // and then the member lookup is skipped.
        const int32_t slot = Variable_FindSlot(object, "first_start");
        taken += object == g_Rollback.eventParam.obj || (slot >= 0 && object->FindMember(slot));
        GC_RemoveRoot(object);
    }
    EXPECT_EQ(taken, 0u);
    const std::vector<int32_t> ids = Values(g_Rollback.playerObjects);
    ASSERT_EQ(ids.size(), 2u);
    // This player object's Create event logs nothing, so the log holds just the two start events,
    // both of which still read first_start as true.
    EXPECT_EQ(
        g_TestEvents.log,
        (std::vector<std::string>{"start:" + std::to_string(ids[0]) + ":1", "start:" + std::to_string(ids[1]) + ":1"}));
}

TEST_F(SessionListenerTest, WithoutAPlayerObjectTheStartHintsAndTheMapKeepsEmptyEntries)
{
    StartPlayerGame();
    BeginSession(2, true);
    Frame();
    // The map has an entry for both players even though no object was made, so code that walks it
    // sees the player count and must expect -1.
    EXPECT_EQ(Values(g_Rollback.playerObjects), (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(ObjectIds(kPlayer).empty());
    EXPECT_NE(consoles.debug.Text().find("If player objects are created manually, make sure they are managed or "
                                         "multiplayer may not work correctly.\n"),
              std::string::npos);
}

TEST_F(SessionListenerTest, APlayerLayerThatIsMissingIsReportedAndMakesNoObjects)
{
    StartPlayerGame();
    g_Rollback.playerObject = kPlayer;
    // The name matches no layer in the room. The object itself is valid, so the missing layer is
    // the one reason for making nothing.
    g_Rollback.playerLayer = "Nowhere";
    BeginSession(1, true);
    Frame();
    EXPECT_TRUE(ObjectIds(kPlayer).empty());
    const std::vector<std::string>& messages = errors.Messages();
    // Exactly one report is expected for the one player in this session.
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "Could not get the layer to create players. You should pass layer name to the "
                         "rollback_define_player function or create Instances layer."),
              1);
}

// The runner's error print raises its text as a script exception: the
// reports after which the start of a game or a player's info goes on must
// not go through it.
bool ThroughTheErrorPrint(const ErrorCapture& errors, const std::string& text)
{
    const std::vector<std::string>& messages = errors.Messages();
    // Compares whole messages, so the text passed in has to be the complete report, punctuation
    // included.
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

// Every player gets an object, created and started, when the player object
// is not managed: the report of it ends nothing.
TEST_F(SessionListenerTest, AnUnmanagedPlayerObjectIsReportedAndEveryPlayerStillGetsOne)
{
    // Same kind of player object as elsewhere, but made with ObjectNamed in place of Managed,
    // which leaves it outside rollback management.
    StartRooms({ObjectNamed("player",
                            {Log(EVENT_CREATE, 0, "create"),
                             On(EVENT_OTHER, kEventRollbackStart,
                                [](CInstance* self, VXObjectBase*) {
                                    g_TestEvents.log.push_back("start:" + std::to_string(self->id));
                                })})},
               {{}});
    g_Rollback.playerObject = kPlayer;
    BeginSession(2, true);
    Frame();
    // If this report raised a script exception, the start would stop at the first player. It goes
    // to the error console and the start carries on.
    EXPECT_FALSE(ThroughTheErrorPrint(errors, "Player objects must be managed when running multiplayer games."));
    const std::vector<int32_t> ids = Values(g_Rollback.playerObjects);
    ASSERT_EQ(ids.size(), 2u);
    const std::string a = std::to_string(ids[0]);
    const std::string b = std::to_string(ids[1]);
    // Both creates and then both starts, the same order as for a managed object.
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"create:" + a, "create:" + b, "start:" + a, "start:" + b}));
    // The report is made once per player object created, so two players give the line twice.
    EXPECT_EQ(consoles.error.Text(),
              "Player objects must be managed when running multiplayer games.\n"
              "Player objects must be managed when running multiplayer games.\n");
}

// A peer without a record in a networked game: its info is reported through
// the error report and, where the report returns, read with empty values.
TEST_F(SessionListenerTest, APlayerWithoutARecordIsReportedAndReadWithEmptyValues)
{
    // The state is set by hand and no session begins. Two players are announced but a record
    // exists for player 0 alone, so asking for player 1 hits the gap.
    g_Rollback.running = true;
    g_Rollback.numPlayers = 2;
    g_Rollback.sessionType = SESSION_PEER_TO_PEER;
    g_Rollback.players[0].name = "first";
    Val info;
    Rollback_GetPlayerInfo(&info.v, nullptr, 1);
    // Unlike the reports during the start of a game, this one does go through the error print. The
    // capture lets it return, which is why the values below can be read at all.
    EXPECT_TRUE(ThroughTheErrorPrint(errors, "Failed to get user info for player_id 1."));
    ASSERT_EQ(info.Kind(), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(TextOf(VXObjectBase_FindMemberByName(info.v.obj, "player_name")), "");
    // In a peer-to-peer session a missing record does not turn the player into a guest: the type
    // stays "User" while the name is empty.
    EXPECT_EQ(TextOf(VXObjectBase_FindMemberByName(info.v.obj, "player_type")), "User");
    EXPECT_EQ(consoles.error.Text(), "");
}

TEST_F(SessionListenerTest, ATimeSyncWaitsItsFramesAndPostsNoEvent)
{
    int32_t steps = 0;
    // The counter shows whether a frame was really simulated, and the logged rollback event would
    // show a time sync leaking through to scripts.
    StartRooms({Managed("ticker",
                        {On(EVENT_STEP, 0, [&](CInstance*, VXObjectBase*) { ++steps; }),
                         Log(EVENT_OTHER, kEventRollback, "event")})},
               {{Placed(0, 100001)}});
    BeginSession(1, false);
    Frame();
    ASSERT_EQ(steps, 1);
    // At 60 frames a second, 3 frames ahead come to 3 * 1000000 / 60 = 50000 microseconds of
    // waiting.
    GameSpeed_SetFPS(60);
    SessionEvent sync = Event(SESSION_EVENT_TIMESYNC);
    sync.u.timesync.frames_ahead = 3;
    // Read before the event is handled, so the difference cannot come out shorter than the wait
    // itself. The 20000 microseconds allowed on top cover the time the call takes.
    const int64_t before = Timing_Microseconds();
    Rollback_GetListener()->OnEvent(sync);
    const int64_t wait = Rollback_GetWaitDeadline() - before;
    EXPECT_GE(wait, 50000);
    EXPECT_LT(wait, 50000 + 20000);
    Frame();
    EXPECT_EQ(steps, 1) << "nothing simulated while waiting";
    // The frame number stands still together with the steps, so no frame is skipped by waiting.
    EXPECT_EQ(g_Rollback.currentFrame, 1);
    // Moves the deadline into the past rather than sleeping until it passes, which keeps the test
    // quick and independent of the clock.
    Rollback_SetWaitDeadline(Timing_Microseconds() - 1);
    Frame();
    EXPECT_EQ(steps, 2);
    // The frame that finds the deadline passed also resets it to 0, the value for no wait pending.
    EXPECT_EQ(Rollback_GetWaitDeadline(), 0);
    EXPECT_TRUE(g_TestEvents.log.empty());
}

// At a game speed near 0 a frame lasts as long as the game speed's own
// pacing lets it (2147483647 microseconds), not past what the clock counts.
TEST_F(SessionListenerTest, ATimeSyncAtAGameSpeedNearZeroWaitsAtMostItsFramesLongestLength)
{
    StartRooms({Managed("ticker", {})}, {{Placed(0, 100001)}});
    BeginSession(1, false);
    Frame();
    // The speed is shared by the whole process, so the old value is kept and put back after the
    // loop.
    const double saved = g_GameSpeed.fps.load();
    // At 1e-9 frames a second one frame would last 1e15 microseconds, and at 1e-300 it would last
    // 1e306, far outside a 64-bit integer. Both have to be held to 2147483647.
    for (const double speed : {1e-300, 1e-9}) {
        Call("game_set_speed", {Real(speed), Real(0)});
        SessionEvent sync = Event(SESSION_EVENT_TIMESYNC);
        sync.u.timesync.frames_ahead = 3;
        const int64_t before = Timing_Microseconds();
        Rollback_GetListener()->OnEvent(sync);
        const int64_t wait = Rollback_GetWaitDeadline() - before;
        // The limit applies to one frame and not to the whole wait: 3 * 2147483647 = 6442450941
        // microseconds. The product needs 64 bits, hence the cast.
        EXPECT_GE(wait, 3 * int64_t(2147483647)) << speed;
        EXPECT_LT(wait, 3 * int64_t(2147483647) + 1000000) << speed;
    }
    GameSpeed_SetFPS(saved);
    // Drops the wait of nearly two hours, which would otherwise keep frames from being simulated.
    Rollback_SetWaitDeadline(0);
}

TEST_F(SessionListenerTest, ReadyToStartWaitsForEveryAvatarToBeLargerThanOnePixel)
{
    lxdata::SpriteDesc dot;
    dot.name = "dot";
    lxdata::SpriteDesc avatar;
    avatar.name = "avatar";
    avatar.width = avatar.height = 64;
    // Indices follow this order: dot is sprite 0 and avatar is sprite 1. The list has to be filled
    // before the game starts, since the sprites are loaded from it.
    startSprites = {dot, avatar};
    StartPlayerGame();
    SessionListener* listener = Rollback_GetListener();
    EXPECT_TRUE(listener->ReadyToStart()) << "no players";
    // Readiness does not need player objects to exist, so -1 is enough here; the keys say which
    // players are waited for.
    g_Rollback.playerObjects = {{0, -1}, {1, -1}};
    g_Rollback.players[0].avatarSprite = 1;
    g_Rollback.players[1].avatarSprite = 0;
    // Player 0 has the 64 by 64 avatar, but player 1 still has the dot, and one small sprite is
    // enough to hold the start back.
    EXPECT_FALSE(listener->ReadyToStart());
    g_Rollback.players[1].avatarSprite = 1;
    EXPECT_TRUE(listener->ReadyToStart());
    g_Rollback.players.erase(1);
    // Player 1 is still a key of playerObjects but no longer has a record. That counts as not
    // ready, not as a player to ignore.
    EXPECT_FALSE(listener->ReadyToStart());
}

TEST_F(SessionListenerTest, APreferencesEventStoresTheValueAndHandsItToTheEvent)
{
    StartPlayerGame();
    Val prefs = NewStruct();
    SetVariable(prefs.v.obj, "colour", Str("red"));
    PlayerPrefs record;
    // Turns the struct into the flat bytes that an event can carry; record.size says how many of
    // them are in use.
    ASSERT_TRUE(PlayerPrefs_FromValue(&record, &prefs.v));
    SessionEvent event = Event(SESSION_EVENT_PREFERENCES);
    event.u.preferences.player = 1;
    event.u.preferences.size = int32_t(record.size);
    memcpy(event.u.preferences.bytes, record.data, record.size);

    Rollback_GetListener()->OnEvent(event);
    EXPECT_EQ(g_Rollback.eventId, SESSION_EVENT_PREFERENCES);
    // Scripts receive a struct rebuilt from the bytes, not the bytes themselves.
    const RValue* value = Param("preferences");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->kind, VALUE_OBJECT);
    EXPECT_EQ(TextOf(VXObjectBase_FindMemberByName(value->obj, "colour")), "red");
    ASSERT_EQ(g_Rollback.playerPreferences.count(1), 1u);
    // The stored copy is decoded separately, which shows that it is complete on its own and does
    // not lean on the event parameter.
    Val stored;
    PlayerPrefs_ToValue(&g_Rollback.playerPreferences[1], &stored.v);
    EXPECT_EQ(TextOf(VXObjectBase_FindMemberByName(stored.v.obj, "colour")), "red");
    EXPECT_NE(consoles.debug.Text().find("Preferences set for player 1.\n"), std::string::npos);
}

TEST_F(SessionListenerTest, APreferencesEventClaimingMoreThanItsBytesIsCutToThem)
{
    StartPlayerGame();
    SessionEvent event = Event(SESSION_EVENT_PREFERENCES);
    event.u.preferences.player = 0;
    // Claims 1048576 bytes. Copying that many would read far past the event, so the stored size
    // has to stop at PLAYER_PREFS_SIZE.
    event.u.preferences.size = 1 << 20;
    Rollback_GetListener()->OnEvent(event);
    EXPECT_EQ(g_Rollback.playerPreferences[0].size, uint32_t(PLAYER_PREFS_SIZE));
    // Cutting the size does not drop the event: it is still posted with a preferences member.
    EXPECT_NE(Param("preferences"), nullptr);
}

TEST_F(SessionListenerTest, PreferencesLongerThanTheRecordAreRefusedWhole)
{
    StartPlayerGame();
    Val text = Str(std::string(900, 'x').c_str());
    PlayerPrefs record;
    EXPECT_FALSE(PlayerPrefs_FromValue(&record, &text.v));
    // A value that does not fit leaves the record empty and unset. A cut-off value could not be
    // decoded again, so no part of it is kept.
    EXPECT_EQ(record.set, 0);
    EXPECT_EQ(record.size, 0u);
}

TEST_F(SessionListenerTest, EventsPrintTheirLinesAndCarryTheirMembers)
{
    StartPlayerGame();
    struct Case {
        SessionEvent event;
        const char* line;
        std::vector<std::pair<const char*, double>> members;
        bool ends;
        // Null for events that carry no message, which skips that check.
        const char* message = nullptr;
    };
    auto event = [](int32_t code, std::initializer_list<int32_t> fields) {
        SessionEvent e = Event(code);
        // Fills the payload as consecutive 32-bit words, so the values must be listed in the order
        // of the event's own fields. For {2, 1, 4} under code 1001 that gives player 2, count 1
        // and total 4.
        auto* words = reinterpret_cast<int32_t*>(&e.u);
        for (int32_t field : fields)
            *words++ = field;
        return e;
    };
    // The first word is the sender and the second the receiver, where -1 stands for everyone. The
    // text is written afterwards because it follows those words.
    SessionEvent chatAll = event(SESSION_EVENT_CHAT, {2, -1});
    strcpy(chatAll.u.chat.text, "hi");
    SessionEvent chatOne = event(SESSION_EVENT_CHAT, {2, 1});
    strcpy(chatOne.u.chat.text, "yo");
    SessionEvent ended = event(SESSION_EVENT_GAME_ENDED, {});
    // Fills the text to its last byte with no terminating zero, so the listener has to stop at the
    // size of the array instead of searching for a zero.
    memset(ended.u.game_ended.text, 'z', sizeof(ended.u.game_ended.text));
    const std::string zs(SESSION_EVENT_ERROR_TEXT_SIZE, 'z');
    // Kept in a named string because the case stores only a pointer to its characters, which must
    // stay valid through the loop.
    const std::string endedLine = "The game has ended. Error: " + zs + "\n";
    SessionEvent protocol = event(SESSION_EVENT_UNSUPPORTED_PROTOCOL, {});
    strcpy(protocol.u.unsupported_protocol.text, "old");
    // Progress is count over total, so 1 of 4 prints 25%. The second event under 1001 prints
    // nothing although its members are still delivered. Code 1099 has no line of its own and is
    // posted all the same.
    const std::vector<Case> cases = {
        {event(1000, {3}), "Connected to player 3.\n", {{"player_id", 3}}, false},
        {event(1001, {2, 1, 4}),
         "Synchronizing with player 2, progress: 25%\n",
         {{"player_id", 2}, {"count", 1}, {"total", 4}},
         false},
        {event(1001, {2, 2, 4}), "", {{"count", 2}}, false},
        {event(1002, {2}), "Synchronized with player 2.\n", {{"player_id", 2}}, false},
        {event(1004, {1}), "Disconnected from player 1.\n", {{"player_id", 1}}, false},
        {event(1006, {1, 500}),
         "Connection to player 1 interrupted, timeout: 500\n",
         {{"player_id", 1}, {"timeout", 500}},
         false},
        {event(1007, {1}), "Connection to player 1 resumed.\n", {{"player_id", 1}}, false},
        {event(1008, {}), "Game is full!\n", {}, true},
        {event(1009, {1, 2}),
         "Server says you are player 1 of total 2 players.\n",
         {{"player_id", 1}, {"num_players", 2}},
         false},
        {event(1010, {}), "Client version unsupported\n", {}, true},
        {protocol, "Unsupported protocol version. Error: old\n", {}, true},
        {ended, endedLine.c_str(), {}, true},
        {chatAll, "Received chat message from player 2 to everyone: \"hi\".\n", {{"from", 2}, {"to", -1}}, false, "hi"},
        {chatOne, "Received chat message from player 2 to 1: \"yo\".\n", {{"from", 2}, {"to", 1}}, false, "yo"},
        {event(1015, {}), "Latency too high, not allowed to join game.\n", {}, true},
        {event(1099, {}), "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.code);
        // An event that ends the game leaves these two flipped, so they are set back before the
        // next case.
        g_Rollback.ended = false;
        g_Rollback.running = true;
        // The line is compared for equality, so output from the case before must be gone.
        consoles.debug.Clear();
        EXPECT_TRUE(Rollback_GetListener()->OnEvent(c.event));
        EXPECT_EQ(consoles.debug.Text(), c.line);
        EXPECT_EQ(g_Rollback.eventId, c.event.code);
        for (const auto& [name, value] : c.members) {
            // Looks up just the members a case lists; others may be present without failing it.
            const RValue* member = Param(name);
            ASSERT_NE(member, nullptr) << name;
            EXPECT_EQ(NumberOf(member), value) << name;
        }
        if (c.message) {
            EXPECT_EQ(TextOf(Param("message")), c.message);
        }
        EXPECT_EQ(g_Rollback.ended, c.ends);
        // Ending the game changes both flags together: ended is set and running is cleared.
        EXPECT_EQ(g_Rollback.running, !c.ends);
    }
}

TEST_F(SessionListenerTest, AssignedPlayerAndStatusEventsChangeThePlayers)
{
    StartPlayerGame();
    // Gives player 1 a record, the condition for a status change to have somewhere to go.
    g_Rollback.players[1].status = "JOINED";
    SessionListener* listener = Rollback_GetListener();
    SessionEvent interrupted = Event(SESSION_EVENT_CONNECTION_INTERRUPTED);
    interrupted.u.interrupted.player = 1;
    listener->OnEvent(interrupted);
    EXPECT_EQ(g_Rollback.players[1].status, "INTERRUPTED");
    SessionEvent assigned = Event(SESSION_EVENT_SERVER_ASSIGNED_PLAYER);
    assigned.u.assigned.player_id = 1;
    assigned.u.assigned.num_players = 3;
    listener->OnEvent(assigned);
    EXPECT_TRUE(g_Rollback.connected);
    EXPECT_EQ(g_Rollback.localPlayer, 1);
    EXPECT_EQ(g_Rollback.numPlayers, 3);
    SessionEvent resumed = Event(SESSION_EVENT_CONNECTION_RESUMED);
    resumed.u.resumed.player = 2;
    listener->OnEvent(resumed);
    // Uses count because indexing the map would itself create the record whose absence is being
    // checked.
    EXPECT_EQ(g_Rollback.players.count(2), 0u) << "no record, no status";
}

TEST_F(SessionListenerTest, TheEventParameterOutlivesCollectionsUntilTheNextEvent)
{
    StartPlayerGame();
    // Compares addresses without following the pointer, so it can be asked about an object that
    // has already been freed.
    auto inTable = [](const VXObjectBase* object) {
        for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
            if (g_GC.table.objects[i] == object)
                return true;
        }
        return false;
    };
    auto collect = [] {
        // Collects up to the highest generation, so an object cannot survive merely by having been
        // promoted.
        GC_Collect(GC_GENERATIONS - 1);
        GC_WaitForThread();
    };
    Rollback_GetListener()->OnEvent(Event(SESSION_EVENT_GAME_FULL));
    // A plain pointer does not keep the struct alive. After this only eventParam does.
    VXObjectBase* first = g_Rollback.eventParam.obj;
    collect();
    EXPECT_TRUE(inTable(first));
    // Posting the next event replaces the parameter, and the first struct loses its last holder.
    Rollback_GetListener()->OnEvent(Event(SESSION_EVENT_LATENCY_TOO_HIGH));
    collect();
    EXPECT_FALSE(inTable(first));
    EXPECT_TRUE(inTable(g_Rollback.eventParam.obj));
}

TEST_F(SessionListenerTest, AStateLoadedWhileTheSessionHoldsItKeepsItsStructs)
{
    StartRooms({Managed("holder", {})}, {{Placed(0, 100001)}});
    BeginSession(1, true);
    Frame();
    const Val own = StructWith({{"hp", Real(100)}});
    SetVariable(Instance_FindById(100001), "own", own);
    SessionListener* listener = Rollback_GetListener();
    uint8_t* state = nullptr;
    uint8_t* list = nullptr;
    int32_t size = 0;
    int32_t listSize = 0;
    ASSERT_TRUE(listener->SaveGameState(&state, &size, &list, &listSize));
    // Changes the struct after the save, so the load has something to undo.
    SetVariable(own.v.obj, "hp", Real(1));

    ASSERT_TRUE(listener->LoadGameState(state, size, list, listSize));
    // The load restores the values into the struct that already exists. A new struct with equal
    // contents would break every other reference to the old one.
    EXPECT_EQ(Variable(Instance_FindById(100001), "own")->obj, own.v.obj);
    EXPECT_EQ(Variable(own.v.obj, "hp")->real, 100.0);
    // Both blocks come from the save call and go back through the listener, the state as well as
    // the instance list.
    listener->FreeBuffer(state);
    listener->FreeBuffer(list);
}

TEST_F(SessionListenerTest, LoggedStatesGoToTheConsoleAndWriteNoFile)
{
    StartRooms({Managed("ticker", {})}, {{Placed(0, 100001, 12, 34)}});
    BeginSession(1, true);
    Frame();
    uint8_t* state = nullptr;
    uint8_t* list = nullptr;
    int32_t size = 0;
    int32_t listSize = 0;
    SessionListener* listener = Rollback_GetListener();
    ASSERT_TRUE(listener->SaveGameState(&state, &size, &list, &listSize));
    // Removes the start-up lines, since the dump is expected at the very beginning of the text.
    consoles.debug.Clear();
    // The file name is passed but not used for writing, and the result is false.
    EXPECT_FALSE(listener->LogGameState("state-original.log", state, size));
    EXPECT_FALSE(std::filesystem::exists("state-original.log"));
    const std::string text = consoles.debug.Text();
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("--------------------------\n** state summary **\ncurrent frame: 1\n", 0), 0u) << text;
    EXPECT_NE(text.find("number of instances: 1\n- ticker, x: 12.000000, y: 34.000000\n"), std::string::npos);
    EXPECT_NE(text.find("random state:\nseed: "), std::string::npos);
    EXPECT_EQ(g_Rollback.session->stats.stateInstances, 1);
    listener->FreeBuffer(state);
    listener->FreeBuffer(list);
}

}  // namespace
