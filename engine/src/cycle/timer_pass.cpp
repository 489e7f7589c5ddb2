// The timers' part of the task pass: the 10 ms timers advance here, between
// two scans, whether or not their instructions run.
#include "cycle/task_helper.h"
#include "cycle/timer_bank.h"

void CTaskHelper::update_10ms_timers() {
  TimerBank timers(elems_, env_);
  timers.take_1ms_ticks();
  env_.ms_snapshot = env_.ms_counter.load(std::memory_order_relaxed);
  for (unsigned n = TimerBank::kFirst10ms; n < TimerBank::kFirst1ms; ++n) {
    if (timers.running(n)) advance_10ms_timer(timers, n);
  }
}

// The pass sets the contact at the preset but leaves the timer running: its
// instruction stops it at the next execution.
void CTaskHelper::advance_10ms_timer(TimerBank& timers, unsigned n) {
  timers.timer_count(n);
  if (timers.reached_preset(n)) {
    const bool off_delay = (env_.tmr_status[n] & timer_status::kKinds) == timer_status::kOffDelay;
    timers.set_contact(n, !off_delay);
  }
}
