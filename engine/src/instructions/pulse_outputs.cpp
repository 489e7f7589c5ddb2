// The pulse outputs on Y0 and Y1: a pulse train of a frequency and a count
// (PLSY), one with acceleration and deceleration (PLSR), a pulse-width
// modulated signal (PWM) and a profile of rows from the D registers (PLS).
// No pulses are produced: when a train starts its duration is worked out,
// every later execution of its instruction counts the last scan time off,
// and the train then ends. While one runs the program sees its busy relay
// SM82 (Y0) or SM83 (Y1) and the time chart shows the output as 2; SM80
// and SM81 ask for a stop. One instruction instance owns an output from
// the start of its function until its flow goes off; every other pulse
// instruction on that output is left without effect meanwhile.
#include <algorithm>

#include "interpreter/operand_access.h"
#include "tarvex/special_elements.h"

namespace {

using namespace handler_status;

using namespace special_elements;

constexpr std::uint16_t kFrequencyCorrected = 64;  // written into SD20 by PLSR
constexpr std::uint16_t kPulseBudgetCorrected = 77;

constexpr std::uint32_t kPlsyMaxHz = 100000;
constexpr std::uint32_t kMaxPulses = 0x7FFFFFFF;

// The output of PLSY, PLSR and PWM: a Y operand naming Y0 or Y1.
std::uint8_t y_output(const unsigned char* op, unsigned& n) {
  if (op[0] != kOpY) return run_error::kBadKind;
  n = op[3];
  return n > 1 ? run_error::kBadElement : 0;
}

// PLSR's frequency and ramp time as the controller corrects them: with the
// pulse budget P = f * T (ms) limited by the pulse count, a short ramp is
// lengthened to 50 ms, and a ramp that would need more than 20 kHz is
// shortened. The factors are single-precision values, widened.
struct Ramp {
  std::uint32_t f;
  std::uint32_t t;
};
Ramp adjust_ramp(std::uint64_t p, std::uint32_t f, std::uint32_t t) {
  constexpr double kFreqFactor = static_cast<double>(0.002f);
  constexpr double kRampFactor = static_cast<double>(0.00005f);
  const auto budget = static_cast<double>(p);
  if (budget / f < 50) {
    return {10 * static_cast<std::uint32_t>(budget * kFreqFactor + 0.5), 50};
  }
  // With no ramp time every budget is too fast.
  if (t == 0 || budget / t > 20000) {
    return {20000, static_cast<std::uint32_t>(budget * kRampFactor)};
  }
  return {f, t};
}

}  // namespace

// --- Common ---------------------------------------------------------------------

void CExecUCode::stop_pulse_output(unsigned n) {
  elems_->Set_Y(n, 0);
  elems_->Set_SM(SM_PULSE_BUSY + n, 0);
  env_->pulse_outputs.pto[n] = pto_str{};
  env_->pulse_outputs.pls[n] = pls_str{};
}

void CExecUCode::pto_switchoff_init() { env_->pulse_outputs.clear(); }

bool CExecUCode::pulse_output_busy(unsigned channel) const {
  return channel < PulseOutputs::kOutputs && env_->pulse_outputs.pto[channel].busy();
}

// --- PLSY -------------------------------------------------------------------------

std::uint8_t CExecUCode::f_CI_PLSY(EXC_ENV* exc) {
  constexpr unsigned kFrequency = 2, kCount = 8, kOutput = 14;
  unsigned n = 0;
  if (const std::uint8_t error = y_output(exc->pc + kOutput, n)) return error;
  pto_str& pto = env_->pulse_outputs.pto[n];
  const bool owned = pto.state == pto_str::kPlsyOrPls && pto.owner == exc->pc;
  if (!flow_on(exc) || elems_->Get_SM(SM_PULSE_STOP_REQUEST + n) != 0) {
    if (owned) stop_pulse_output(n);
    return kDone;
  }
  unsigned int f = 0;
  if (const std::uint8_t error = get_dword(exc->pc + kFrequency, &f, 0, 1)) {
    if (owned) stop_pulse_output(n);
    return error;
  }
  if (pto.phase == pto_str::kDone) {
    // Done: the record stays until its owner's flow goes off.
    elems_->Set_Y(n, 0);
    elems_->Set_SM(SM_PULSE_BUSY + n, 0);
    return kDone;
  }
  if (owned) {
    if (f > kPlsyMaxHz || f == 0) {
      stop_pulse_output(n);
      return f == 0 ? 0 : run_error::kBadValue;
    }
    // A new frequency goes on with the train; its end does not move.
    pto.freq = f;
    pto.remaining -= scan_ms;
    if (pto.remaining <= 0) pto.phase = pto_str::kDone;
    return kDone;
  }
  if (pto.state != pto_str::kIdle || f == 0) return kDone;
  if (f > kPlsyMaxHz) return run_error::kBadValue;
  unsigned int count = 0;
  if (const std::uint8_t error = get_dword(exc->pc + kCount, &count, 0, 1)) return error;
  if (count > kMaxPulses) return run_error::kBadValue;
  pto.freq = f;
  pto.count = count;
  pto.owner = exc->pc;
  elems_->Set_SM(SM_PULSE_BUSY + n, 1);
  pto.state = pto_str::kPlsyOrPls;
  pto.phase = pto_str::kRunning;
  // Whole seconds: the division comes first.
  pto.remaining = std::int64_t{count / f} * 1000;
  return kDone;
}

// --- PLSR -------------------------------------------------------------------------

std::uint8_t CExecUCode::f_CI_PLSR(EXC_ENV* exc) {
  constexpr unsigned kFrequency = 2, kCount = 6, kRamp = 12, kOutput = 16;
  unsigned n = 0;
  if (const std::uint8_t error = y_output(exc->pc + kOutput, n)) return error;
  pto_str& pto = env_->pulse_outputs.pto[n];
  const bool owned = pto.state == pto_str::kPlsr && pto.owner == exc->pc;
  if (!flow_on(exc) || elems_->Get_SM(SM_PULSE_STOP_REQUEST + n) != 0) {
    if (owned) stop_pulse_output(n);
    return kDone;
  }
  if (pto.phase == pto_str::kDone) {
    elems_->Set_Y(n, 0);
    elems_->Set_SM(SM_PULSE_BUSY + n, 0);
    return kDone;
  }
  if (owned) {
    pto.remaining -= scan_ms;
    if (pto.remaining <= 0) pto.phase = pto_str::kDone;
    return kDone;
  }
  if (pto.state != pto_str::kIdle) return kDone;

  unsigned short f = 0;
  if (const std::uint8_t error = get_word(exc->pc + kFrequency, &f, 0, 1)) return error;
  if (f > 20000 || f < 10) {
    f = f > 20000 ? 20000 : 10;
    elems_->Set_SD(SD_ERROR_HISTORY, kFrequencyCorrected);
  }
  unsigned short t = 0;
  if (const std::uint8_t error = get_word(exc->pc + kRamp, &t, 0, 1)) return error;
  if (t > 10000) return run_error::kBadValue;
  unsigned int count = 0;
  if (const std::uint8_t error = get_dword(exc->pc + kCount, &count, 0, 1)) return error;
  const std::uint64_t most = std::uint64_t{909} * count;
  if (count < 110 || count > kMaxPulses || most > kMaxPulses) return run_error::kBadValue;

  std::uint64_t p = std::uint64_t{f} * t;
  if (p > most) {
    elems_->Set_SD(SD_ERROR_HISTORY, kPulseBudgetCorrected);
    p = most;
  }
  if (p < 100000) {
    elems_->Set_SD(SD_ERROR_HISTORY, kPulseBudgetCorrected);
    p = 100000;
  }
  const Ramp ramp = adjust_ramp(p, f, t);
  pto.freq = ramp.f;
  pto.ramp_ms = static_cast<std::uint16_t>(ramp.t);
  pto.count = count;
  pto.owner = exc->pc;
  elems_->Set_SM(SM_PULSE_BUSY + n, 1);
  pto.state = pto_str::kPlsr;
  pto.phase = pto_str::kRunning;
  // Both ramps, then the pulses the ramps leave at full frequency, in whole
  // seconds. Ramps that would take more pulses than the train has leave
  // none (rather than a count below zero).
  const std::uint64_t ramp_pulses = std::uint64_t{ramp.f} * ramp.t / 1000;
  const std::uint64_t steady = count > ramp_pulses ? count - ramp_pulses : 0;
  pto.remaining = 2 * std::int64_t{ramp.t} + 1000 * static_cast<std::int64_t>(steady / ramp.f);
  return kDone;
}

// --- PWM --------------------------------------------------------------------------

std::uint8_t CExecUCode::f_CI_PWM(EXC_ENV* exc) {
  constexpr unsigned kWidth = 2, kCycle = 6, kOutput = 10;
  unsigned n = 0;
  if (const std::uint8_t error = y_output(exc->pc + kOutput, n)) return error;
  pto_str& pto = env_->pulse_outputs.pto[n];
  const bool owned = pto.state == pto_str::kPwm && pto.owner == exc->pc;
  if (!flow_on(exc) || elems_->Get_SM(SM_PULSE_STOP_REQUEST + n) != 0) {
    if (owned) stop_pulse_output(n);
    return kDone;
  }
  unsigned short width = 0;
  unsigned short cycle = 0;
  std::uint8_t error = get_word(exc->pc + kWidth, &width, 0, 1);
  if (error == 0) error = get_word(exc->pc + kCycle, &cycle, 0, 1);
  if (error == 0 && (cycle < width || width > 0x7FFF || cycle > 0x7FFF || cycle == 0)) {
    error = run_error::kBadValue;
  }
  if (error != 0) {
    if (owned) stop_pulse_output(n);
    return error;
  }
  if (owned) {
    if (width != pto.width || cycle != pto.cycle) {
      pto.width = width;
      pto.cycle = cycle;
      pwm_set(n);
    }
    return kDone;
  }
  if (pto.state != pto_str::kIdle) return kDone;
  pto.width = width;
  pto.cycle = cycle;
  pto.owner = exc->pc;
  elems_->Set_SM(SM_PULSE_BUSY + n, 1);
  pto.state = pto_str::kPwm;
  pwm_set(n);
  return kDone;
}

// A PWM runs until it is stopped. Its output reads 1, but 0 for a width of
// 0.
void CExecUCode::pwm_set(unsigned n) {
  pto_str& pto = env_->pulse_outputs.pto[n];
  pto.phase = pto.cycle > 349 ? pto_str::kRunningLong : pto_str::kRunning;
  elems_->Set_Y(n, pto.width == 0 ? 0 : 1);
}

// --- PLS --------------------------------------------------------------------------

std::uint8_t CExecUCode::f_CI_PLS(EXC_ENV* exc) {
  constexpr unsigned kTableStart = 2, kRows = 6, kOutput = 10;
  constexpr unsigned kRowWords = 4;
  constexpr unsigned kParameterWords = 5;
  const unsigned n = exc->pc[kOutput + 3];
  if (n > 1) return run_error::kBadElement;
  pto_str& pto = env_->pulse_outputs.pto[n];
  pls_str& pls = env_->pulse_outputs.pls[n];
  const bool mine = pto.state == pto_str::kPlsyOrPls && pto.owner == exc->pc;
  // Another instruction's function: nothing at all.
  if (pto.state != pto_str::kIdle && !mine) return kDone;
  if (!flow_on(exc) || elems_->Get_SM(SM_PULSE_STOP_REQUEST + n) != 0) {
    // Only an execution under the CALL that started it stops it.
    if (mine && pls.call_ctx == env_->cur_call) stop_pulse_output(n);
    return kDone;
  }
  if (pto.phase == pto_str::kDone) {
    elems_->Set_Y(n, 0);
    elems_->Set_SM(SM_PULSE_BUSY + n, 0);
    return kDone;
  }
  if (pto.state == pto_str::kIdle) {
    unsigned short base = 0;
    unsigned short rows = 0;
    if (const std::uint8_t error = get_word(exc->pc + kTableStart, &base, 0, 1)) return error;
    if (const std::uint8_t error = get_word(exc->pc + kRows, &rows, 0, 1)) return error;
    if (rows == 0) return kDone;
    // The rows and the parameter row after them, all inside the D area.
    const std::uint32_t words = std::uint32_t{rows} * kRowWords + kParameterWords;
    if (std::uint32_t{base} + words > static_cast<std::uint32_t>(elems_->D_RANG())) {
      return run_error::kBadElement;
    }
    const CPLCElems& elems = *elems_;
    const auto dword = [&](std::uint32_t at) {
      return static_cast<std::int32_t>(std::uint32_t{elems.Get_D(at)} << 16 | elems.Get_D(at + 1));
    };
    const std::uint32_t params = base + std::uint32_t{rows} * kRowWords;
    const std::int32_t highest = dword(params);
    const auto lowest = static_cast<std::int16_t>(elems.Get_D(params + 2));
    const std::uint16_t accel_ms = elems.Get_D(params + 3);
    const std::uint16_t decel_ms = elems.Get_D(params + 4);
    std::int64_t total = decel_ms;
    for (std::uint32_t k = 0; k < rows; ++k) {
      const std::int32_t freq = dword(base + k * kRowWords);
      if (freq < lowest || freq > highest) return run_error::kBadValue;
      if (freq == 0) continue;
      const std::int32_t pulses = dword(base + k * kRowWords + 2);
      total += std::int64_t{pulses} * 1000 / freq + accel_ms;
    }
    elems_->Set_SM(SM_PULSE_BUSY + n, 1);
    pto.owner = exc->pc;
    pls.table_base = base;
    pls.rows = rows;
    pls.call_ctx = env_->cur_call;
    pto.state = pto_str::kPlsyOrPls;
    pto.phase = pto_str::kRunning;
    pto.remaining = total;
  }
  PositionFrq_change(n);
  return kDone;
}

// Every execution of a running PLS keeps the ramp time SD87 within
// 50-5000 ms and the start frequency SD84 at most a tenth of the highest
// frequency SD85-SD86 (taken within 10-100000 Hz), then counts the scan off.
void CExecUCode::PositionFrq_change(unsigned n) {
  CPLCElems& elems = *elems_;
  elems.Set_SD(SD_PULSE_RAMP_MS,
               std::clamp<unsigned short>(elems.Get_SD(SD_PULSE_RAMP_MS), 50, 5000));
  const std::uint32_t highest =
      std::clamp<std::uint32_t>(std::uint32_t{elems.Get_SD(SD_PULSE_MAX_HZ_HIGH)} << 16 |
                                    elems.Get_SD(SD_PULSE_MAX_HZ_HIGH + 1),
                                10, 100000);
  if (elems.Get_SD(SD_PULSE_START_HZ) > highest / 10) {
    elems.Set_SD(SD_PULSE_START_HZ, static_cast<unsigned short>(highest / 10));
  }
  pto_str& pto = env_->pulse_outputs.pto[n];
  pto.remaining -= scan_ms;
  if (pto.remaining <= 0) pto.phase = pto_str::kDone;
}
