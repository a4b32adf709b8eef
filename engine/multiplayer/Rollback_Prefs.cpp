// The players' preferences as script code sets and reads them.
#include "Platform/ErrorPrint.h"
#include "multiplayer/Rollback_PlayerInfo.h"
#include "multiplayer/Rollback_State.h"

namespace {

constexpr const char* kSetFailed = "rollback_set_player_prefs failed to set the preferences.";

void WarnUnlessInUse(const char* builtin)
{
    if (!g_Rollback.usePreferences)
        Error_Print("rollback_use_player_prefs must be called before %s.", builtin);
}

// Before a session takes preferences they wait as the defaults.
bool SessionTakesPreferences()
{
    if (!g_Rollback.session)
        return false;
    // Only a peer-to-peer session has to be connected first; the other types take preferences as
    // soon as the session exists.
    return g_Rollback.sessionType != SESSION_PEER_TO_PEER || g_Rollback.connected;
}

}  // namespace

void Rollback_SetPlayerPrefs(const RValue* value)
{
    WarnUnlessInUse("rollback_set_player_prefs");
    if (g_Rollback.running) {
        Error_Print("rollback_set_player_prefs has to be called before rollback_start_game.");
        return;
    }
    PlayerPrefs prefs;
    // Converted before the destination is chosen, so a value that cannot be converted changes
    // neither the defaults nor what the session holds.
    if (!PlayerPrefs_FromValue(&prefs, value)) {
        Error_Print("%s", kSetFailed);
        return;
    }
    if (!SessionTakesPreferences()) {
        g_Rollback.defaultPreferences = prefs;
        return;
    }
    if (RollbackSession_SetLocalPrefs(g_Rollback.session, prefs.data, int32_t(prefs.size)) != BACKEND_OK)
        Error_Print("%s", kSetFailed);
}

void Rollback_GetPlayerPrefs(RValue* result, std::optional<int32_t> player)
{
    WarnUnlessInUse("rollback_get_player_prefs");
    // Undefined from the start, so a player with nothing stored reads as undefined.
    RValue_Free(result);
    RValue_SetUndefined(result);
    const int32_t id = player ? *player : g_Rollback.localPlayer;
    const PlayerPrefs& defaults = g_Rollback.defaultPreferences;
    // The mirror of the setter: until the peers are connected it keeps the local player's
    // preferences as the defaults, so they are read from there. Once connected, or for another
    // player, the stored map answers.
    if (g_Rollback.sessionType == SESSION_PEER_TO_PEER && !g_Rollback.connected && id == g_Rollback.localPlayer &&
        defaults.set) {
        PlayerPrefs_ToValue(&defaults, result);
        return;
    }
    const auto stored = g_Rollback.playerPreferences.find(id);
    if (stored != g_Rollback.playerPreferences.end() && stored->second.set)
        PlayerPrefs_ToValue(&stored->second, result);
}
