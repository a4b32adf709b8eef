// The builtins of the game-control family, and its direct entry points for
// compiled code.
#pragma once

#include <cstdint>

#include "Files/Code/Builtin.h"

// Reads argument 0 as an int32 and passes it to Command_GotoRoom. The change is only requested
// here: script code after the call still runs in the old room, and result is left untouched.
void F_RoomGoto(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes no room from the script; the command it issues works out the target itself. To ask which
// room comes before a given one without leaving, use F_RoomPrevious.
void F_RoomGotoPrevious(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_RoomGotoNext(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// A query, not a move: stores the room before argument 0, or -1 when that room does not exist or
// is the first one.
void F_RoomPrevious(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Mirror of F_RoomPrevious: the answer is -1 for an unknown room and for the last one, so a script
// has to test for -1 before using it as a room.
void F_RoomNext(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Goes through the same request as F_RoomGoto, with the current room's index as the target.
void F_RoomRestart(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The exit code is optional, so argc matters here: args is read only when argc is at least 1.
void F_GameEnd(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GameRestart(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Stores -1 whatever the arguments are, as F_TransitionExists does.
void F_TransitionDefine(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_TransitionExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_Sleep(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_SchedulerResolutionSet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Reports what Timer_GetResolution returns at the time of the call, rather than a remembered copy
// of the value last given to F_SchedulerResolutionSet.
void F_SchedulerResolutionGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// game_end for compiled code: the exit code is the first argument when there is one.
void LXL_game_end(int32_t argc, RValue** args);

// The instance builtins share the signature of the room and game ones, so one function pointer
// type can refer to any of them. The answer goes out through result, and self and other carry the
// calling context.
void F_InstanceFind(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Compiled code has its own way in, LXL_instance_exists, so a change to what counts as existing
// has to consider both.
void F_InstanceExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceCreateDepth(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceCreateLayer(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceCopy(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceChange(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Also paired with a compiled-code entry. LXL_instance_destroy gets an array of pointers to values
// where this one gets the values side by side, so the two argument lists can't be passed on to
// each other unchanged.
void F_InstanceDestroy(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceNumber(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceNearest(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceFurthest(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PositionDestroy(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PositionChange(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_InstanceIdGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// instance_destroy and instance_exists for compiled code.
void LXL_instance_destroy(VXObjectBase* self, VXObjectBase* other, int32_t argc, RValue** args);
// Takes the target as a plain int32_t and answers with a bool, so the caller needs neither an
// argument array nor a result value.
bool LXL_instance_exists(VXObjectBase* self, VXObjectBase* other, int32_t target);

void F_MoveRandom(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MoveContactSolid(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MoveContactAll(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MoveOutsideSolid(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MoveOutsideAll(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MoveBounceSolid(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MoveBounceAll(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PlaceSnapped(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MoveSnap(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MoveTowardsPoint(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MoveWrap(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MotionSet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_MotionAdd(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PathStart(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_PathEnd(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
