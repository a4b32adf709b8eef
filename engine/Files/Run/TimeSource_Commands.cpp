// The cores of the time-source builtins, call_later and call_cancel.
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "Files/Run/TimeSource_Tree.h"
#include "Files/Run/TimeSources.h"
#include "Lumbrix/FrameState.h"
#include "Platform/Console.h"

namespace {

constexpr double kMicrosecondsPerSecond = 1000000.0;

// Searches through TimeSource_Find, so sources marked for destruction and those made by call_later
// are reported as not existing.
CTimeSource* FindOrReport(int32_t id)
{
    CTimeSource* source = TimeSource_Find(id);
    if (!source)
        g_pErrorConsole->Output("Error: Index %d does not correspond to an existing time source\n", id);
    return source;
}

// Accepts null and gives null for it, while AsStartable reads the kind at once and needs a real
// source.
CConfigurableTimeSource* AsConfigurable(CTimeSource* source)
{
    return source && TimeSource_IsConfigurable(source) ? static_cast<CConfigurableTimeSource*>(source) : nullptr;
}

// Built-in sources with a state can be started and paused but not configured, so this accepts more
// kinds than the time-source getters do. Sources from call_later do not get here, because the
// callers look theirs up with TimeSource_Find.
CStatefulTimeSource* AsStartable(CTimeSource* source)
{
    const bool startable = source->kind == TIME_SOURCE_BUILTIN_STATEFUL || source->kind == TIME_SOURCE_CONFIGURABLE;
    return startable ? static_cast<CStatefulTimeSource*>(source) : nullptr;
}

void ReportFailedCreate()
{
    g_pErrorConsole->Output("Error: Failed to create the time source\n");
}

void ReportBuiltInDestroy()
{
    g_pErrorConsole->Output("Error: Cannot destroy a built-in time source\n");
}

// Removes a source now, or after its callback when that is running.
void DeleteOrMark(CConfigurableTimeSource* source)
{
    // Fire still uses the source after its callback returns, to clear inCallback, so removing it
    // now would leave that write on freed memory.
    if (source->inCallback)
        source->MarkForDestruction();
    else
        source->Parent()->RemoveChild(source);
}

// Configures a new source and hangs it below the parent; its id, or -1.
int32_t Adopt(std::unique_ptr<CConfigurableTimeSource> source, CTimeSource* parent, const TimeSourceConfig& config,
              bool active)
{
    // A reported setting may raise a script exception: the source is then freed.
    source->Configure(config);
    // Configure puts the source into its initial state, so this has to come after it. call_later
    // counts at once, while a created source waits for TimeSource_Start.
    if (active)
        source->state = TIME_SOURCE_ACTIVE;
    source->madeOutsideSimulation = Rollback_ReadOnlyDepth > 0;
    // Until the parent accepts the source, the unique_ptr owns it and frees it on failure.
    // Afterwards release hands it to the tree.
    if (!TimeSource_Adopt(parent, source.get())) {
        ReportFailedCreate();
        return -1;
    }
    return source.release()->id;
}

// The result has the type the field function returns, so -1 becomes -1.0 for the period and a
// 64-bit -1 for the repetition counts. An unknown id and a built-in source both give -1, but only
// the unknown id is reported.
template <typename Field>
auto TimeSourceCommands_GetField(int32_t id, Field field) -> decltype(field(nullptr))
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return -1;
    CConfigurableTimeSource* configurable = AsConfigurable(source);
    return configurable ? field(configurable) : -1;
}

}  // namespace

// The lookup behind the ordinary builtins. It keeps call_later sources out of their reach, and a
// marked source counts as gone although it is still in the tree.
CTimeSource* TimeSource_Find(int32_t id)
{
    CTimeSource* source = TimeSource_ById(id);
    return source && !TimeSource_InCallLaterTree(source) && !TimeSource_IsMarked(source) ? source : nullptr;
}

bool TimeSource_Exists(int32_t id)
{
    return TimeSource_Find(id) != nullptr;
}

int32_t TimeSource_Create(int32_t parent, double period, int32_t units, const RValue* callback, const RValue* arguments,
                          int64_t repetitions, int32_t expiry)
{
    CTimeSource* parentSource = FindOrReport(parent);
    if (!parentSource)
        return -1;
    std::unique_ptr<CConfigurableTimeSource> source(
        new (std::nothrow) CConfigurableTimeSource(TIME_SOURCE_CONFIGURABLE, TimeSource_TakeId(), parentSource));
    if (!source) {
        ReportFailedCreate();
        return -1;
    }
    return Adopt(std::move(source), parentSource, {period, units, callback, arguments, repetitions, expiry}, false);
}

// May be called from the source's own callback: the running call holds the old callback until it
// returns. Besides the settings, this clears the elapsed time and the repetition counts.
void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue* callback, const RValue* arguments,
                            int64_t repetitions, int32_t expiry)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return;
    CConfigurableTimeSource* configurable = AsConfigurable(source);
    if (!configurable) {
        g_pErrorConsole->Output("Error: Cannot reset a built-in time source\n");
        return;
    }
    configurable->Configure({period, units, callback, arguments, repetitions, expiry});
}

// Refuses a source that still has children; TimeSource_DestroyTree is the call that takes them
// along.
void TimeSource_Destroy(int32_t id)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return;
    CConfigurableTimeSource* configurable = AsConfigurable(source);
    if (!configurable) {
        ReportBuiltInDestroy();
        return;
    }
    if (configurable->ChildCount() > 0) {
        g_pErrorConsole->Output(
            "Error: Cannot destroy the time source (index %d) until its children have been destroyed\n", id);
        return;
    }
    DeleteOrMark(configurable);
}

void TimeSource_DestroyTree(int32_t id)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return;
    // A running callback's tree is only marked; the expiry pass deletes it afterwards.
    if (TimeSource_FindRunningCallback(source)) {
        // Everything below is marked as well, so none of it waits for the parent's deletion to
        // count as destroyed.
        source->MarkForDestruction();
        TimeSource_ForEachBelow(source, [](CTimeSource* below) { below->MarkForDestruction(); });
    } else {
        source->Parent()->RemoveChild(source);
    }
}

// Makes the source active from any state, whereas TimeSource_Resume asks only for the change from
// paused to active.
void TimeSource_Start(int32_t id)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return;
    if (CStatefulTimeSource* startable = AsStartable(source))
        startable->Start();
    else
        g_pErrorConsole->Output("Error: Cannot change the state of a stateless built-in time source\n");
}

void TimeSource_Stop(int32_t id)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return;
    if (CConfigurableTimeSource* configurable = AsConfigurable(source))
        configurable->Stop();
    else
        g_pErrorConsole->Output("Error: Cannot stop a built-in time source\n");
}

void TimeSource_Pause(int32_t id)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return;
    if (CStatefulTimeSource* startable = AsStartable(source))
        startable->ChangeTreeState(TIME_SOURCE_ACTIVE, TIME_SOURCE_PAUSED);
    else
        g_pErrorConsole->Output("Error: Cannot change the state of a stateless built-in time source\n");
}

void TimeSource_Resume(int32_t id)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return;
    if (CStatefulTimeSource* startable = AsStartable(source))
        startable->ChangeTreeState(TIME_SOURCE_PAUSED, TIME_SOURCE_ACTIVE);
    else
        g_pErrorConsole->Output("Error: Cannot change the state of a stateless built-in time source\n");
}

// Keeps the period, callback and repetition setting and starts counting afresh;
// TimeSource_Reconfigure replaces them.
void TimeSource_Reset(int32_t id)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return;
    if (CConfigurableTimeSource* configurable = AsConfigurable(source))
        configurable->Reset();
    else
        g_pErrorConsole->Output("Error: Cannot reset a built-in time source\n");
}

// Periods in seconds are stored as whole microseconds: 0.5 is kept as 500000 and divided back to
// 0.5. Frame periods are returned as stored.
double TimeSource_GetPeriod(int32_t id)
{
    return TimeSourceCommands_GetField(id, [](const CConfigurableTimeSource* s) {
        return s->units == TIME_SOURCE_SECONDS ? double(s->period) / kMicrosecondsPerSecond : double(s->period);
    });
}

double TimeSource_GetTimeRemaining(int32_t id)
{
    return TimeSourceCommands_GetField(id, [](const CConfigurableTimeSource* s) {
        // An overdue source reads 0, not a negative time. The result can also exceed the period: a
        // one-second source fired 5000 microseconds early restarts at -5000, so 1.005 seconds
        // remain.
        const int64_t left = s->period - s->elapsed;
        const double d = left < 1 ? 0.0 : double(left);
        return s->units == TIME_SOURCE_SECONDS ? d / kMicrosecondsPerSecond : d;
    });
}

int64_t TimeSource_GetRepsCompleted(int32_t id)
{
    return TimeSourceCommands_GetField(id, [](const CConfigurableTimeSource* s) { return s->repetitionsCompleted; });
}

// An endless source has -1 here as well, since Fire never counts that value down, so the result
// alone does not tell it from a failed lookup.
int64_t TimeSource_GetRepsRemaining(int32_t id)
{
    return TimeSourceCommands_GetField(id, [](const CConfigurableTimeSource* s) { return s->repetitionsRemaining; });
}

int32_t TimeSource_GetUnits(int32_t id)
{
    return TimeSourceCommands_GetField(id, [](const CConfigurableTimeSource* s) { return s->units; });
}

// Does not use TimeSourceCommands_GetField, because built-in stateful sources have a state to
// report too. Stateless ones give -1 without a message.
int32_t TimeSource_GetState(int32_t id)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return -1;
    const CStatefulTimeSource* startable = AsStartable(source);
    return startable ? startable->state : -1;
}

int32_t TimeSource_GetParent(int32_t id)
{
    return TimeSourceCommands_GetField(id, [](const CConfigurableTimeSource* s) { return s->parent->id; });
}

// Replaces what the list held; for an unknown id the list is left as it was.
bool TimeSource_GetChildren(int32_t id, std::vector<int32_t>* ids)
{
    CTimeSource* source = FindOrReport(id);
    if (!source)
        return false;
    ids->clear();
    // Each search resumes one slot past the last child found, so the ids come out in slot order.
    // The cast relies on every child being a configurable source.
    for (CTimeSource* child = TimeSource_ChildFrom(source, 0); child;
         child = TimeSource_ChildFrom(source, static_cast<CConfigurableTimeSource*>(child)->slot + 1))
        ids->push_back(child->id);
    return true;
}

int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool loop)
{
    CTimeSource* root = TimeSource_CallLaterRoot();
    std::unique_ptr<CConfigurableTimeSource> source(new (std::nothrow)
                                                        CSelfDestructingTimeSource(TimeSource_TakeId(), root));
    if (!source) {
        ReportFailedCreate();
        return -1;
    }
    // A looping call repeats without end through -1. A single call has one repetition, after which
    // Fire marks the source for destruction.
    const TimeSourceConfig config{period, units, callback, nullptr, loop ? -1 : 1, TIME_SOURCE_EXPIRY_AFTER};
    return Adopt(std::move(source), root, config, true);
}

// The opposite filter to TimeSource_Find: only unmarked sources in the call_later tree are
// accepted, so call_cancel cannot remove an ordinary time source.
void TimeSource_CallCancel(int32_t id)
{
    CTimeSource* source = TimeSource_ById(id);
    if (source && (!TimeSource_InCallLaterTree(source) || TimeSource_IsMarked(source)))
        source = nullptr;
    if (!source) {
        g_pErrorConsole->Output("Error: Index %d does not correspond to an existing time source\n", id);
        return;
    }
    if (CConfigurableTimeSource* configurable = AsConfigurable(source))
        DeleteOrMark(configurable);
    else
        ReportBuiltInDestroy();
}

// 120 beats a minute give 60 / 120 = 0.5 seconds. Zero, negative and NaN input fail the comparison
// and give infinity, so there is no division by zero.
double Time_BpmToSeconds(double bpm)
{
    return bpm > 0.0 ? 60.0 / bpm : std::numeric_limits<double>::infinity();
}

// The same formula the other way: 0.5 seconds give 120.
double Time_SecondsToBpm(double seconds)
{
    return seconds > 0.0 ? 60.0 / seconds : std::numeric_limits<double>::infinity();
}
