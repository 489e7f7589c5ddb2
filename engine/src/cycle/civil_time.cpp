/*
 * Converts calendar dates and times to and from a signed count of seconds since 1970-01-01,
 * splitting each count into whole days and the seconds within the day. Days map to dates through
 * 400-year eras of the proleptic Gregorian calendar whose years begin in March, so one formula
 * serves every era, negative ones included. local_now reads the PC's local broken-down time and
 * counts it the same way.
 */
#include "cycle/civil_time.h"

#include <ctime>

namespace civil_time {
namespace {

using Days = std::int64_t;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr Days kDaysPerEra = 146097;  // 400 years
// Days from 0000-03-01, where the eras of the calendar begin, to 1970-01-01.
constexpr Days kEpochFromEraStart = 719468;
constexpr unsigned kEpochWeekday = 4;  // 1970-01-01 was a Thursday

// Floor division, so that dates before 1970 fall into the right day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // Example: floor_div(-1, 86400) gives -1/86400 = 0, but the remainder is nonzero and the signs
  // differ, so the result is -1, the day before the epoch.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Counts from March, so that February's leap day ends the year.
Days days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // January and February belong to the year before, so 2024-02-29 is the last day of year 2023
  // here.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = floor_div(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  // The month index runs from March = 0 to February = 11, and (153 * m + 2) / 5 counts the days
  // before that month; April (m = 1) gives 155 / 5 = 31.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * kDaysPerEra + day_of_era - kEpochFromEraStart;
}

void civil_from_days(Days days, DateTime& out) {
  days += kEpochFromEraStart;
  const std::int64_t era = floor_div(days, kDaysPerEra);
  const std::int64_t day_of_era = days - era * kDaysPerEra;
  // Leap days already past in the era are removed before dividing by 365; the 146096 term keeps
  // the era's last day in year 399.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  out.day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  out.month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  out.year = year_of_era + era * 400 + (out.month <= 2 ? 1 : 0);
}

}  // namespace

std::chrono::seconds to_seconds(const DateTime& t) {
  const Days days = days_from_civil(t.year, t.month, t.day);
  return std::chrono::seconds(days * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second);
}

DateTime from_seconds(std::chrono::seconds count, unsigned* weekday) {
  // For a negative count, rest still lies in 0-86399: -1 gives day -1 and rest 86399, so
  // 1969-12-31 23:59:59.
  const Days days = floor_div(count.count(), kSecondsPerDay);
  std::int64_t rest = count.count() - days * kSecondsPerDay;
  DateTime out;
  civil_from_days(days, out);
  out.hour = rest / 3600;
  rest %= 3600;
  out.minute = rest / 60;
  out.second = rest % 60;
  if (weekday != nullptr) {
    // The remainder is negative for days before 1970, so it is moved into 0-6.
    const std::int64_t w = (days + kEpochWeekday) % 7;
    *weekday = static_cast<unsigned>(w < 0 ? w + 7 : w);
  }
  return out;
}

std::chrono::seconds local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0.
  return to_seconds({local.tm_year + 1900LL, local.tm_mon + 1LL, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec});
}

}  // namespace civil_time
