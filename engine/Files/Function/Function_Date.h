// The date_ builtins of the miscellaneous family.
#pragma once

#include "Files/Code/Builtin.h"

// Takes no arguments and gives the present moment as a date value that the other builtins accept.
void F_DateCurrentDatetime(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Arguments are year, month, day, hour, minute and second, with month and day counted from 1. They
// are read in the current zone setting. Gives 0 and prints a message when the conversion fails.
void F_DateCreateDatetime(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Takes the same six arguments as F_DateCreateDatetime but rejects what that call would carry
// over, along with years before 1970. 30 February gives 0 here.
void F_DateValidDatetime(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The increment calls take a date and a whole number, and a negative number goes back in time. The
// original value is not changed; the new date is the result.
void F_DateIncYear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateIncMonth(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateIncWeek(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateIncDay(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateIncHour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateIncMinute(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateIncSecond(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// From here to the weekday getter, -1 means that the date could not be broken down. The fields
// depend on the zone setting, so the same date can give another hour, or even another year, after
// F_DateSetTimezone.
void F_DateGetYear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetMonth(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetWeek(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetDay(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetHour(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetMinute(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetSecond(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetWeekday(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The four of-year counts give 0 for a date that cannot be broken down. That is also the normal
// answer for the first hour, minute or second of a year, so a result of 0 does not prove a
// failure.
void F_DateGetDayOfYear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetHourOfYear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetMinuteOfYear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetSecondOfYear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The span calls give the distance between two dates as a real that is not rounded and not
// negative, so a script has to compare the dates to learn which is later.
void F_DateYearSpan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateMonthSpan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateWeekSpan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateDaySpan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateHourSpan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateMinuteSpan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateSecondSpan(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The three comparisons give 1 when the first date is later, 0 when they are equal and -1 when it
// is earlier.
void F_DateCompareDatetime(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateCompareDate(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateCompareTime(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// This and F_DateTimeOf split a value into its whole and fractional parts, and adding the two
// gives the date back.
void F_DateDateOf(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateTimeOf(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// The three string calls give "invalid time" when the date cannot be broken down.
void F_DateDatetimeString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateDateString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateTimeString(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateDaysInMonth(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Gives 365 or 366 and has no separate failure value.
void F_DateDaysInYear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateLeapYear(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateIsToday(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
// Stays in force until the next call, and its own result is 0 whatever was chosen.
void F_DateSetTimezone(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
void F_DateGetTimezone(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args);
