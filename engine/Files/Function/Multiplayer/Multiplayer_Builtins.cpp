// The rollback builtins: the settings made before a game, creating, joining,
// starting and leaving it, and what script code reads of its players.
#include <optional>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Multiplayer/Multiplayer_Rows.h"
#include "multiplayer/Rollback_Define.h"
#include "multiplayer/Rollback_Game.h"
#include "multiplayer/Rollback_PlayerInfo.h"

namespace {

// Keeps "no player given" apart from every number a script can pass, 0 included; the callee
// decides what an absent player means.
std::optional<int32_t> OptionalPlayer(int argc, RValue* args)
{
    return argc > 0 ? std::optional<int32_t>(Arg_GetInt32(args, 0)) : std::nullopt;
}

void F_RollbackUseManualStart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Rollback_UseManualStart();
}

// The text and the target are read, and have no effect.
void F_RollbackChat(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // When chat is not allowed the call ends before its arguments are converted.
    if (!Rollback_ChatAllowed())
        return;
    if (argc > 0)
        Arg_GetString(args, 0);
    if (argc > 1)
        Arg_GetInt32(args, 1);
}

void F_RollbackUsePlayerPrefs(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Null tells the callee that the script gave no argument. Otherwise the pointer leads into the
    // caller's argument array, as it does for the other calls here that pass &args[...].
    Rollback_UsePlayerPrefs(argc > 0 ? &args[0] : nullptr);
}

void F_RollbackSetPlayerPrefs(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Rollback_SetPlayerPrefs(&args[0]);
}

void F_RollbackGetPlayerPrefs(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The callee fills the result itself.
    Rollback_GetPlayerPrefs(&result, OptionalPlayer(argc, args));
}

void F_RollbackDefinePlayer(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const int32_t object = Arg_GetInt32(args, 0);
    // Only a string counts as a layer. A missing argument or one of another kind becomes null
    // instead of being converted, so a number in that place is not turned into a layer name.
    const bool layerGiven = argc > 1 && RValue_Kind(&args[1]) == VALUE_STRING;
    Rollback_DefinePlayer(object, layerGiven ? Arg_GetString(args, 1) : nullptr);
}

void F_RollbackDefineInput(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // As with the player preferences, a call with no argument is passed on as null rather than
    // refused.
    Rollback_DefineInputs(argc > 0 ? &args[0] : nullptr);
}

void F_RollbackDefineMockInput(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // This check comes first, so a call at the wrong time reads no arguments and changes no mock
    // input. The name is passed along to say which builtin asked.
    if (!Rollback_BeforeCreation("rollback_define_mock_input"))
        return;
    const int32_t player = Arg_GetInt32(args, 0);
    // The player number is required, while the inputs may be left out and then go on as null.
    Rollback_DefineMockInputs(player, argc > 1 ? &args[1] : nullptr);
}

void F_RollbackDefineInputFrameDelay(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Rollback_SetInputFrameDelay(Arg_GetInt32(args, 0));
}

void F_RollbackDefineExtraNetworkLatency(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Rollback_SetExtraNetworkLatency(Arg_GetInt32(args, 0));
}

// A third argument is read as a text and has no effect.
void F_RollbackCreateGame(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // These three calls come before any argument is read, and Rollback_CreateGame comes last, so
    // it sees whatever state they leave. Keep that order when adding a step.
    Rollback_BeginManaged();
    Rollback_WarnUnmanagedCaller(self);
    Rollback_ReadApiEnv();
    const int32_t players = Arg_GetInt32(args, 0);
    // The sync test is on unless the script passes false as the second argument. The count is
    // tested first, so args[1] is not touched when it was not given.
    const bool syncTest = argc < 2 || Arg_GetBool(args, 1);
    if (argc > 2)
        Arg_GetString(args, 2);
    Rollback_CreateGame(players, syncTest);
}

void F_RollbackJoinGame(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Rollback_JoinGame();
    // The result is false on every call, so the script cannot learn from it how the join went.
    Result_SetBool(result, false);
}

void F_RollbackStartGame(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Rollback_StartGame();
}

void F_RollbackLeaveGame(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Rollback_LeaveGame();
}

void F_RollbackGetInput(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // The calling object goes along with the optional player, so a call without a player number
    // still tells the callee who asked. rollback_get_info works the same way.
    Rollback_GetPlayerInput(&result, self, OptionalPlayer(argc, args));
}

void F_RollbackGetInfo(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    Rollback_GetPlayerInfo(&result, self, OptionalPlayer(argc, args));
}

void F_RollbackUseRandomInput(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Rollback_SetRandomInput(Arg_GetBool(args, 0));
}

void F_RollbackDisplayEvents(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Called with no argument, this turns the display on; the count is tested first, so args[0] is
    // read only when it exists.
    Rollback_SetDisplayEvents(argc == 0 || Arg_GetBool(args, 0));
}

void F_RollbackSyncOnFrame(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetBool(result, Rollback_SyncOnFrame());
}

// A row's place in this table is part of its index, so inserting or moving a row shifts the ones
// after it. New rows belong at the end.
const BuiltinRow kMultiplayerRows[] = {
    {"rollback_use_manual_start", F_RollbackUseManualStart, 0, 0},
    {"rollback_chat", F_RollbackChat, 2, 0},
    {"rollback_use_player_prefs", F_RollbackUsePlayerPrefs, 1, 0},
    {"rollback_set_player_prefs", F_RollbackSetPlayerPrefs, 1, 0},
    {"rollback_get_player_prefs", F_RollbackGetPlayerPrefs, 1, 0},
    {"rollback_define_player", F_RollbackDefinePlayer, 1, 0},
    {"rollback_define_input", F_RollbackDefineInput, 1, 0},
    {"rollback_define_mock_input", F_RollbackDefineMockInput, 1, 0},
    {"rollback_define_input_frame_delay", F_RollbackDefineInputFrameDelay, 1, 0},
    {"rollback_define_extra_network_latency", F_RollbackDefineExtraNetworkLatency, 1, 0},
    {"rollback_create_game", F_RollbackCreateGame, 1, 0},
    {"rollback_join_game", F_RollbackJoinGame, 1, 0},
    {"rollback_start_game", F_RollbackStartGame, 1, 0},
    {"rollback_leave_game", F_RollbackLeaveGame, 1, 0},
    {"rollback_get_input", F_RollbackGetInput, 1, 0},
    {"rollback_get_info", F_RollbackGetInfo, 1, 0},
    {"rollback_use_random_input", F_RollbackUseRandomInput, 1, 0},
    {"rollback_display_events", F_RollbackDisplayEvents, 1, 0},
    {"rollback_sync_on_frame", F_RollbackSyncOnFrame, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MultiplayerRows = kMultiplayerRows;
