/*
 * Turns the session's events into changes of g_Rollback and events for game code. OnEvent makes a
 * parameter struct, Describe logs the event, fills the struct and acts on the code, and the struct
 * is then posted unless Describe returns false. The assignment event must come before the running
 * event, because it supplies the local player number and player count from which Running builds
 * entries, input buffers and player objects. Running posts the start event itself. Codes that end
 * the session are still posted to the game afterwards.
 */
#include <cstring>

#include "Files/Base/Random.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Destroy.h"
#include "Files/Room/Room.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "multiplayer/RollbackRefCheck.h"
#include "multiplayer/Rollback_Frame.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_Listener.h"
#include "multiplayer/Rollback_State.h"

namespace {

// Both are numbers under EVENT_OTHER: the first is for the start of the game, the second for the
// session events that OnEvent posts.
constexpr int32_t kEventRollbackStart = 77;
constexpr int32_t kEventRollback = 78;

// A text field of an event, which a peer may have sent without its zero.
template <size_t N>
struct Text {
    // The array is one byte longer than the field, so a field filled to its last byte still ends.
    // A shorter text ends at its own zero.
    explicit Text(const char (&field)[N])
    {
        memcpy(text, field, N);
        text[N] = '\0';
    }
    char text[N + 1];
};

// Marks the player as present with no object yet. DisconnectPlayer relies on -1 to know that there
// is nothing to destroy.
void SetPlayerEntry(int32_t player)
{
    g_Rollback.playerObjects[player] = -1;
}

// The status is set even for a player without an entry.
void DisconnectPlayer(int32_t player)
{
    const auto entry = g_Rollback.playerObjects.find(player);
    if (entry != g_Rollback.playerObjects.end()) {
        if (entry->second != -1)
            Instance_Destroy(nullptr, nullptr, entry->second, true, false);
        g_Rollback.playerObjects.erase(entry);
    }
    Rollback_SetPlayerStatus(player, "DISCONNECTED");
}

// The wait of a time sync: the frames ahead at the game's speed, each frame
// at most as long as the game speed's pacing makes one.
void WaitFrames(int32_t framesAhead)
{
    // Without a positive speed there is no frame length to wait for, and the deadline is left
    // alone. The negated test also catches NaN.
    const double fps = GameSpeed_GetFPS();
    if (!(fps > 0.0))
        return;
    const auto product = int32_t(uint32_t(framesAhead) * 1000000u);
    // Being 3 frames ahead at 60 fps gives 3000000 / 60 = 50000 microseconds. When one frame would
    // last longer than the limit, each frame ahead counts as the limit instead.
    const double wait = 1000000.0 / fps <= GAME_SPEED_MAX_FRAME_MICROSECONDS
        ? double(product) / fps
        : double(product) / 1000000.0 * GAME_SPEED_MAX_FRAME_MICROSECONDS;
    Rollback_SetWaitDeadline(Timing_Microseconds() + int64_t(wait));
}

// Takes the player number and count from the server and hands the session the settings that were
// stored before it could use them.
void AssignedPlayer(const SessionEvent& event)
{
    Random_SetSeed(0);
    g_Rollback.localPlayer = event.u.assigned.player_id;
    g_Rollback.numPlayers = event.u.assigned.num_players;
    g_Rollback.connected = true;
    RollbackSession_SetFrameDelay(g_Rollback.session, g_Rollback.inputFrameDelay);
    RollbackSession_SetExtraLatency(g_Rollback.session, g_Rollback.extraNetworkLatency);
    const PlayerPrefs& prefs = g_Rollback.defaultPreferences;
    // Preferences are sent only when script code asked for them and a default value was actually
    // stored.
    if (g_Rollback.usePreferences && prefs.set)
        RollbackSession_SetLocalPrefs(g_Rollback.session, prefs.data, int32_t(prefs.size));
}

void Chat(const SessionEvent& event, VXObjectBase* param)
{
    const Text message(event.u.chat.text);
    const int32_t from = event.u.chat.from;
    const int32_t to = event.u.chat.to;
    // A recipient of -1 means everyone. The parameter struct carries that -1 on to the game
    // unchanged.
    if (to == -1) {
        g_pDebugConsole->Output("Received chat message from player %d to everyone: \"%s\".\n", from, message.text);
        if (g_Rollback.displayEvents)
            Rollback_DisplayEvent("Received chat message from player %d to everyone: \"%s\".", from, message.text);
    } else {
        g_pDebugConsole->Output("Received chat message from player %d to %d: \"%s\".\n", from, to, message.text);
        if (g_Rollback.displayEvents)
            Rollback_DisplayEvent("Received chat message from player %d to %d: \"%s\".", from, to, message.text);
    }
    param->AddString("message", message.text, 0);
    param->AddReal("from", from, 0);
    param->AddReal("to", to, 0);
}

// Gives the game the decoded preferences and keeps the raw record under the player's number, where
// a later event for the same player replaces it.
void Preferences(const SessionEvent& event, VXObjectBase* param)
{
    const int32_t player = event.u.preferences.player;
    g_pDebugConsole->Output("Preferences set for player %d.\n", player);
    PlayerPrefs record;
    const int32_t size = event.u.preferences.size;
    // The size comes with the event, so it is held between 0 and PLAYER_PREFS_SIZE: -5 becomes 0,
    // and anything above the limit becomes the limit.
    record.size = uint32_t(size < 0 ? 0 : size > PLAYER_PREFS_SIZE ? PLAYER_PREFS_SIZE : size);
    record.set = 1;
    memcpy(record.data, event.u.preferences.bytes, sizeof(record.data));
    RValue value;
    PlayerPrefs_ToValue(&record, &value);
    param->AddRValue("preferences", &value, 0);
    RValue_Free(&value);
    param->AddReal("player_id", player, 0);
    g_Rollback.playerPreferences[player] = record;
}

// The start of the game: the players' entries, the inputs, frame 0, the
// player objects and the start event.
void Running(VXObjectBase* param)
{
    g_pDebugConsole->Output("Game is running! You are player %u.\n", uint32_t(g_Rollback.localPlayer));
    SetPlayerEntry(g_Rollback.localPlayer);
    // In a sync test no entry depends on a connection event: every player from 0 to numPlayers - 1
    // gets one here. In other sessions the loop ends at once, and remote players have theirs from
    // the connected event.
    for (int32_t i = 0; g_Rollback.sessionType == SESSION_SYNC_TEST && i < g_Rollback.numPlayers; ++i)
        SetPlayerEntry(i);
    g_Rollback.running = true;
    Rollback_SetUpInputBuffers(g_Rollback.numPlayers);
    g_Rollback.currentFrame = 0;
    Run_SetFrameNumber(0);
    // Seeded again just before the player objects are made, so random numbers drawn since the
    // assignment do not affect what their events draw.
    Random_SetSeed(0);
    Rollback_CheckInstanceReferences();
    Rollback_CreatePlayerObjects();
    // Runs after the player objects are created, so the managed ones among them start at image 0
    // too. Deleted instances and those waiting for their destroy are skipped.
    for (CInstance* instance = Room_Current ? Room_Current->activeHead : nullptr; instance;
         instance = instance->nextInstance) {
        const uint32_t flags = instance->instanceFlags;
        if ((flags & INSTANCE_FLAG_MANAGED) && !(flags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED)))
            instance->imageIndex = 0.0f;
    }
    Rollback_RunStartEvent(param, true);
}

// The console line and the parameter members of the other codes; false for
// the codes that post no rollback event.
bool Describe(const SessionEvent& event, VXObjectBase* param)
{
    switch (event.code) {
    case SESSION_EVENT_CONNECTED_TO_PLAYER:
        g_pDebugConsole->Output("Connected to player %d.\n", event.u.connected.player);
        param->AddReal("player_id", event.u.connected.player, 0);
        SetPlayerEntry(event.u.connected.player);
        return true;
    case SESSION_EVENT_SYNCHRONIZING_WITH_PLAYER: {
        const auto& s = event.u.synchronizing;
        // Logged for the first step only, so the figure is one step's share: a total of 5 prints
        // 20%. A total of 0 prints 0 instead of dividing by it.
        if (s.count == 1)
            g_pDebugConsole->Output("Synchronizing with player %d, progress: %d%%\n", s.player,
                                    s.total ? 100 / s.total : 0);
        param->AddReal("player_id", s.player, 0);
        param->AddReal("count", s.count, 0);
        param->AddReal("total", s.total, 0);
        return true;
    }
    case SESSION_EVENT_SYNCHRONIZED_WITH_PLAYER:
        g_pDebugConsole->Output("Synchronized with player %d.\n", event.u.synchronized.player);
        param->AddReal("player_id", event.u.synchronized.player, 0);
        return true;
    case SESSION_EVENT_RUNNING:
        // False because Running has already posted the start event with this same struct.
        Running(param);
        return false;
    case SESSION_EVENT_DISCONNECTED_FROM_PLAYER:
        g_pDebugConsole->Output("Disconnected from player %u.\n", uint32_t(event.u.disconnected.player));
        param->AddReal("player_id", event.u.disconnected.player, 0);
        // Happens before OnEvent posts the event, so game code handling the disconnection no
        // longer finds the player's entry.
        DisconnectPlayer(event.u.disconnected.player);
        return true;
    case SESSION_EVENT_TIMESYNC:
        // Only sets the wait deadline; game code hears nothing of a time sync.
        WaitFrames(event.u.timesync.frames_ahead);
        return false;
    case SESSION_EVENT_CONNECTION_INTERRUPTED:
        g_pDebugConsole->Output("Connection to player %u interrupted, timeout: %d\n",
                                uint32_t(event.u.interrupted.player), event.u.interrupted.timeout);
        param->AddReal("player_id", event.u.interrupted.player, 0);
        param->AddReal("timeout", event.u.interrupted.timeout, 0);
        Rollback_SetPlayerStatus(event.u.interrupted.player, "INTERRUPTED");
        return true;
    case SESSION_EVENT_CONNECTION_RESUMED:
        g_pDebugConsole->Output("Connection to player %u resumed.\n", uint32_t(event.u.resumed.player));
        param->AddReal("player_id", event.u.resumed.player, 0);
        Rollback_SetPlayerStatus(event.u.resumed.player, "RESUMED");
        return true;
    case SESSION_EVENT_GAME_FULL:
        g_pDebugConsole->Output("Game is full!\n");
        // The session is ended first and the event posted after, so a handler runs with the ending
        // already done. The other codes that end the session keep this order.
        Rollback_EndSession();
        return true;
    case SESSION_EVENT_SERVER_ASSIGNED_PLAYER:
        g_pDebugConsole->Output("Server says you are player %d of total %d players.\n", event.u.assigned.player_id,
                                event.u.assigned.num_players);
        param->AddReal("player_id", event.u.assigned.player_id, 0);
        param->AddReal("num_players", event.u.assigned.num_players, 0);
        // Runs before the event is posted, so its handlers already see the new player number and
        // count.
        AssignedPlayer(event);
        return true;
    case SESSION_EVENT_CLIENT_VERSION_UNSUPPORTED:
        g_pDebugConsole->Output("Client version unsupported\n");
        Rollback_EndSession();
        return true;
    case SESSION_EVENT_UNSUPPORTED_PROTOCOL: {
        const Text error(event.u.unsupported_protocol.text);
        g_pDebugConsole->Output("Unsupported protocol version. Error: %s\n", error.text);
        Rollback_DisplayEvent("%s", error.text);
        Rollback_EndSession();
        return true;
    }
    case SESSION_EVENT_GAME_ENDED: {
        const Text error(event.u.game_ended.text);
        g_pDebugConsole->Output("The game has ended. Error: %s\n", error.text);
        Rollback_DisplayEvent("%s", error.text);
        // Of the codes that end the session, only this one also clears the managed-objects flag
        // and calls the collision tree.
        Rollback_ManagedObjects = false;
        CollisionTree_IncludeManaged();
        Rollback_EndSession();
        return true;
    }
    case SESSION_EVENT_CHAT:
        Chat(event, param);
        return true;
    case SESSION_EVENT_PREFERENCES:
        Preferences(event, param);
        return true;
    case SESSION_EVENT_LATENCY_TOO_HIGH:
        g_pDebugConsole->Output("Latency too high, not allowed to join game.\n");
        Rollback_EndSession();
        return true;
    // A code not listed is still posted, with an empty struct and the code in eventId.
    default:
        return true;
    }
}

}  // namespace

// Adds the start members to the caller's struct, so whatever it already holds is posted along with
// them.
void Rollback_RunStartEvent(VXObjectBase* param, bool firstStart)
{
    param->AddReal("num_players", g_Rollback.numPlayers, 0);
    param->AddReal("player_id", g_Rollback.localPlayer, 0);
    param->AddBool("first_start", firstStart, 0);
    // Replaces the code of an earlier session event, which handlers of the start would otherwise
    // still see.
    g_Rollback.eventId = 0;
    Rollback_SetEventParam(param);
    PerformEventForAll(EVENT_OTHER, kEventRollbackStart);
}

namespace Rollback {

bool LXSessionListener::OnEvent(const SessionEvent& event)
{
    // Held by nothing else while Describe runs game code (the player
    // objects' events), before it is the event's parameter.
    struct Kept {
        // The member is initialised before the constructor's body runs, so the struct exists when
        // it becomes a root. The destructor removes the root on both ways out of OnEvent.
        VXObjectBase* param = Rollback_NewStruct();
        Kept() { GC_AddRoot(param); }
        ~Kept() { GC_RemoveRoot(param); }
    } kept;
    if (!Describe(event, kept.param))
        return true;
    // The code and the parameter must both be in place before the event is performed, since
    // handlers run inside that call.
    g_Rollback.eventId = event.code;
    Rollback_SetEventParam(kept.param);
    PerformEventForAll(EVENT_OTHER, kEventRollback);
    return true;
}

}  // namespace Rollback
