/*
 * Answers script reads of a player's record or input. Both entry points first refuse when the game
 * is not running, leaving a null struct value, then take the given player id or look up the
 * caller's own. Info is filled into a new struct from the players map in g_Rollback, while input
 * is handed on to Rollback_GetInputStruct. The rule for a player's name is shared with the code
 * that creates the player objects.
 */
#include "multiplayer/Rollback_PlayerInfo.h"

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Platform/ErrorPrint.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_State.h"

namespace {

// A struct value with no object behind it.
void SetNoStruct(RValue* result)
{
    // The old value is released first, as the lines below overwrite its pointer.
    RValue_Free(result);
    result->obj = nullptr;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// On false the result is already set, so the caller has only to return.
bool RequireRunning(RValue* result, const char* message)
{
    if (g_Rollback.running)
        return true;
    Error_Print("%s", message);
    SetNoStruct(result);
    return false;
}

// The caller's "player_id" truncated toward zero; 0 after the report when it has none.
int32_t CallerPlayerId(VXObjectBase* caller, const char* builtin)
{
    const int32_t id = Variable_FindSlotId("player_id");
    RValue value;
    RValue_SetUnset(&value);
    if (!caller || id < 0 || !Variable_GetOnObject(caller, id, ARRAY_INDEX_NO_INDEX, &value, false, false) ||
        RValue_Kind(&value) == VALUE_UNSET) {
        Error_Print("Could not find player_id on this instance, you need to pass it in to %s().", builtin);
        return 0;
    }
    const auto player = int32_t(Real_ToInt64(RValue_GetReal(&value)));
    RValue_Free(&value);
    return player;
}

// A player without a record still gets every member: empty strings, sprite 0 and type "User",
// apart from the name, which Rollback_PlayerName decides.
void FillInfo(VXObjectBase* info, int32_t player)
{
    const auto found = g_Rollback.players.find(player);
    const PlayerInfo* record = found != g_Rollback.players.end() ? &found->second : nullptr;
    info->AddString("player_name", Rollback_PlayerName(player, record, Error_Print).c_str(), 0);
    info->AddString("player_avatar_url", record ? record->avatarUrl.c_str() : "", 0);
    info->AddReal("player_avatar_sprite", record ? record->avatarSprite : 0, 0);
    info->AddString("player_type", record && record->guest ? "Guest" : "User", 0);
    info->AddString("player_user_id", record ? record->userId.c_str() : "", 0);
}

void SetStruct(RValue* result, VXObjectBase* object)
{
    RValue_Free(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

}  // namespace

std::string Rollback_PlayerName(int32_t player, const PlayerInfo* info, RollbackReportFunction report)
{
    // A record's name is returned even when empty; only a missing record leads to the local name
    // or the report.
    if (info)
        return info->name;
    if (g_Rollback.numPlayers == 1 || g_Rollback.sessionType == SESSION_SYNC_TEST)
        return "local player " + std::to_string(player);
    report("Failed to get user info for player_id %d.", player);
    return "";
}

void Rollback_GetPlayerInfo(RValue* result, VXObjectBase* caller, std::optional<int32_t> player)
{
    if (!RequireRunning(result, "Do not read player info before the game has started. Call to rollback_get_info()."))
        return;
    const int32_t id = player ? *player : CallerPlayerId(caller, "rollback_get_info");
    VXObjectBase* info = Rollback_NewStruct();
    SetStruct(result, info);
    // The result already holds the new struct, so an id outside 0 to numPlayers - 1 leaves it
    // empty: with two players, 2 is refused.
    if (id < 0 || id >= g_Rollback.numPlayers) {
        Error_Print("Info player_id %d is out of range.", id);
        return;
    }
    FillInfo(info, id);
}

void Rollback_GetPlayerInput(RValue* result, VXObjectBase* caller, std::optional<int32_t> player)
{
    if (!RequireRunning(result, "Do not read player input before the game has started. Call to rollback_get_input()."))
        return;
    const int32_t id = player ? *player : CallerPlayerId(caller, "rollback_get_input");
    Rollback_GetInputStruct(result, id, g_Rollback.sessionType == SESSION_SYNC_TEST);
}
