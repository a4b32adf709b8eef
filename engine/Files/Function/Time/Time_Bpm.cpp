// Beats per minute and the seconds of one beat.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Time/Time_Rows.h"
#include "Files/Run/TimeSources.h"

namespace {

// Binds two script functions that convert between the seconds of one beat and beats per minute.
// Each passes its one real argument on to the time source code, so zero or negative input gets no
// special handling here.
void F_TimeSecondsToBpm(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Time_SecondsToBpm(Arg_GetReal(args, 0)));
}

void F_TimeBpmToSeconds(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Time_BpmToSeconds(Arg_GetReal(args, 0)));
}

const BuiltinRow kTimeBpmRows[] = {
    {"time_seconds_to_bpm", F_TimeSecondsToBpm, 1, 0},
    {"time_bpm_to_seconds", F_TimeBpmToSeconds, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_TimeBpmRows = kTimeBpmRows;
