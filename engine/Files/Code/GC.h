// The collector's bookkeeping that every object and value operation uses:
// the object table, generations, the root stack, the write barrier and the
// remembered sets.
#pragma once

#include <cstdint>

#include "Files/Code/RValue.h"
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
};
extern GCSettings g_GCSettings;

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
    GCGrayEntry* gray = nullptr;
    uint32_t grayCount = 0;
    uint32_t grayCapacity = 0;
    uint32_t grayPosition = 0;
    int32_t allocationGeneration = 0;
};
extern GCState g_GC;

// What the collector thread leaves for the main thread: the member cells it
// freed, and the string and array values it must not release itself (flag 1:
// the value's cell goes back to the pool after the release).
struct GCDeferredQueue {
    RValue* cellHead;
    RValue* cellTail;
    int32_t cellCount;
    PtrFlagList<RValue> values;
};

// Sets up the table and the generation records; runs before any script object is made.
void GC_Init();

int32_t GC_AddObject(VXObjectBase* object);
void GC_RemoveFromTable(VXObjectBase* object);
void GC_WriteBarrier(VXObjectBase* parent, VXObjectBase* child);
void GC_MarkGray(VXObjectBase* object, bool force);
void RValue_MarkGray(const RValue* value);
void GC_ForgetObject(VXObjectBase* object);


void GCGen_WidenRange(GCGeneration* record, int32_t index);
void GCGen_Remember(GCGeneration* record, VXObjectBase* object);
void GCGen_Forget(GCGeneration* record, VXObjectBase* object);

// The objects being written into right now; the top is the barrier's parent.
void GCRoot_Push(VXObjectBase* object);
void GCRoot_Pop(int count);
void GCRoot_PopOne();
VXObjectBase* GCRoot_Top();

// Keeps a root-stack entry for the lifetime of a scope.
class GCRootScope {
public:
    explicit GCRootScope(VXObjectBase* object) { GCRoot_Push(object); }
    ~GCRootScope() { GCRoot_PopOne(); }
    GCRootScope(const GCRootScope&) = delete;
    GCRootScope& operator=(const GCRootScope&) = delete;
};
