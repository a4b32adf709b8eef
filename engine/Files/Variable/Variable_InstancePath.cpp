// The path and time-line record of an instance. Reads of an instance that
// never had the record give its defaults; every setter makes it.
#include "Files/Variable/Variable_InstanceAccess.h"

namespace {

// A field of the record, or the value it reads as when there is none.
template <typename T, T InstancePathState::*Field, int Missing>
bool Variable_GetPathField(CInstance* instance, int32_t, RValue* out)
{
    // Reading does not create the record, so merely looking at a path variable allocates nothing.
    // Without a record path_index reads as -1 and path_scale as 0. Missing is an int, so a default
    // can only be a whole number.
    RValue_SetReal(out, instance->pathState ? double(instance->pathState->*Field) : double(Missing));
    return true;
}

// The CInstance setter is a template argument, so one body serves all the float rows and the
// record is reached only through that setter, not written here.
template <void (CInstance::*Set)(float)>
bool Variable_SetPathFloat(CInstance* instance, int32_t, const RValue* value)
{
    (instance->*Set)(float(Variable_Real(value)));
    return true;
}

// As above for whole-number fields: the value is rounded before the setter sees it.
template <void (CInstance::*Set)(int32_t)>
bool Variable_SetPathRounded(CInstance* instance, int32_t, const RValue* value)
{
    (instance->*Set)(Variable_RoundFloat(Variable_Real(value)));
    return true;
}

template <uint32_t Flag>
bool Variable_SetTimelineFlag(CInstance* instance, int32_t, const RValue* value)
{
    // The flag lives in instanceFlags, not in the path record, so writing it leaves pathState
    // alone, and the matching getter needs no default for a missing record.
    Variable_SetFlag(instance, Flag, Variable_RoundedFlag(Variable_Real(value)));
    return true;
}

// Ties a field, its default and its setter together; nothing checks that the setter writes the
// same field the getter reads, so the two must be paired with care.
template <float InstancePathState::*Field, int Missing, void (CInstance::*Set)(float)>
constexpr BuiltinVariableRow PathFloatRow(const char* name)
{
    return InstanceRow<Variable_GetPathField<float, Field, Missing>, Variable_SetPathFloat<Set>>(name);
}

// path_index has no setter and can only be read. The defaults differ by group: the path fields
// other than the index read as 0 without a record, while the time line's index, position and speed
// read as -1.
constexpr BuiltinVariableRow kVariableInstancePathRows[] = {
    InstanceRow<Variable_GetPathField<int32_t, &InstancePathState::pathIndex, -1>>("path_index"),
    PathFloatRow<&InstancePathState::pathPosition, 0, &CInstance::SetPathPosition>("path_position"),
    PathFloatRow<&InstancePathState::pathPositionPrevious, 0, &CInstance::SetPathPositionPrevious>(
        "path_positionprevious"),
    PathFloatRow<&InstancePathState::pathSpeed, 0, &CInstance::SetPathSpeed>("path_speed"),
    PathFloatRow<&InstancePathState::pathScale, 0, &CInstance::SetPathScale>("path_scale"),
    PathFloatRow<&InstancePathState::pathOrientation, 0, &CInstance::SetPathOrientation>("path_orientation"),
    InstanceRow<Variable_GetPathField<int32_t, &InstancePathState::pathEndAction, 0>,
                Variable_SetPathRounded<&CInstance::SetPathEndAction>>("path_endaction"),
    InstanceRow<Variable_GetPathField<int32_t, &InstancePathState::timelineIndex, -1>,
                Variable_SetPathRounded<&CInstance::SetTimelineIndex>>("timeline_index"),
    PathFloatRow<&InstancePathState::timelinePosition, -1, &CInstance::SetTimelinePosition>("timeline_position"),
    PathFloatRow<&InstancePathState::timelineSpeed, -1, &CInstance::SetTimelineSpeed>("timeline_speed"),
    InstanceRow<Variable_GetFlag<INSTANCE_FLAG_TIMELINE_RUNNING>,
                Variable_SetTimelineFlag<INSTANCE_FLAG_TIMELINE_RUNNING>>("timeline_running"),
    InstanceRow<Variable_GetFlag<INSTANCE_FLAG_TIMELINE_LOOP>, Variable_SetTimelineFlag<INSTANCE_FLAG_TIMELINE_LOOP>>(
        "timeline_loop"),
};

}  // namespace

BuiltinVariableRows VariableRows_InstancePath()
{
    return RowsOf(kVariableInstancePathRows);
}
