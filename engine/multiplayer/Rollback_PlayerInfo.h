// What script code reads of the players: their records as info structs, their
// inputs, and their preferences. Reading before the game runs is refused.
// Without a player id the calling instance's "player_id" names the player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Files/Code/Value/RValue.h"

struct PlayerInfo;
class VXObjectBase;

// How a caller reports: the error report inside a builtin, the error console
// where a raise would leave work half done.
using RollbackReportFunction = void (*)(const char* format, ...);

// The record's name; without a record a local session names the player
// "local player N", a networked one reports and gives the empty name.
std::string Rollback_PlayerName(int32_t player, const PlayerInfo* info, RollbackReportFunction report);

// A new struct of the player's name, avatar, type and user id.
void Rollback_GetPlayerInfo(RValue* result, VXObjectBase* caller, std::optional<int32_t> player);
// The player's input struct; mock inputs count only in a sync test.
void Rollback_GetPlayerInput(RValue* result, VXObjectBase* caller, std::optional<int32_t> player);

// Stores the value as the default preferences until a session can take them,
// else hands it to the back end as the local player's.
void Rollback_SetPlayerPrefs(const RValue* value);
// The preferences announced for the player (the local one by default), or
// undefined.
void Rollback_GetPlayerPrefs(RValue* result, std::optional<int32_t> player);
