// The builtins of the miscellaneous family: alarms and events, the game
// speed, the collector, debug output and the variable access builtins.
#pragma once

#include "Files/Code/Builtin.h"

// Registered with one argument, while F_AlarmSet gets two: the setter needs the new value as well.
void F_AlarmGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_AlarmSet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes two arguments. F_EventPerformObject takes three, and F_EventUser makes do with one.
void F_EventPerform(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_EventPerformObject(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_EventUser(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// An asynchronous event of the type carrying the ds_map, run in a later step.
void F_EventPerformAsync(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Registered with no arguments, so what it acts on has to come from self, other and the state of
// the running event rather than from the script.
void F_EventInherited(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

void F_GameGetSpeed(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GameSetSpeed(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// The collector builtins share state beyond a single call: what F_GcEnable and F_GcTargetFrameTime
// are given is what F_GcIsEnabled and F_GcGetTargetFrameTime are there to report.
void F_GcCollect(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GcEnable(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GcIsEnabled(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GcGetStats(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GcTargetFrameTime(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_GcGetTargetFrameTime(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

void F_ShowDebugMessage(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_ShowDebugOverlay(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Registered with a varying count, unlike the two debug builtins above it, which take one argument
// each. Its body must check argc before it reads from args.
void F_DebugEvent(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);

// The global forms need no target, so the name is the first argument. The instance and struct
// forms take the target first and have one argument more.
void F_VariableGlobalExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_VariableGlobalGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_VariableGlobalSet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// One body each for the instance and struct forms.
void F_VariableExists(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_VariableGet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_VariableSet(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The Pre and Post forms take three arguments like F_VariableSet, but are registered under struct
// names alone; there is no instance counterpart.
void F_VariableStructSetPre(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_VariableStructSetPost(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Registered twice, for instances and for structs, as is F_VariableNamesCount. Both must therefore
// cope with either kind of target.
void F_VariableGetNames(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_VariableNamesCount(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Registered for structs only, with the target and the name as its two arguments.
void F_VariableStructRemove(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
