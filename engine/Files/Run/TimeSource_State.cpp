// Saving the time-source trees into an image and loading them back.
#include "Files/Run/TimeSource_State.h"

#include <new>

#include "Files/Run/TimeSource_Tree.h"
#include "Files/Run/TimeSources.h"

namespace {

// Not placed below a parent yet while a load rebuilds the trees.
constexpr uint32_t kLoose = UINT32_MAX;

// A source below the roots before a load, and its parent then.
struct LooseSource {
    CTimeSource* source;
    CTimeSource* parent;
};

CTimeSource* const* Roots()
{
    static CTimeSource* const roots[] = {TimeSource_GlobalRoot(), TimeSource_GameRoot(), TimeSource_CallLaterRoot()};
    return roots;
}
constexpr int kRootCount = 3;

bool IsRoot(const CTimeSource* source)
{
    return source->IsBuiltIn();
}

TimeSourceRecord RecordOf(CConfigurableTimeSource* source)
{
    return {source->id,
            source->parent->id,
            source->kind,
            source->state,
            source->units,
            source->expiry,
            source->elapsed,
            source->period,
            source->lastDelta,
            source->repetitions,
            source->repetitionsRemaining,
            source->repetitionsCompleted,
            source->destroyMark,
            source->madeOutsideSimulation,
            TimeSourceCallback_Hold(source->callback)};
}

// Every source below the roots, each after its parent, taken off the tree.
std::vector<LooseSource>& Loosen()
{
    static std::vector<LooseSource> loose;
    loose.clear();
    for (int i = 0; i < kRootCount; ++i) {
        TimeSource_ForEachBelow(Roots()[i], [](CTimeSource* source) { loose.push_back({source, source->Parent()}); });
    }
    const auto cut = [](CTimeSource* source) {
        delete source->children;
        source->children = nullptr;
    };
    for (int i = 0; i < kRootCount; ++i)
        cut(Roots()[i]);
    for (const LooseSource& entry : loose) {
        cut(entry.source);
        static_cast<CConfigurableTimeSource*>(entry.source)->slot = kLoose;
    }
    return loose;
}

// The source the record names, kept when it still is one of that kind,
// else made anew under that id (one of another kind stays loose and goes).
CConfigurableTimeSource* SourceFor(const TimeSourceRecord& record, CTimeSource* parent)
{
    CTimeSource* existing = TimeSource_ById(record.id);
    if (existing && existing->kind == record.kind && !IsRoot(existing))
        return static_cast<CConfigurableTimeSource*>(existing);
    CConfigurableTimeSource* made = record.kind == TIME_SOURCE_SELF_DESTRUCTING
        ? new (std::nothrow) CSelfDestructingTimeSource(record.id, parent)
        : new (std::nothrow) CConfigurableTimeSource(TIME_SOURCE_CONFIGURABLE, record.id, parent);
    if (made && !TimeSource_Register(made)) {
        delete made;
        return nullptr;
    }
    return made;
}

void Restore(CConfigurableTimeSource* source, CTimeSource* parent, const TimeSourceRecord& record)
{
    source->parent = parent;
    source->state = record.state;
    source->units = record.units;
    source->expiry = record.expiry;
    source->elapsed = record.elapsed;
    source->period = record.period;
    source->lastDelta = record.lastDelta;
    source->repetitions = record.repetitions;
    source->repetitionsRemaining = record.repetitionsRemaining;
    source->repetitionsCompleted = record.repetitionsCompleted;
    source->destroyMark = record.destroyMark;
    source->madeOutsideSimulation = record.madeOutsideSimulation;
    if (source->callback != record.callback) {
        TimeSourceCallback_Release(source->callback);
        source->callback = TimeSourceCallback_Hold(record.callback);
    }
    parent->AddChild(source);
}

bool Placed(const CTimeSource* source)
{
    return IsRoot(source) || static_cast<const CConfigurableTimeSource*>(source)->slot != kLoose;
}

// Sources made outside the simulated world stay below their parent when it
// stayed; every other loose source goes.
void SettleLoose(const std::vector<LooseSource>& loose)
{
    for (const LooseSource& entry : loose) {
        CTimeSource* source = entry.source;
        const bool outside = TimeSource_IsConfigurable(source) &&
            static_cast<CConfigurableTimeSource*>(source)->madeOutsideSimulation;
        if (!Placed(source) && outside && Placed(entry.parent) && TimeSource_ById(source->id) == source)
            entry.parent->AddChild(source);
    }
    for (const LooseSource& entry : loose) {
        if (!Placed(entry.source))
            delete entry.source;
    }
}

// The real time a root has passed on since the image is pending again
// (none when the roots were emptied since).
void GiveBackRealTime(int32_t root, uint64_t passedThen)
{
    TimeSourceRootTime* time = TimeSource_RootTime(root);
    if (time->passed < passedThen)
        return;
    time->pending += time->passed - passedThen;
    time->passed = passedThen;
}

}  // namespace

void TimeSource_SaveImage(TimeSourceImage* image)
{
    TimeSource_ClearImage(image);
    for (int i = 0; i < kRootCount; ++i) {
        TimeSource_ForEachBelow(Roots()[i], [image](CTimeSource* source) {
            image->sources.push_back(RecordOf(static_cast<CConfigurableTimeSource*>(source)));
        });
    }
    image->nextId = TimeSource_NextId();
    image->gameState = TimeSource_GameRoot()->state;
    image->globalPassed = TimeSource_RootTime(TIME_SOURCE_GLOBAL)->passed;
    image->callLaterPassed = TimeSource_RootTime(TIME_SOURCE_CALL_LATER)->passed;
}

void TimeSource_LoadImage(const TimeSourceImage& image)
{
    const std::vector<LooseSource>& loose = Loosen();
    for (const TimeSourceRecord& record : image.sources) {
        CTimeSource* parent = TimeSource_ById(record.parent);
        if (!parent || !Placed(parent))
            continue;
        if (CConfigurableTimeSource* source = SourceFor(record, parent))
            Restore(source, parent, record);
    }
    SettleLoose(loose);
    TimeSource_SetNextId(image.nextId);
    TimeSource_GameRoot()->state = image.gameState;
    GiveBackRealTime(TIME_SOURCE_GLOBAL, image.globalPassed);
    GiveBackRealTime(TIME_SOURCE_CALL_LATER, image.callLaterPassed);
}

void TimeSource_ClearImage(TimeSourceImage* image)
{
    for (const TimeSourceRecord& record : image->sources)
        TimeSourceCallback_Release(record.callback);
    image->sources.clear();
}
