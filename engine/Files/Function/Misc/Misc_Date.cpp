// The date_ builtins: dates as reals counting days, built, changed, read,
// compared and written out by the calendar core.
#include "Files/Base/Date_Calendar.h"
#include "Files/Base/Date_Time.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// The date through the format, or "invalid time".
void SetFormattedDate(RValue& result, double date, DateText shown)
{
    // The buffer is read only when Date_Format succeeds; on failure the fixed text is used
    // instead.
    char text[1024];
    Result_SetString(result, Date_Format(date, shown, text, sizeof(text)) ? text : "invalid time");
}

// Year, month, day, hour, minute and second from the first six arguments.
struct DateArgs {
    // The order must match DateArgs_Read, which fills the members by position.
    int32_t year, month, day, hour, minute, second;
};

DateArgs DateArgs_Read(const RValue* args)
{
    // A braced list is evaluated from left to right, so the arguments are converted in script
    // order. The caller must have six arguments, which the rows of both users demand.
    return {Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
            Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)};
}

void F_DateCurrentDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The clock is cut to whole seconds before it becomes a date in days.
    Result_SetReal(result, Date_FromSeconds(int64_t(Date_Clock())));
}

void F_DateCreateDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const DateArgs d = DateArgs_Read(args);
    // Starts at 0 so that a failed conversion which writes nothing still has a defined value to
    // return.
    double date = 0.0;
    if (!Date_Create(d.year, d.month, d.day, d.hour, d.minute, d.second, &date))
        Error_Print("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    // Runs after a failure as well: the message is printed and the script still receives a number.
    Result_SetReal(result, date);
}

// Takes the same six arguments as date_create_datetime but only answers 1 or 0, so a script can
// test the parts first without printing the conversion message.
void F_DateValidDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const DateArgs d = DateArgs_Read(args);
    Result_SetReal(result, Date_IsValid(d.year, d.month, d.day, d.hour, d.minute, d.second) ? 1.0 : 0.0);
}

// The bodies of a family of units take the unit as their parameter; each row names its unit.
template <DateUnit Unit>
void F_DateInc(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The amount is read as an int32, so whole units are added. For date_inc_week(d, 2) the call
    // is Date_Add(d, DATE_UNIT_WEEK, 2).
    Result_SetReal(result, Date_Add(Arg_GetReal(args, 0), Unit, Arg_GetInt32(args, 1)));
}

// Reads one part of a date; date_get_month, for example, instantiates it with DATE_UNIT_MONTH. The
// unit is fixed at compile time because a row stores a plain function pointer and has no place for
// an extra parameter.
template <DateUnit Unit>
void F_DateGet(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Get(Arg_GetReal(args, 0), Unit));
}

// The weekday has its own core call, so it is not an instance of F_DateGet.
void F_DateGetWeekday(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_GetWeekday(Arg_GetReal(args, 0)));
}

// Serves the of_year builtins, which measure the position within the year. With DATE_UNIT_DAY it
// backs date_get_day_of_year, while F_DateGet with the same unit backs date_get_day.
template <DateUnit Unit>
void F_DateIntoYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_IntoYear(Arg_GetReal(args, 0), Unit));
}

// Takes two dates and gives the distance between them in the unit. Both stay reals, so their
// fractions of a day reach Date_Span.
template <DateUnit Unit>
void F_DateSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Span(Arg_GetReal(args, 0), Arg_GetReal(args, 1), Unit));
}

void F_DateCompareDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Compare(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

void F_DateCompareDate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Both sides are reduced to their date part before the comparison, so the time of day does not
    // decide the result.
    Result_SetReal(result, Date_Compare(Date_DateOf(Arg_GetReal(args, 0)), Date_DateOf(Arg_GetReal(args, 1))));
}

void F_DateCompareTime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The counterpart of date_compare_date: only the time parts are compared, so an hour on one
    // day can be set against an hour on another.
    Result_SetReal(result, Date_Compare(Date_TimeOf(Arg_GetReal(args, 0)), Date_TimeOf(Arg_GetReal(args, 1))));
}

void F_DateDateOf(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_DateOf(Arg_GetReal(args, 0)));
}

void F_DateTimeOf(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_TimeOf(Arg_GetReal(args, 0)));
}

// The three string builtins differ only in the DateText they pass. They share SetFormattedDate,
// and with it the same text for a date that cannot be formatted.
void F_DateDatetimeString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFormattedDate(result, Arg_GetReal(args, 0), DATE_TEXT_DATETIME);
}

void F_DateDateString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFormattedDate(result, Arg_GetReal(args, 0), DATE_TEXT_DATE);
}

void F_DateTimeString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFormattedDate(result, Arg_GetReal(args, 0), DATE_TEXT_TIME);
}

void F_DateDaysInMonth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The argument is a full date, not a month number, so the year is known and a February can get
    // its right length.
    Result_SetReal(result, Date_DaysInMonthOf(Arg_GetReal(args, 0)));
}

void F_DateDaysInYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_InLeapYear(Arg_GetReal(args, 0)) ? 366.0 : 365.0);
}

void F_DateLeapYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_InLeapYear(Arg_GetReal(args, 0)) ? 1.0 : 0.0);
}

void F_DateIsToday(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_IsToday(Arg_GetReal(args, 0)) ? 1.0 : 0.0);
}

void F_DateSetTimezone(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Zero selects local time and any other number turns it off. The setting is kept by the
    // calendar core, not here, so it outlasts the call.
    Date_SetLocal(Arg_GetInt32(args, 0) == 0);
    Result_SetReal(result, 0.0);
}

void F_DateGetTimezone(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Mirrors the setter, but only two values come back: after date_set_timezone(5) this gives 1.
    Result_SetReal(result, Date_IsLocal() ? 0.0 : 1.0);
}

// Each template row names its unit in the angle brackets, so another unit needs a row and no new
// body. The counts match what the bodies read: two for adding, spans and comparisons, six for the
// parts of a date.
const BuiltinRow kMiscDateRows[] = {
    {"date_current_datetime", F_DateCurrentDatetime, 0, 0},
    {"date_create_datetime", F_DateCreateDatetime, 6, 0},
    {"date_valid_datetime", F_DateValidDatetime, 6, 0},
    {"date_inc_year", F_DateInc<DATE_UNIT_YEAR>, 2, 0},
    {"date_inc_month", F_DateInc<DATE_UNIT_MONTH>, 2, 0},
    {"date_inc_week", F_DateInc<DATE_UNIT_WEEK>, 2, 0},
    {"date_inc_day", F_DateInc<DATE_UNIT_DAY>, 2, 0},
    {"date_inc_hour", F_DateInc<DATE_UNIT_HOUR>, 2, 0},
    {"date_inc_minute", F_DateInc<DATE_UNIT_MINUTE>, 2, 0},
    {"date_inc_second", F_DateInc<DATE_UNIT_SECOND>, 2, 0},
    {"date_get_year", F_DateGet<DATE_UNIT_YEAR>, 1, 0},
    {"date_get_month", F_DateGet<DATE_UNIT_MONTH>, 1, 0},
    {"date_get_week", F_DateGet<DATE_UNIT_WEEK>, 1, 0},
    {"date_get_day", F_DateGet<DATE_UNIT_DAY>, 1, 0},
    {"date_get_hour", F_DateGet<DATE_UNIT_HOUR>, 1, 0},
    {"date_get_minute", F_DateGet<DATE_UNIT_MINUTE>, 1, 0},
    {"date_get_second", F_DateGet<DATE_UNIT_SECOND>, 1, 0},
    {"date_get_weekday", F_DateGetWeekday, 1, 0},
    {"date_get_day_of_year", F_DateIntoYear<DATE_UNIT_DAY>, 1, 0},
    {"date_get_hour_of_year", F_DateIntoYear<DATE_UNIT_HOUR>, 1, 0},
    {"date_get_minute_of_year", F_DateIntoYear<DATE_UNIT_MINUTE>, 1, 0},
    {"date_get_second_of_year", F_DateIntoYear<DATE_UNIT_SECOND>, 1, 0},
    {"date_year_span", F_DateSpan<DATE_UNIT_YEAR>, 2, 0},
    {"date_month_span", F_DateSpan<DATE_UNIT_MONTH>, 2, 0},
    {"date_week_span", F_DateSpan<DATE_UNIT_WEEK>, 2, 0},
    {"date_day_span", F_DateSpan<DATE_UNIT_DAY>, 2, 0},
    {"date_hour_span", F_DateSpan<DATE_UNIT_HOUR>, 2, 0},
    {"date_minute_span", F_DateSpan<DATE_UNIT_MINUTE>, 2, 0},
    {"date_second_span", F_DateSpan<DATE_UNIT_SECOND>, 2, 0},
    {"date_compare_datetime", F_DateCompareDatetime, 2, 0},
    {"date_compare_date", F_DateCompareDate, 2, 0},
    {"date_compare_time", F_DateCompareTime, 2, 0},
    {"date_date_of", F_DateDateOf, 1, 0},
    {"date_time_of", F_DateTimeOf, 1, 0},
    {"date_datetime_string", F_DateDatetimeString, 1, 0},
    {"date_date_string", F_DateDateString, 1, 0},
    {"date_time_string", F_DateTimeString, 1, 0},
    {"date_days_in_month", F_DateDaysInMonth, 1, 0},
    {"date_days_in_year", F_DateDaysInYear, 1, 0},
    {"date_leap_year", F_DateLeapYear, 1, 0},
    {"date_is_today", F_DateIsToday, 1, 0},
    {"date_set_timezone", F_DateSetTimezone, 1, 0},
    {"date_get_timezone", F_DateGetTimezone, 0, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscDateRows = kMiscDateRows;
