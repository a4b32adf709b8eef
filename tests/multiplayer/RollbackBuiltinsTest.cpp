// The rollback builtins and variables through the builtin table: the
// family's order, the session each creation makes, the refusals once a game
// exists, the API host from the command line, leaving and the reset, what
// players' info, inputs and preferences give before and after the start, and
// their errors raised into a script's try.
#include <cstring>
#include <functional>
#include <memory>

#include "Files/Code/Code.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/JS/JSRuntime.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/Array.h"
#include "Files/Run/ErrorReport.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/MemoryManager.h"
#include "tests/multiplayer/RollbackSessionTestSupport.h"
#include "tests/support/BytecodeTestSupport.h"
#include "tests/support/FamilyOrder.h"

namespace {

using namespace rollbacksession;

// Index of the object "player", the first and only one that SetUp hands to StartRooms.
constexpr int32_t kPlayerObject = 0;

// The rows stand in the order of registration, which the first test compares with the builtin
// table. A builtin added, removed or moved there needs the same change here.
const FamilyRow kMultiplayerFamily[] = {
    {"rollback_use_manual_start", 0},
    {"rollback_chat", 2},
    {"rollback_use_player_prefs", 1},
    {"rollback_set_player_prefs", 1},
    {"rollback_get_player_prefs", 1},
    {"rollback_define_player", 1},
    {"rollback_define_input", 1},
    {"rollback_define_mock_input", 1},
    {"rollback_define_input_frame_delay", 1},
    {"rollback_define_extra_network_latency", 1},
    {"rollback_create_game", 1},
    {"rollback_join_game", 1},
    {"rollback_start_game", 1},
    {"rollback_leave_game", 1},
    {"rollback_get_input", 1},
    {"rollback_get_info", 1},
    {"rollback_use_random_input", 1},
    {"rollback_display_events", 1},
    {"rollback_sync_on_frame", 1},
};

// The program's arguments for one test.
class Arguments {
public:
    // The pointers are taken only after the texts have reached their final place in m_texts, since
    // a short string keeps its characters inside the string object. Swapping with the empty
    // members saves the globals before they are replaced.
    explicit Arguments(std::vector<std::string> arguments) : m_texts(std::move(arguments))
    {
        for (std::string& text : m_texts)
            m_pointers.push_back(text.data());
        std::swap(g_Arguments, m_savedArguments);
        std::swap(g_ArgumentCount, m_savedCount);
        g_Arguments = m_pointers.data();
        g_ArgumentCount = int32_t(m_pointers.size());
    }
    // Puts the program's own arguments back. The globals point into this object, so they must not
    // outlive it, and two of these alive together have to end in reverse order.
    ~Arguments()
    {
        g_Arguments = m_savedArguments;
        g_ArgumentCount = m_savedCount;
    }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
    char** m_savedArguments = nullptr;
    int32_t m_savedCount = 0;
};

class RollbackBuiltinsTest : public RollbackSessionTest {
protected:
    // The base fixture comes first, as the room is built on what it sets up. The room's object is
    // managed, so a rollback game has something to work on.
    void SetUp() override
    {
        RollbackSessionTest::SetUp();
        StartRooms({Managed("player", {})}, {{}});
    }

    // Reads without an instance and without an array index. The result keeps the type that the
    // builtin gave: the tests take frame numbers from v64 and the running flag from real.
    static Val Variable(const char* name)
    {
        Val value;
        Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), ARRAY_INDEX_NO_INDEX, &value.v);
        return value;
    }

    // Gives the player records in the container's order, with guests marked, so that a single
    // comparison covers number, names and kind: "player 0", "player 1 (guest)".
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& [player, info] : g_Rollback.players)
            names.push_back(info.name + (info.guest ? " (guest)" : ""));
        return names;
    }
};

TEST_F(RollbackBuiltinsTest, TheFamilyRegistersItsRowsInOrder)
{
    EXPECT_TRUE(RegisteredInOrder(kMultiplayerFamily));
}

TEST_F(RollbackBuiltinsTest, CreationChoosesTheSessionFromThePlayersAndTheSyncTestFlag)
{
    // An empty list of players means that no session is expected, and an empty line means that the
    // console is not checked.
    struct Case {
        std::vector<Val> args;
        SessionType type;
        std::vector<std::string> players;
        std::string error;
        std::string line;
    };
    // With one argument the sync test is on, so three players give one local player and two
    // guests. With the flag off, one player gives a single-player session, while two choose peer
    // to peer, which this target reports as unsupported: the type stays set but there is neither
    // session nor player. Counts of 0 and 5 fall outside the range and leave the type at none.
    const std::vector<Case> cases = {
        {{Real(1)},
         SESSION_SYNC_TEST,
         {"player 0"},
         "",
         "Starting in local synctest mode, all events will fire twice.\n"},
        {{Real(1), Bool(false)}, SESSION_SINGLE_PLAYER, {"player 0"}, "", "Starting in single player mode.\n"},
        {{Real(2), Bool(false)},
         SESSION_PEER_TO_PEER,
         {},
         "Multiplayer rollback is only supported in the tivraqn target.",
         ""},
        {{Real(3)},
         SESSION_SYNC_TEST,
         {"player 0", "player 1 (guest)", "player 2 (guest)"},
         "",
         "Starting in local synctest mode, all events will fire twice.\n"},
        {{Real(0)},
         SESSION_NONE,
         {},
         "rollback_create_game, number of players set to 0 but must be in the range 1 to 4.",
         ""},
        {{Real(5)},
         SESSION_NONE,
         {},
         "rollback_create_game, number of players set to 5 but must be in the range 1 to 4.",
         ""},
    };
    for (const Case& c : cases) {
        const std::string label = "players " + std::to_string(Number(c.args[0])) + " with " +
            std::to_string(c.args.size()) + " arguments";
        // Each case starts as if no game had been made. The inputs are reset too, because the
        // check of the input size below must see only what this creation defined.
        Rollback_ResetState();
        Run_SetFrameOverride(nullptr);
        Run_SetRollbackActive(false);
        Rollback_ResetInputs();
        errors.Clear();
        consoles.debug.Clear();
        Call("rollback_create_game", c.args);
        EXPECT_EQ(errors.Last(), c.error) << label;
        EXPECT_EQ(g_Rollback.sessionType, c.type) << label;
        EXPECT_EQ(g_Rollback.session != nullptr, !c.players.empty()) << label;
        EXPECT_EQ(Names(), c.players) << label;
        // These hold for the refused creations as well: after a wrong number of players the game
        // still counts as created, its objects as managed and the random seed as read-only.
        EXPECT_TRUE(g_Rollback.created) << label;
        EXPECT_TRUE(Rollback_ManagedObjects) << label;
        EXPECT_EQ(Random_SeedReadOnly, 1) << label;
        // Checked before any frame has run: of these sessions only the sync test has roll-back
        // active straight after the creation.
        EXPECT_EQ(Run_IsRollbackActive(), c.type == SESSION_SYNC_TEST) << label;
        if (!c.line.empty()) {
            EXPECT_EQ(consoles.debug.Count(c.line), 1) << label;
        }
        // The default inputs are defined once the number of players is accepted, so they exist
        // even where the peer-to-peer session could not be made, and are missing for 0 and 5
        // players.
        EXPECT_EQ(Rollback_GetInputSize() > 0, c.type != SESSION_NONE) << label << ": the default inputs";
        for (const auto& [player, info] : g_Rollback.players) {
            EXPECT_EQ(info.status, "JOINED");
            EXPECT_NE(Sprite_Get(info.avatarSprite), nullptr) << "a new sprite for every record";
        }
    }
}

TEST_F(RollbackBuiltinsTest, OnceAGameIsJoinedTheDefinitionsAreRefused)
{
    // Joining makes no session in this target and only warns, yet it counts as a join from then
    // on. That is enough for the definitions below to be refused.
    EXPECT_EQ(Call("rollback_join_game").Kind(), VALUE_BOOL);
    EXPECT_EQ(consoles.debug.Count("Warning: You can only join multiplayer games in the tivraqn target.\n"), 1);
    EXPECT_EQ(g_Rollback.session, nullptr);
    Val definition = NewStruct();
    definition.v.obj->AddReal("jump", 32, 0);
    const std::vector<std::pair<const char*, std::vector<Val>>> refused = {
        {"rollback_use_manual_start", {}},
        {"rollback_use_player_prefs", {}},
        {"rollback_define_input", {definition}},
        {"rollback_define_mock_input", {Real(1), definition}},
        {"rollback_define_player", {Real(kPlayerObject + 1)}},
    };
    for (const auto& [name, args] : refused) {
        errors.Clear();
        Call(name, args);
        EXPECT_EQ(errors.Last(),
                  std::string(name) + " must be called before rollback_create_game and rollback_join_game.");
    }
    // The refused calls must not have taken effect in part: both flags are still off, and no input
    // was defined, neither by the calls nor by the join.
    EXPECT_FALSE(g_Rollback.manualStart);
    EXPECT_FALSE(g_Rollback.usePreferences);
    EXPECT_EQ(Rollback_GetInputSize(), 0);
}

TEST_F(RollbackBuiltinsTest, DefiningThePlayerAgainWithTheSameObjectMayChangeTheLayer)
{
    // The first definition comes before the creation and fixes the object. Afterwards only a call
    // with that same object passes, and it may still move the player to another layer.
    Call("rollback_define_player", {Real(kPlayerObject), Str("Front")});
    Call("rollback_create_game", {Real(1)});
    errors.Clear();
    Call("rollback_define_player", {Real(kPlayerObject), Str("Back")});
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
    EXPECT_EQ(g_Rollback.playerLayer, "Back");
    // A number in place of the layer is ignored rather than turned into text, so the layer from
    // the call before remains.
    Call("rollback_define_player", {Real(kPlayerObject), Real(7)});
    EXPECT_EQ(g_Rollback.playerLayer, "Back") << "only a text names a layer";
}

TEST_F(RollbackBuiltinsTest, TheApiServerTakesTheFirstArgumentAfterTheProgramThatBeginsWithTheKey)
{
    {
        // The entry at index 0 is the program and is skipped although it fits. The next begins
        // with the key, whatever follows it before the equals sign, and gives "a"; the search ends
        // there and does not reach "b".
        Arguments arguments({"api_env=program", "api_envX=a", "api_env=b"});
        EXPECT_EQ(Text(Variable("rollback_api_server")), "https://a");
    }
    // The first read leaves the host it found in the state, so the default has to be put back
    // before the second part.
    g_Rollback.apiHost = ROLLBACK_DEFAULT_API_HOST;
    // Neither argument counts: the first has no equals sign and so no value, the second begins
    // with a dash instead of the key. The default host is left.
    Arguments none({"runner", "api_env", "-api_env=c"});
    EXPECT_EQ(Text(Variable("rollback_api_server")), std::string("https://") + ROLLBACK_DEFAULT_API_HOST);
}

TEST_F(RollbackBuiltinsTest, LeavingEndsTheSessionAndTheNextFrameResetsItForANewOne)
{
    // Without a session there is no confirmed frame, which reads as -1.
    EXPECT_EQ(Variable("rollback_confirmed_frame").v.v64, -1);
    Call("rollback_create_game", {Real(2)});
    Frame();
    EXPECT_TRUE(Variable("rollback_game_running").v.real != 0.0);
    EXPECT_EQ(Variable("rollback_current_frame").v.v64, 1);
    Call("rollback_leave_game");
    // Leaving ends the management of objects at once, but the state itself is reset only in the
    // next frame. The console is cleared in between so that the text of that one frame can be
    // compared whole.
    EXPECT_FALSE(Rollback_ManagedObjects);
    consoles.debug.Clear();
    Frame();
    EXPECT_EQ(consoles.debug.Text(), "Resetting the game state\n");
    EXPECT_EQ(Variable("rollback_game_running").Kind(), VALUE_BOOL);
    EXPECT_EQ(Variable("rollback_game_running").v.real, 0.0);
    EXPECT_EQ(Variable("rollback_confirmed_frame").v.v64, -1);
    // A session of another kind can follow in the same run, which shows that nothing of the old
    // one blocks the creation.
    Call("rollback_create_game", {Real(1), Bool(false)});
    Frame();
    EXPECT_EQ(g_Rollback.sessionType, SESSION_SINGLE_PLAYER);
    EXPECT_TRUE(g_Rollback.running);
}

TEST_F(RollbackBuiltinsTest, PlayersCannotBeReadBeforeTheStartNorWithoutAnId)
{
    // With a manual start the creation leaves the game waiting, which gives the test a time when
    // the players exist but may not be read.
    Call("rollback_use_manual_start");
    Call("rollback_create_game", {Real(2)});
    const std::vector<std::pair<const char*, std::string>> early = {
        {"rollback_get_info", "Do not read player info before the game has started. Call to rollback_get_info()."},
        {"rollback_get_input", "Do not read player input before the game has started. Call to rollback_get_input()."},
    };
    for (const auto& [name, message] : early) {
        errors.Clear();
        const Val result = Call(name, {Real(0)});
        EXPECT_EQ(errors.Last(), message);
        // A refused read still gives a value of object kind, but with a null pointer, so code that
        // uses the result has to check the pointer and not only the kind.
        EXPECT_EQ(result.Kind(), VALUE_OBJECT);
        EXPECT_EQ(result.v.obj, nullptr) << name;
    }
    Call("rollback_start_game");
    // The start only asks for the game to run; it is running after the next frame.
    Frame();
    ASSERT_TRUE(g_Rollback.running);

    // Without a "player_id" the read is reported and, where the report
    // returns, goes on with player 0.
    CInstance* caller = Room_Current->CreateInstance(0, 0, 0, kPlayerObject);
    for (const char* name : {"rollback_get_info", "rollback_get_input"}) {
        errors.Clear();
        const Val read = CallOn(caller, caller, name);
        EXPECT_EQ(
            errors.Messages(),
            std::vector<std::string>{
                std::string("Could not find player_id on this instance, you need to pass it in to ") + name + "()."});
        ASSERT_EQ(read.Kind(), VALUE_OBJECT) << name;
        ASSERT_NE(read.v.obj, nullptr) << name;
    }
    const Val first = CallOn(caller, caller, "rollback_get_info");
    EXPECT_EQ(TextOf(VXObjectBase_GetMemberByName(first.v.obj, "player_name")), "player 0");
    // The fraction is cut off, not rounded: 1.9 means player 1. Rounded to 2 it would be out of
    // range in a game of two, as the last call shows.
    SetVariable(caller, "player_id", Real(1.9));
    errors.Clear();
    const Val info = CallOn(caller, caller, "rollback_get_info");
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    EXPECT_EQ(TextOf(VXObjectBase_GetMemberByName(info.v.obj, "player_name")), "player 1");
    EXPECT_EQ(TextOf(VXObjectBase_GetMemberByName(info.v.obj, "player_type")), "Guest");
    Call("rollback_get_info", {Real(2)});
    EXPECT_EQ(errors.Last(), "Info player_id 2 is out of range.");
}

TEST_F(RollbackBuiltinsTest, PreferencesAreUndefinedUntilAnnounced)
{
    Call("rollback_use_player_prefs");
    Call("rollback_create_game", {Real(2)});
    // No preferences have been set for any player yet. The answer is undefined and not an error,
    // which the empty list of messages at the end confirms.
    EXPECT_EQ(Call("rollback_get_player_prefs", {Real(0)}).Kind(), VALUE_UNDEFINED);
    Val prefs = NewStruct();
    prefs.v.obj->AddReal("colour", 3, 0);
    Call("rollback_set_player_prefs", {prefs});
    // Without an argument the call reads the local player's preferences. The set reached only that
    // player, so the guest with id 1 still has none.
    const Val mine = Call("rollback_get_player_prefs");
    ASSERT_EQ(mine.Kind(), VALUE_OBJECT);
    EXPECT_EQ(NumberOf(VXObjectBase_GetMemberByName(mine.v.obj, "colour")), 3);
    EXPECT_EQ(Call("rollback_get_player_prefs", {Real(1)}).Kind(), VALUE_UNDEFINED) << "never announced";
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
}

TEST_F(RollbackBuiltinsTest, PreferencesTooLongForTheirRecordAreRefusedAndTheDefaultsKeepTheirValue)
{
    // The text alone is as long as the whole record, which leaves no room for anything stored
    // around it.
    const Val tooLong = Str(std::string(PLAYER_PREFS_SIZE, 'p').c_str());
    // As a default, preferences that do not fit are dropped without a report and stay unset; the
    // same text given to rollback_set_player_prefs below is reported.
    Call("rollback_use_player_prefs", {tooLong});
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{});
    EXPECT_EQ(g_Rollback.defaultPreferences.set, 0);
    // A value that fits, stored before the one that does not: the refused call must leave this 7
    // in place instead of clearing it or writing part of the text.
    Call("rollback_set_player_prefs", {Real(7)});
    Call("rollback_set_player_prefs", {tooLong});
    EXPECT_EQ(errors.Messages(), std::vector<std::string>{"rollback_set_player_prefs failed to set the preferences."});
    Call("rollback_create_game", {Real(1)});
    EXPECT_EQ(Number(Call("rollback_get_player_prefs")), 7) << "the defaults, given to the back end at the creation";
}

// Preferences used before rollback_use_player_prefs are reported and, where
// the report returns, the call goes on.
TEST_F(RollbackBuiltinsTest, PreferencesBeforeTheirUseAreReportedAndTheCallGoesOn)
{
    Call("rollback_set_player_prefs", {Real(5)});
    EXPECT_NE(g_Rollback.defaultPreferences.set, 0) << "the set goes on to store the defaults";
    // The value 5 is stored only as a default, and no game has been created that could hand it to
    // a player, so the read finds nothing.
    EXPECT_EQ(Call("rollback_get_player_prefs").Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"rollback_use_player_prefs must be called before rollback_set_player_prefs.",
                                        "rollback_use_player_prefs must be called before rollback_get_player_prefs."}));
    EXPECT_EQ(consoles.error.Text(), "");
}

// try { <call> } catch (e) { return e }: the value the catch returns, or 0
// when the call raised nothing.
std::unique_ptr<CCode> TryCatching(const std::string& call)
{
    // The hook gets the address of the label "caught" before the given call runs. The call has to
    // leave exactly one value, which popz drops. Without an error the code unhooks and returns 0;
    // with one, execution continues at the label, where the raised value lies on the stack, and
    // after the cleanup ret.v returns it.
    const std::vector<uint32_t> assembled = Assemble("push.i -1\nconv.i.v\npush.i @caught\nconv.i.v\n"
                                                     "call @@try_hook@@ 2\npopz.v\n" +
                                                     call +
                                                     "\npopz.v\ncall @@try_unhook@@ 0\npopz.v\n"
                                                     "push.d 0\nconv.d.v\nret.v\n"
                                                     "caught:\ncall @@finish_catch@@ 0\npopz.v\n"
                                                     "call @@try_unhook@@ 0\npopz.v\nret.v\n");
    const size_t bytes = 4 * assembled.size();
    // The words are copied because the vector ends with this function while the code object lives
    // on. With ownsCode set the buffer belongs to the VMBuffer, so it is not freed here.
    auto* words = static_cast<uint8_t*>(LX_ALLOC(bytes, false));
    memcpy(words, assembled.data(), bytes);
    auto code = std::make_unique<CCode>(0, 0);
    code->bytecode = new VMBuffer(words, int32_t(bytes), 0, 0);
    code->bytecode->ownsCode = true;
    code->name = "rollback_try";
    return code;
}

// Errors raise script exceptions while alive, as the runner's error report does.
struct RaisedErrors {
    // Tied to a scope so that errors raise exceptions only while the script runs. Outside it a
    // report returns to its caller, which other steps of these tests rely on.
    RaisedErrors() { ErrorReport_Init(); }
    ~RaisedErrors() { Error_SetReportFunction(nullptr); }
};

// The message a script's catch got; "" when nothing was raised.
std::string CaughtBy(CInstance* self, const std::string& call)
{
    const std::unique_ptr<CCode> code = TryCatching(call);
    Val result;
    {
        // The inner scope ends right after the run, so that the rest of this function works
        // without the raising report.
        RaisedErrors raised;
        VM_Exec(code.get(), self, self, &result.v, nullptr, 0, nullptr);
    }
    // The caught value is the result's now.
    RValue_Free(&g_ExceptionValue);
    // The global must not go on referring to a value that has just been released, or the next run
    // would find it there.
    RValue_SetUndefined(&g_ExceptionValue);
    // The 0 of a run without an error is a number, not an object, and so becomes the empty string.
    if (result.Kind() != VALUE_OBJECT || !result.v.obj)
        return "";
    return TextOf(VXObjectBase_FindMemberByName(result.v.obj, "message"));
}

// Each report of a rollback builtin is an error a script's try catches;
// the game then goes on, a game whose default preferences the back end
// refused with every player made.
TEST_F(RollbackBuiltinsTest, TheReportsOfTheBuiltinsAreCaughtByAScriptsTry)
{
    int32_t id = -1;
    // The script runtime's builtins stay registered for the whole process, so they are added only
    // if no earlier test has done it.
    if (!Function_Find("@@try_hook@@", &id))
        JSRuntime_RegisterBuiltins();
    CInstance* caller = Room_Current->CreateInstance(0, 0, 0, kPlayerObject);
    struct Case {
        const char* call;
        std::function<void()> before;
        const char* message;
    };
    // Two players in a local sync test with one frame played, which is what the reads need to get
    // past the check for a started game.
    const auto running = [] {
        Call("rollback_create_game", {Real(2)});
        Frame();
    };
    // Builds by hand a state in which two players are counted but only player 0 has a record. Id 1
    // then passes the range check and fails at the lookup, which gives a message of its own.
    const auto peerWithoutRecord = [] {
        g_Rollback.running = true;
        g_Rollback.numPlayers = 2;
        g_Rollback.sessionType = SESSION_PEER_TO_PEER;
        g_Rollback.players[0].name = "first";
    };
    // The calls are assembler text: an argument is pushed as a double and converted to a variant
    // first, and the number after the name is the count of arguments.
    const Case cases[] = {
        {"call rollback_set_player_prefs 0", nullptr,
         "rollback_use_player_prefs must be called before rollback_set_player_prefs."},
        {"call rollback_get_player_prefs 0", nullptr,
         "rollback_use_player_prefs must be called before rollback_get_player_prefs."},
        {"push.d 5\nconv.d.v\ncall rollback_get_input 1", running, "Input player_id 5 is out of range."},
        {"call rollback_get_input 0", running,
         "Could not find player_id on this instance, you need to pass it in to rollback_get_input()."},
        {"call rollback_get_info 0", running,
         "Could not find player_id on this instance, you need to pass it in to rollback_get_info()."},
        {"push.d 1\nconv.d.v\ncall rollback_get_info 1", peerWithoutRecord, "Failed to get user info for player_id 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // A case given as nullptr has an empty function, which must not be called.
        if (c.before)
            c.before();
        EXPECT_EQ(CaughtBy(caller, c.call), c.message);
        Rollback_ResetState();
        // The reset is followed by a completely new state, because a case may have set fields by
        // hand. With the frame override removed as well, the next case starts without a game.
        g_Rollback = RollbackState{};
        Run_SetFrameOverride(nullptr);
    }

    // Where the report returns, the defaults are stored; the back end refuses them.
    Call("rollback_set_player_prefs", {Real(5)});
    ASSERT_NE(g_Rollback.defaultPreferences.set, 0);
    // Arguments are pushed last first: 1 is the sync test flag and 3 the number of players, hence
    // the three records expected next.
    EXPECT_EQ(CaughtBy(caller, "push.d 1\nconv.d.v\npush.d 3\nconv.d.v\ncall rollback_create_game 2"),
              "rollback_create_game failed to set the default player preferences.");
    EXPECT_EQ(g_Rollback.players.size(), 3u) << "every player made before the report";
    EXPECT_NE(g_Rollback.session, nullptr);
    // An empty message means that leaving raised nothing, so the game made before the report can
    // be ended in the ordinary way.
    EXPECT_EQ(CaughtBy(caller, "call rollback_leave_game 0"), "");
}

}  // namespace
