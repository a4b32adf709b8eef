/*
 * Puts one instance of the defined player object into the current room for each entry of the
 * player-objects map. The object and the layer are checked before the loop, so a failure there
 * creates nothing. Each new instance then has its id written back to the map, gets its player's
 * variables, and runs its pre-create and create events.
 */
#include <string>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "multiplayer/Rollback_Listener.h"
#include "multiplayer/Rollback_PlayerInfo.h"
#include "multiplayer/Rollback_Report.h"
#include "multiplayer/Rollback_State.h"

namespace {

// Sets the same members, with the same names and defaults, as the struct of rollback_get_info, so
// the two should change together, and adds the id, the local flag and the preferences.
// Rollback_Report is passed so that a missing record does not raise halfway through the creation.
void SetPlayerVariables(CInstance* instance, int32_t player)
{
    const auto found = g_Rollback.players.find(player);
    const PlayerInfo* info = found != g_Rollback.players.end() ? &found->second : nullptr;
    instance->AddString("player_name", Rollback_PlayerName(player, info, Rollback_Report).c_str(), 0);
    instance->AddReal("player_id", player, 0);
    instance->AddBool("player_local", player == g_Rollback.localPlayer, 0);
    instance->AddString("player_avatar_url", info ? info->avatarUrl.c_str() : "", 0);
    instance->AddReal("player_avatar_sprite", info ? info->avatarSprite : 0, 0);
    instance->AddString("player_type", info && info->guest ? "Guest" : "User", 0);
    instance->AddString("player_user_id", info ? info->userId.c_str() : "", 0);
    RValue prefs;
    // Stays undefined when the player has no stored preferences.
    RValue_SetUndefined(&prefs);
    const auto stored = g_Rollback.playerPreferences.find(player);
    if (stored != g_Rollback.playerPreferences.end() && stored->second.set)
        PlayerPrefs_ToValue(&stored->second, &prefs);
    instance->AddRValue("player_prefs", &prefs, 0);
    RValue_Free(&prefs);
}

CLayer* PlayerLayer()
{
    const std::string& name = g_Rollback.playerLayer;
    return Room_Current ? Layer_FindByName(Room_Current, name.empty() ? "Instances" : name.c_str()) : nullptr;
}

}  // namespace

void Rollback_CreatePlayerObjects()
{
    g_pDebugConsole->Output("Creating %d player objects in room.\n", int32_t(g_Rollback.playerObjects.size()));
    const int32_t object = g_Rollback.playerObject;
    if (object == -1) {
        g_pDebugConsole->Output("If player objects are created manually, make sure they are managed or multiplayer "
                                "may not work correctly.\n");
        return;
    }
    if (!Object_Exists(object)) {
        g_pDebugConsole->Output("Could not find the provided player object: %d.\n", object);
        return;
    }
    CLayer* layer = PlayerLayer();
    if (!layer) {
        Error_Print("Could not get the layer to create players. You should pass layer name to the "
                    "rollback_define_player function or create Instances layer.");
        return;
    }
    for (auto& [player, instanceId] : g_Rollback.playerObjects) {
        CInstance* instance = Room_Current->AddInstanceOnLayer(0.0f, 0.0f, layer, object);
        // Only reported: an unmanaged instance is kept and set up like the others.
        if (!(instance->instanceFlags & INSTANCE_FLAG_MANAGED))
            Rollback_Report("Player objects must be managed when running multiplayer games.");
        // The loop holds a reference, so this updates the map entry itself.
        instanceId = instance->id;
        // Before the events, so that their code can already read player_id and the rest.
        SetPlayerVariables(instance, player);
        PerformOwnEvent(instance, instance, EVENT_PRE_CREATE, 0);
        PerformOwnEvent(instance, instance, EVENT_CREATE, 0);
        instance->instanceFlags |= INSTANCE_FLAG_CREATED;
    }
}
