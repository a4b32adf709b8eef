// Calendar arithmetic on dates: building and checking them, adding to them,
// reading their parts, the spans between them, comparing and formatting them.
#pragma once

#include <cstddef>
#include <cstdint>

enum DateUnit : int32_t {
    DATE_UNIT_YEAR,
    DATE_UNIT_MONTH,
    DATE_UNIT_WEEK,
    DATE_UNIT_DAY,
    DATE_UNIT_HOUR,
    DATE_UNIT_MINUTE,
    DATE_UNIT_SECOND,
};

// The date of the fields, read in the zone of the setting (a year before
// 1900 counts as 1900); false when the run-time cannot convert them.
bool Date_Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, double* date);
// A real time of 1970 or later.
bool Date_IsValid(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);

// The date with amount units added to its UTC fields and normalised back;
// -1 without a broken-down time or when the result cannot be converted.
double Date_Add(double date, DateUnit unit, int32_t amount);
// A part in the zone of the setting: the year, the month (1-12), the week
// ((day of the year + 1) / 7), the day of the month, the hour, minute or
// second; -1 without a broken-down time.
double Date_Get(double date, DateUnit unit);
// Days since Sunday; -1 without a broken-down time.
double Date_GetWeekday(double date);
// Whole days (the first day of the year counts 1), hours, minutes or seconds
// from the start of the date's year in the zone of the setting; 0 without a
// broken-down time.
double Date_IntoYear(double date, DateUnit unit);
// The distance between two dates in units, a year being 365.25 days and a
// month 30.4375.
double Date_Span(double a, double b, DateUnit unit);

// 1 when a is later, 0 when equal, else -1.
double Date_Compare(double a, double b);
// The whole days of the date, and its time of day as a fraction of a day.
double Date_DateOf(double date);
double Date_TimeOf(double date);

// What a date's text shows: the date and time, the date, or the time.
enum DateText : int32_t {
    DATE_TEXT_DATETIME,
    DATE_TEXT_DATE,
    DATE_TEXT_TIME,
};

// The date in the zone of the setting as the user's locale writes it
// (strftime's "%c", "%x" or "%X"); false without a broken-down time, and for
// a text that shows a year the library cannot write (past the int range).
bool Date_Format(double date, DateText shown, char* text, size_t size);

// The month's days of the date in the zone of the setting; 0 without a broken-down time.
int32_t Date_DaysInMonthOf(double date);
// False also without a broken-down time.
bool Date_InLeapYear(double date);
// The same day of the same year as now.
bool Date_IsToday(double date);
