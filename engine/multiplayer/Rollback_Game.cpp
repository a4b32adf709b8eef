/*
 * Creates, queues, resets and ends rollback games through the shared g_Rollback record.
 * Rollback_CreateGame checks the request, picks a session type and starts a sync test or a
 * single-player session; both install Rollback_Frame as the frame override. Leaving only ends the
 * session: the driver's next frame calls Rollback_ResetGame, which clears the state and then makes
 * a queued game, if there is one. A create call that arrives between those two moments is stored
 * and not carried out at once.
 */
#include "multiplayer/Rollback_Game.h"

#include <string>

#include "Files/Base/Random_Draw.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Object/Instance.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Sprite/Sprite_Add.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/FrameState.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "multiplayer/Rollback_Frame.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_State.h"

namespace {

constexpr const char* kGameName = "lumbrix";
constexpr int32_t kMaxPlayers = 4;

void Announce(const char* line)
{
    g_pDebugConsole->Output("%s\n", line);
    if (g_Rollback.displayEvents)
        Rollback_DisplayEvent("%s", line);
}

// The pointer is stored in g_Rollback before the caller starts the session, because AddPlayer
// reads it from there.
RollbackSession* NewSession()
{
    auto* session = new RollbackSession{};
    RollbackSession_Init(session);
    g_Rollback.session = session;
    return session;
}

// A fresh record with a new sprite holding the placeholder avatar.
void SetUpPlayer(int32_t player, bool guest)
{
    // Player indices here start at 0, so the first record is named "player 0".
    PlayerInfo& info = g_Rollback.players[player];
    info.name = "player " + std::to_string(player);
    info.avatarUrl.clear();
    info.status = "JOINED";
    info.guest = guest;
    info.userId.clear();
    info.avatarSprite = Sprite_AddEmpty();
    Sprite_MakePlaceholder(info.avatarSprite);
}

void AddPlayer(int32_t player)
{
    int32_t handle = -1;
    // The back end's player numbers start at 1: index 0 becomes local player 1, index 2 becomes
    // remote player 3. The returned handle is not kept; the rest of the file goes by the index.
    RollbackSession_AddPlayer(g_Rollback.session, {player == 0 ? PLAYER_LOCAL : PLAYER_REMOTE, player + 1}, &handle);
}

// Once every player is made: a raise leaves a whole session behind.
void ReportRefusedPreferences(int32_t refusals)
{
    for (int32_t i = 0; i < refusals; ++i)
        Error_Print("rollback_create_game failed to set the default player preferences.");
}

void InstallFrameDriver()
{
    // From here on the runner's frames go through Rollback_Frame. The local player is index 0,
    // matching the one AddPlayer registers as local.
    Run_SetFrameOverride(Rollback_Frame);
    g_Rollback.localPlayer = 0;
}

void StartSyncTest(int32_t players)
{
    Announce("Starting in local synctest mode, all events will fire twice.");
    RollbackSession* session = NewSession();
    // The input size is fixed at this call, so the definitions must already be in place;
    // Rollback_CreateGame sees to that.
    RollbackSession_StartSyncTest(session, Rollback_GetListener(), kGameName, players, Rollback_GetInputSize(),
                                  g_Rollback.manualStart, g_Rollback.usePreferences);
    RollbackSession_SetRandomInput(session, g_Rollback.randomInput);
    InstallFrameDriver();
    Run_SetRollbackActive(true);
    const PlayerPrefs& prefs = g_Rollback.defaultPreferences;
    int32_t refusals = 0;
    for (int32_t i = 0; i < players; ++i) {
        SetUpPlayer(i, i != 0);
        AddPlayer(i);
        // Refusals are only counted inside the loop, so one refused player does not keep the later
        // ones from being set up.
        if (prefs.set && RollbackSession_SetPlayerPrefs(session, prefs.data, int32_t(prefs.size), i) != BACKEND_OK)
            ++refusals;
    }
    ReportRefusedPreferences(refusals);
}

// The rollback-active flag stays clear: managed instances are destroyed at once.
void StartSinglePlayer()
{
    Announce("Starting in single player mode.");
    RollbackSession* session = NewSession();
    RollbackSession_Start(session, Rollback_GetListener(), kGameName, 1, Rollback_GetInputSize(), 0, 0,
                          g_Rollback.manualStart, g_Rollback.usePreferences);
    InstallFrameDriver();
    SetUpPlayer(0, false);
    AddPlayer(0);
    const PlayerPrefs& prefs = g_Rollback.defaultPreferences;
    // Only the one local player exists here, so at most one refusal is reported.
    if (prefs.set && RollbackSession_SetLocalPrefs(session, prefs.data, int32_t(prefs.size)) != BACKEND_OK)
        ReportRefusedPreferences(1);
}

}  // namespace

void Rollback_BeginManaged()
{
    Rollback_ManagedObjects = true;
    CollisionTree_ExcludeManaged();
    g_Rollback.created = true;
    Random_SeedReadOnly = 1;
}

void Rollback_WarnUnmanagedCaller(VXObjectBase* caller)
{
    // A null caller, or one that is not an instance, gives no warning.
    const CInstance* instance = caller ? Instance_FromObject(caller) : nullptr;
    if (instance && !(instance->instanceFlags & INSTANCE_FLAG_MANAGED))
        g_pDebugConsole->Output("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
}

void Rollback_ReadApiEnv()
{
    const char* host = CommandLine_GetParameter("api_env");
    // An empty parameter leaves the current host unchanged.
    if (*host)
        g_Rollback.apiHost = host;
}

void Rollback_CreateGame(int32_t players, bool syncTest)
{
    // Checked before the queueing below, so a queued count is in range too and 0 stays free to
    // mean that no game is queued.
    if (players < 1 || players > kMaxPlayers) {
        Error_Print("rollback_create_game, number of players set to %d but must be in the range 1 to 4.", players);
        return;
    }
    if (g_Rollback.session && !g_Rollback.ended) {
        Error_Print("rollback_create_game: a rollback game already exists; call rollback_leave_game first.");
        return;
    }
    // The ended session is still waiting for its reset, so the request is only noted. A second
    // call before the reset replaces the first.
    if (g_Rollback.session) {
        g_Rollback.nextGamePlayers = players;
        g_Rollback.nextGameSyncTest = syncTest;
        return;
    }
    // The sync test wins over the count: 1 player with it is a sync test, 1 without is single
    // player, 2 without is peer to peer.
    g_Rollback.sessionType = syncTest ? SESSION_SYNC_TEST : players == 1 ? SESSION_SINGLE_PLAYER : SESSION_PEER_TO_PEER;
    // Size 0 means no list is defined. A list the script has defined is kept.
    if (Rollback_GetInputSize() == 0)
        Rollback_DefineDefaultInputs();
    if (g_Rollback.sessionType == SESSION_PEER_TO_PEER) {
        Error_Print("Multiplayer rollback is only supported in the tivraqn target.");
        return;
    }
    g_Rollback.numPlayers = players;
    if (syncTest)
        StartSyncTest(players);
    else
        StartSinglePlayer();
}

void Rollback_ResetGame()
{
    // These are copied out first because Rollback_ResetState clears the record that holds them.
    const int32_t players = g_Rollback.nextGamePlayers;
    const bool syncTest = g_Rollback.nextGameSyncTest;
    const bool usePreferences = g_Rollback.usePreferences;
    const PlayerPrefs preferences = g_Rollback.defaultPreferences;
    Rollback_ResetState();
    Run_SetFrameOverride(nullptr);
    Run_SetRollbackActive(false);
    // With no queued game the definitions go as well, so a later game starts from the defaults
    // unless the script defines its inputs again.
    if (players == 0) {
        Rollback_ResetInputs();
        return;
    }
    // Only the blocks are freed. The definitions and their size survive, so Rollback_CreateGame
    // below does not fall back to the defaults.
    Rollback_FreeInputBlocks();
    g_Rollback.usePreferences = usePreferences;
    g_Rollback.defaultPreferences = preferences;
    // The reset has lifted the managed-object rules, so they are set again before the queued game
    // is made.
    Rollback_BeginManaged();
    Rollback_CreateGame(players, syncTest);
}

void Rollback_JoinGame()
{
    Rollback_BeginManaged();
    g_pDebugConsole->Output("Warning: You can only join multiplayer games in the tivraqn target.\n");
}

void Rollback_LeaveGame()
{
    // The last of leave and create wins: a game asked for since the last ended goes too.
    g_Rollback.nextGamePlayers = 0;
    // The rules are lifted at once, while the session stays in place until the driver's next
    // frame. A leave called from within a step therefore returns into a session that still exists.
    Rollback_ManagedObjects = false;
    CollisionTree_IncludeManaged();
    Rollback_EndSession();
}

void Rollback_StartGame()
{
    // Does nothing without a session or once the game is running, so repeated calls are harmless.
    if (g_Rollback.session && !g_Rollback.running)
        RollbackSession_StartGame(g_Rollback.session);
}

bool Rollback_SyncOnFrame()
{
    // Without a session the answer is false. The flag is false here, whereas a room change passes
    // true.
    return g_Rollback.session && RollbackSession_SyncOnFrame(g_Rollback.session, false) == BACKEND_OK;
}
