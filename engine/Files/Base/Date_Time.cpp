/*
 * Converts between day-count dates and seconds since 1970, and breaks them down into calendar
 * fields. One flag, local time by default, picks the zone for Date_BreakDownInZone and
 * Date_GetNowTm, so a change through Date_SetLocal affects later calls of both.
 */
#include "Files/Base/Date_Time.h"

#include <cmath>

namespace {

time_t SystemClock()
{
    return std::time(nullptr);
}

bool g_DateLocal = true;

constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

time_t (*Date_Clock)() = SystemClock;

bool Date_IsLocal()
{
    return g_DateLocal;
}

void Date_SetLocal(bool local)
{
    g_DateLocal = local;
}

int64_t Date_ToSeconds(double date)
{
    // Always from the difference to 1970: the raw date would give a time far from it.
    const double seconds = (date - DATE_UNIX_EPOCH) * 86400.0;
    // Written as a negated test so that NaN is refused too. The limit lies just under 2^63, which
    // keeps the cast defined and leaves INT64_MIN free to mean failure.
    if (!(std::fabs(seconds) < 9.2e18))
        return INT64_MIN;
    return int64_t(seconds);
}

double Date_FromSeconds(int64_t seconds)
{
    // The half second keeps rounding in the division from dropping a time to the second before
    // once Date_ToSeconds truncates it. From 1970 on, 86400 comes back as about 86400.5 and is cut
    // to 86400.
    return (double(seconds) + 0.5) / 86400.0 + DATE_UNIX_EPOCH;
}

bool Date_BreakDown(double date, bool utc, std::tm* out)
{
    const int64_t seconds = Date_ToSeconds(date);
    if (seconds == INT64_MIN)
        return false;
    const time_t t = time_t(seconds);
    return utc ? gmtime_r(&t, out) != nullptr : localtime_r(&t, out) != nullptr;
}

bool Date_BreakDownInZone(double date, std::tm* out)
{
    return Date_BreakDown(date, !g_DateLocal, out);
}

bool Date_GetNowTm(std::tm* out)
{
    const time_t now = Date_Clock();
    return g_DateLocal ? localtime_r(&now, out) != nullptr : gmtime_r(&now, out) != nullptr;
}

int64_t Date_YearOf(const std::tm& fields)
{
    return int64_t(fields.tm_year) + 1900;
}

bool Date_IsLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t Date_DaysInMonth(int64_t year, int32_t month)
{
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && Date_IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

int64_t Date_SecondsIntoYear(int64_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    if (year < 0)
        return 0;
    int64_t days = 0;
    for (int32_t m = 1; m < month && m <= 12; ++m)
        days += Date_DaysInMonth(year, m);
    // The day counts from 1, hence the - 1. Midnight on 1 March 2024 gives 31 + 29 = 60 days, or
    // 5184000 seconds.
    return (days + day - 1) * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}
