// Dates as script code sees them: reals counting days since 30 December 1899,
// broken down in local time or in UTC as the time-zone setting chooses.
#pragma once

#include <cstdint>
#include <ctime>

constexpr double DATE_UNIX_EPOCH = 25569.0;

// The clock that "now" reads; tests put a fixed time here.
extern time_t (*Date_Clock)();

// True while dates break down in local time (the default).
bool Date_IsLocal();
void Date_SetLocal(bool local);

// Seconds since 1970 of a date, truncated toward zero.
int64_t Date_ToSeconds(double date);
double Date_FromSeconds(int64_t seconds);
// False when the run-time gives no broken-down time for the date.
bool Date_BreakDown(double date, bool utc, std::tm* out);
bool Date_BreakDownInZone(double date, std::tm* out);
// The current calendar time broken down in the zone of the setting.
bool Date_GetNowTm(std::tm* out);

// The year of a broken-down time, which an int need not hold: the run-time
// keeps the years since 1900.
int64_t Date_YearOf(const std::tm& fields);

bool Date_IsLeapYear(int64_t year);
// Days in a month (1-12) of the year.
int32_t Date_DaysInMonth(int64_t year, int32_t month);
// Seconds from the start of the year; 0 for a negative year.
int64_t Date_SecondsIntoYear(int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
