/*
 * Keeps the rollback settings of script code in g_Rollback and hands some of them to the session.
 * Setup calls pass through Rollback_BeforeCreation, which reports an error and turns them away
 * once a game is created. Frame delay, latency and random input are stored first and forwarded
 * only if a session exists, so an early call is not lost.
 */
#include "multiplayer/Rollback_Define.h"

#include "Platform/ErrorPrint.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_State.h"

namespace {

VXObjectBase* StructOf(const RValue* value)
{
    return value && RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

}  // namespace

bool Rollback_BeforeCreation(const char* builtin)
{
    if (!g_Rollback.created)
        return true;
    Error_Print("%s must be called before rollback_create_game and rollback_join_game.", builtin);
    return false;
}

void Rollback_UseManualStart()
{
    if (Rollback_BeforeCreation("rollback_use_manual_start"))
        g_Rollback.manualStart = true;
}

void Rollback_UsePlayerPrefs(const RValue* defaults)
{
    if (!Rollback_BeforeCreation("rollback_use_player_prefs"))
        return;
    g_Rollback.usePreferences = true;
    // Without a value, the default preferences set earlier stay as they are.
    if (defaults)
        PlayerPrefs_FromValue(&g_Rollback.defaultPreferences, defaults);
}

void Rollback_DefinePlayer(int32_t objectIndex, const char* layer)
{
    // The index is compared first, so repeating the defined one prints no error. With object 5
    // defined and a game created, 5 passes and may still change the layer, while 7 is refused and
    // leaves both settings alone.
    if (g_Rollback.created && objectIndex != g_Rollback.playerObject &&
        !Rollback_BeforeCreation("rollback_define_player"))
        return;
    if (layer)
        g_Rollback.playerLayer = layer;
    g_Rollback.playerObject = objectIndex;
}

void Rollback_DefineInputs(const RValue* definition)
{
    if (!Rollback_BeforeCreation("rollback_define_input"))
        return;
    if (VXObjectBase* object = StructOf(definition))
        Rollback_DefineInput(object);
}

void Rollback_DefineMockInputs(int32_t player, const RValue* definition)
{
    if (VXObjectBase* object = StructOf(definition))
        Rollback_DefineMockInput(player, object);
}

void Rollback_SetInputFrameDelay(int32_t frames)
{
    g_Rollback.inputFrameDelay = frames;
    if (g_Rollback.session)
        RollbackSession_SetFrameDelay(g_Rollback.session, frames);
}

void Rollback_SetExtraNetworkLatency(int32_t milliseconds)
{
    g_Rollback.extraNetworkLatency = milliseconds;
    if (g_Rollback.session)
        RollbackSession_SetExtraLatency(g_Rollback.session, milliseconds);
}

void Rollback_SetRandomInput(bool random)
{
    g_Rollback.randomInput = random;
    if (g_Rollback.session)
        RollbackSession_SetRandomInput(g_Rollback.session, random);
}

void Rollback_SetDisplayEvents(bool display)
{
    g_Rollback.displayEvents = display;
}

bool Rollback_ChatAllowed()
{
    // Only a peer-to-peer session has to wait for connected, which is set when the server assigns
    // the player number.
    if (g_Rollback.sessionType != SESSION_PEER_TO_PEER || g_Rollback.connected)
        return true;
    Error_Print("Could not call rollback_chat before fully connected to the game. Try waiting for the "
                "rollback_game_info event.");
    return false;
}
