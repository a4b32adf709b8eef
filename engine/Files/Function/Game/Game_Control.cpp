// Room changes, the end and restart of the game, sleeping and the timer
// resolution. Room changes and the end are requests the frame carries out.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Function/Game/Game_Rows.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/Game_Commands.h"
#include "Files/Run/Game_Save.h"
#include "Platform/Support_Various.h"
#include "Platform/Timer.h"

namespace {

// Thin wrappers that let scripts change rooms, end, restart, save and load the game, sleep, and
// set the timer resolution. Script arguments arrive as an array of values; a wrapper converts the
// ones it needs and passes them on to a single engine command, and those that answer a question
// write a real into result. The row table near the end binds script names to the wrappers, and the
// span after it is how the table is reached from outside. Compiled code skips the table for ending
// the game and enters through LXL_game_end.
void F_RoomGoto(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Command_GotoRoom(Arg_GetInt32(args, 0));
}

void F_RoomGotoPrevious(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Command_GotoPreviousRoom();
}

void F_RoomGotoNext(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Command_GotoNextRoom();
}

void F_RoomPrevious(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t room = Arg_GetInt32(args, 0);
    // The existence test runs first, so Room_Previous is called only for a room that exists and is
    // not the first. An unknown room and the first room both answer -1.
    const bool none = !Room_Exists(room) || room == Room_First();
    Result_SetReal(result, none ? -1.0 : Room_Previous(room));
}

void F_RoomNext(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t room = Arg_GetInt32(args, 0);
    // Mirrors F_RoomPrevious at the other end of the room order: the last room has no next one and
    // answers -1.
    const bool none = !Room_Exists(room) || room == Room_Last();
    Result_SetReal(result, none ? -1.0 : Room_Next(room));
}

void F_RoomRestart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // A restart is a goto to the room already running, so it takes the same route as room_goto.
    Command_GotoRoom(Run_GetCurrentRoomIndex());
}

void F_GameEnd(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The flag tells a passed exit code of 0 apart from no exit code at all. args[0] is read only
    // when argc shows it is there.
    Command_EndGameWithExitCode(argc >= 1, argc >= 1 ? Arg_GetInt32(args, 0) : 0);
}

void F_GameRestart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Command_RestartGame();
}

void F_GameLoad(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Game_Load(Arg_GetString(args, 0));
}

void F_GameSave(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Game_Save(Arg_GetString(args, 0));
}

void F_GameSaveBuffer(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Game_SaveBuffer(Arg_GetInt32(args, 0));
}

void F_GameLoadBuffer(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Game_LoadBuffer(Arg_GetInt32(args, 0));
}

void F_TransitionDefine(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Neither argument is read; a script gets -1 whatever it passes.
    Result_SetReal(result, -1.0);
}

void F_TransitionExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, -1.0);
}

void F_Sleep(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // NaN reads as no sleep, a time past 64 bits as the longest.
    const double microseconds = Arg_GetReal(args, 0) * 1000.0;
    // The limit is 2 to the 63rd, the first double above INT64_MAX, and it is tested before the
    // conversion. The argument is in milliseconds: 16.5 becomes 16500 microseconds.
    Timing_Sleep(microseconds >= 9223372036854775808.0 ? INT64_MAX : Real_ToInt64(microseconds), false);
}

void F_SchedulerResolutionSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Timer_SetResolution(Arg_GetInt32(args, 0));
}

void F_SchedulerResolutionGet(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Timer_GetResolution());
}

}  // namespace

// Here args is an array of pointers, so args[0] is already an RValue pointer and goes through
// RValue_GetInt32 instead of Arg_GetInt32. The rule for the exit code must stay the same as in
// F_GameEnd.
void LXL_game_end(int32_t argc, RValue** args)
{
    Command_EndGameWithExitCode(argc >= 1, argc >= 1 ? RValue_GetInt32(args[0]) : 0);
}

namespace {

// The number in a row is the argument count. Most wrappers read args without looking at argc, so
// the count must cover the highest index they read. game_end accepts any count because F_GameEnd
// checks argc itself.
const BuiltinRow kGameControlRows[] = {
    {"room_goto", F_RoomGoto, 1, 0},
    {"room_goto_previous", F_RoomGotoPrevious, 0, 0},
    {"room_goto_next", F_RoomGotoNext, 0, 0},
    {"room_previous", F_RoomPrevious, 1, 0},
    {"room_next", F_RoomNext, 1, 0},
    {"room_restart", F_RoomRestart, 0, 0},
    {"game_end", F_GameEnd, BUILTIN_ANY_ARGUMENTS, 0},
    {"game_restart", F_GameRestart, 0, 0},
    {"game_load", F_GameLoad, 1, 0},
    {"game_save", F_GameSave, 1, 0},
    {"game_save_buffer", F_GameSaveBuffer, 1, 0},
    {"game_load_buffer", F_GameLoadBuffer, 1, 0},
    {"transition_define", F_TransitionDefine, 2, 0},
    {"transition_exists", F_TransitionExists, 1, 0},
    {"sleep", F_Sleep, 1, 0},
    {"scheduler_resolution_set", F_SchedulerResolutionSet, 1, 0},
    {"scheduler_resolution_get", F_SchedulerResolutionGet, 0, 0},
};

}  // namespace

// The span only points at the array above, which lives as long as the program. Its length follows
// the array, so a new row needs no other change here.
const std::span<const BuiltinRow> g_GameControlRows = kGameControlRows;
