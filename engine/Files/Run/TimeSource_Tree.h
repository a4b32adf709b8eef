// The time-source classes: a tree under three built-in roots whose
// configurable sources count seconds or frames and call a function when
// their period ends.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/VXObjectBase.h"

class RefDynamicArrayOfRValue;

enum TimeSourceKind : int32_t {
    TIME_SOURCE_BUILTIN = 0,
    TIME_SOURCE_BUILTIN_STATEFUL = 1,
    TIME_SOURCE_CONFIGURABLE = 2,
    TIME_SOURCE_SELF_DESTRUCTING = 3,
};

enum TimeSourceState : int32_t {
    TIME_SOURCE_INITIAL = 0,
    TIME_SOURCE_ACTIVE = 1,
    TIME_SOURCE_PAUSED = 2,
    TIME_SOURCE_STOPPED = 3,
};

enum TimeSourceUnits : int32_t {
    TIME_SOURCE_SECONDS = 0,
    TIME_SOURCE_FRAMES = 1,
};

enum TimeSourceExpiry : int32_t {
    TIME_SOURCE_EXPIRY_NEAREST = 0,
    TIME_SOURCE_EXPIRY_AFTER = 1,
};

class CTimeSource;

// A source's children in their order. A child taken out leaves a hole (null)
// that the array closes once holes are half of it, or, while an expiry pass
// runs, when the pass ends: a pass walks it by index.
struct TimeSourceChildren {
    std::vector<CTimeSource*> slots;
    // The children, holes not counted.
    uint64_t length = 0;
    uint64_t holes = 0;
};

// What every frame's tick and expiry pass read of a source lies in its first
// 64 bytes, and a source takes at most 128 (a cell of the allocator that
// starts a cache line): thousands of sources are walked twice a frame.
class CTimeSource {
public:
    CTimeSource(int32_t sourceKind, int32_t sourceId) : kind(sourceKind), id(sourceId) { }
    // Deleting a source deletes its children; its id is then free.
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // A child: deletes it; itself: deletes all its children.
    virtual void RemoveChild(CTimeSource* child);
    // The built-in roots are their own parents.
    virtual CTimeSource* Parent() { return this; }
    // Counts this source's own time; TimeSource_TickTree passes it down.
    virtual void Tick(int64_t) { }
    // This source alone; the built-in roots carry no mark.
    virtual void MarkForDestruction() { }
    virtual void Start() { }

    // Appends a child, or takes one out without deleting it.
    void AddChild(CTimeSource* child);
    void Unlink(CTimeSource* child);
    // Closes the holes of the children array.
    void CompactChildren();
    uint64_t ChildCount() const { return children ? children->length : 0; }
    bool IsBuiltIn() const { return kind == TIME_SOURCE_BUILTIN || kind == TIME_SOURCE_BUILTIN_STATEFUL; }

    // Made with the first child.
    TimeSourceChildren* children = nullptr;
    int32_t kind;
    int32_t id;
    // Taken out of the tree while a pass ran: deleted when the pass ends.
    uint8_t gone = 0;
    // Holes wait for the end of the pass.
    uint8_t compactPending = 0;
    // Set on configurable sources only: the built-in roots pass the mark on.
    uint8_t destroyMark = 0;
};

// Every source below the roots has a state; the game root has one too.
class CStatefulTimeSource : public CTimeSource {
public:
    CStatefulTimeSource(int32_t sourceKind, int32_t sourceId, int32_t initialState)
        : CTimeSource(sourceKind, sourceId), state(initialState)
    { }

    void Start() override;
    // The state of this source and every descendant.
    void SetTreeState(int32_t newState);
    // Every source of the subtree in state from goes to state to.
    void ChangeTreeState(int32_t from, int32_t to);

    int32_t state;
};

// Keeps a source's callback method alive for the collector.
class TSCallback_GCProxy : public VXObjectBase {
public:
    explicit TSCallback_GCProxy(VXObjectBase* method);

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    VXObjectBase* method;
};

// What a source calls: a method (held by its proxy) or a function number,
// and a copy of the arguments array, kept alive as a root. Never changed once
// made: the source, a call under way and the saved game states that hold the
// source share it, and the last to let go frees it.
struct TimeSourceCallback {
    int32_t holders = 1;
    TSCallback_GCProxy* proxy = nullptr;
    RValue value{{0.0}, 0, VALUE_UNDEFINED};
    RefDynamicArrayOfRValue* arguments = nullptr;
    RValue** argumentPointers = nullptr;
    int32_t argumentCount = 0;
};
// Another holder; null stays null.
TimeSourceCallback* TimeSourceCallback_Hold(TimeSourceCallback* callback);
// One holder fewer; the last lets go of the proxy and the arguments copy.
void TimeSourceCallback_Release(TimeSourceCallback* callback);

// The settings of time_source_create and time_source_reconfigure.
struct TimeSourceConfig {
    double period;
    int32_t units;
    const RValue* callback;
    // Null when no arguments array was given.
    const RValue* arguments;
    int64_t repetitions;
    int32_t expiry;
};

class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    CConfigurableTimeSource(int32_t kind, int32_t id, CTimeSource* parent);
    ~CConfigurableTimeSource() override;

    CTimeSource* Parent() override { return parent; }
    void Tick(int64_t delta) override;
    void MarkForDestruction() override { destroyMark = 1; }
    void Start() override;
    virtual void Fire();

    // Reports bad settings (without stopping) and stores them; the subtree
    // goes back to its initial state.
    void Configure(const TimeSourceConfig& config);
    // Every source of the subtree that has started and has repetitions left.
    void Stop();
    void Reset();
    // Whether the expiry pass fires the source now.
    bool IsDue() const;

    // Read every frame, with the state and the mark (in the first 64 bytes).
    int32_t units = TIME_SOURCE_SECONDS;
    int32_t expiry = TIME_SOURCE_EXPIRY_AFTER;
    // Microseconds for second units, frames for frame units.
    int64_t elapsed = 0;
    int64_t period = 1;
    // The delta of the last tick, in microseconds.
    int64_t lastDelta = 0;
    // Its place in its parent's children array.
    uint32_t slot = 0;
    uint8_t inCallback = 0;
    // Made where a rollback game's managed instances may not change (its
    // draw): outside the simulated world, so a loaded game state that does
    // not hold it leaves it be.
    uint8_t madeOutsideSimulation = 0;
    CTimeSource* parent;
    // Null until configured.
    TimeSourceCallback* callback = nullptr;
    // -1 for ever.
    int64_t repetitions = 1;
    int64_t repetitionsRemaining = 1;
    int64_t repetitionsCompleted = 0;
};

// A call_later source: after its last repetition it is marked for deletion.
class CSelfDestructingTimeSource : public CConfigurableTimeSource {
public:
    CSelfDestructingTimeSource(int32_t sourceId, CTimeSource* parentSource)
        : CConfigurableTimeSource(TIME_SOURCE_SELF_DESTRUCTING, sourceId, parentSource)
    { }
};

inline bool TimeSource_IsConfigurable(const CTimeSource* source)
{
    return source->kind == TIME_SOURCE_CONFIGURABLE || source->kind == TIME_SOURCE_SELF_DESTRUCTING;
}

inline bool TimeSource_IsMarked(const CTimeSource* source)
{
    return source->destroyMark != 0;
}

// The three roots: the global source (id 0, real time), the game source
// (id 1, game time) and the root of call_later sources (id 2, real time).
CTimeSource* TimeSource_GlobalRoot();
CStatefulTimeSource* TimeSource_GameRoot();
CTimeSource* TimeSource_CallLaterRoot();

// A root's time: received and not yet passed to its children, and (on the
// real-time roots) passed to them so far.
struct TimeSourceRootTime {
    uint64_t pending = 0;
    uint64_t passed = 0;
};
// Of the root with that id (0 to 2).
TimeSourceRootTime* TimeSource_RootTime(int32_t rootId);

// The next id of a new source: the one after the last, wrapping round past
// the largest int to the first after the roots, and never one in use.
int32_t TimeSource_TakeId();
// Where the next id search starts (saved and restored with game states).
int32_t TimeSource_NextId();
void TimeSource_SetNextId(int32_t id);
// Its id now finds the source; false (nothing done) when the lookup by id
// has no room for it.
bool TimeSource_Register(CTimeSource* source);
// A new source below its parent, its id now finding it; false (nothing
// done) when the lookup by id has no room for it.
bool TimeSource_Adopt(CTimeSource* parent, CTimeSource* source);
// The source of that id in any tree, marked or not; null when none.
CTimeSource* TimeSource_ById(int32_t id);
// The call_later root and the sources below it.
bool TimeSource_InCallLaterTree(const CTimeSource* source);

// The first child of source from slot on, holes skipped; null when none.
CTimeSource* TimeSource_ChildFrom(const CTimeSource* source, uint64_t slot);
// The next source of a walk of the subtree of top, each parent before its
// children in their order; null after the last. The walk must not change
// the tree.
CTimeSource* TimeSource_NextInTree(const CTimeSource* top, CTimeSource* source);
// Calls visit on every source below top, in the walk's order.
template <typename Visit>
void TimeSource_ForEachBelow(CTimeSource* top, Visit visit)
{
    for (CTimeSource* source = TimeSource_NextInTree(top, top); source; source = TimeSource_NextInTree(top, source))
        visit(source);
}
// Deletes every source below source, without recursion.
void TimeSource_DeleteChildren(CTimeSource* source);
// A source out of the tree, with all below it: deleted now, or, while an
// expiry pass runs, forgotten now (its ids free, marked gone) and deleted
// when the pass ends, so that the pass may still read it.
void TimeSource_Discard(CTimeSource* source);

// Open while an expiry pass runs: discarded sources wait for its end.
class TimeSourcePassScope {
public:
    TimeSourcePassScope();
    ~TimeSourcePassScope();
    TimeSourcePassScope(const TimeSourcePassScope&) = delete;
    TimeSourcePassScope& operator=(const TimeSourcePassScope&) = delete;
};
// Ticks the source and every source below it with the same delta (children
// of an inactive source still get the time; their own state decides).
void TimeSource_TickTree(CTimeSource* source, int64_t delta);
// The source itself while its callback runs, else the first such source
// below it, else null.
CTimeSource* TimeSource_FindRunningCallback(CTimeSource* source);
// Runs the expiry pass of a source: fires its due children and deletes the
// marked ones, then the same below each of them.
void TimeSource_ExpiryPass(CTimeSource* source);
