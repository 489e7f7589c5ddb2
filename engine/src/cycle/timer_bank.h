#pragma once

#include <cstdint>

#include "tarvex/exec_env.h"
#include "tarvex/plc_elems.h"

// The bits of a timer's tmr_status byte.
namespace timer_status {
inline constexpr std::uint8_t kRunning = 1u << 0;
inline constexpr std::uint8_t kFlowSeen = 1u << 1;  // the flow at the last execution
inline constexpr std::uint8_t kOnDelay = 1u << 3;
inline constexpr std::uint8_t kOffDelay = 1u << 4;
inline constexpr std::uint8_t kKinds = kOnDelay | kOffDelay;
inline constexpr unsigned kResolutionShift = 5;
inline constexpr std::uint8_t kRes1ms = 1;
inline constexpr std::uint8_t kRes10ms = 2;
inline constexpr std::uint8_t kRes100ms = 3;
}  // namespace timer_status

// A 1 ms timer as its tick sees it.
struct MsTimerState {
  std::uint8_t status;
  std::int16_t preset;
  std::uint16_t value;
  std::uint8_t contact;
};

// Applies `ticks` ticks of the 1 ms clock to a timer at once, ending as the
// tick's rule applied that many times would: a running timer at 32767 stops;
// otherwise its value rises by one, and at the preset an on-delay timer's
// contact comes on (it runs on to 32767), while any other timer's contact
// goes off and the timer stops.
void apply_ms_ticks(MsTimerState& timer, std::uint32_t ticks);

// The 256 timers as the worker sees them: the control table in CExecEnv,
// the T contacts and TV values in the element memory, and the rules by
// which they advance. Timer numbers are 0-255 (the low byte of an operand).
class TimerBank {
 public:
  static constexpr unsigned kFirst10ms = 210;
  static constexpr unsigned kFirst1ms = 252;
  static constexpr std::int16_t kLimit = 32767;

  TimerBank(CPLCElems& elems, CExecEnv& env) : elems_(elems), env_(env) {}

  // Runs `step`, which may change anything of timer n. A 1 ms timer first
  // takes in the ticks counted for it since the worker last looked, and
  // afterwards tells the tick whether to go on counting (MsTimerTicks).
  // The operations below that act on one timer are steps for this.
  template <typename Step>
  void change(unsigned n, Step&& step) {
    if (n < kFirst1ms) {
      step();
      return;
    }
    take_ticks(n);
    step();
    env_.ms_timer_ticks.hand_back(n - kFirst1ms, running(n));
  }

  bool running(unsigned n) const { return (env_.tmr_status[n] & timer_status::kRunning) != 0; }
  bool has(unsigned n, std::uint8_t bits) const { return (env_.tmr_status[n] & bits) != 0; }
  void set_bits(unsigned n, std::uint8_t bits, bool on);
  // On-delay or off-delay: sets that kind bit and clears the other.
  void set_kind(unsigned n, std::uint8_t kind);
  std::int16_t value(unsigned n) const { return static_cast<std::int16_t>(elems_.Get_TV(n)); }
  void set_value(unsigned n, std::uint16_t v) { elems_.Set_TV(n, v); }
  void set_contact(unsigned n, bool on) { elems_.Set_T(n, on ? 1 : 0); }
  std::int16_t preset(unsigned n) const { return env_.tmr_preset[n]; }
  void set_preset(unsigned n, std::uint16_t p) {
    env_.tmr_preset[n] = static_cast<std::int16_t>(p);
  }
  bool reached_preset(unsigned n) const { return value(n) >= preset(n); }
  // Counts the timer's time from the last snapshot on.
  void restamp(unsigned n) { env_.tmr_stamp[n] = env_.ms_snapshot; }

  // The resolution code of timer n, by its number.
  void judge_tmr_res(unsigned n);
  // Value and contact 0, stopped, counting from the last snapshot.
  void rst_timer(unsigned n);
  // Advances a running 10 ms or 100 ms timer by the time elapsed up to the
  // snapshot; a stopped timer is re-stamped.
  void timer_count(unsigned n);

  // Whole operations, each a change of its own.
  void reset(unsigned n) {
    change(n, [this, n] { rst_timer(n); });
  }
  // Every timer stopped and its flow forgotten; values, contacts and presets
  // stay.
  void stop_all_timer();
  // Brings the 1 ms timers' values and contacts up to the last tick.
  void take_1ms_ticks();

 private:
  void take_ticks(unsigned n);

  CPLCElems& elems_;
  CExecEnv& env_;
};
