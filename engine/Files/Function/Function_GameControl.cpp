// Room changes, the end and restart of the game, sleeping and the timer
// resolution. Room changes and the end are requests the frame carries out.
#include "Files/Code/Arguments.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Function_GameBuiltins.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/Game_Commands.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"
#include "Platform/Timer.h"

namespace {

// Common end of F_GameEnd and LXL_game_end. The code is stored before the check for an ending
// already under way, so a later call can still replace the exit code, but it neither prints the
// line again nor requests a second end.
void EndGame(bool hasCode, int32_t exitCode)
{
    // Without a code the earlier g_ExitCode stays; the 0 the callers pass in that case is ignored.
    if (hasCode)
        g_ExitCode = exitCode;
    if (Game_IsEnding())
        return;
    // Prints the global and not the parameter, so the line is right for a call that gave no code.
    g_pOutputConsole->Output("###game_end###%d\n", g_ExitCode);
    Command_EndGame();
}

}  // namespace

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
    // Existence is tested first, and the first room is ruled out because nothing comes before it;
    // Room_Previous is reached only for a room that has a predecessor.
    const bool none = !Room_Exists(room) || room == Room_First();
    RValue_SetReal(&result, none ? -1.0 : Room_Previous(room));
}

void F_RoomNext(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t room = Arg_GetInt32(args, 0);
    const bool none = !Room_Exists(room) || room == Room_Last();
    RValue_SetReal(&result, none ? -1.0 : Room_Next(room));
}

void F_RoomRestart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Command_GotoRoom(Run_GetCurrentRoomIndex());
}

void F_GameEnd(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The argc test guards the read of args[0] as well as choosing whether a code is set.
    EndGame(argc >= 1, argc >= 1 ? Arg_GetInt32(args, 0) : 0);
}

void LXL_game_end(int32_t argc, RValue** args)
{
    // Here args holds pointers, so args[0] is already the address RValue_GetInt32 takes.
    EndGame(argc >= 1, argc >= 1 ? RValue_GetInt32(args[0]) : 0);
}

void F_GameRestart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Command_RestartGame();
}

void F_TransitionDefine(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, -1.0);
}

void F_TransitionExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, -1.0);
}

void F_Sleep(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The cast drops what is left of the fraction after scaling: 2.5 becomes 2500, and 0.0004
    // becomes 0.
    Timing_Sleep(int64_t(Arg_GetReal(args, 0) * 1000.0), false);
}

void F_SchedulerResolutionSet(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Timer_SetResolution(Arg_GetInt32(args, 0));
}

void F_SchedulerResolutionGet(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, Timer_GetResolution());
}
