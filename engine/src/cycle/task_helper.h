#pragma once

#include <cstdint>

#include "tarvex/exec_env.h"

class CExecUCode;
class CPLCElems;
class TimerBank;

// The engine's per-cycle housekeeping between scans: the task pass, the
// system error code and elapsed-time tests on the millisecond counter.
class CTaskHelper {
 public:
  CTaskHelper(CPLCElems& elems, CExecEnv& env, CExecUCode& engine)
      : elems_(elems), env_(env), engine_(engine) {}

  // True when ms_counter - stamp, modulo 2^32, is at least limit: a counter
  // that wraps past 2^32 does not disturb the test.
  bool elapsed_at_least(std::uint32_t stamp, std::uint32_t limit) const;

  // Derives the system error code SD3 (with SM3) from the error bits; the
  // errors that keep the controller stopped also request a stop.
  void update_error_code();

  // The task pass, in every pass of the communication loop.
  void inter_task_manage();

  // The timers' part of the task pass: takes the snapshot of ms_counter and
  // advances the running 10 ms timers T210-T251 by it, setting or clearing
  // their contacts at the preset; brings the 1 ms timers up to the last tick.
  void update_10ms_timers();

  // Run the interrupt programs waiting in each queue; the dispatcher calls
  // both after every instruction, unless CExecEnv::attention tells it that
  // no request waits. A priority program may interrupt a normal one,
  // never the other way round, and no program interrupts another of its own
  // queue.
  void serve_priority_intr_queue() {
    if (env_.prio_queue.count.load(std::memory_order_relaxed) > 0 && env_.prio_busy == 0) {
      serve_queue(env_.prio_queue, env_.prio_busy);
    }
  }
  void serve_normal_intr_queue() {
    if (env_.prio_busy == 0 && env_.normal_queue.count.load(std::memory_order_relaxed) > 0 &&
        env_.normal_busy == 0) {
      serve_queue(env_.normal_queue, env_.normal_busy);
    }
  }
  // Empty a queue; both at start-up and at every change to RUN.
  void reset_priority_intr_queue();
  void reset_normal_intr_queue();
  // Requests are taken again after a queue overflowed.
  void clear_intr_overflow();

  // Copies the interrupt enables and the timed-interrupt periods that the
  // program sets in the element memory to where the host and timer threads
  // read them.
  void share_interrupt_settings();
  // The clock sources SM12-SM14 and, once a second, the real-time clock
  // SD100-SD106.
  void update_clock();

 private:
  // One running 10 ms timer, by the rule of its instruction's advance.
  void advance_10ms_timer(TimerBank& timers, unsigned n);

  void refresh_clock_registers();
  void serve_queue(UIQEUE& q, std::uint8_t& busy);
  void reset_queue(UIQEUE& q, std::uint8_t drain_all, std::uint8_t& busy);

  CPLCElems& elems_;
  CExecEnv& env_;
  CExecUCode& engine_;
};
