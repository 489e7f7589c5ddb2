#include "cycle/timer_bank.h"

#include <algorithm>

using namespace timer_status;

namespace {

constexpr std::uint8_t kLowBits = (1u << kResolutionShift) - 1;

// The whole units of time elapsed since a timer's stamp. After a gap of up
// to `kept` units the stamp moves on by exactly those units, so that the
// remainder counts towards the next one; after a longer gap it jumps to the
// snapshot and the remainder is dropped. Elapsed time is measured modulo
// 2^32 ms, so a timer left unexecuted for minutes catches up all of it.
std::uint32_t whole_units(std::uint32_t& stamp, std::uint32_t snapshot, std::uint32_t unit,
                          std::uint32_t kept) {
  const std::uint32_t units = (snapshot - stamp) / unit;
  if (units != 0) {
    stamp = units <= kept ? stamp + units * unit : snapshot;
  }
  return units;
}

}  // namespace

void apply_ms_ticks(MsTimerState& timer, std::uint32_t ticks) {
  if (ticks == 0 || (timer.status & kRunning) == 0) return;
  const int v = static_cast<std::int16_t>(timer.value);
  if (v >= TimerBank::kLimit) {
    timer.status &= static_cast<std::uint8_t>(~kRunning);
    return;
  }
  // Ticks left before the value reaches the limit, and the tick at which it
  // first stands at or above the preset. The preset is never above the
  // limit, so to_preset <= room.
  const auto room = static_cast<std::uint32_t>(TimerBank::kLimit - v);
  const auto to_preset = timer.preset > v ? static_cast<std::uint32_t>(timer.preset - v) : 1u;
  std::uint32_t steps = std::min(ticks, room);
  if ((timer.status & kKinds) == kOnDelay) {
    if (steps >= to_preset) timer.contact = 1;
    // The tick after the one that reached the limit stops the timer.
    if (ticks > room) timer.status &= static_cast<std::uint8_t>(~kRunning);
  } else if (steps >= to_preset) {
    steps = to_preset;
    timer.contact = 0;
    timer.status &= static_cast<std::uint8_t>(~kRunning);
  }
  timer.value = static_cast<std::uint16_t>(v + static_cast<int>(steps));
}

void TimerBank::set_bits(unsigned n, std::uint8_t bits, bool on) {
  std::uint8_t& status = env_.tmr_status[n];
  status =
      on ? static_cast<std::uint8_t>(status | bits) : static_cast<std::uint8_t>(status & ~bits);
}

void TimerBank::set_kind(unsigned n, std::uint8_t kind) {
  set_bits(n, kKinds, false);
  set_bits(n, kind, true);
}

void TimerBank::judge_tmr_res(unsigned n) {
  const std::uint8_t code = n < kFirst10ms ? kRes100ms : n < kFirst1ms ? kRes10ms : kRes1ms;
  std::uint8_t& status = env_.tmr_status[n];
  status = static_cast<std::uint8_t>((status & kLowBits) | (code << kResolutionShift));
}

void TimerBank::rst_timer(unsigned n) {
  set_value(n, 0);
  set_contact(n, false);
  set_bits(n, kRunning, false);
  restamp(n);
}

void TimerBank::timer_count(unsigned n) {
  std::uint8_t& status = env_.tmr_status[n];
  std::uint32_t& stamp = env_.tmr_stamp[n];
  if ((status & kRunning) == 0) {
    restamp(n);
    return;
  }
  const unsigned code = status >> kResolutionShift;
  if (code == kRes1ms) return;  // advanced by the tick alone
  // Unsigned, so that a value the program made negative counts as past the
  // limit, and wide enough that no addition wraps.
  std::uint32_t v = elems_.Get_TV(n);
  if (code == kRes10ms) {
    v += whole_units(stamp, env_.ms_snapshot, 10, 3);
  } else if (code == kRes100ms) {
    v += whole_units(stamp, env_.ms_snapshot, 100, 1);
  }
  if (v >= static_cast<std::uint32_t>(kLimit)) {
    v = kLimit;
    status &= static_cast<std::uint8_t>(~kRunning);
  }
  set_value(n, static_cast<std::uint16_t>(v));
}

void TimerBank::stop_all_timer() {
  for (unsigned n = 0; n < CExecEnv::kTimers; ++n) {
    change(n, [this, n] { set_bits(n, kRunning | kFlowSeen, false); });
  }
}

void TimerBank::take_1ms_ticks() {
  for (unsigned n = kFirst1ms; n < CExecEnv::kTimers; ++n) {
    change(n, [] {});
  }
}

void TimerBank::take_ticks(unsigned n) {
  const std::uint32_t ticks = env_.ms_timer_ticks.take(n - kFirst1ms);
  if (ticks == 0) return;
  MsTimerState timer{env_.tmr_status[n], env_.tmr_preset[n], elems_.Get_TV(n), elems_.Get_T(n)};
  apply_ms_ticks(timer, ticks);
  env_.tmr_status[n] = timer.status;
  set_value(n, timer.value);
  elems_.Set_T(n, timer.contact);
}
