// The task pass's clock work: the clock sources of SM12-SM14 and, once a
// second, the real-time clock in SD100-SD106, read from the PC's local date
// and time plus the offset that setting the clock keeps. Since ms_counter
// stands still outside RUN, so do the clock sources and SD100-SD106.
#include "cycle/civil_time.h"
#include "cycle/task_helper.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/plc_elems.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/special_elements.h"

namespace {

using namespace special_elements;

constexpr CExecEnv::ErrorBit kClockError{2, 1u << 0};

// SM12 changes every 500 ms, SM13 every 30 s, SM14 every 30 min.
constexpr unsigned kSource500ms = 2;
constexpr unsigned kSource30s = 3;
constexpr unsigned kSource30min = 4;
constexpr std::uint32_t k500ms = 500;
constexpr std::uint32_t k30s = 30'000;
constexpr std::uint32_t k30min = 1'800'000;

// The years the controller's clock shows; out of them it starts again at
// the first moment of the first.
constexpr std::int64_t kFirstYear = 2000;
constexpr std::int64_t kLastYear = 2099;
constexpr unsigned short kClockStart[6] = {kFirstYear, 1, 1, 0, 0, 0};

}  // namespace

void CTaskHelper::update_clock() {
  CExecEnv& env = env_;
  const auto toggle = [this](unsigned source) {
    elems_.Set_clk_src(source, elems_.Get_clk_src(source) ^ 1);
  };
  if (elapsed_at_least(env.stamp_30min, k30min)) {
    toggle(kSource30min);
    env.stamp_30min = env.ms_counter.load(std::memory_order_relaxed);
  }
  if (elapsed_at_least(env.stamp_30s, k30s)) {
    toggle(kSource30s);
    env.stamp_30s = env.ms_counter.load(std::memory_order_relaxed);
  }
  if (elapsed_at_least(env.stamp_500ms, k500ms)) {
    toggle(kSource500ms);
    env.stamp_500ms = env.ms_counter.load(std::memory_order_relaxed);
    // Once a second, as SM12 comes on.
    if (elems_.Get_clk_src(kSource500ms) == 1) refresh_clock_registers();
  }
}

// A clock error is reported until the clock is next shown.
void CTaskHelper::refresh_clock_registers() {
  elems_.Set_SM(SM_CLOCK_ERROR, 0);
  env_.set_error(kClockError, false);
  unsigned weekday = 0;
  civil_time::DateTime now =
      civil_time::from_seconds(civil_time::local_now() + env_.clock_offset, &weekday);
  if (now.year < kFirstYear || now.year > kLastYear) {
    engine_.prog_cmd().set_clock(kClockStart);
    now = civil_time::DateTime{kFirstYear, 1, 1, 0, 0, 0};
    civil_time::from_seconds(civil_time::to_seconds(now), &weekday);
  }
  const std::int64_t registers[7] = {now.year,   now.month,  now.day, now.hour,
                                     now.minute, now.second, weekday};
  for (unsigned i = 0; i < 7; ++i) {
    elems_.Set_SD(SD_CLOCK_FIRST + i, static_cast<std::uint16_t>(registers[i]));
  }
}
