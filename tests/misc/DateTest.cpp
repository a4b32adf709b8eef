// Dates through the builtins, in UTC, in a zone with daylight saving and
// with a fixed clock.
#include <cmath>
#include <ctime>
#include <limits>

#include "Files/Base/Date_Time.h"
#include "tests/support/GameFnsTestSupport.h"

namespace {

// 2024-02-29 13:45:30 UTC.
constexpr time_t kLeapDay = 1709214330;

// Stands in for the system clock, so that "now" and "today" have fixed answers.
time_t FixedClock()
{
    return kLeapDay;
}

// The TZ variable, the clock and the local or UTC setting belong to the whole process, so each
// test starts from UTC with the fixed clock and hands them back at the end.
class DateTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterGameFamilies();
        const char* zone = getenv("TZ");
        // Remembered apart from the text, because a TZ that is set but empty differs from one that
        // isn't set. The text is copied before Zone runs, since setenv may invalidate the pointer
        // getenv gave.
        m_hadZone = zone != nullptr;
        if (zone)
            m_zone = zone;
        Date_Clock = FixedClock;
        Zone("UTC0");
        Date_SetLocal(false);
    }

    // Puts back local time and the real clock, then the zone found in SetUp. The closing tzset is
    // needed because changing the variable alone doesn't make the C library read it again.
    void TearDown() override
    {
        Date_SetLocal(true);
        Date_Clock = [] { return std::time(nullptr); };
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // tzset makes the new zone take effect at once. It changes only what local time means; whether
    // dates use local time is a separate setting.
    static void Zone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

    // Builds a date through the built-in, so the parts are read in the zone setting of the moment:
    // the same arguments give another date after date_set_timezone.
    static double Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return Number(Call("date_create_datetime", {Real(y), Real(mo), Real(d), Real(h), Real(mi), Real(s)}));
    }

    ErrorCapture m_errors;

private:
    bool m_hadZone = false;
    std::string m_zone;
};

TEST_F(DateTest, CreatedDatesCountDaysSince1899WithinHalfASecond)
{
    // Day 25569 is 1 January 1970. A created date may lie half a second off, which is 0.5 / 86400
    // or about 5.8e-6 of a day, so 1e-5 is wide enough for it.
    EXPECT_NEAR(Date(1970, 1, 1), 25569.0, 1e-5);
    // 10957 days lie between the starts of 1970 and 2000, and 25569 + 10957 is 36526; noon adds
    // the half.
    EXPECT_NEAR(Date(2000, 1, 1, 12), 36526.5, 1e-5);
    // Years before 1900 are read as 1900.
    EXPECT_NEAR(Date(1800, 1, 1), Date(1900, 1, 1), 1e-9);
    EXPECT_NEAR(Number(Call("date_current_datetime")), Date(2024, 2, 29, 13, 45, 30), 1e-9);
}

// Parts at the ends of the int32 range, NaN among them, give no date or a
// normalised one, never an overflow.
TEST_F(DateTest, PartsAtTheEndsOfTheRangeAreRefusedOrNormalised)
{
    m_errors.Clear();
    // A month at the bottom of the int32 range can't be converted, so the date is 0 and the
    // failure is reported.
    EXPECT_EQ(Date(2000, -2147483647 - 1, 1), 0);
    EXPECT_EQ(m_errors.Last(), "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    for (const double part : {-2147483648.0, 2147483647.0, double(NAN)}) {
        // The results aren't compared. All six parts are extreme at once, so that every step of
        // the arithmetic meets them.
        Number(Call("date_create_datetime", {Real(part), Real(part), Real(part), Real(part), Real(part), Real(part)}));
        Number(Call("date_valid_datetime", {Real(part), Real(part), Real(part), Real(part), Real(part), Real(part)}));
    }
}

TEST_F(DateTest, ValidityFollowsTheCalendar)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double valid;
    };
    // The calendar rules are tried from both sides: 2000 has a 29 February and 1900 and 2023 have
    // none. Dates before 1970 are refused, so the last second of 1969 is invalid and the next one
    // valid. Hour 24, minute 60, second 60 and day 0 are refused instead of carried over.
    const Case cases[] = {
        {2024, 2, 29, 0, 0, 0, 1},     {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2000, 2, 29, 0, 0, 0, 1},
        {1969, 12, 31, 23, 59, 59, 0}, {1970, 1, 1, 0, 0, 0, 1},  {2024, 13, 1, 0, 0, 0, 0}, {2024, 4, 31, 0, 0, 0, 0},
        {2024, 1, 1, 24, 0, 0, 0},     {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Val valid = Call("date_valid_datetime",
                               {Real(c.y), Real(c.mo), Real(c.d), Real(c.h), Real(c.mi), Real(c.s)});
        EXPECT_EQ(Number(valid), c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
}

TEST_F(DateTest, PartsOfADate)
{
    const double date = Date(2024, 2, 29, 13, 45, 30);
    struct Case {
        const char* name;
        double expected;
    };
    // 29 February is day 31 + 29 = 60, and 59 full days plus 13 hours make hour 59 * 24 + 13 =
    // 1429. The week is 60 / 7 rounded down, so 8. Weekdays count from Sunday as 0, which makes
    // this Thursday 4.
    const Case cases[] = {
        {"date_get_year", 2024},
        {"date_get_month", 2},
        {"date_get_day", 29},
        {"date_get_hour", 13},
        {"date_get_minute", 45},
        {"date_get_second", 30},
        {"date_get_weekday", 4},
        {"date_get_week", 8},
        {"date_get_day_of_year", 60},
        {"date_get_hour_of_year", 1429},
        {"date_get_minute_of_year", 1429 * 60 + 45},
        {"date_get_second_of_year", (1429 * 60 + 45) * 60 + 30},
        {"date_days_in_month", 29},
        {"date_days_in_year", 366},
        {"date_leap_year", 1},
        {"date_is_today", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(Call(c.name, {Real(date)})), c.expected) << c.name;
}

TEST_F(DateTest, WeeksAndDaysOfTheYearCountFromTheFirstOfJanuary)
{
    struct Case {
        int day, hour;
        double week, dayOfYear, hourOfYear;
    };
    // Days of the year count from 1, but weeks and hours from 0. The week is the day number
    // divided by 7 and rounded down, so it changes on the 7th and not on the 8th: 6 / 7 gives 0
    // and 7 / 7 gives 1. The 7th has six full days behind it, hence hour 6 * 24 = 144.
    const Case cases[] = {{1, 0, 0, 1, 0}, {1, 5, 0, 1, 5}, {6, 0, 0, 6, 120}, {7, 0, 1, 7, 144}, {14, 0, 2, 14, 312}};
    for (const Case& c : cases) {
        const double date = Date(2023, 1, c.day, c.hour);
        EXPECT_EQ(Number(Call("date_get_week", {Real(date)})), c.week) << c.day;
        EXPECT_EQ(Number(Call("date_get_day_of_year", {Real(date)})), c.dayOfYear) << c.day;
        EXPECT_EQ(Number(Call("date_get_hour_of_year", {Real(date)})), c.hourOfYear) << c.day;
    }
    EXPECT_EQ(Number(Call("date_days_in_year", {Real(Date(2023, 6, 1))})), 365);
    EXPECT_EQ(Number(Call("date_is_today", {Real(Date(2024, 2, 28, 13))})), 0);
}

TEST_F(DateTest, IncrementsNormaliseOverflowingFields)
{
    // The last second of a month's last day, so one more second, minute or hour carries through
    // into the next month.
    const double start = Date(2024, 1, 31, 23, 59, 59);
    struct Case {
        const char* name;
        double amount;
        int y, mo, d, h, mi, s;
    };
    // A month later is 31 February, and with 29 days in that month the two left over make it 2
    // March. Going back 31 days gives day 0 of January, which is 31 December 2023.
    const Case cases[] = {
        {"date_inc_year", 1, 2025, 1, 31, 23, 59, 59}, {"date_inc_month", 1, 2024, 3, 2, 23, 59, 59},
        {"date_inc_week", 1, 2024, 2, 7, 23, 59, 59},  {"date_inc_day", -31, 2023, 12, 31, 23, 59, 59},
        {"date_inc_hour", 1, 2024, 2, 1, 0, 59, 59},   {"date_inc_minute", 1, 2024, 2, 1, 0, 0, 59},
        {"date_inc_second", 1, 2024, 2, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const double moved = Number(Call(c.name, {Real(start), Real(c.amount)}));
        EXPECT_NEAR(moved, Date(c.y, c.mo, c.d, c.h, c.mi, c.s), 1e-9) << c.name;
    }
}

// The conversion's answer -1 is also the last second of 1969; only its
// error report tells a failure.
TEST_F(DateTest, IncrementsReachBefore1970AndFailOnlyWhenTheConversionFails)
{
    // Seconds since 1970 are -1 here, the same number the conversion returns on failure, yet a
    // date has to come out. The stored date carries half a second extra: -1 + 0.5 is -0.5 second
    // from day 25569.
    const double before1970 = Number(Call("date_inc_second", {Real(Date(1970, 1, 1)), Real(-1)}));
    EXPECT_NEAR(before1970, 25569.0 - 0.5 / 86400.0, 1e-12);
    // The last year a std::tm can hold, as tm_year counts from 1900 in an int. Noon on 31 December
    // leaves room to go back a day but none to enter the next year.
    std::tm last{};
    last.tm_year = std::numeric_limits<int>::max();
    last.tm_mon = 11;
    last.tm_mday = 31;
    last.tm_hour = 12;
    const double lastDay = Date_FromSeconds(timegm(&last));
    // -1 is the failure answer of the increments, so anything else means the step back worked.
    EXPECT_NE(Number(Call("date_inc_day", {Real(lastDay), Real(-1)})), -1);
    EXPECT_EQ(Number(Call("date_inc_month", {Real(lastDay), Real(1)})), -1) << "past the calendar's last year";
    // The weeks are turned into days, and 2147483647 * 7 doesn't fit the int that holds them.
    EXPECT_EQ(Number(Call("date_inc_week", {Real(lastDay), Real(std::numeric_limits<int32_t>::max())})), -1)
        << "more days than a field holds";
}

TEST_F(DateTest, IncrementsWorkInUtcWhateverTheSetting)
{
    // A zone where 10 March 2024 is one hour short.
    Zone("EST5EDT,M3.2.0,M11.1.0");
    // Made while UTC is in force, so this is 12:00 UTC, or 07:00 in the zone just set.
    const double utcStart = Date(2024, 3, 9, 12);
    Date_SetLocal(true);
    const double nextDay = Number(Call("date_inc_day", {Real(utcStart), Real(1)}));
    // A full 24 hours must pass. Stepping in local time would land on 07:00 daylight time, which
    // is 11:00 UTC and only 23 hours later.
    EXPECT_NEAR(nextDay - utcStart, 1.0, 1e-9);
    // Read back in local time the same moment is 08:00 the next day (daylight saving began).
    EXPECT_EQ(Number(Call("date_get_hour", {Real(nextDay)})), 8);
    // For the built-ins 0 means local time and 1 means UTC, so Date_SetLocal(true) reads back as
    // 0.
    EXPECT_EQ(Number(Call("date_get_timezone")), 0);
    Call("date_set_timezone", {Real(1)});
    EXPECT_EQ(Number(Call("date_get_hour", {Real(nextDay)})), 12);
    EXPECT_EQ(Number(Call("date_get_timezone")), 1);
}

TEST_F(DateTest, LocalDatesAreReadInTheLocalZone)
{
    Zone("EST5EDT,M3.2.0,M11.1.0");
    Call("date_set_timezone", {Real(0)});
    // The parts are taken as local time. In July the zone is four hours behind UTC, so 09:00 is
    // stored as 13:00 UTC.
    const double local = Date(2024, 7, 1, 9);
    Call("date_set_timezone", {Real(1)});
    EXPECT_EQ(Number(Call("date_get_hour", {Real(local)})), 13);
    // The setting is UTC again by now, so the second date is built from UTC parts.
    EXPECT_NEAR(local - Date(2024, 7, 1, 13), 0.0, 1e-9);
}

TEST_F(DateTest, SpansAndComparisons)
{
    struct Case {
        const char* name;
        double a, b, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Spans ignore the order of their arguments, as 21 and 7 give 2 weeks. A year counts 365.25
    // days and a month a twelfth of that, 30.4375, so 10 to 40.4375 is exactly one month.
    // Comparing dates looks at whole days only and comparing times at the fraction only: 3.25
    // against 9.5 is 0.25 against 0.5, so -1. A NaN on either side gives -1.
    const Case cases[] = {
        {"date_year_span", 100, 100 + 365.25 * 2, 2},
        {"date_month_span", 10, 40.4375, 1},
        {"date_week_span", 21, 7, 2},
        {"date_day_span", 3.5, 1.25, 2.25},
        {"date_hour_span", 1, 1.5, 12},
        {"date_minute_span", 0, 0.5, 720},
        {"date_second_span", 1, 1 + 1.0 / 1440, 60},
        {"date_compare_datetime", 2, 1, 1},
        {"date_compare_datetime", 1, 2, -1},
        {"date_compare_datetime", 2, 2, 0},
        {"date_compare_datetime", nan, 2, -1},
        {"date_compare_datetime", 2, nan, -1},
        {"date_compare_date", 3.9, 3.1, 0},
        {"date_compare_date", 4.1, 3.9, 1},
        {"date_compare_time", 3.25, 9.5, -1},
        {"date_compare_time", 3.5, 9.5, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Number(Call(c.name, {Real(c.a), Real(c.b)})), c.expected, 1e-9)
            << c.name << " " << c.a << " " << c.b;
    EXPECT_EQ(Number(Call("date_date_of", {Real(3.75)})), 3);
    EXPECT_EQ(Number(Call("date_time_of", {Real(3.75)})), 0.75);
}

TEST_F(DateTest, StringsUseTheLibraryFormats)
{
    const double date = Date(2024, 2, 29, 13, 45, 30);
    // The expected texts are those of the C locale, so the variable is set before the first string
    // is made.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(Text(Call("date_date_string", {Real(date)})), "02/29/24");
    EXPECT_EQ(Text(Call("date_time_string", {Real(date)})), "13:45:30");
    EXPECT_EQ(Text(Call("date_datetime_string", {Real(date)})), "Thu Feb 29 13:45:30 2024");
    unsetenv("LC_ALL");
    // So many days can't be broken down into a time of day, and the text says so.
    EXPECT_EQ(Text(Call("date_time_string", {Real(1e30)})), "invalid time");
}

TEST_F(DateTest, DatesWithoutABrokenDownTimeGiveTheDefaults)
{
    struct Case {
        const char* name;
        double expected;
    };
    // The default differs by question: the year and week give -1, counts within the year give 0,
    // and the year's length falls back to 365 because the leap test answers 0.
    const Case cases[] = {{"date_get_year", -1},        {"date_get_week", -1},     {"date_get_day_of_year", 0},
                          {"date_get_hour_of_year", 0}, {"date_days_in_month", 0}, {"date_days_in_year", 365},
                          {"date_leap_year", 0},        {"date_is_today", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Number(Call(c.name, {Real(1e30)})), c.expected) << c.name;
    EXPECT_EQ(Number(Call("date_inc_day", {Real(1e30), Real(1)})), -1);
}

// The run-time keeps years since 1900 in an int: years past the int range
// still read, or give the defaults once it holds them no more; a text never
// shows a wrapped year. In UTC and in a zone an hour ahead.
TEST_F(DateTest, YearsPastTheIntRangeReadWithoutOverflow)
{
    struct Case {
        double date;
        double year, dayOfYear, hourOfYear, daysInMonth, leapYear;
        const char* utcText;
    };
    const char* const kInvalid = "invalid time";
    // The numbers go on past the int range because 1900 is added in a wider type: 2147483648 is
    // still a tm_year of 2147481748. The last readable year, 2147485547, has a tm_year of exactly
    // 2147483647. The full text gives up sooner, from the first year above 2147483647. For the row
    // at 01:12 on day 366, the hour is 365 * 24 + 1 = 8761.
    const Case cases[] = {
        {Date(2023, 3, 15, 12), 2023, 74, 1764, 31, 0, "Wed Mar 15 12:00:00 2023"},
        // 1 January 2147483647 and 2147483648 at noon.
        {784351601981.5, 2147483647, 1, 12, 31, 0, "Tue Jan  1 12:00:00 2147483647"},
        {784351602346.5, 2147483648, 1, 12, 31, 1, kInvalid},
        // 31 December 2147484596 at 01:12, and the last day the run-time breaks down.
        {784351948961.05, 2147484596, 366, 8761, 31, 1, kInvalid},
        {784352296305.5, 2147485547, 365, 8748, 31, 0, kInvalid},
        // A day later the years since 1900 no longer fit: the defaults.
        {784352296306.5, -1, 0, 0, 0, 0, kInvalid},
    };
    setenv("LC_ALL", "C", 1);
    for (const bool local : {false, true}) {
        Zone(local ? "CET-1" : "UTC0");
        Call("date_set_timezone", {Real(local ? 0 : 1)});
        for (const Case& c : cases) {
            const Val date = Real(c.date);
            const std::string where = (local ? "local " : "utc ") + std::to_string(c.year);
            // The local zone is an hour ahead, which moves the hour of the year by one but no row
            // to another day. The defaults don't depend on the zone, so the row with year -1 gets
            // no shift.
            const double shift = local && c.year > 0 ? 1 : 0;
            EXPECT_EQ(Number(Call("date_get_year", {date})), c.year) << where;
            EXPECT_EQ(Number(Call("date_get_day_of_year", {date})), c.dayOfYear) << where;
            EXPECT_EQ(Number(Call("date_get_hour_of_year", {date})), c.hourOfYear + shift) << where;
            EXPECT_EQ(Number(Call("date_days_in_month", {date})), c.daysInMonth) << where;
            EXPECT_EQ(Number(Call("date_leap_year", {date})), c.leapYear) << where;
            EXPECT_EQ(Number(Call("date_days_in_year", {date})), 365 + c.leapYear) << where;
            const std::string datetime = Text(Call("date_datetime_string", {date}));
            const std::string day = Text(Call("date_date_string", {date}));
            // A wrapped year would show as a negative number, and its minus sign is what this
            // looks for.
            EXPECT_EQ(datetime.find('-'), std::string::npos) << where << ": " << datetime;
            // Both texts contain the year, so they have to become invalid for the same dates.
            EXPECT_EQ(day == kInvalid, datetime == kInvalid) << where << ": " << day;
            // The table holds UTC texts, and local ones would differ by the hour.
            if (!local) {
                EXPECT_EQ(datetime, c.utcText) << where;
            }
            // The time of day shows no year.
            EXPECT_EQ(Text(Call("date_time_string", {date})) == kInvalid, c.year < 0) << where;
        }
    }
    unsetenv("LC_ALL");
}

TEST_F(DateTest, TheFirstMomentOf1970ReadsAsThatMoment)
{
    // Dates next to 25569 convert through their difference to it.
    EXPECT_EQ(Number(Call("date_get_year", {Real(25569.00005)})), 1970);
    // 0.00005 of a day is 4.32 seconds, and the fraction is dropped.
    EXPECT_EQ(Number(Call("date_get_second", {Real(25569.00005)})), 4);
}

TEST_F(DateTest, TheCurrentDateVariablesFollowTheZoneSetting)
{
    Zone("EST5EDT,M3.2.0,M11.1.0");
    std::tm now;
    Date_SetLocal(false);
    // The time is filled in only on success, so the test stops here before reading an unset hour.
    ASSERT_TRUE(Date_GetNowTm(&now));
    EXPECT_EQ(now.tm_hour, 13);
    Date_SetLocal(true);
    ASSERT_TRUE(Date_GetNowTm(&now));
    // The clock stands at 13:45 UTC in February, when this zone is five hours behind.
    EXPECT_EQ(now.tm_hour, 8);
}

}  // namespace
