/*
 * Implements date builtins on reals that count days, the whole part being the day and the fraction
 * the time of day. Most calls read such a value from the arguments, break it down into a std::tm
 * and work on its fields, while spans and comparisons use the number directly. Field getters and
 * text follow the shared local-or-UTC switch that F_DateSetTimezone changes, but increments are
 * worked out in UTC. A date that cannot be broken down gives -1 from the field getters and
 * increments, 0 from the of-year counts and a fixed text from the string builtins.
 */
#include "Files/Function/Function_Date.h"

#include <clocale>
#include <cmath>
#include <ctime>

#include "Files/Base/Date_Time.h"
#include "Files/Code/Arguments.h"
#include "Platform/ErrorPrint.h"

namespace {

// A zone field of the date, or the fallback when the date has no broken-down time.
template <int std::tm::*Field, int Offset>
void ZoneField(RValue& result, RValue* args)
{
    std::tm fields;
    const bool ok = Date_BreakDownInZone(Arg_GetReal(args, 0), &fields);
    // Offset moves the C library's counting base to the script's: tm_year 124 + 1900 gives 2024,
    // and tm_mon 0 + 1 gives 1 for January.
    RValue_SetReal(&result, ok ? double(fields.*Field + Offset) : -1.0);
}

// The UTC broken-down time with the amount added to one field, normalised back.
template <int std::tm::*Field, int Scale>
void Increment(RValue& result, RValue* args)
{
    const double date = Arg_GetReal(args, 0);
    const int32_t amount = Arg_GetInt32(args, 1);
    // Stored ahead of the work so that both a failed breakdown and a failed timegm leave -1
    // behind.
    RValue_SetReal(&result, -1.0);
    std::tm fields;
    if (!Date_BreakDown(date, true, &fields))
        return;
    // The field may leave its normal range here, since timegm carries the excess over. 31 January
    // plus one month becomes 31 February, which turns into 2 March in a leap year and 3 March
    // otherwise. Scale turns weeks into days, so 2 weeks add 14 to tm_mday.
    fields.*Field += amount * Scale;
    const time_t seconds = timegm(&fields);
    if (seconds != time_t(-1))
        RValue_SetReal(&result, Date_FromSeconds(seconds));
}

// Counts whole units since the start of the year, Divisor being the unit's length in seconds. The
// division is on integers and drops the rest, so 5400 seconds at 3600 give hour 1. A date that
// cannot be broken down gives 0, not the -1 of ZoneField.
template <int Divisor>
void OfYear(RValue& result, RValue* args, int32_t dayOffset)
{
    RValue_SetReal(&result, 0.0);
    std::tm f;
    if (!Date_BreakDownInZone(Arg_GetReal(args, 0), &f))
        return;
    // dayOffset is added to the day of the month before the conversion, which moves the count by
    // whole days. The year and month are shifted from the std::tm bases of 1900 and 0.
    const int64_t seconds =
        Date_SecondsIntoYear(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday + dayOffset, f.tm_hour, f.tm_min, f.tm_sec);
    RValue_SetReal(&result, double(seconds / Divisor));
}

// The divisor is the unit's length in days. Dates 1.5 days apart with 1/24 give 36 hours. The
// order of the two dates does not matter, and the fraction is kept.
void Date_Span(RValue& result, RValue* args, double divisor)
{
    const double a = Arg_GetReal(args, 0);
    const double b = Arg_GetReal(args, 1);
    RValue_SetReal(&result, std::fabs(a - b) / divisor);
}

// Gives 1, 0 or -1 by exact comparison with no tolerance, so two times that differ by a rounding
// error are not equal.
double Compare(double a, double b)
{
    if (a > b)
        return 1.0;
    return a == b ? 0.0 : -1.0;
}

// modf keeps the sign, so 45000.75 gives 0.75, which is 18:00, and -1.25 gives -0.25.
double Fraction(double d)
{
    double whole;
    return std::modf(d, &whole);
}

void Format(RValue& result, RValue* args, const char* format)
{
    std::tm fields;
    if (!Date_BreakDownInZone(Arg_GetReal(args, 0), &fields)) {
        RValue_SetString(&result, "invalid time");
        return;
    }
    char text[1024];
    // The empty name selects the user's own locale, which %c, %x and %X follow. The setting is
    // process-wide and affects number formatting as well, so it goes back to "C" straight after
    // strftime, and nothing that returns early may come between the two calls.
    setlocale(LC_ALL, "");
    const size_t length = strftime(text, sizeof(text), format, &fields);
    setlocale(LC_ALL, "C");
    // strftime returns 0 when the text does not fit and leaves the buffer's contents unspecified.
    // Ending the text at length turns that case into an empty string.
    text[length] = '\0';
    RValue_SetString(&result, text);
}

}  // namespace

void F_DateCurrentDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, Date_FromSeconds(int64_t(Date_Clock())));
}

void F_DateCreateDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t year = Arg_GetInt32(args, 0);
    std::tm fields{};
    // Years before 1900 are raised to 1900, so tm_year does not go negative: 1850 gives 0 and 2024
    // gives 124.
    fields.tm_year = (year < 1900 ? 1900 : year) - 1900;
    fields.tm_mon = Arg_GetInt32(args, 1) - 1;
    fields.tm_mday = Arg_GetInt32(args, 2);
    fields.tm_hour = Arg_GetInt32(args, 3);
    fields.tm_min = Arg_GetInt32(args, 4);
    fields.tm_sec = Arg_GetInt32(args, 5);
    // A negative value lets mktime work out whether daylight saving applies on that date. With 0 a
    // summer time would be taken as standard time and come out shifted.
    fields.tm_isdst = -1;
    RValue_SetReal(&result, 0.0);
    // Both functions carry fields that are out of range, so month 13 becomes January of the next
    // year. F_DateValidDatetime is the call that refuses such input.
    const time_t seconds = Date_IsLocal() ? mktime(&fields) : timegm(&fields);
    if (seconds == time_t(-1)) {
        Error_Print("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    RValue_SetReal(&result, Date_FromSeconds(seconds));
}

void F_DateValidDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t year = Arg_GetInt32(args, 0);
    const int32_t month = Arg_GetInt32(args, 1);
    const int32_t day = Arg_GetInt32(args, 2);
    const int32_t hour = Arg_GetInt32(args, 3);
    const int32_t minute = Arg_GetInt32(args, 4);
    const int32_t second = Arg_GetInt32(args, 5);
    // The month is checked before Date_DaysInMonth is called, so that call only sees 1 to 12.
    // Second 60, a leap second, is refused.
    const bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= Date_DaysInMonth(year, month) &&
                       hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    RValue_SetReal(&result, valid ? 1.0 : 0.0);
}

void F_DateIncYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // 29 February 2024 plus one year is normalised to 1 March 2025.
    Increment<&std::tm::tm_year, 1>(result, args);
}

void F_DateIncMonth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Increment<&std::tm::tm_mon, 1>(result, args);
}

void F_DateIncWeek(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Increment<&std::tm::tm_mday, 7>(result, args);
}

void F_DateIncDay(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The sum is done on UTC fields, so a day here is 24 hours even when the local clock changes
    // in between.
    Increment<&std::tm::tm_mday, 1>(result, args);
}

void F_DateIncHour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Increment<&std::tm::tm_hour, 1>(result, args);
}

void F_DateIncMinute(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Increment<&std::tm::tm_min, 1>(result, args);
}

void F_DateIncSecond(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Increment<&std::tm::tm_sec, 1>(result, args);
}

void F_DateGetYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ZoneField<&std::tm::tm_year, 1900>(result, args);
}

void F_DateGetMonth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ZoneField<&std::tm::tm_mon, 1>(result, args);
}

void F_DateGetWeek(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::tm fields;
    const bool ok = Date_BreakDownInZone(Arg_GetReal(args, 0), &fields);
    // Counts the full sevens in the one-based day of the year: tm_yday 5 gives 0, 6 gives 1 and
    // 364 gives 52.
    RValue_SetReal(&result, ok ? double((fields.tm_yday + 1) / 7) : -1.0);
}

void F_DateGetDay(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ZoneField<&std::tm::tm_mday, 0>(result, args);
}

void F_DateGetHour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ZoneField<&std::tm::tm_hour, 0>(result, args);
}

void F_DateGetMinute(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ZoneField<&std::tm::tm_min, 0>(result, args);
}

void F_DateGetSecond(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ZoneField<&std::tm::tm_sec, 0>(result, args);
}

void F_DateGetWeekday(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Sunday is 0 and Saturday is 6, as std::tm counts them.
    ZoneField<&std::tm::tm_wday, 0>(result, args);
}

void F_DateGetDayOfYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The extra day raises the result by one; the hour, minute and second counts below pass 0.
    OfYear<86400>(result, args, 1);
}

void F_DateGetHourOfYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    OfYear<3600>(result, args, 0);
}

void F_DateGetMinuteOfYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    OfYear<60>(result, args, 0);
}

void F_DateGetSecondOfYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    OfYear<1>(result, args, 0);
}

void F_DateYearSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The average year with a leap day every four years: 730.5 days make 2 years.
    Date_Span(result, args, 365.25);
}

void F_DateMonthSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // One twelfth of 365.25 days, so twelve of these months make exactly one year of
    // F_DateYearSpan.
    Date_Span(result, args, 30.4375);
}

void F_DateWeekSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Date_Span(result, args, 7.0);
}

void F_DateDaySpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Date_Span(result, args, 1.0);
}

void F_DateHourSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Date_Span(result, args, 1.0 / 24.0);
}

void F_DateMinuteSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A day has 1440 minutes, so half a day gives 720.
    Date_Span(result, args, 1.0 / 1440.0);
}

void F_DateSecondSpan(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Date_Span(result, args, 1.0 / 86400.0);
}

void F_DateCompareDatetime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetReal(&result, Compare(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

void F_DateCompareDate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Truncating drops the time of day. No zone is applied, so the day changes where the number
    // passes a whole value and not at local midnight.
    RValue_SetReal(&result, Compare(std::trunc(Arg_GetReal(args, 0)), std::trunc(Arg_GetReal(args, 1))));
}

void F_DateCompareTime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Only the time of day counts: 45000.75 against 45003.25 gives 1 although its day is earlier.
    RValue_SetReal(&result, Compare(Fraction(Arg_GetReal(args, 0)), Fraction(Arg_GetReal(args, 1))));
}

void F_DateDateOf(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetReal(&result, std::trunc(Arg_GetReal(args, 0)));
}

void F_DateTimeOf(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetReal(&result, Fraction(Arg_GetReal(args, 0)));
}

void F_DateDatetimeString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The layout of the text comes from the user's locale, so scripts cannot rely on a fixed form.
    Format(result, args, "%c");
}

void F_DateDateString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Format(result, args, "%x");
}

void F_DateTimeString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Format(result, args, "%X");
}

void F_DateDaysInMonth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::tm fields;
    const bool ok = Date_BreakDownInZone(Arg_GetReal(args, 0), &fields);
    RValue_SetReal(&result, ok ? Date_DaysInMonth(fields.tm_year + 1900, fields.tm_mon + 1) : 0.0);
}

void F_DateDaysInYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::tm fields;
    // The && keeps fields from being read when the breakdown fails. Such a date counts as a common
    // year and gives 365, where F_DateDaysInMonth gives 0.
    const bool leap = Date_BreakDownInZone(Arg_GetReal(args, 0), &fields) && Date_IsLeapYear(fields.tm_year + 1900);
    RValue_SetReal(&result, leap ? 366.0 : 365.0);
}

void F_DateLeapYear(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::tm fields;
    const bool leap = Date_BreakDownInZone(Arg_GetReal(args, 0), &fields) && Date_IsLeapYear(fields.tm_year + 1900);
    RValue_SetReal(&result, leap ? 1.0 : 0.0);
}

void F_DateIsToday(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    std::tm date;
    std::tm now;
    // Either breakdown failing gives 0, and the fields are compared only once both are filled.
    const bool today = Date_BreakDownInZone(Arg_GetReal(args, 0), &date) && Date_GetNowTm(&now) &&
                       date.tm_year == now.tm_year && date.tm_mon == now.tm_mon && date.tm_yday == now.tm_yday;
    RValue_SetReal(&result, today ? 1.0 : 0.0);
}

void F_DateSetTimezone(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Argument 0 selects local time and any other value UTC. The switch is shared, so it changes
    // what later getters, strings and F_DateCreateDatetime calls return.
    Date_SetLocal(Arg_GetInt32(args, 0) == 0);
    RValue_SetReal(&result, 0.0);
}

void F_DateGetTimezone(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // Reports the switch and not the number that was set, so 5 reads back as 1.
    RValue_SetReal(&result, Date_IsLocal() ? 0.0 : 1.0);
}
