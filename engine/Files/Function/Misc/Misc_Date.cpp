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
void SetFormattedDate(RValue& result, double date, const char* format)
{
    char text[1024];
    Result_SetString(result, Date_Format(date, format, text, sizeof(text)) ? text : "invalid time");
}

void F_DateCurrentDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Date_FromSeconds(int64_t(Date_Clock())));
}

void F_DateCreateDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t year = Arg_GetInt32(args, 0);
    const int32_t month = Arg_GetInt32(args, 1);
    const int32_t day = Arg_GetInt32(args, 2);
    const int32_t hour = Arg_GetInt32(args, 3);
    const int32_t minute = Arg_GetInt32(args, 4);
    const int32_t second = Arg_GetInt32(args, 5);
    double date = 0.0;
    if (!Date_Create(year, month, day, hour, minute, second, &date))
        Error_Print("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    Result_SetReal(result, date);
}

void F_DateValidDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t year = Arg_GetInt32(args, 0);
    const int32_t month = Arg_GetInt32(args, 1);
    const int32_t day = Arg_GetInt32(args, 2);
    const int32_t hour = Arg_GetInt32(args, 3);
    const int32_t minute = Arg_GetInt32(args, 4);
    const int32_t second = Arg_GetInt32(args, 5);
    Result_SetReal(result, Date_IsValid(year, month, day, hour, minute, second) ? 1.0 : 0.0);
}

void F_DateIncYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Add(Arg_GetReal(args, 0), DATE_UNIT_YEAR, Arg_GetInt32(args, 1)));
}

void F_DateIncMonth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Add(Arg_GetReal(args, 0), DATE_UNIT_MONTH, Arg_GetInt32(args, 1)));
}

void F_DateIncWeek(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Add(Arg_GetReal(args, 0), DATE_UNIT_WEEK, Arg_GetInt32(args, 1)));
}

void F_DateIncDay(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Add(Arg_GetReal(args, 0), DATE_UNIT_DAY, Arg_GetInt32(args, 1)));
}

void F_DateIncHour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Add(Arg_GetReal(args, 0), DATE_UNIT_HOUR, Arg_GetInt32(args, 1)));
}

void F_DateIncMinute(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Add(Arg_GetReal(args, 0), DATE_UNIT_MINUTE, Arg_GetInt32(args, 1)));
}

void F_DateIncSecond(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Add(Arg_GetReal(args, 0), DATE_UNIT_SECOND, Arg_GetInt32(args, 1)));
}

void F_DateGetYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Get(Arg_GetReal(args, 0), DATE_UNIT_YEAR));
}

void F_DateGetMonth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Get(Arg_GetReal(args, 0), DATE_UNIT_MONTH));
}

void F_DateGetWeek(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Get(Arg_GetReal(args, 0), DATE_UNIT_WEEK));
}

void F_DateGetDay(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Get(Arg_GetReal(args, 0), DATE_UNIT_DAY));
}

void F_DateGetHour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Get(Arg_GetReal(args, 0), DATE_UNIT_HOUR));
}

void F_DateGetMinute(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Get(Arg_GetReal(args, 0), DATE_UNIT_MINUTE));
}

void F_DateGetSecond(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Get(Arg_GetReal(args, 0), DATE_UNIT_SECOND));
}

void F_DateGetWeekday(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_GetWeekday(Arg_GetReal(args, 0)));
}

void F_DateGetDayOfYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_IntoYear(Arg_GetReal(args, 0), DATE_UNIT_DAY));
}

void F_DateGetHourOfYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_IntoYear(Arg_GetReal(args, 0), DATE_UNIT_HOUR));
}

void F_DateGetMinuteOfYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_IntoYear(Arg_GetReal(args, 0), DATE_UNIT_MINUTE));
}

void F_DateGetSecondOfYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_IntoYear(Arg_GetReal(args, 0), DATE_UNIT_SECOND));
}

void F_DateYearSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Span(Arg_GetReal(args, 0), Arg_GetReal(args, 1), DATE_UNIT_YEAR));
}

void F_DateMonthSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Span(Arg_GetReal(args, 0), Arg_GetReal(args, 1), DATE_UNIT_MONTH));
}

void F_DateWeekSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Span(Arg_GetReal(args, 0), Arg_GetReal(args, 1), DATE_UNIT_WEEK));
}

void F_DateDaySpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Span(Arg_GetReal(args, 0), Arg_GetReal(args, 1), DATE_UNIT_DAY));
}

void F_DateHourSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Span(Arg_GetReal(args, 0), Arg_GetReal(args, 1), DATE_UNIT_HOUR));
}

void F_DateMinuteSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Span(Arg_GetReal(args, 0), Arg_GetReal(args, 1), DATE_UNIT_MINUTE));
}

void F_DateSecondSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Span(Arg_GetReal(args, 0), Arg_GetReal(args, 1), DATE_UNIT_SECOND));
}

void F_DateCompareDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Compare(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

void F_DateCompareDate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Date_Compare(Date_DateOf(Arg_GetReal(args, 0)), Date_DateOf(Arg_GetReal(args, 1))));
}

void F_DateCompareTime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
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

void F_DateDatetimeString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFormattedDate(result, Arg_GetReal(args, 0), "%c");
}

void F_DateDateString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFormattedDate(result, Arg_GetReal(args, 0), "%x");
}

void F_DateTimeString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SetFormattedDate(result, Arg_GetReal(args, 0), "%X");
}

void F_DateDaysInMonth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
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
    Date_SetLocal(Arg_GetInt32(args, 0) == 0);
    Result_SetReal(result, 0.0);
}

void F_DateGetTimezone(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Date_IsLocal() ? 0.0 : 1.0);
}

const BuiltinRow kMiscDateRows[] = {
    {"date_current_datetime", F_DateCurrentDatetime, 0, 0},
    {"date_create_datetime", F_DateCreateDatetime, 6, 0},
    {"date_valid_datetime", F_DateValidDatetime, 6, 0},
    {"date_inc_year", F_DateIncYear, 2, 0},
    {"date_inc_month", F_DateIncMonth, 2, 0},
    {"date_inc_week", F_DateIncWeek, 2, 0},
    {"date_inc_day", F_DateIncDay, 2, 0},
    {"date_inc_hour", F_DateIncHour, 2, 0},
    {"date_inc_minute", F_DateIncMinute, 2, 0},
    {"date_inc_second", F_DateIncSecond, 2, 0},
    {"date_get_year", F_DateGetYear, 1, 0},
    {"date_get_month", F_DateGetMonth, 1, 0},
    {"date_get_week", F_DateGetWeek, 1, 0},
    {"date_get_day", F_DateGetDay, 1, 0},
    {"date_get_hour", F_DateGetHour, 1, 0},
    {"date_get_minute", F_DateGetMinute, 1, 0},
    {"date_get_second", F_DateGetSecond, 1, 0},
    {"date_get_weekday", F_DateGetWeekday, 1, 0},
    {"date_get_day_of_year", F_DateGetDayOfYear, 1, 0},
    {"date_get_hour_of_year", F_DateGetHourOfYear, 1, 0},
    {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1, 0},
    {"date_get_second_of_year", F_DateGetSecondOfYear, 1, 0},
    {"date_year_span", F_DateYearSpan, 2, 0},
    {"date_month_span", F_DateMonthSpan, 2, 0},
    {"date_week_span", F_DateWeekSpan, 2, 0},
    {"date_day_span", F_DateDaySpan, 2, 0},
    {"date_hour_span", F_DateHourSpan, 2, 0},
    {"date_minute_span", F_DateMinuteSpan, 2, 0},
    {"date_second_span", F_DateSecondSpan, 2, 0},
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
