#pragma once

#include <cstdint>

class CExecEnv;
class CPLCElems;

// The engine's per-cycle housekeeping between scans: the task pass, the
// system error code and elapsed-time tests on the millisecond counter.
class CTaskHelper {
 public:
  CTaskHelper(CPLCElems& elems, CExecEnv& env) : elems_(elems), env_(env) {}

  // True when ms_counter - stamp, modulo 2^32, is at least limit: a counter
  // that wraps past 2^32 does not disturb the test.
  bool elapsed_at_least(std::uint32_t stamp, std::uint32_t limit) const;

  // Derives the system error code SD3 (with SM3) from the error bits; the
  // errors that keep the controller stopped also request a stop.
  void update_error_code();

  // The task pass, in every pass of the communication loop.
  void inter_task_manage();

  // Run the interrupt programs waiting in each queue; the dispatcher calls
  // both after every instruction, unless intr_pending() tells it that no
  // request waits, which must cost next to nothing. No interrupt is queued
  // yet: the calls return at once.
  bool intr_pending() const { return false; }
  void serve_priority_intr_queue() {}
  void serve_normal_intr_queue() {}

 private:
  CPLCElems& elems_;
  CExecEnv& env_;
};
