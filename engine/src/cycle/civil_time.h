#pragma once

#include <chrono>
#include <cstdint>

// Dates and times of the controller's real-time clock as plain calendar
// values: the clock knows no time zone and no daylight saving, so it runs as
// a count of seconds since 1970-01-01 00:00:00 on the calendar, and the PC's
// local date and time is read the same way.
namespace civil_time {

struct DateTime {
  std::int64_t year = 1970;
  std::int64_t month = 1;  // 1-12
  std::int64_t day = 1;    // 1-31; 0 is the last day of the month before
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t second = 0;
};

// Leap years of the Gregorian calendar: every fourth year, but for the
// full centuries that 400 does not divide.
constexpr bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}
// The days of a month (1-12) of a year.
constexpr unsigned days_in_month(std::int64_t year, unsigned month) {
  constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDays[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

// The count of a date and time, on the proleptic Gregorian calendar. The
// month must lie in 1-12; the other fields may run over into the next unit.
std::chrono::seconds to_seconds(const DateTime& date_time);
// The date and time of a count, and its day of the week (0 = Sunday).
DateTime from_seconds(std::chrono::seconds count, unsigned* weekday = nullptr);
// The PC's local date and time now.
std::chrono::seconds local_now();

}  // namespace civil_time
