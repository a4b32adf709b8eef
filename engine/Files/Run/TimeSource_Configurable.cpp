// Configurable time sources: their settings and callback, counting time,
// the state changes of the builtins, and firing.
#include <cmath>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Method.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Run/TimeSource_Tree.h"
#include "Files/Script/Script.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// One microsecond, the smallest period a whole count of microseconds can hold.
constexpr double kMinSeconds = 1e-6;
constexpr double kMicrosPerSecond = 1000000.0;
// As a double this literal rounds to 2^63 - 1024, the same number as kClampedPeriod. The next
// double up is 2^63, which does not fit in an int64_t, so anything larger must be clamped before
// the cast.
constexpr double kLargestPeriod = 9.223372036854775e18;
constexpr int64_t kClampedPeriod = 0x7FFFFFFFFFFFFC00;

bool Configurable_IsNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

VXObjectBase* Configurable_AsMethod(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->IsMethod() ? value->obj : nullptr;
}

// A method, or the number of a builtin or of an existing script.
bool IsCallable(const RValue* value)
{
    if (Configurable_AsMethod(value))
        return true;
    if (!Configurable_IsNumberKind(RValue_Kind(value)))
        return false;
    const int32_t n = RValue_GetInt32(value);
    // Builtins are numbered from 0 up to g_FunctionCount and scripts from FUNCTION_ID_SCRIPT_BASE;
    // a number outside both ranges names nothing callable.
    return (n >= 0 && n < g_FunctionCount) || (n >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(n));
}

bool IsArgumentsArray(const RValue* arguments)
{
    if (RValue_Kind(arguments) != VALUE_ARRAY || !arguments->arr)
        return false;
    const RefDynamicArrayOfRValue* array = arguments->arr;
    // An empty array is accepted without storage; one with a length must have its items.
    return array->length <= 0 || array->items;
}

// Only reports. The clipping it announces is done by PeriodIn, so the limits in both must agree.
void ReportPeriod(double period, int32_t units)
{
    if (units != TIME_SOURCE_SECONDS && units != TIME_SOURCE_FRAMES) {
        Error_Print("Illegal time source unit type: %d", units);
        g_pErrorConsole->Output("Error: Time source units were invalid and so the period could not be validated.\n");
        Error_Print("Illegal time source unit type: %d", units);
        return;
    }
    if (units == TIME_SOURCE_FRAMES) {
        // Written as a negated comparison so that NaN is reported as too low as well.
        if (!(period >= 1.0))
            g_pErrorConsole->Output(
                "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        else if (period != std::trunc(period))
            g_pErrorConsole->Output(
                "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
        return;
    }
    if (!(period >= kMinSeconds))
        g_pErrorConsole->Output(
            "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
}

// Only reports and corrects nothing. A null arguments pointer means no arguments and is accepted,
// while a callback is required.
void ReportSettings(const TimeSourceConfig& config)
{
    if (!IsCallable(config.callback))
        Error_Print("Time source callback must be a method or function");
    if (config.arguments && !IsArgumentsArray(config.arguments))
        Error_Print("Time source callback arguments must be an array");
    // Valid counts are 1 and up, or -1 for endless repetition.
    if (config.repetitions == 0 || config.repetitions < -1)
        Error_Print("Illegal time source repetition value: %d", int32_t(config.repetitions));
    if (config.expiry != TIME_SOURCE_EXPIRY_NEAREST && config.expiry != TIME_SOURCE_EXPIRY_AFTER)
        Error_Print("Illegal time source expiry type: %d", config.expiry);
}

// Microseconds for seconds, frames for any other units; a NaN period clips too.
int64_t PeriodIn(double period, int32_t units)
{
    // 0.25 seconds give 250000 and 2.9 frames are cut to 2. Anything below the minimum becomes 1,
    // so the modulo in Fire never divides by zero.
    const double value = units == TIME_SOURCE_SECONDS
        ? (period >= kMinSeconds ? period : kMinSeconds) * kMicrosPerSecond
        : (period >= 1.0 ? period : 1.0);
    return value > kLargestPeriod ? kClampedPeriod : int64_t(value);
}

// Methods are kept alive by a proxy and numbers by value. Other values are
// not callable (and reported): a struct or array the collector may free is
// not kept.
void SetCallbackValue(TimeSourceCallback* callback, const RValue* value)
{
    if (VXObjectBase* method = Configurable_AsMethod(value)) {
        // The proxy is a collector root that marks the method. The value beside it is what
        // Method_Call is given.
        callback->proxy = new TSCallback_GCProxy(method);
        callback->value.obj = method;
        callback->value.flags = 0;
        callback->value.kind = VALUE_OBJECT;
        return;
    }
    if (Configurable_IsNumberKind(RValue_Kind(value)))
        callback->value = *value;
}

void SetArguments(TimeSourceCallback* callback, const RValue* arguments)
{
    // Arguments that are not a proper array are dropped, and the callback is then called without
    // any.
    if (!arguments || !IsArgumentsArray(arguments))
        return;
    RefDynamicArrayOfRValue* source = arguments->arr;
    // The copy releases the array it copies; the caller's value keeps its reference.
    Array_AddRef(source);
    RefDynamicArrayOfRValue* copy = Array_CopyForOwner(source, nullptr);
    GC_AddRoot(copy);
    callback->arguments = copy;
    callback->argumentCount = copy->length;
    if (copy->length <= 0)
        return;
    // Method_Call takes a list of pointers, built once here instead of at each firing. They point
    // into the copy's items, so the copy must keep its storage for as long as the callback lives.
    callback->argumentPointers = static_cast<RValue**>(LX_ALLOC(sizeof(RValue*) * uint64_t(copy->length), false));
    for (int32_t i = 0; i < copy->length; ++i)
        callback->argumentPointers[i] = &copy->items[i];
}

// The call holds the callback it makes: a callback that reconfigures or
// marks its own source finishes with what it was called with.
class CallInProgress {
public:
    CallInProgress(CConfigurableTimeSource* source, TimeSourceCallback* callback)
        : m_source(source), m_callback(TimeSourceCallback_Hold(callback))
    {
        source->inCallback = 1;
        RValue_SetUndefined(&result);
    }
    // The result is freed and the flag cleared before the hold is dropped, since that release may
    // delete the callback and its arguments.
    ~CallInProgress()
    {
        RValue_Free(&result);
        m_source->inCallback = 0;
        TimeSourceCallback_Release(m_callback);
    }
    CallInProgress(const CallInProgress&) = delete;
    CallInProgress& operator=(const CallInProgress&) = delete;

    RValue result;

private:
    CConfigurableTimeSource* m_source;
    TimeSourceCallback* m_callback;
};

}  // namespace

TSCallback_GCProxy::TSCallback_GCProxy(VXObjectBase* held) : VXObjectBase(0, VALUE_UNSET), method(held)
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_CONTAINER;
    GC_AddRoot(this);
    GC_WriteBarrier(this, held);
}

// Passes the collector's mark on to the method, which is what keeps the method alive while the
// proxy is a root.
bool TSCallback_GCProxy::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    GC_MarkGray(method, false);
    return true;
}

void TSCallback_GCProxy::Free(bool recycle)
{
    FreeMembers(recycle, nullptr);
    delete this;
}

void TSCallback_GCProxy::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

TimeSourceCallback* TimeSourceCallback_Hold(TimeSourceCallback* callback)
{
    if (callback)
        ++callback->holders;
    return callback;
}

// Only the last holder frees the callback. During a call that may be CallInProgress, when the
// source has already been given a new callback.
void TimeSourceCallback_Release(TimeSourceCallback* callback)
{
    if (!callback || --callback->holders > 0)
        return;
    // Once out of the roots the proxy is the collector's to free.
    GC_RemoveRoot(callback->proxy);
    if (callback->arguments) {
        GC_RemoveRoot(callback->arguments);
        Array_Release(callback->arguments);
    }
    MemoryManager_Free(callback->argumentPointers);
    delete callback;
}

CConfigurableTimeSource::CConfigurableTimeSource(int32_t sourceKind, int32_t sourceId, CTimeSource* parentSource)
    : CStatefulTimeSource(sourceKind, sourceId, TIME_SOURCE_INITIAL), parent(parentSource)
{ }

CConfigurableTimeSource::~CConfigurableTimeSource()
{
    TimeSourceCallback_Release(callback);
}

// Reports come first because they may raise a script exception; at that point the source still has
// its old settings and callback. The new callback is complete before the old one is released.
void CConfigurableTimeSource::Configure(const TimeSourceConfig& config)
{
    ReportPeriod(config.period, config.units);
    ReportSettings(config);
    period = PeriodIn(config.period, config.units);
    units = config.units;
    repetitions = config.repetitions;
    expiry = config.expiry;
    auto* made = new TimeSourceCallback();
    SetCallbackValue(made, config.callback);
    SetArguments(made, config.arguments);
    TimeSourceCallback_Release(callback);
    callback = made;
    SetTreeState(TIME_SOURCE_INITIAL);
    elapsed = 0;
    repetitionsRemaining = repetitions;
    repetitionsCompleted = 0;
}

void CConfigurableTimeSource::Tick(int64_t delta)
{
    // Recorded in every state, because IsDue uses the last delta as its guess for the length of
    // the next frame.
    lastDelta = delta;
    if (state == TIME_SOURCE_ACTIVE) {
        if (units == TIME_SOURCE_SECONDS)
            elapsed += delta;
        else if (units == TIME_SOURCE_FRAMES)
            elapsed += 1;
    }
}

void CConfigurableTimeSource::Start()
{
    // Only a source that has used up its repetitions starts over. A paused one goes on from its
    // elapsed time, and repetitionsCompleted keeps counting in both cases.
    if (repetitionsRemaining == 0) {
        repetitionsRemaining = repetitions;
        elapsed = 0;
    }
    SetTreeState(TIME_SOURCE_ACTIVE);
}

// Applies to each source of the tree by its own state: those not yet started or already finished
// are left alone. Repetition counts are kept, so a later Start continues with what remains.
void CConfigurableTimeSource::Stop()
{
    const auto stop = [](CTimeSource* source) {
        auto* configurable = static_cast<CConfigurableTimeSource*>(source);
        if (configurable->state != TIME_SOURCE_INITIAL && configurable->repetitionsRemaining != 0) {
            configurable->state = TIME_SOURCE_STOPPED;
            configurable->elapsed = 0;
        }
    };
    stop(this);
    TimeSource_ForEachBelow(this, stop);
}

void CConfigurableTimeSource::Reset()
{
    SetTreeState(TIME_SOURCE_INITIAL);
    repetitionsRemaining = repetitions;
    elapsed = 0;
    repetitionsCompleted = 0;
}

bool CConfigurableTimeSource::IsDue() const
{
    if (state != TIME_SOURCE_ACTIVE)
        return false;
    if (elapsed >= period)
        return true;
    if (expiry != TIME_SOURCE_EXPIRY_NEAREST || units != TIME_SOURCE_SECONDS)
        return false;
    // Fire early when this frame ends nearer the period than the next would.
    const int64_t left = period - elapsed;
    // With a period of 1000000 and a delta of 16000, an elapsed 995000 is 5000 short and the next
    // frame would be 11000 over, so it fires now. At 990000 it is 10000 short against 6000 over,
    // so it waits.
    return left <= lastDelta && left < elapsed + lastDelta - period;
}

// All counting is finished before the callback runs, so the callback sees the new counts and may
// restart or reconfigure its source without being overwritten.
void CConfigurableTimeSource::Fire()
{
    ++repetitionsCompleted;
    if (repetitionsRemaining > 0)
        --repetitionsRemaining;
    if (repetitionsRemaining != 0) {
        // The difference carries over to keep the rhythm. With a period of 100, firing at 95
        // restarts at -5 and firing at 130 restarts at 30. At 250 it restarts at 50, and the extra
        // whole period is dropped.
        elapsed = elapsed < period ? elapsed - period : elapsed % period;
    } else {
        elapsed = period;
        // Marked, not deleted, because the callback below has yet to run.
        if (kind == TIME_SOURCE_SELF_DESTRUCTING)
            destroyMark = 1;
        else
            state = TIME_SOURCE_STOPPED;
    }
    if (!callback || RValue_Kind(&callback->value) == VALUE_UNDEFINED)
        return;
    // The member may be replaced during the call, so everything passed on comes from this pointer,
    // which CallInProgress keeps alive.
    TimeSourceCallback* held = callback;
    CallInProgress call(this, held);
    Method_Call(g_pGlobalObject, g_pGlobalObject, &call.result, held->argumentCount, &held->value,
                held->argumentPointers);
}
