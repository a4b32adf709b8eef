// The time-source builtins: each reads its arguments, calls the time-source
// core and turns its answer into a script value.
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Function/Time/Time_Rows.h"
#include "Files/Run/TimeSource_Tree.h"
#include "Files/Run/TimeSources.h"
#include "Platform/ErrorPrint.h"

namespace {

// What create and reconfigure read after the id or parent.
struct SourceConfig {
    // The fields follow script arguments 1 to 6; argument 0, the id or parent, is read by the
    // caller because its meaning differs between create and reconfigure.
    double period;
    int32_t units;
    // Points into the caller's args array, so the struct must not outlive the builtin call that
    // filled it.
    const RValue* callback;
    // Null when the script gave fewer than five arguments; otherwise it points into args, like
    // callback.
    const RValue* arguments;
    int64_t repetitions;
    int32_t expiry;
};

// False (after the report) for a count outside 4 to 7.
bool ReadSourceConfig(int argc, RValue* args, const char* name, SourceConfig* config)
{
    // The count is checked before anything is read, so args[1] to args[3] exist below and a
    // rejected call leaves config unset. Callers must stop on false.
    if (argc < 4 || argc > 7) {
        Error_Print("%s: 4-7 arguments are required", name);
        return false;
    }
    config->period = Arg_GetReal(args, 1);
    config->units = Arg_GetInt32(args, 2);
    config->callback = &args[3];
    // Each optional argument is tested by its own count. With argc 5, arguments points at args[4],
    // while repetitions stays 1 and expiry stays TIME_SOURCE_EXPIRY_AFTER.
    config->arguments = argc >= 5 ? &args[4] : nullptr;
    config->repetitions = argc >= 6 ? Arg_GetInt64(args, 5) : 1;
    config->expiry = argc >= 7 ? Arg_GetInt32(args, 6) : TIME_SOURCE_EXPIRY_AFTER;
    return true;
}

// A getter's -1 (no such source, a root, or no value) leaves the result undefined.
void SetUnlessMinusOne(RValue& result, double value)
{
    // The comparison is exact, which works because -1 converts to double without rounding from any
    // integer type the getters return. Another negative value would be passed on to the script.
    if (value != -1.0)
        Result_SetReal(result, value);
}

// Returns whatever TimeSource_Create answers, or -1 when the argument count is wrong. The optional
// arguments are already filled with defaults by ReadSourceConfig, so the core gets a full set of
// values.
void F_TimeSourceCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Set first so that the early return below still hands the script a number.
    Result_SetReal(result, -1.0);
    SourceConfig config;
    if (!ReadSourceConfig(argc, args, "time_source_create", &config))
        return;
    const int32_t parent = Arg_GetInt32(args, 0);
    Result_SetReal(result,
                   TimeSource_Create(parent, config.period, config.units, config.callback, config.arguments,
                                     config.repetitions, config.expiry));
}

// The second argument picks between two core calls: true destroys through TimeSource_DestroyTree,
// while false or no second argument goes to TimeSource_Destroy.
void F_TimeSourceDestroy(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (argc < 1) {
        Error_Print("time_source_destroy: 1 or 2 arguments are required");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    // The count is tested first, so args[1] is read only when the script passed it.
    if (argc >= 2 && Arg_GetBool(args, 1))
        TimeSource_DestroyTree(id);
    else
        TimeSource_Destroy(id);
}

void F_TimeSourceStart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    TimeSource_Start(Arg_GetInt32(args, 0));
}

void F_TimeSourceStop(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    TimeSource_Stop(Arg_GetInt32(args, 0));
}

void F_TimeSourcePause(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    TimeSource_Pause(Arg_GetInt32(args, 0));
}

void F_TimeSourceResume(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    TimeSource_Resume(Arg_GetInt32(args, 0));
}

void F_TimeSourceReset(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    TimeSource_Reset(Arg_GetInt32(args, 0));
}

// Takes the same argument layout as create, with the id of an existing source in place of the
// parent. A wrong count returns before the core is called, so the source keeps its old settings;
// the script gets no value either way.
void F_TimeSourceReconfigure(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    SourceConfig config;
    if (!ReadSourceConfig(argc, args, "time_source_reconfigure", &config))
        return;
    TimeSource_Reconfigure(Arg_GetInt32(args, 0), config.period, config.units, config.callback, config.arguments,
                           config.repetitions, config.expiry);
}

void F_TimeSourceGetPeriod(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetUnlessMinusOne(result, TimeSource_GetPeriod(Arg_GetInt32(args, 0)));
}

void F_TimeSourceGetRepsCompleted(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The count is widened to double because script reals are doubles; the -1 marker survives the
    // cast unchanged.
    SetUnlessMinusOne(result, double(TimeSource_GetRepsCompleted(Arg_GetInt32(args, 0))));
}

void F_TimeSourceGetRepsRemaining(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetUnlessMinusOne(result, double(TimeSource_GetRepsRemaining(Arg_GetInt32(args, 0))));
}

void F_TimeSourceGetUnits(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetUnlessMinusOne(result, TimeSource_GetUnits(Arg_GetInt32(args, 0)));
}

void F_TimeSourceGetTimeRemaining(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetUnlessMinusOne(result, TimeSource_GetTimeRemaining(Arg_GetInt32(args, 0)));
}

void F_TimeSourceGetState(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetUnlessMinusOne(result, TimeSource_GetState(Arg_GetInt32(args, 0)));
}

void F_TimeSourceGetParent(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetUnlessMinusOne(result, TimeSource_GetParent(Arg_GetInt32(args, 0)));
}

// Builds a script array of child ids in the order the core lists them. When the core answers false
// the result is left untouched, whereas a source without children gives an array of length 0, so a
// script can tell the two apart.
void F_TimeSourceGetChildren(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::vector<int32_t> children;
    if (!TimeSource_GetChildren(Arg_GetInt32(args, 0), &children))
        return;
    // The array goes into the result before it has its items. The resize and the loop then work
    // through the same pointer, so the result has to refer to this array and not to a copy.
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Result_SetArray(result, array);
    Array_Resize(array, int32_t(children.size()));
    // Relies on the resize above having made a slot for each child; the ids are stored as reals,
    // like the ids create returns.
    for (size_t i = 0; i < children.size(); ++i)
        RValue_SetReal(&array->items[i], children[i]);
}

void F_TimeSourceExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Unlike the getters, this sets a result for any id, so a script can test an id without
    // handling undefined.
    Result_SetBool(result, TimeSource_Exists(Arg_GetInt32(args, 0)));
}

// The third column is the argument count. Rows with 1 have functions that read args[0] without
// looking at argc, so they depend on that number; the BUILTIN_ANY_ARGUMENTS rows check argc
// themselves.
const BuiltinRow kTimeSourceRows[] = {
    {"time_source_create", F_TimeSourceCreate, BUILTIN_ANY_ARGUMENTS, 0},
    {"time_source_destroy", F_TimeSourceDestroy, BUILTIN_ANY_ARGUMENTS, 0},
    {"time_source_start", F_TimeSourceStart, 1, 0},
    {"time_source_stop", F_TimeSourceStop, 1, 0},
    {"time_source_pause", F_TimeSourcePause, 1, 0},
    {"time_source_resume", F_TimeSourceResume, 1, 0},
    {"time_source_reset", F_TimeSourceReset, 1, 0},
    {"time_source_reconfigure", F_TimeSourceReconfigure, BUILTIN_ANY_ARGUMENTS, 0},
    {"time_source_get_period", F_TimeSourceGetPeriod, 1, 0},
    {"time_source_get_reps_completed", F_TimeSourceGetRepsCompleted, 1, 0},
    {"time_source_get_reps_remaining", F_TimeSourceGetRepsRemaining, 1, 0},
    {"time_source_get_units", F_TimeSourceGetUnits, 1, 0},
    {"time_source_get_time_remaining", F_TimeSourceGetTimeRemaining, 1, 0},
    {"time_source_get_state", F_TimeSourceGetState, 1, 0},
    {"time_source_get_parent", F_TimeSourceGetParent, 1, 0},
    {"time_source_get_children", F_TimeSourceGetChildren, 1, 0},
    {"time_source_exists", F_TimeSourceExists, 1, 0},
};

}  // namespace

// The extern declaration in Time_Rows.h gives this constant external linkage. Without that
// include, a const at namespace scope would be private to this file and the registrar would not
// link.
const std::span<const BuiltinRow> g_TimeSourceRows = kTimeSourceRows;
