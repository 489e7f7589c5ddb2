// Checksums over the low bytes of data words (CCITT, CRC16, LRC), the
// potentiometer read VRRD, and the clock instructions: reading and setting
// the real-time clock, adding and subtracting times of day, and the hour
// meters. Setting the clock goes through the same operation as the
// programming tool's clock command, so both share one calendar.
#include <array>
#include <cstdint>

#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"
#include "tarvex/plc_elems.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/special_elements.h"

namespace {

using namespace handler_status;

using namespace special_elements;

// Operand places, as byte offsets from the opcode.
constexpr unsigned kFirst = WordOperand::at(0);
constexpr unsigned kSecond = WordOperand::at(1);
constexpr unsigned kThird = WordOperand::at(2);
constexpr unsigned kHourInstance = WordOperand::at(3);  // after HOUR's three operands

constexpr unsigned short kClockWords = 7;

// A clock value the controller cannot take.
constexpr std::uint8_t kBadClockValue = 76;
constexpr unsigned kFirstClockYear = 2000;
constexpr unsigned kLastClockYear = 2099;

constexpr int kSecondsPerHour = 3600;

// The table of a CRC-16 over one byte: most significant bit first for the
// CCITT polynomial, least significant bit first for a reflected one.
constexpr std::array<std::uint16_t, 256> crc_table(std::uint16_t poly, bool reflected) {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned v = reflected ? i : i << 8;
    for (int bit = 0; bit < 8; ++bit) {
      if (reflected) {
        v = (v & 1) != 0 ? (v >> 1) ^ poly : v >> 1;
      } else {
        v = (v & 0x8000) != 0 ? (v << 1) ^ poly : v << 1;
      }
    }
    table[i] = static_cast<std::uint16_t>(v);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCcittTable = crc_table(0x1021, false);
constexpr std::array<std::uint16_t, 256> kCrc16Table = crc_table(0xA001, true);

// The three checksums: how the result register starts the fold, how each
// data byte is folded in, and what is written back at the end.
struct Ccitt {
  static std::uint16_t start(std::uint16_t v) { return v; }
  static std::uint16_t fold(std::uint16_t v, std::uint8_t b) {
    return static_cast<std::uint16_t>(kCcittTable[(v >> 8) ^ b] ^ (v << 8));
  }
  static std::uint16_t finish(std::uint16_t v) { return v; }
};

struct Crc16 {
  static std::uint16_t start(std::uint16_t v) { return v; }
  static std::uint16_t fold(std::uint16_t v, std::uint8_t b) {
    return static_cast<std::uint16_t>((v >> 8) ^ kCrc16Table[(v ^ b) & 0xFF]);
  }
  static std::uint16_t finish(std::uint16_t v) { return v; }
};

// A byte sum from the register's low byte on; the result is the byte that
// brings the sum to 0.
struct Lrc {
  static std::uint16_t start(std::uint16_t v) { return v & 0xFF; }
  static std::uint16_t fold(std::uint16_t sum, std::uint8_t b) { return (sum + b) & 0xFF; }
  static std::uint16_t finish(std::uint16_t sum) { return (256 - sum) & 0xFF; }
};

// The count n, the result register as the initial value, then n data words
// whose low bytes are folded in order. Nothing is written unless every data
// word could be read; n = 0 writes nothing.
template <typename Checksum>
std::uint8_t checksum(const COperandAccess& ops, const unsigned char* pc) {
  unsigned short n = 0;
  if (const std::uint8_t error = ops.get_word(pc + kSecond, &n, 0, 1)) return error;
  if (n == 0) return 0;
  unsigned short v = 0;
  if (const std::uint8_t error = ops.get_word(pc + kThird, &v, 0, 1)) return error;
  v = Checksum::start(v);
  for (unsigned i = 0; i < n; ++i) {
    unsigned short word = 0;
    const auto at = static_cast<unsigned short>(i);
    if (const std::uint8_t error = ops.get_word(pc + kFirst, &word, at, 1)) return error;
    v = Checksum::fold(v, static_cast<std::uint8_t>(word));
  }
  v = Checksum::finish(v);
  return ops.save_word(pc + kThird, &v, 0, 1);
}

// A time of day: hour, minute and second words.
enum TimeField { kHourField, kMinuteField, kSecondField };

// One field of both times of TADD or TSUB, each checked against its range
// (taken as unsigned, so a negative word is out of it).
std::uint8_t read_field(const COperandAccess& ops, const unsigned char* pc, TimeField field,
                        int limit, int& a, int& b) {
  unsigned short x = 0;
  unsigned short y = 0;
  if (const std::uint8_t error = ops.get_word(pc + kFirst, &x, field, 1)) return error;
  if (const std::uint8_t error = ops.get_word(pc + kSecond, &y, field, 1)) return error;
  if (x >= limit || y >= limit) return run_error::kBadValue;
  a = x;
  b = y;
  return 0;
}

struct TimeOfDay {
  std::array<unsigned short, 3> fields{};  // hour, minute, second
};

// Seconds, then minutes, then hours, each carrying into the next; the last
// carry or borrow leaves the day and is reported. `sign` is 1 for TADD and
// -1 for TSUB.
std::uint8_t combine_times(const COperandAccess& ops, const unsigned char* pc, int sign,
                           TimeOfDay& out, bool& day_overflow) {
  struct Step {
    TimeField field;
    int limit;
  };
  constexpr Step kSteps[] = {{kSecondField, 60}, {kMinuteField, 60}, {kHourField, 24}};
  int carry = 0;
  for (const Step& s : kSteps) {
    int a = 0;
    int b = 0;
    if (const std::uint8_t error = read_field(ops, pc, s.field, s.limit, a, b)) return error;
    int v = a + sign * (b + carry);
    carry = 0;
    if (v >= s.limit) {
      v -= s.limit;
      carry = 1;
    } else if (v < 0) {
      v += s.limit;
      carry = 1;
    }
    out.fields[s.field] = static_cast<unsigned short>(v);
  }
  day_overflow = carry != 0;
  return 0;
}

}  // namespace

std::uint8_t CExecUCode::f_CI_CCITT(EXC_ENV* exc) {
  return checksum<Ccitt>(COperandAccess(areas_, env_->level), exc->pc);
}

std::uint8_t CExecUCode::f_CI_CRC16(EXC_ENV* exc) {
  return checksum<Crc16>(COperandAccess(areas_, env_->level), exc->pc);
}

std::uint8_t CExecUCode::f_CI_LRC(EXC_ENV* exc) {
  return checksum<Lrc>(COperandAccess(areas_, env_->level), exc->pc);
}

// The first operand must be a constant; its low byte names the
// potentiometer. Any other number writes nothing.
std::uint8_t CExecUCode::f_CI_VRRD(EXC_ENV* exc) {
  const unsigned char* const number = exc->pc + kFirst;
  if (number[0] != kOpK) return run_error::kBadKind;
  unsigned short value = 0;
  switch (number[3]) {
    case 0:
      value = env_->vr0;
      break;
    case 1:
      value = env_->vr1;
      break;
    default:
      return kDone;
  }
  return save_word(exc->pc + kSecond, &value, 0, 1);
}

std::uint8_t CExecUCode::f_CI_TRD(EXC_ENV* exc) {
  std::array<unsigned short, kClockWords> clock{};
  for (unsigned i = 0; i < kClockWords; ++i) clock[i] = elems_->Get_SD(SD_CLOCK_FIRST + i);
  return save_word(exc->pc + kFirst, clock.data(), 0, kClockWords);
}

// Year, month, day, hour, minute, second and a seventh word that is read
// but not used. SD100-SD106 show the new time from the next clock refresh.
std::uint8_t CExecUCode::f_CI_TWR(EXC_ENV* exc) {
  elems_->Set_SM(SM_CLOCK_ERROR, 0);
  std::array<unsigned short, kClockWords> clock{};
  if (const std::uint8_t error = get_word(exc->pc + kFirst, clock.data(), 0, kClockWords)) {
    elems_->Set_SM(SM_CLOCK_ERROR, 1);
    return error;
  }
  if (clock[0] < kFirstClockYear || clock[0] > kLastClockYear ||
      prog_cmd_->set_clock(clock.data()) != 0) {
    elems_->Set_SM(SM_CLOCK_ERROR, 1);
    return kBadClockValue;
  }
  return kDone;
}

std::uint8_t CExecUCode::f_CI_TADD(EXC_ENV* exc) {
  elems_->Set_SM(SM_CARRY, 0);
  elems_->Set_SM(SM_ZERO, 0);
  const COperandAccess ops(areas_, env_->level);
  TimeOfDay sum;
  bool next_day = false;
  if (const std::uint8_t error = combine_times(ops, exc->pc, 1, sum, next_day)) return error;
  if (next_day) elems_->Set_SM(SM_CARRY, 1);
  if (sum.fields == TimeOfDay{}.fields) elems_->Set_SM(SM_ZERO, 1);
  return ops.save_word(exc->pc + kThird, sum.fields.data(), 0, 3);
}

std::uint8_t CExecUCode::f_CI_TSUB(EXC_ENV* exc) {
  elems_->Set_SM(SM_ZERO, 0);
  elems_->Set_SM(SM_BORROW, 0);
  const COperandAccess ops(areas_, env_->level);
  TimeOfDay difference;
  bool day_before = false;
  if (const std::uint8_t error = combine_times(ops, exc->pc, -1, difference, day_before)) {
    return error;
  }
  if (day_before) elems_->Set_SM(SM_BORROW, 1);
  if (difference.fields == TimeOfDay{}.fields) elems_->Set_SM(SM_ZERO, 1);
  return ops.save_word(exc->pc + kThird, difference.fields.data(), 0, 3);
}

// The meter's two words hold whole hours (0-32767) and the seconds of the
// hour begun. Time is taken from the clock's minute and second, so the
// first execution with the power flow on only notes the time, and at most
// 3599 s are counted between two executions.
std::uint8_t CExecUCode::f_CI_HOUR(EXC_ENV* exc) {
  const unsigned instance = get_be16(exc->pc + kHourInstance);
  if (instance >= kHourMeters) return kDone;
  HourMeter& meter = hour_meter[instance];
  if (!flow_on(exc)) {
    meter.running = 0;
    return kDone;
  }
  const COperandAccess ops(areas_, env_->level);
  const unsigned char* const counter = exc->pc + kSecond;
  unsigned short threshold = 0;
  if (const std::uint8_t error = ops.get_word(exc->pc + kFirst, &threshold, 0, 1)) return error;
  if (threshold > 0x7FFF) return run_error::kBadValue;
  unsigned short stored_hours = 0;
  if (const std::uint8_t error = ops.get_word(counter, &stored_hours, 0, 1)) return error;
  unsigned short hours = stored_hours > 0x7FFF ? 0 : stored_hours;

  const int now = elems_->Get_SD(SD_CLOCK_MINUTE) * 60 + elems_->Get_SD(SD_CLOCK_SECOND);
  if (meter.running != 0) {
    unsigned short seconds = 0;
    if (const std::uint8_t error = ops.get_word(counter, &seconds, 1, 1)) return error;
    if (seconds >= kSecondsPerHour) seconds = 0;
    // Within one hour, also when a clock register was written out of its
    // range.
    int elapsed = (now - static_cast<int>(meter.last)) % kSecondsPerHour;
    if (elapsed < 0) elapsed += kSecondsPerHour;
    int total = seconds + elapsed;
    if (total >= kSecondsPerHour) {
      hours = static_cast<unsigned short>((hours + 1) & 0x7FFF);
      total -= kSecondsPerHour;
    }
    std::array<unsigned short, 2> words{hours, static_cast<unsigned short>(total)};
    if (const std::uint8_t error = ops.save_word(counter, words.data(), 0, 2)) return error;
  }
  meter.last = static_cast<std::uint32_t>(now);
  if (hours >= threshold) {
    const unsigned char alarm = 1;
    if (const std::uint8_t error = ops.save_char(exc->pc + kThird, &alarm, 0, 1)) return error;
  }
  meter.running = 1;
  return kDone;
}

void CExecUCode::stop_hour_meters() {
  for (HourMeter& meter : hour_meter) meter.running = 0;
}
