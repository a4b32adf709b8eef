/*
 * Builds, checks, shifts, splits, compares and formats dates held as a real number of days. Most
 * functions break the date down into calendar fields through Date_Time, work on those fields, and
 * return a fixed fallback when the breakdown fails. Reading and formatting follow the time-zone
 * setting, while Date_Add works in UTC whatever the setting. Spans, comparisons and the split into
 * day and time work on the number itself.
 */
#include "Files/Base/Date_Calendar.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>

#include "Files/Base/Date_Time.h"
#include "host/system/Locale.h"

namespace {

// The broken-down field a unit adds to, and how many of it make one unit.
struct DateUnitField {
    // A pointer to member, so Date_Add can change whichever field fits the unit with the same
    // code.
    int std::tm::*field;
    int scale;
};

DateUnitField FieldOfUnit(DateUnit unit)
{
    switch (unit) {
    case DATE_UNIT_YEAR:
        return {&std::tm::tm_year, 1};
    case DATE_UNIT_MONTH:
        return {&std::tm::tm_mon, 1};
    case DATE_UNIT_WEEK:
        return {&std::tm::tm_mday, 7};
    case DATE_UNIT_DAY:
        return {&std::tm::tm_mday, 1};
    case DATE_UNIT_HOUR:
        return {&std::tm::tm_hour, 1};
    case DATE_UNIT_MINUTE:
        return {&std::tm::tm_min, 1};
    case DATE_UNIT_SECOND:
        // Seconds leave the switch and share the return below with any value outside the enum.
        break;
    }
    return {&std::tm::tm_sec, 1};
}

double DaysPerUnit(DateUnit unit)
{
    switch (unit) {
    case DATE_UNIT_YEAR:
        return 365.25;
    case DATE_UNIT_MONTH:
        return 30.4375;
    case DATE_UNIT_WEEK:
        return 7.0;
    case DATE_UNIT_DAY:
        return 1.0;
    case DATE_UNIT_HOUR:
        return 1.0 / 24.0;
    case DATE_UNIT_MINUTE:
        return 1.0 / 1440.0;
    case DATE_UNIT_SECOND:
        break;
    }
    return 1.0 / 86400.0;
}

int64_t SecondsPerUnit(DateUnit unit)
{
    switch (unit) {
    case DATE_UNIT_DAY:
        return 86400;
    case DATE_UNIT_HOUR:
        return 3600;
    case DATE_UNIT_MINUTE:
        return 60;
    // Years, months and weeks also end up here, so Date_IntoYear counts seconds for them.
    default:
        return 1;
    }
}

}  // namespace

// Fields outside their usual range are carried over by the conversion: day 31 of month 4 becomes 1
// May. On failure *date is left as it was.
bool Date_Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, double* date)
{
    // The least month has no month before it: no date.
    if (month == INT32_MIN)
        return false;
    std::tm fields{};
    fields.tm_year = (year < 1900 ? 1900 : year) - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value lets mktime work out for itself whether daylight saving time applies.
    fields.tm_isdst = -1;
    const time_t seconds = Date_IsLocal() ? mktime(&fields) : timegm(&fields);
    if (seconds == time_t(-1))
        return false;
    *date = Date_FromSeconds(seconds);
    return true;
}

bool Date_IsValid(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    // The day is checked against the real month, so 29 February passes for 2024 but not for 2023.
    return year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= Date_DaysInMonth(year, month) && hour >= 0 &&
        hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

double Date_Add(double date, DateUnit unit, int32_t amount)
{
    std::tm fields;
    if (!Date_BreakDown(date, true, &fields))
        return -1.0;
    const DateUnitField unitField = FieldOfUnit(unit);
    // Summed in 64 bits, because the amount times 7 for weeks can exceed an int; the range check
    // below must come before the value is stored back.
    const int64_t moved = int64_t(fields.*unitField.field) + int64_t(amount) * unitField.scale;
    if (moved < INT_MIN || moved > INT_MAX)
        return -1.0;
    fields.*unitField.field = int(moved);
    // -1 is also the last second of 1969: only the error report tells a failure.
    errno = 0;
    // timegm normalises the changed fields. 31 January plus one month is 31 February, which
    // becomes 3 March, or 2 March in a leap year.
    const time_t seconds = timegm(&fields);
    return seconds == time_t(-1) && errno != 0 ? -1.0 : Date_FromSeconds(seconds);
}

double Date_Get(double date, DateUnit unit)
{
    std::tm f;
    if (!Date_BreakDownInZone(date, &f))
        return -1.0;
    switch (unit) {
    case DATE_UNIT_YEAR:
        return double(Date_YearOf(f));
    case DATE_UNIT_MONTH:
        return f.tm_mon + 1;
    case DATE_UNIT_WEEK:
        // Integer division, so 1 to 6 January are week 0 and 7 January starts week 1.
        return (f.tm_yday + 1) / 7;
    case DATE_UNIT_DAY:
        return f.tm_mday;
    case DATE_UNIT_HOUR:
        return f.tm_hour;
    case DATE_UNIT_MINUTE:
        return f.tm_min;
    case DATE_UNIT_SECOND:
        break;
    }
    return f.tm_sec;
}

double Date_GetWeekday(double date)
{
    std::tm f;
    return Date_BreakDownInZone(date, &f) ? double(f.tm_wday) : -1.0;
}

double Date_IntoYear(double date, DateUnit unit)
{
    std::tm f;
    if (!Date_BreakDownInZone(date, &f))
        return 0.0;
    // Makes 1 January count as day 1: day 2 is passed on, giving one full day of seconds plus the
    // time, and the division yields 1. The smaller units count from 0 at midnight.
    const int32_t dayOffset = unit == DATE_UNIT_DAY ? 1 : 0;
    const int64_t seconds = Date_SecondsIntoYear(Date_YearOf(f), f.tm_mon + 1, f.tm_mday + dayOffset, f.tm_hour,
                                                 f.tm_min, f.tm_sec);
    // Both operands are integers, so a unit that has not yet finished is dropped.
    return double(seconds / SecondsPerUnit(unit));
}

double Date_Span(double a, double b, DateUnit unit)
{
    return std::fabs(a - b) / DaysPerUnit(unit);
}

// The comparison is exact, with no tolerance. If either value is NaN both tests fail and the
// result is -1.
double Date_Compare(double a, double b)
{
    if (a > b)
        return 1.0;
    return a == b ? 0.0 : -1.0;
}

// Cuts toward zero, matching the signed fraction of Date_TimeOf, so the two parts add up to the
// date again: -1.25 splits into -1 and -0.25.
double Date_DateOf(double date)
{
    return std::trunc(date);
}

double Date_TimeOf(double date)
{
    double whole;
    return std::modf(date, &whole);
}

bool Date_Format(double date, DateText shown, char* text, size_t size)
{
    std::tm fields;
    if (!Date_BreakDownInZone(date, &fields))
        return false;
    // tm_year counts from 1900, so the full year can pass INT_MAX although the field fits. A text
    // with only the time shows no year and is let through.
    if (shown != DATE_TEXT_TIME && Date_YearOf(fields) > INT_MAX)
        return false;
    const char* format = shown == DATE_TEXT_DATETIME ? "%c" : shown == DATE_TEXT_DATE ? "%x" : "%X";
    const size_t length = host::Locale_FormatTime(text, size, format, fields);
    // The terminator goes at the returned length, which must therefore be below size; the buffer
    // needs room for at least one character.
    text[length] = '\0';
    return true;
}

int32_t Date_DaysInMonthOf(double date)
{
    std::tm fields;
    return Date_BreakDownInZone(date, &fields) ? Date_DaysInMonth(Date_YearOf(fields), fields.tm_mon + 1) : 0;
}

bool Date_InLeapYear(double date)
{
    std::tm fields;
    return Date_BreakDownInZone(date, &fields) && Date_IsLeapYear(Date_YearOf(fields));
}

bool Date_IsToday(double date)
{
    std::tm day;
    std::tm now;
    // Both sides are broken down in the same zone, so the day changes at that zone's midnight.
    return Date_BreakDownInZone(date, &day) && Date_GetNowTm(&now) && day.tm_year == now.tm_year &&
        day.tm_mon == now.tm_mon && day.tm_yday == now.tm_yday;
}
