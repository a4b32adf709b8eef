// Frame rates, the clock and the date, and the event being run.
#include <ctime>

#include "Files/Base/Date_Time.h"
#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Object/Event_Context.h"
#include "Files/Variable/Variable_Rows.h"
#include "Lumbrix/FrameState.h"
#include "Platform/Support_Various.h"

namespace {

bool Variable_Get_fps(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, g_Frame.fps);
    return true;
}

// The rate of the last frame's work, as the debug overlay measures it every frame.
bool Variable_Get_fps_real(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, double(DebugOverlay_FrameRate()));
    return true;
}

bool Variable_Get_current_time(VXObjectBase*, int32_t, RValue* out)
{
    // Turns microseconds into milliseconds: 2500000 reads as 2500.
    RValue_SetReal(out, double(Timing_Microseconds() / 1000));
    return true;
}

// The date in the time zone the date functions chose.
template <int std::tm::*Field, int Offset>
bool Variable_GetDate(VXObjectBase*, int32_t, RValue* out)
{
    // The time is fetched anew on each read, so two date variables read one after the other can
    // come from different moments: an hour read just before 11:00 and a minute read just after it
    // give 10 and 0.
    std::tm fields{};
    Date_GetNowTm(&fields);
    // Offset makes up for where std::tm starts counting: tm_year counts from 1900, so 100 reads as
    // 2000, and tm_mon counts from 0, so January reads as 1. The weekday has offset 0 and keeps 0
    // for Sunday.
    RValue_SetReal(out, fields.*Field + Offset);
    return true;
}

// Takes the address of a global as its template argument, so one body serves the four event
// variables. The global is read at the time of the call, not when the row is made.
template <int32_t* Global>
bool Variable_GetEventContext(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, *Global);
    return true;
}

// No row here has a setter: scripts can read these values but not assign them through this table.
constexpr BuiltinVariableRow kVariableGameClockRows[] = {
    {"fps", Variable_Get_fps, nullptr},
    {"fps_real", Variable_Get_fps_real, nullptr},
    {"current_time", Variable_Get_current_time, nullptr},
    {"current_year", Variable_GetDate<&std::tm::tm_year, 1900>, nullptr},
    {"current_month", Variable_GetDate<&std::tm::tm_mon, 1>, nullptr},
    {"current_day", Variable_GetDate<&std::tm::tm_mday, 0>, nullptr},
    {"current_weekday", Variable_GetDate<&std::tm::tm_wday, 0>, nullptr},
    {"current_hour", Variable_GetDate<&std::tm::tm_hour, 0>, nullptr},
    {"current_minute", Variable_GetDate<&std::tm::tm_min, 0>, nullptr},
    {"current_second", Variable_GetDate<&std::tm::tm_sec, 0>, nullptr},
    {"event_type", Variable_GetEventContext<&Run_CurrentEventType>, nullptr},
    {"event_number", Variable_GetEventContext<&Run_CurrentEventSubtype>, nullptr},
    {"event_object", Variable_GetEventContext<&Run_CurrentResourceId>, nullptr},
    {"event_action", Variable_GetEventContext<&Run_CurrentActionIndex>, nullptr},
};

}  // namespace

BuiltinVariableRows VariableRows_GameClock()
{
    return RowsOf(kVariableGameClockRows);
}
