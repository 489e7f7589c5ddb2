// Setting the controller's clock: the range check and the offset it keeps
// from the PC's local time, and the calendar arithmetic under both.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ostream>

#include "cycle/civil_time.h"
#include "image_builder.h"
#include "tarvex/exec_env.h"
#include "tarvex/prog_cmd.h"

namespace engine_test::controller_clock_test {
namespace {

using civil_time::DateTime;
using std::chrono::seconds;

struct ClockCase {
  std::array<unsigned short, 6> date_time;  // year, month, day, hour, minute, second
  bool taken;
};

void PrintTo(const ClockCase& c, std::ostream* out) {
  *out << c.date_time[0] << "-" << c.date_time[1] << "-" << c.date_time[2] << " " << c.date_time[3]
       << ":" << c.date_time[4] << ":" << c.date_time[5];
}

class SetClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(SetClockTest, TakesAValidDateAndReportsABadOne) {
  BenchEngine bench(110);
  CExecEnv& env = bench.env();
  // A bad value reported before is cleared by every new attempt.
  bench.elems().Set_SM(193, 1);
  env.err_flags[2] = 0x01;
  env.clock_offset = seconds(12345);

  const std::array<unsigned short, 6>& v = GetParam().date_time;
  const std::uint8_t result = bench.engine().prog_cmd().set_clock(v.data());
  if (!GetParam().taken) {
    EXPECT_EQ(result, 0x17);
    EXPECT_EQ(bench.elems().Get_SM(193), 1);
    EXPECT_EQ(env.err_flags[2] & 0x01, 1);
    EXPECT_EQ(env.clock_offset, seconds(12345));
    return;
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bench.elems().Get_SM(193), 0);
  EXPECT_EQ(env.err_flags[2] & 0x01, 0);
  // The clock now reads the date set, running on from it.
  const seconds wanted = civil_time::to_seconds({v[0], v[1], v[2], v[3], v[4], v[5]});
  const seconds shown = civil_time::local_now() + env.clock_offset;
  EXPECT_GE(shown, wanted);
  EXPECT_LE(shown, wanted + seconds(2));
}

INSTANTIATE_TEST_SUITE_P(
    Dates, SetClockTest,
    ::testing::Values(
        ClockCase{{2024, 2, 29, 12, 0, 0}, true}, ClockCase{{2023, 2, 29, 12, 0, 0}, false},
        ClockCase{{2100, 1, 1, 0, 0, 0}, false}, ClockCase{{2099, 12, 31, 23, 59, 59}, true},
        ClockCase{{2024, 0, 1, 0, 0, 0}, false}, ClockCase{{2024, 13, 1, 0, 0, 0}, false},
        ClockCase{{2024, 4, 31, 0, 0, 0}, false}, ClockCase{{2024, 4, 30, 24, 0, 0}, false},
        ClockCase{{2024, 4, 30, 0, 60, 0}, false}, ClockCase{{2024, 4, 30, 0, 0, 60}, false},
        // No lower limit on the year or the day, and every
        // fourth year has a 29th of February.
        ClockCase{{1, 1, 1, 0, 0, 0}, true}, ClockCase{{2024, 3, 0, 8, 0, 0}, true},
        ClockCase{{1900, 2, 29, 0, 0, 0}, true}));

TEST(CivilTimeTest, CountsFromTheStartOf1970) {
  EXPECT_EQ(civil_time::to_seconds({1970, 1, 1, 0, 0, 0}), seconds(0));
  EXPECT_EQ(civil_time::to_seconds({2000, 3, 1, 0, 0, 0}), seconds(951868800));
  EXPECT_EQ(civil_time::to_seconds({1969, 12, 31, 23, 59, 59}), seconds(-1));
  // Day 0 is the last day of the month before.
  EXPECT_EQ(civil_time::to_seconds({2024, 3, 0, 0, 0, 0}),
            civil_time::to_seconds({2024, 2, 29, 0, 0, 0}));
}

struct Shown {
  DateTime date_time;
  unsigned weekday;
};

TEST(CivilTimeTest, ADateComesBackWithItsDayOfTheWeek) {
  const Shown cases[] = {
      {{2024, 2, 29, 12, 34, 56}, 4},  // a Thursday
      {{2000, 1, 1, 0, 0, 0}, 6},      // a Saturday
      {{1969, 12, 31, 23, 59, 59}, 3}, {{2099, 12, 31, 23, 59, 59}, 4}, {{1, 1, 1, 0, 0, 0}, 1},
  };
  for (const Shown& c : cases) {
    unsigned weekday = 99;
    const DateTime back = civil_time::from_seconds(civil_time::to_seconds(c.date_time), &weekday);
    EXPECT_EQ(back.year, c.date_time.year);
    EXPECT_EQ(back.month, c.date_time.month);
    EXPECT_EQ(back.day, c.date_time.day);
    EXPECT_EQ(back.hour, c.date_time.hour);
    EXPECT_EQ(back.minute, c.date_time.minute);
    EXPECT_EQ(back.second, c.date_time.second);
    EXPECT_EQ(weekday, c.weekday) << c.date_time.year;
  }
}

TEST(CivilTimeTest, EveryDayOfFourCenturiesFollowsTheOneBefore) {
  seconds day = civil_time::to_seconds({1900, 1, 1, 0, 0, 0});
  DateTime previous = civil_time::from_seconds(day);
  for (int i = 0; i < 146097; ++i) {
    day += seconds(86400);
    const DateTime next = civil_time::from_seconds(day);
    const bool same_month =
        next.year == previous.year && next.month == previous.month && next.day == previous.day + 1;
    const bool new_month = next.day == 1 && (next.month == previous.month % 12 + 1) &&
                           next.year == previous.year + (previous.month == 12 ? 1 : 0);
    ASSERT_TRUE(same_month || new_month) << next.year << "-" << next.month << "-" << next.day;
    ASSERT_EQ(civil_time::to_seconds(next), day);
    previous = next;
  }
}

}  // namespace
}  // namespace engine_test::controller_clock_test
