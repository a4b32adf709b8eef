// The generational, incremental collector of script objects: the object
// table, generations, the root stack, the write barrier, the remembered sets,
// the collection itself, the collector thread and the gc_* state.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/Hash.h"
#include "Platform/PtrList.h"

constexpr int GC_GENERATIONS = 5;
// Objects made while the game data loads live in the oldest generation.
constexpr int GC_LOAD_GENERATION = 4;

struct GCSettings {
    uint8_t active = 1;
    uint8_t enabled = 1;
    uint8_t threadedRequested = 1;
    uint8_t threadedInForce = 1;
    int64_t targetFrameTime = 100;
    int32_t timeCheckInterval = 32;
    int32_t previousLiveCount = -1;
    float budgetGrowth = 3.0f;
    float budgetSmoothing = 0.02f;
    float survivorGrowthLimit = 2.0f;
    int32_t touchedThreshold = 200;
    int64_t traversalThreshold = 500;
    float collectionRatioLimit = 4.0f;
    float ratioDropLimit = 0.5f;
    float ratioGrowth = 1.1f;
    float traversalRatioLimit = 2.0f;
    double sleepShrink = 0.7;
    double sleepSmoothing = 0.02;
    // GCStressMode: tests make the safe points collect.
    uint8_t stressMode = 0;
};
extern constinit GCSettings g_GCSettings;

using GCPointerSet = CHashMap<VXObjectBase*, VXObjectBase*>;

struct GCGeneration {
    GCPointerSet* remembered;
    PtrList<VXObjectBase> roots;
    int32_t lowestIndex;
    int32_t highestIndex;
    int32_t lastFrame;
    int32_t referenceTouched;
    int32_t referenceCollected;
    int32_t touched;
    int32_t collected;
    float referenceRatio;
    int32_t previousMaxAge;
    int32_t maxAge;
    int32_t referenceGeneration;
    int64_t traversalTime;
};

struct GCObjectTable {
    VXObjectBase** objects;
    int32_t capacity;
    int32_t liveCount;
    int32_t scanHint;
    int32_t* freeIndices;
    int32_t freeCount;
};

struct GCGrayEntry {
    void* pointer;
    uint8_t isValue;
    uint8_t force;
};

// Where a cycle is: marking spreads over frames under the time budget, and
// so does what follows it: the dispose pass (game code, which marking
// follows), the sweep, and for generation 2 and up the compaction.
enum GCPhase : uint8_t {
    GC_PHASE_MARK,
    GC_PHASE_DISPOSE,
    GC_PHASE_SWEEP,
    GC_PHASE_COMPACT,
};

// What the cycle in progress has decided; read by the barrier.
struct GCState {
    GCObjectTable table{};
    GCGeneration generations[GC_GENERATIONS]{};
    uint32_t epoch = 1;
    bool cycleInProgress = false;
    int32_t collectingGeneration = 0;
    int32_t grayLimit = GC_GENERATIONS;
    int32_t sweepLo = 0;
    int32_t sweepHi = 0;
    bool force = false;
    int32_t markedCount = 0;
    // The gray entries, a stack: the last queued is marked first, so that it
    // holds the children of the objects along one path, not every object of
    // a level of the heap.
    GCGrayEntry* gray = nullptr;
    uint32_t grayCount = 0;
    uint32_t grayCapacity = 0;
    // Objects marking has looked at to queue (GC_MarkGray calls): the work a
    // marked object's children cost, queued or not.
    uint32_t grayVisits = 0;
    int32_t allocationGeneration = 0;
    // One bit per table slot, set for the objects marked in this cycle.
    uint32_t* markBits = nullptr;
    int32_t markWords = 0;
    float workBudget = 0.0f;
    int32_t cycleMaxAge = 0;
    int32_t nextGeneration = 0;
    int32_t frameCounter = 0;
    int32_t lastCollected = 0;
    bool cycleFinished = false;
    bool forcedRequest = false;
    // A GC_Collect call is running: one made under it does nothing.
    bool collecting = false;
    // The table's live count after the last collection of generation 3 or
    // 4, and the objects that collection marked, both lowered by what later
    // collections freed: the policy weighs the table's growth since against them.
    int32_t liveAfterFull = 0;
    int32_t markedByFull = 0;
    // Objects ever registered, and the running cycle's pace: its work is to
    // be done once the objects made since it began reach its allowance.
    uint32_t objectsMade = 0;
    uint32_t cycleMadeStart = 0;
    int64_t cycleWork = 0;
    int64_t cycleWorkDone = 0;
    int32_t cycleAllowance = 0;
    GCPhase phase = GC_PHASE_MARK;
    // The next slot the dispose pass, the sweep or the compaction looks at;
    // compaction moves the next object it meets to the slot after fill.
    int32_t cursor = 0;
    int32_t compactFill = 0;
};
extern constinit GCState g_GC;

// A list of freed objects of one kind, linked through next, on its way to the
// kind's free list.
struct GCRecycledList {
    VXObjectBase* head;
    VXObjectBase* tail;
};

// What the collector thread leaves for the main thread: the member cells it
// freed, the string and array values it must not release itself (flag 1: the
// value's cell goes back to the pool after the release), the string records
// it let go of while the main thread still held them, the arrays to delete
// after those releases, and the recycled objects of each kind.
struct GCDeferredQueue {
    RValue* cellHead;
    RValue* cellTail;
    int32_t cellCount;
    PtrFlagList<RValue> values;
    PtrList<RefString> strings;
    PtrList<RefDynamicArrayOfRValue> arrays;
    GCRecycledList recycled[OBJECT_KIND_COUNT];
};

// The start-up rows of the collector: the object table (128 empty slots, free
// indices 127 down to 0) and the five generation records, in that order. Each
// does nothing when its part exists already.
void GC_InitTable();
void GC_InitGenerations();
// Both, for code that registers objects before start-up ran.
void GC_Init();
// The process-exit counterparts, in reverse order.
void GC_FreeGenerations();
void GC_FreeTable();

int32_t GC_AddObject(VXObjectBase* object);
void GC_RemoveFromTable(VXObjectBase* object);
void GC_WriteBarrier(VXObjectBase* parent, VXObjectBase* child);
void GC_MarkGray(VXObjectBase* object, bool force);
void RValue_MarkGray(const RValue* value);
void GC_ForgetObject(VXObjectBase* object);
// Found dead by the running cycle and not yet freed: what still names it
// (a weak reference, an address) must treat it as gone.
bool GC_IsCondemned(const VXObjectBase* object);
// The object's generation, or, while a compaction that promotes it has yet
// to reach it, the one it will have: the remembered sets are promoted when
// the compaction begins, and what the barrier adds to them must match.
inline int32_t GC_GenerationOf(const VXObjectBase* object)
{
    const int32_t generation = object->generation;
    if (g_GC.phase != GC_PHASE_COMPACT || generation >= g_GC.collectingGeneration - 1)
        return generation;
    const int32_t index = object->tableIndex;
    return index >= g_GC.cursor && index < g_GC.sweepHi ? generation + 1 : generation;
}
// The interpreter's roots outside objects (what running code holds on or has
// taken off the interpreter's stack, and a throw's pending value): each
// collection step has marker gray them, through GC_MarkRootValue.
void GC_SetScriptRoots(void (*marker)());
void GC_MarkRootValue(const RValue* value);

void GCGen_WidenRange(GCGeneration* record, int32_t index);
// Appends to the record's root array; unless always, only when not there yet.
void GCGen_AddRoot(GCGeneration* record, VXObjectBase* object, bool always);
void GCGen_Remember(GCGeneration* record, VXObjectBase* object);
void GCGen_Forget(GCGeneration* record, VXObjectBase* object);
// Empties the remembered set (keeping its capacity) and the root array, and
// returns the counts, ages and ratio to their start values.
void GCGen_Reset(GCGeneration* record);

// One collection step: -1 continues the running cycle under the time budget
// or starts one for the generation the policy chose; 0 to 4 collects that
// generation (and the younger ones) to completion, after finishing a cycle
// that is past its marking.
void GC_Collect(int32_t generation);
// The final full collection, waiting for the collector thread.
void GC_Shutdown();
// Waits for the collector thread and returns every generation record to its
// start state; the next collection collects generation 0 at GC frame 0.
void GC_Reset();

// The "GC Thread": started once; it lives across restarts and is stopped and
// joined once, at process exit.
void GC_StartThread();
void GC_StopThread();
// Waits until the collector thread has finished the batch handed to it and
// processes what it deferred. Without a running thread the batch is freed here.
void GC_WaitForThread();
// Set on the thread freeing a batch while it frees it: string counts change on
// the main thread alone, so that thread's releases of shared records go
// through GCDeferred_HoldString.
extern constinit thread_local bool g_GCFreeingBatch;
// Keeps a string record that the freeing thread let go of for the main
// thread's GC_ProcessDeferred to release.
void GCDeferred_HoldString(RefString* record);
// The collector thread's free of one dead object.
void GC_ReleaseObject(VXObjectBase* object, bool recycle, GCDeferredQueue* queue);
// The main thread's part of freeing: releases the values the collector thread
// deferred, deletes the arrays, and hands recycled objects and cells back.
void GC_ProcessDeferred();

// The objects the engine keeps outside the instance lists (instances, and the
// parameter struct of the running rollback event); they are roots while a
// room is current.
enum GCEngineRoot : int {
    GC_ROOT_LAYER_SCRIPT_SELF = 0,
    GC_ROOT_CAMERA_SELF = 1,
    GC_ROOT_DEBUGGER_WATCH = 2,
    GC_ROOT_ROLLBACK_EVENT_PARAM = 3,
    GC_ENGINE_ROOT_COUNT = 4,
};
void GC_SetEngineRoot(GCEngineRoot which, VXObjectBase* instance);
// Whether a room is current; without a query the engine roots always count.
void GC_SetRoomQuery(bool (*isRoomCurrent)());

// The state behind the gc_* builtins and the debug commands.
// gc_collect: a forced collection of generations 0 to 3 at the next step.
void GC_RequestCollect();
void GC_Enable(bool enabled);
bool GC_IsEnabled();
// Microseconds; a negative time is stored as 0.
void GC_SetTargetFrameTime(int64_t microseconds);
int64_t GC_GetTargetFrameTime();
// "MultithreadGCOn" and "MultithreadGCOff": taken up at the next sweep.
void GC_SetThreadedFreeing(bool threaded);

struct GCStats {
    int32_t objectsTouched;
    int32_t objectsCollected;
    int64_t traversalTime;
    int64_t collectionTime;
    int32_t gcFrame;
    int32_t generationCollected;
    int32_t numGenerations;
    int32_t objectsInGeneration[GC_GENERATIONS];
};
void GC_GetStats(GCStats* stats);

// Test settings. Full: every safe point collects all generations to
// completion. Tiny budget: every safe point and frame runs one incremental
// step with a budget of 0 us, so cycles span many steps.
enum GCStressMode : uint8_t {
    GC_STRESS_OFF = 0,
    GC_STRESS_FULL = 1,
    GC_STRESS_TINY_BUDGET = 2,
};
void GC_SetStressMode(GCStressMode mode);
// Called after each event dispatch and at the end of each frame, where no
// native code holds values; collects only in a stress mode.
void GC_SafePoint();

// The objects being written into right now; the top is the barrier's parent.
// Every builtin call pushes and pops one, so these two stay inline.
extern PtrList<VXObjectBase> g_RootStack;
inline void GCRoot_Push(VXObjectBase* object)
{
    PtrList_Append(&g_RootStack, object);
}
inline void GCRoot_PopOne()
{
    if (g_RootStack.count > 0)
        --g_RootStack.count;
}
void GCRoot_Pop(int count);
VXObjectBase* GCRoot_Top();

// Values native code keeps while it runs script code (a walk's snapshot of
// the keys it has yet to visit): every collection until the scope ends marks
// them as it marks the running frames' locals.
class GCHeldValues {
public:
    GCHeldValues(const RValue* values, int32_t count);
    ~GCHeldValues();
    GCHeldValues(const GCHeldValues&) = delete;
    GCHeldValues& operator=(const GCHeldValues&) = delete;

    const RValue* values;
    int32_t count;
};

// Keeps a root-stack entry for the lifetime of a scope.
class GCRootScope {
public:
    explicit GCRootScope(VXObjectBase* object) { GCRoot_Push(object); }
    ~GCRootScope() { GCRoot_PopOne(); }
    GCRootScope(const GCRootScope&) = delete;
    GCRootScope& operator=(const GCRootScope&) = delete;
};

// An index of the table's addresses, made once in one walk of the table
// and kept up to date by it until GC_ForgetAddresses drops it; false, with
// none, when there is no memory for it.
bool GC_IndexAddresses();
void GC_ForgetAddresses();
// The live object of the table that starts at the address, found without
// following the address (an IDE's, say): null when there is none. Through
// the index (made first when there is none), one look-up however many
// objects live.
VXObjectBase* GC_FindLiveObject(uint64_t address);
