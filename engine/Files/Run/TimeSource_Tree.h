// The time-source classes: a tree under three built-in roots whose
// configurable sources count seconds or frames and call a function when
// their period ends.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Platform/cArray.h"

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

class CTimeSource {
public:
    CTimeSource(int32_t sourceKind, int32_t sourceId) : kind(sourceKind), id(sourceId) { }
    // Deleting a source deletes its children.
    virtual ~CTimeSource() { children.SetLength(0); }
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // Another source: deletes that child; itself: deletes all its children.
    virtual void RemoveChild(CTimeSource* child);
    // The built-in roots are their own parents.
    virtual CTimeSource* Parent() { return this; }
    virtual void Tick(int64_t delta);
    // Itself while its callback runs, else the first such descendant, else null.
    virtual CTimeSource* FindRunningCallback();
    // The built-in roots only pass the mark to their children.
    virtual void MarkForDestruction(bool recursive);
    virtual void Start() { }

    // False when the array cannot grow.
    bool AddChild(CTimeSource* child);
    bool HasChild(const CTimeSource* child) const;
    bool IsBuiltIn() const { return kind == TIME_SOURCE_BUILTIN || kind == TIME_SOURCE_BUILTIN_STATEFUL; }

    // Time received and not yet passed to the children.
    uint64_t pendingTime = 0;
    cOwningArrayDelete<CTimeSource*> children;
    int32_t kind;
    int32_t id;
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
// and a copy of the arguments array, kept alive as a root.
struct TimeSourceCallback {
    TSCallback_GCProxy* proxy = nullptr;
    RValue value{{0.0}, 0, VALUE_UNDEFINED};
    RefDynamicArrayOfRValue* arguments = nullptr;
    RValue** argumentPointers = nullptr;
    int32_t argumentCount = 0;
};
// Lets go of the proxy and the arguments copy; the callback becomes undefined.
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
    CTimeSource* FindRunningCallback() override;
    void MarkForDestruction(bool recursive) override;
    void Start() override;
    virtual void Fire();

    // Reports bad settings (without stopping) and stores them; the subtree
    // goes back to its initial state.
    void Configure(const TimeSourceConfig& config);
    void Stop();
    void Reset();
    // Whether the expiry pass fires the source now.
    bool IsDue() const;

    // Microseconds for second units, frames for frame units.
    int64_t elapsed = 0;
    int64_t period = 1;
    uint8_t destroyMark = 0;
    CTimeSource* parent;
    TimeSourceCallback callback;
    int32_t units = TIME_SOURCE_SECONDS;
    // -1 for ever.
    int64_t repetitions = 1;
    int64_t repetitionsRemaining = 1;
    int64_t repetitionsCompleted = 0;
    int32_t expiry = TIME_SOURCE_EXPIRY_AFTER;
    uint8_t inCallback = 0;
    // The delta of the last tick, in microseconds.
    int64_t lastDelta = 0;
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

// The three roots: the global source (id 0, real time), the game source
// (id 1, game time) and the root of call_later sources (id 2, real time).
CTimeSource* TimeSource_GlobalRoot();
CStatefulTimeSource* TimeSource_GameRoot();
CTimeSource* TimeSource_CallLaterRoot();
// The next id of a new source.
int32_t TimeSource_TakeId();

// The source with that id in the tree below (and including) root; a
// configurable source marked for destruction is not found.
CTimeSource* TimeSource_FindIn(CTimeSource* root, int32_t id);
// Runs the expiry pass of a source: fires its due children and deletes the
// marked ones, then the same below each of them.
void TimeSource_ExpiryPass(CTimeSource* source);
