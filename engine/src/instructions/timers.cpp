// The timer instructions: on-delay (TON), accumulating on-delay (TONR),
// off-delay (TOF), pulse (TMON) and timer reset. Each reads its preset,
// brings its timer up to date and advances it; the 10 ms pass of every task
// pass and the 1 ms tick advance the faster timers in between.
#include "cycle/timer_bank.h"
#include "interpreter/operand_access.h"

using namespace timer_status;

namespace {

using namespace handler_status;

// Operand places, as byte offsets from the opcode.
constexpr unsigned kTimerOperand = 2;
constexpr unsigned kPresetOperand = 6;
constexpr unsigned kResetLength = instruction_set::length::RSTTA;

// The timer number: the low byte of the timer operand's element number.
unsigned timer_number(const EXC_ENV* exc) { return exc->pc[kTimerOperand + 3]; }

// TON and TONR once their preset is read: with the flow on the timer runs
// (unless it stands at the limit) and its contact comes on at the preset;
// the comparison comes before the advance, so a 100 ms timer shows its
// contact one execution after its value reached the preset. With the flow
// off TON starts over, TONR only stops and keeps value and contact.
void on_delay(TimerBank& timers, unsigned n, bool flow, bool keep_value) {
  if (!timers.running(n)) timers.restamp(n);
  if (flow) {
    timers.set_bits(n, kRunning, timers.value(n) < TimerBank::kLimit);
    if (timers.reached_preset(n)) timers.set_contact(n, true);
  } else if (keep_value) {
    timers.set_bits(n, kRunning, false);
  } else {
    timers.rst_timer(n);
  }
  timers.timer_count(n);
}

}  // namespace

std::uint8_t CExecUCode::f_CI_TON(EXC_ENV* exc) {
  const unsigned n = timer_number(exc);
  const bool flow = flow_on(exc);
  unsigned short preset = 0;
  const std::uint8_t error = get_word(exc->pc + kPresetOperand, &preset, 0, 1);
  TimerBank timers(*elems_, *env_);
  timers.change(n, [&] {
    timers.set_kind(n, kOnDelay);
    if (error != 0) return;
    timers.set_preset(n, preset);
    timers.judge_tmr_res(n);
    on_delay(timers, n, flow, false);
  });
  return error;
}

std::uint8_t CExecUCode::f_CI_TONR(EXC_ENV* exc) {
  const unsigned n = timer_number(exc);
  const bool flow = flow_on(exc);
  unsigned short preset = 0;
  const std::uint8_t error = get_word(exc->pc + kPresetOperand, &preset, 0, 1);
  TimerBank timers(*elems_, *env_);
  timers.change(n, [&] {
    timers.set_kind(n, kOnDelay);
    timers.judge_tmr_res(n);
    if (error != 0) return;
    timers.set_preset(n, preset);
    on_delay(timers, n, flow, true);
  });
  return error;
}

// With the flow on the contact is on and the timer waits at 0; when the
// flow drops it runs, and at the preset the contact goes off and the timer
// stops. While the flow was on every advance re-stamped the stopped timer,
// so the off-delay counts from the last snapshot that saw the flow on.
std::uint8_t CExecUCode::f_CI_TOF(EXC_ENV* exc) {
  const unsigned n = timer_number(exc);
  const bool flow = flow_on(exc);
  unsigned short preset = 0;
  const std::uint8_t error = get_word(exc->pc + kPresetOperand, &preset, 0, 1);
  TimerBank timers(*elems_, *env_);
  timers.change(n, [&] {
    timers.set_kind(n, kOffDelay);
    timers.judge_tmr_res(n);
    if (error != 0) return;
    timers.set_preset(n, preset);
    if (flow) {
      timers.set_bits(n, kRunning, false);
      timers.set_value(n, 0);
      timers.set_contact(n, true);
    } else {
      if (timers.has(n, kFlowSeen)) timers.set_bits(n, kRunning, true);
      if (timers.reached_preset(n)) {
        timers.set_contact(n, false);
        timers.set_bits(n, kRunning, false);
      }
    }
    timers.set_bits(n, kFlowSeen, flow);
    timers.timer_count(n);
  });
  return error;
}

// A rising flow starts a pulse of the preset's length, which no further
// rise restarts while it runs. With the flow held on, the value stays at its
// end until the flow drops.
std::uint8_t CExecUCode::f_CI_TMON(EXC_ENV* exc) {
  const unsigned n = timer_number(exc);
  const bool flow = flow_on(exc);
  unsigned short preset = 0;
  const std::uint8_t error = get_word(exc->pc + kPresetOperand, &preset, 0, 1);
  TimerBank timers(*elems_, *env_);
  timers.change(n, [&] {
    timers.set_kind(n, kOffDelay);
    timers.judge_tmr_res(n);
    if (error != 0) return;
    timers.set_preset(n, preset);
    if (flow && !timers.has(n, kRunning | kFlowSeen)) {
      timers.rst_timer(n);
      timers.set_contact(n, true);
      timers.set_bits(n, kRunning, true);
    }
    timers.set_bits(n, kFlowSeen, flow);
    if (timers.reached_preset(n)) {
      timers.set_contact(n, false);
      timers.set_bits(n, kRunning, false);
      if (!flow) timers.rst_timer(n);
    }
    timers.timer_count(n);
  });
  return error;
}

std::uint8_t CExecUCode::f_CI_RST_T(EXC_ENV* exc) {
  if (flow_on(exc)) rst_timer(timer_number(exc));
  exc->pc += kResetLength;
  return kDone;
}

void CExecUCode::rst_timer(unsigned n) { TimerBank(*elems_, *env_).reset(n); }

void CExecUCode::stop_all_timer() { TimerBank(*elems_, *env_).stop_all_timer(); }

void CExecUCode::take_1ms_ticks() { TimerBank(*elems_, *env_).take_1ms_ticks(); }
