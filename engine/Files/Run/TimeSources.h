// Time sources: callbacks after a period of seconds or frames, in a tree
// under three built-in roots. The cores of the time-source builtins report
// misuse on the error console and return their neutral value.
#pragma once

#include <cstdint>
#include <vector>

struct RValue;
class CTimeSource;

// Ids of the built-in roots.
constexpr int32_t TIME_SOURCE_GLOBAL = 0;
constexpr int32_t TIME_SOURCE_GAME = 1;
constexpr int32_t TIME_SOURCE_CALL_LATER = 2;

// Advances the global and call_later roots by real time (frame start).
void TimeSource_AdvanceRealTime(int64_t microseconds);
// The step stage's time-source group: passes the time on, then fires what is due.
void HandleTimeSources();

// A source of the global or the game tree by id, not one marked for
// destruction; null when none.
CTimeSource* TimeSource_Find(int32_t id);
bool TimeSource_Exists(int32_t id);

// A new source under the parent, in its initial state; its id, or -1.
// arguments is null when no arguments array is given.
int32_t TimeSource_Create(int32_t parent, double period, int32_t units, const RValue* callback, const RValue* arguments,
                          int64_t repetitions, int32_t expiry);
void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue* callback, const RValue* arguments,
                            int64_t repetitions, int32_t expiry);
// Refuses a source with children; one inside its callback goes after it.
void TimeSource_Destroy(int32_t id);
// The source with all its descendants; of a root, only the descendants.
void TimeSource_DestroyTree(int32_t id);
void TimeSource_Start(int32_t id);
void TimeSource_Stop(int32_t id);
void TimeSource_Pause(int32_t id);
void TimeSource_Resume(int32_t id);
void TimeSource_Reset(int32_t id);

// Getters: -1 for an unknown id or a built-in root.
double TimeSource_GetPeriod(int32_t id);
double TimeSource_GetTimeRemaining(int32_t id);
int64_t TimeSource_GetRepsCompleted(int32_t id);
int64_t TimeSource_GetRepsRemaining(int32_t id);
int32_t TimeSource_GetUnits(int32_t id);
int32_t TimeSource_GetState(int32_t id);
int32_t TimeSource_GetParent(int32_t id);
// The ids of the children in order; false for an unknown id.
bool TimeSource_GetChildren(int32_t id, std::vector<int32_t>* ids);

// A source under the call_later root, active at once, deleted when done.
int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool loop);
void TimeSource_CallCancel(int32_t id);

// 60 / x for x > 0, else infinity.
double Time_BpmToSeconds(double bpm);
double Time_SecondsToBpm(double seconds);

// The sources in the three trees, roots not counted.
int32_t TimeSource_Count();
// Deletes every source below the roots (shutdown, before the collector stops).
void TimeSource_FreeAll();
