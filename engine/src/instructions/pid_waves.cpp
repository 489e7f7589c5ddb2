// The PID controller, which keeps all of its state in a block of 20 words
// that the program gives it, and the wave generators RAMP, HACKLE (a
// sawtooth) and TRIANGLE, which keep a small state per instance number in
// the engine.
#include <array>
#include <cstdint>
#include <span>

#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"
#include "tarvex/plc_elems.h"
#include "tarvex/special_elements.h"

namespace {

using namespace handler_status;

using namespace special_elements;

// Operand places, as byte offsets from the opcode.
constexpr unsigned kFirst = WordOperand::at(0);
constexpr unsigned kSecond = WordOperand::at(1);
constexpr unsigned kThird = WordOperand::at(2);
constexpr unsigned kFourth = WordOperand::at(3);
constexpr unsigned kFifth = WordOperand::at(4);
constexpr unsigned kWaveInstance = WordOperand::at(5);  // after a wave's five operands

// --- Arithmetic of the controller: signed 32-bit, wrapping on overflow,
// every division truncated towards zero.

std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrap_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrap_mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// The divisors here are never 0; the smallest value divided by -1 wraps
// to itself.
std::int32_t quotient(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return wrap_sub(0, a);
  return a / b;
}

// --- PID -------------------------------------------------------------------------------

// The parameter block, by word.
enum PidWord : unsigned {
  kTs,       // sampling time, ms
  kControl,  // action and alarm and limit switches
  kAlpha,    // input filter, %
  kKp,       // proportional gain, %
  kTi,       // integral time
  kKd,       // derivative gain, %
  kTd,       // derivative time
  kStampHigh,
  kStampLow,  // ms_counter at the last sample
  kStartUp,   // 85 when running; counted up by the start-up samples
  kX2,        // filtered PV two samples back
  kX1,        // filtered PV of the last sample
  kD1,        // derivative term of the last sample
  kE1,        // error of the last sample
  kMv1,       // output of the last sample
  kInputUp,
  kInputDown,
  kOutputUp,    // output increase alarm, or upper limit
  kOutputDown,  // output decrease alarm, or lower limit
  kAlarms,
  kPidWords
};
constexpr unsigned short kPidReadWords = kAlarms;  // words 0-18
constexpr std::int32_t kRunning = 85;

// Control word bits.
constexpr unsigned kReverse = 1u << 0;
constexpr unsigned kInputAlarm = 1u << 1;
constexpr unsigned kOutputAlarm = 1u << 2;
constexpr unsigned kOutputLimits = 1u << 5;

// Alarm flags.
constexpr std::uint16_t kAlarmInputUp = 1u << 0;
constexpr std::uint16_t kAlarmInputDown = 1u << 1;
constexpr std::uint16_t kAlarmOutputUp = 1u << 2;
constexpr std::uint16_t kAlarmOutputDown = 1u << 3;

using PidBlock = std::array<std::int32_t, kPidWords>;

bool pid_block_valid(const PidBlock& w) {
  const unsigned control = static_cast<std::uint16_t>(w[kControl]);
  const bool alarms = (control & kOutputAlarm) != 0;
  const bool limits = (control & kOutputLimits) != 0;
  if (w[kTs] < 1 || w[kAlpha] < 0 || w[kAlpha] > 99 || w[kKp] < 1 || w[kTi] < 0 || w[kKd] < 0 ||
      w[kKd] > 100 || w[kTd] < 0) {
    return false;
  }
  if ((control & kInputAlarm) != 0 && (w[kInputUp] < 0 || w[kInputDown] < 0)) return false;
  if (limits && !alarms && w[kOutputUp] < w[kOutputDown]) return false;
  if (alarms && !limits && (w[kOutputUp] < 0 || w[kOutputDown] < 0)) return false;
  return true;
}

// A value limited to 16 bits; `limited` is set when it had to be.
std::int16_t to_word(std::int32_t v, bool& limited) {
  if (v > INT16_MAX) {
    limited = true;
    return INT16_MAX;
  }
  if (v < INT16_MIN) {
    limited = true;
    return INT16_MIN;
  }
  return static_cast<std::int16_t>(v);
}

// What one sample computes.
struct PidSample {
  std::int32_t x = 0;   // filtered PV
  std::int32_t d = 0;   // derivative term
  std::int32_t e = 0;   // error
  std::int32_t mv = 0;  // output
  std::uint16_t alarms = 0;
};

// The control step of a running controller: error, derivative term and the
// change of the output, then the output alarms or limits. An integral time
// of 0 leaves the integral part out.
void pid_control(const PidBlock& w, std::int32_t sv, PidSample& s) {
  const unsigned control = static_cast<std::uint16_t>(w[kControl]);
  const bool reverse = (control & kReverse) != 0;
  const std::int32_t kd_td = wrap_mul(w[kKd], w[kTd]);
  s.e = reverse ? wrap_sub(sv, s.x) : wrap_sub(s.x, sv);
  const std::int32_t den = wrap_add(kd_td, wrap_mul(10, w[kTs]));
  // x - 2 x(n-1) + x(n-2), or its negation for reverse action.
  std::int32_t curve = wrap_add(wrap_sub(s.x, wrap_mul(2, w[kX1])), w[kX2]);
  if (reverse) curve = wrap_sub(0, curve);
  s.d = wrap_add(quotient(wrap_mul(wrap_mul(100, w[kTd]), curve), den),
                 quotient(wrap_mul(w[kD1], kd_td), den));
  const std::int32_t integral = w[kTi] > 0 ? quotient(wrap_mul(s.e, w[kTs]), w[kTi]) : 0;
  const std::int32_t change = wrap_mul(100, wrap_add(wrap_sub(s.e, w[kE1]), s.d));
  const std::int32_t dmv = quotient(wrap_mul(w[kKp], wrap_add(integral, change)), 10000);
  s.mv = wrap_add(w[kMv1], dmv);

  const bool alarms = (control & kOutputAlarm) != 0;
  const bool limits = (control & kOutputLimits) != 0;
  if (alarms && !limits) {
    if (wrap_sub(s.mv, w[kMv1]) > w[kOutputUp]) {
      s.alarms |= kAlarmOutputUp;
    } else if (wrap_sub(w[kMv1], s.mv) > w[kOutputDown]) {
      s.alarms |= kAlarmOutputDown;
    }
  } else if (limits && !alarms) {
    if (s.mv > w[kOutputUp]) s.mv = w[kOutputUp];
    if (s.mv < w[kOutputDown]) s.mv = w[kOutputDown];
  }
}

// --- Waves ------------------------------------------------------------------------------

enum class Wave { kRamp, kHackle, kTriangle };

// An instance's phase: idle (the next execution with the flow on starts
// at S1), running (TRIANGLE: rising towards S2), or falling towards S1.
constexpr std::uint8_t kIdle = 0;
constexpr std::uint8_t kRising = 0x01;
constexpr std::uint8_t kFalling = 0x11;

constexpr std::int16_t kStepCountLimit = INT16_MAX;

// One step from `current` towards `target` with `left` executions to go,
// rounded to the nearest integer, halves away from zero, and never past the
// target as seen from the segment's start.
std::int32_t wave_step_towards(std::int32_t current, std::int32_t target, std::int32_t start,
                               std::int32_t left) {
  const std::int32_t d = target - current;
  std::int32_t step = d / left;
  const std::int32_t rest = d % left;
  if (rest != 0) step += (2 * rest) / left;
  std::int32_t out = current + step;
  if (target > start && out > target) out = target;
  if (target < start && out < target) out = target;
  return out;
}

}  // namespace

std::uint8_t CExecUCode::f_CI_PID(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  const unsigned char* const block = exc->pc + kThird;
  unsigned short sv = 0;
  unsigned short pv = 0;
  std::array<unsigned short, kPidReadWords> raw{};
  if (const std::uint8_t error = ops.get_word(exc->pc + kFirst, &sv, 0, 1)) return error;
  if (const std::uint8_t error = ops.get_word(exc->pc + kSecond, &pv, 0, 1)) return error;
  if (const std::uint8_t error = ops.get_word(block, raw.data(), 0, kPidReadWords)) return error;
  PidBlock w{};
  for (unsigned i = 0; i < kPidReadWords; ++i) w[i] = static_cast<std::int16_t>(raw[i]);
  if (!pid_block_valid(w)) return run_error::kBadValue;
  elems_->Set_SM(SM_CARRY, 0);

  const std::uint32_t now = env_->ms_counter.load(std::memory_order_relaxed);
  const auto since = static_cast<std::uint16_t>(now - raw[kStampLow]);
  if (since < w[kTs]) return kDone;

  bool limited = false;
  PidSample s;
  const std::int32_t input = static_cast<std::int16_t>(pv);
  s.x = wrap_add(input, quotient(wrap_mul(wrap_sub(w[kX1], input), w[kAlpha]), 100));
  if ((w[kControl] & kInputAlarm) != 0) {
    if (wrap_sub(s.x, w[kX1]) > w[kInputUp]) {
      s.alarms |= kAlarmInputUp;
    } else if (wrap_sub(w[kX1], s.x) > w[kInputDown]) {
      s.alarms |= kAlarmInputDown;
    }
  }
  std::int32_t start_up = w[kStartUp];
  if (start_up != kRunning) {
    // Two samples that only fill the history; the third computes.
    start_up = wrap_add(start_up, 1);
    if (start_up > 2) start_up = 0;
    if (start_up == 2) start_up = kRunning;
  } else {
    pid_control(w, static_cast<std::int16_t>(sv), s);
  }

  std::array<unsigned short, 8> state{
      static_cast<unsigned short>(now >> 16),
      static_cast<unsigned short>(now),
      static_cast<unsigned short>(start_up),
      raw[kX1],
      static_cast<unsigned short>(to_word(s.x, limited)),
      static_cast<unsigned short>(to_word(s.d, limited)),
      static_cast<unsigned short>(to_word(s.e, limited)),
      static_cast<unsigned short>(to_word(s.mv, limited)),
  };
  if (limited) elems_->Set_SM(SM_CARRY, 1);
  unsigned short mv = state.back();
  if (const std::uint8_t error = ops.save_word(exc->pc + kFourth, &mv, 0, 1)) return error;
  if (const std::uint8_t error = ops.save_word(block, state.data(), kStampHigh, 8)) return error;
  unsigned short alarms = s.alarms;
  return ops.save_word(block, &alarms, kAlarms, 1);
}

namespace {

// The operands of a wave instruction, and where its state lies.
struct WaveOperands {
  const unsigned char* start;   // S1
  const unsigned char* end;     // S2
  const unsigned char* output;  // D
  const unsigned char* steps;   // n
  const unsigned char* status;  // a bit
  unsigned instance;
};

WaveOperands wave_operands(const unsigned char* pc) {
  return {pc + kFirst,  pc + kSecond, pc + kThird,
          pc + kFourth, pc + kFifth,  get_be16(pc + kWaveInstance)};
}

std::uint8_t write_wave(const COperandAccess& ops, const WaveOperands& w, std::int32_t out,
                        bool status) {
  auto value = static_cast<unsigned short>(out);
  if (const std::uint8_t error = ops.save_word(w.output, &value, 0, 1)) return error;
  const unsigned char bit = status ? 1 : 0;
  return ops.save_char(w.status, &bit, 0, 1);
}

std::uint8_t read_signed(const COperandAccess& ops, const unsigned char* op, std::int32_t& v) {
  unsigned short word = 0;
  if (const std::uint8_t error = ops.get_word(op, &word, 0, 1)) return error;
  v = static_cast<std::int16_t>(word);
  return 0;
}

// The step count n (at least 1) and the instance's step counter advanced.
std::uint8_t advance(const COperandAccess& ops, const WaveOperands& w, std::int16_t& counter,
                     std::int32_t& n) {
  if (const std::uint8_t error = read_signed(ops, w.steps, n)) return error;
  if (n < 1) return run_error::kBadValue;
  if (counter < kStepCountLimit) ++counter;
  return 0;
}

// The three generators: with the flow off the instance goes idle, S1 = S2
// holds S2, and an idle instance starts at S1; then each takes its step.
// An instance number outside the state tables is refused.
std::uint8_t run_wave(const COperandAccess& ops, const EXC_ENV* exc, Wave kind,
                      std::span<std::uint8_t> phases, std::span<std::int16_t> counters) {
  const WaveOperands w = wave_operands(exc->pc);
  if (w.instance >= phases.size() || w.instance >= counters.size()) {
    return run_error::kBadElement;
  }
  std::uint8_t& phase = phases[w.instance];
  std::int16_t& counter = counters[w.instance];
  if (!flow_on(exc)) {
    phase = kIdle;
    const unsigned char off = 0;
    return ops.save_char(w.status, &off, 0, 1);
  }
  std::int32_t s1 = 0;
  std::int32_t s2 = 0;
  if (const std::uint8_t error = read_signed(ops, w.start, s1)) return error;
  if (const std::uint8_t error = read_signed(ops, w.end, s2)) return error;
  if (s1 == s2) return write_wave(ops, w, s2, true);
  if (phase == kIdle) {
    phase = kRising;
    counter = 0;
    return write_wave(ops, w, s1, false);
  }

  std::int32_t d = 0;
  std::int32_t n = 0;
  if (kind == Wave::kRamp) {
    // Once at S2 the ramp holds, status included.
    if (const std::uint8_t error = read_signed(ops, w.output, d)) return error;
    if (d == s2) return 0;
    if (const std::uint8_t error = advance(ops, w, counter, n)) return error;
  } else {
    if (const std::uint8_t error = advance(ops, w, counter, n)) return error;
    if (const std::uint8_t error = read_signed(ops, w.output, d)) return error;
  }

  if (kind == Wave::kHackle && d == s2) {
    counter = 0;
    return write_wave(ops, w, s1, false);
  }
  if (kind != Wave::kTriangle) {
    const std::int32_t out = counter >= n ? s2 : wave_step_towards(d, s2, s1, n - counter);
    return write_wave(ops, w, out, out == s2);
  }

  // Each direction ends when it reaches its own end, so a first step that
  // rounds to nothing does not restart the segment.
  const bool falling = phase == kFalling;
  const std::int32_t target = falling ? s1 : s2;
  const std::int32_t from = falling ? s2 : s1;
  const std::int32_t out = counter >= n ? target : wave_step_towards(d, target, from, n - counter);
  bool status = false;
  if (out == target) {
    phase = falling ? kRising : kFalling;
    counter = 0;
    status = falling;
  }
  return write_wave(ops, w, out, status);
}

}  // namespace

std::uint8_t CExecUCode::f_CI_RAMP(EXC_ENV* exc) {
  return run_wave(COperandAccess(areas_, env_->level), exc, Wave::kRamp, wave_phase, wave_step);
}

std::uint8_t CExecUCode::f_CI_HACKLE(EXC_ENV* exc) {
  return run_wave(COperandAccess(areas_, env_->level), exc, Wave::kHackle, wave_phase, wave_step);
}

std::uint8_t CExecUCode::f_CI_TRIANGLE(EXC_ENV* exc) {
  return run_wave(COperandAccess(areas_, env_->level), exc, Wave::kTriangle, wave_phase, wave_step);
}
