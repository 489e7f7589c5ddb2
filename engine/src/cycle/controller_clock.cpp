// Setting the controller's real-time clock. The clock is the PC's local
// date and time plus an offset; setting it changes only the offset, and the
// task pass shows the clock in SD100-SD106.
#include <array>

#include "cycle/civil_time.h"
#include "tarvex/exec_env.h"
#include "tarvex/plc_elems.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/special_elements.h"

namespace {

using namespace special_elements;

// Error bit of a bad clock value (system error 23).
constexpr CExecEnv::ErrorBit kClockError{2, 1u << 0};
constexpr std::uint8_t kClockRefused = 0x17;

constexpr unsigned kLastYear = 2099;
constexpr std::array<unsigned, 12> kDaysInMonth{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

enum DateTimeField { kYear, kMonth, kDay, kHour, kMinute, kSecond };

// The controller's range check. It has no lower limit on the year or the
// day: day 0 counts as the last day of the month before.
bool is_valid(const unsigned short* v) {
  if (v[kYear] > kLastYear || v[kMonth] < 1 || v[kMonth] > 12) {
    return false;
  }
  const bool leap_february = v[kMonth] == 2 && v[kYear] % 4 == 0;
  const unsigned days = kDaysInMonth[v[kMonth] - 1] + (leap_february ? 1 : 0);
  return v[kDay] <= days && v[kHour] <= 23 && v[kMinute] <= 59 && v[kSecond] <= 59;
}

}  // namespace

std::uint8_t CProgCmd::set_clock(const unsigned short* date_time) {
  elems_->Set_SM(SM_CLOCK_ERROR, 0);
  env_->set_error(kClockError, false);
  if (!is_valid(date_time)) {
    elems_->Set_SM(SM_CLOCK_ERROR, 1);
    env_->set_error(kClockError, true);
    return kClockRefused;
  }
  const civil_time::DateTime wanted{date_time[kYear], date_time[kMonth],  date_time[kDay],
                                    date_time[kHour], date_time[kMinute], date_time[kSecond]};
  env_->clock_offset = civil_time::to_seconds(wanted) - civil_time::local_now();
  return 0;
}
