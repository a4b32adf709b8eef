// The long test game's side shared with the tests: the rows of its table of
// event functions and the environment variables that set its schedule. The
// controller's step runs the schedule and prints what the tests read:
//   "stats <step> <live objects> <instances> <heap bytes> <waves> <loads>"
//     every LX_LONG_REPORT steps: the live objects summed over
//     gc_get_stats' generations, the heap as debug_event("DumpMemory")
//     gives it, the waves made and the loads that ran so far;
//   "sync <round> <phase> <threads> <heap bytes>" for each round of sync
//     groups, phase "before", "made", "after" (once the threads and the
//     heap are back within kLongSyncThreadsLeft and kLongSyncBytesLeft of
//     their level before, or five seconds after the destroys) and
//     "returned" (once the threads are back at that level and the heap
//     within kLongSyncReturnedBytes of it, or five seconds after "after");
//     the next round begins then;
//   "ended <microseconds>" after WinMain has returned: the time from the
//     step that ended the game;
//   "codes <count> <listed>" then: the count of code objects and those in
//     the list of all of them, both 0 once the end has freed every one.
#pragma once

#include <cstdint>

enum LongGameRow : int32_t {
    // The controller: its create event makes the first wave; its step runs
    // the schedule and ends the game.
    LONG_ROW_CONTROL_CREATE,
    LONG_ROW_CONTROL_STEP,
    // Movers: each sets off in a direction of its own; a collision with
    // another mover turns it back; leaving the room wraps it around.
    LONG_ROW_MOVER_CREATE,
    LONG_ROW_MOVER_COLLISION,
    LONG_ROW_MOVER_OUTSIDE,
    // Code that does nothing: events, creation code and moments that only
    // have to exist.
    LONG_ROW_NOTHING,
    LONG_ROW_COUNT
};

// Object 1 is the mover, whose instances the waves make and destroy.
constexpr int32_t kLongMoverObject = 1;

// The steps (default 10): the game ends in the step of this number.
constexpr const char* kLongSteps = "LX_LONG_STEPS";
// Movers made at the start and in each wave (default 0).
constexpr const char* kLongWave = "LX_LONG_WAVE";
// Every this many steps every mover is destroyed and a new wave made (0: never).
constexpr const char* kLongWavePeriod = "LX_LONG_WAVE_PERIOD";
// Every this many steps the game saves itself and loads the save (0: never) ...
constexpr const char* kLongLoadPeriod = "LX_LONG_LOAD_PERIOD";
// ... up to this step.
constexpr const char* kLongLoadUntil = "LX_LONG_LOAD_UNTIL";
// Every this many steps a stats line (0: never).
constexpr const char* kLongReport = "LX_LONG_REPORT";
// Rounds of 10 sync groups made in one step and destroyed in the next (0: none).
constexpr const char* kLongSyncRounds = "LX_LONG_SYNC_ROUNDS";
constexpr int32_t kLongSyncGroups = 10;
constexpr int32_t kLongSyncThreadsLeft = 1;
constexpr int64_t kLongSyncBytesLeft = 2 << 20;
// Half of what one group's buffers take.
constexpr int64_t kLongSyncReturnedBytes = 512 << 10;
