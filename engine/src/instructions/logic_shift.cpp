// Word and double-word logic, rotations (plain and through the carry
// flag), logical shifts, the bit shift registers and the sums. Each acts
// only while its power flow is on and answers the first operand access's
// run error; what was written before stays. Rotations and shifts read
// their source completely before writing, so source and destination may be
// the same element.
#include <bit>
#include <cmath>
#include <cstdint>

#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"
#include "tarvex/plc_elems.h"
#include "tarvex/special_elements.h"

namespace {

using namespace handler_status;

using namespace special_elements;

// Operand places, as byte offsets from the opcode.
using namespace operand_place;
constexpr unsigned kSumDest = kThirdWord;  // SUM: after a word and the count
constexpr unsigned kWideSumDest =          // DSUM, RSUM: after a 6-byte operand and the count
    kSecondDword + WordOperand::kRecordBytes;

// The most values one sum adds.
constexpr int kMaxSumCount = 255;

enum class Logic { kAnd, kOr, kXor };

template <typename T>
std::uint8_t logic(const COperandAccess& ops, const unsigned char* pc, Logic op) {
  T a = 0;
  T b = 0;
  if (const std::uint8_t error = get_value(ops, pc + kFirst, a)) return error;
  if (const std::uint8_t error = get_value(ops, pc + OperandWidth<T>::kSecond, b)) return error;
  T d = 0;
  switch (op) {
    case Logic::kAnd:
      d = static_cast<T>(a & b);
      break;
    case Logic::kOr:
      d = static_cast<T>(a | b);
      break;
    case Logic::kXor:
      d = static_cast<T>(a ^ b);
      break;
  }
  return save_value(ops, pc + OperandWidth<T>::kThird, d);
}

template <typename T>
std::uint8_t invert(const COperandAccess& ops, const unsigned char* pc) {
  T a = 0;
  if (const std::uint8_t error = get_value(ops, pc + kFirst, a)) return error;
  return save_value(ops, pc + OperandWidth<T>::kSecond, static_cast<T>(~a));
}

// The source and the count of a rotation or shift, which stands where a
// third operand of the source's width would; 64 for a negative count.
template <typename T>
std::uint8_t source_and_count(const COperandAccess& ops, const unsigned char* pc, T& source,
                              unsigned& count) {
  if (const std::uint8_t error = get_value(ops, pc + kFirst, source)) return error;
  std::uint16_t n = 0;
  if (const std::uint8_t error = get_value(ops, pc + OperandWidth<T>::kThird, n)) return error;
  if (static_cast<std::int16_t>(n) < 0) return run_error::kBadValue;
  count = n;
  return 0;
}

enum class Rotation { kRight, kLeft, kCarryRight, kCarryLeft };

// Rotates `source` by `count`; a rotation through the carry works on the
// carry flag above the top bit, a (width + 1)-bit value held in 64 bits so
// that no shift reaches the width of its type. A count that comes down to 0
// leaves the value and the carry as they are.
template <typename T>
T rotated(T source, unsigned count, Rotation how, std::uint8_t& carry) {
  constexpr unsigned w = OperandWidth<T>::kBits;
  const bool through_carry = how == Rotation::kCarryRight || how == Rotation::kCarryLeft;
  const unsigned k = count % (through_carry ? w + 1 : w);
  if (k == 0) return source;
  switch (how) {
    case Rotation::kRight: {
      const T d = std::rotr(source, static_cast<int>(k));
      carry = static_cast<std::uint8_t>(d >> (w - 1));
      return d;
    }
    case Rotation::kLeft: {
      const T d = std::rotl(source, static_cast<int>(k));
      carry = static_cast<std::uint8_t>(d & 1);
      return d;
    }
    case Rotation::kCarryRight:
    case Rotation::kCarryLeft:
      break;
  }
  constexpr std::uint64_t mask = (std::uint64_t{1} << (w + 1)) - 1;
  const std::uint64_t v = (std::uint64_t{carry & 1u} << w) | source;
  const std::uint64_t r = how == Rotation::kCarryRight ? ((v >> k) | (v << (w + 1 - k))) & mask
                                                       : ((v << k) | (v >> (w + 1 - k))) & mask;
  carry = static_cast<std::uint8_t>(r >> w);
  return static_cast<T>(r);
}

template <typename T>
std::uint8_t rotate(const COperandAccess& ops, CPLCElems& elems, const unsigned char* pc,
                    Rotation how) {
  T source = 0;
  unsigned count = 0;
  if (const std::uint8_t error = source_and_count(ops, pc, source, count)) return error;
  std::uint8_t carry = elems.Get_SM(SM_CARRY);
  const T d = rotated(source, count, how, carry);
  elems.Set_SM(SM_CARRY, carry);
  return save_value(ops, pc + OperandWidth<T>::kSecond, d);
}

// Logical shifts: zeros come in, and a count of the width or more leaves
// nothing.
template <typename T>
std::uint8_t shift(const COperandAccess& ops, const unsigned char* pc, bool right) {
  T source = 0;
  unsigned count = 0;
  if (const std::uint8_t error = source_and_count(ops, pc, source, count)) return error;
  T d = 0;
  if (count < OperandWidth<T>::kBits) {
    d = right ? static_cast<T>(source >> count) : static_cast<T>(source << count);
  }
  return save_value(ops, pc + OperandWidth<T>::kSecond, d);
}

// The bit shift registers: register of m bits at +6, k bits shifted in from
// the source at +2, one bit read and one written per step.
std::uint8_t shift_register(const COperandAccess& ops, const unsigned char* pc, bool right) {
  std::uint16_t length = 0;
  std::uint16_t shift = 0;
  if (const std::uint8_t error = get_value(ops, pc + kThirdWord, length)) return error;
  if (const std::uint8_t error = get_value(ops, pc + kFourthWord, shift)) return error;
  const int m = static_cast<std::int16_t>(length);
  const int k = static_cast<std::int16_t>(shift);
  if (m < 0 || k < 0 || k > m) return run_error::kBadValue;
  const unsigned char* const src = pc + kFirst;
  const unsigned char* const reg = pc + kSecondWord;
  const auto move = [&ops](const unsigned char* from, int i, const unsigned char* to, int j) {
    unsigned char bit = 0;
    if (const std::uint8_t error = ops.get_char(from, &bit, static_cast<unsigned short>(i), 1)) {
      return error;
    }
    return ops.save_char(to, &bit, static_cast<unsigned short>(j), 1);
  };
  if (right) {
    for (int i = 0; i < m - k; ++i) {  // the kept bits move toward bit 0
      if (const std::uint8_t error = move(reg, i + k, reg, i)) return error;
    }
    for (int i = 0; i < k; ++i) {  // the source fills the top
      if (const std::uint8_t error = move(src, i, reg, m - k + i)) return error;
    }
  } else {
    for (int i = m - 1; i >= k; --i) {  // the kept bits move toward the top
      if (const std::uint8_t error = move(reg, i - k, reg, i)) return error;
    }
    for (int i = 0; i < k; ++i) {  // the source fills the bottom
      if (const std::uint8_t error = move(src, i, reg, i)) return error;
    }
  }
  return 0;
}

// The count of a sum, 0 to 255; 64 otherwise.
std::uint8_t sum_count(const COperandAccess& ops, const unsigned char* op, int& n) {
  std::uint16_t count = 0;
  if (const std::uint8_t error = get_value(ops, op, count)) return error;
  n = static_cast<std::int16_t>(count);
  return n < 0 || n > kMaxSumCount ? run_error::kBadValue : 0;
}

}  // namespace

std::uint8_t CExecUCode::f_CI_WAND(EXC_ENV* exc) {
  return logic<std::uint16_t>(COperandAccess(areas_, env_->level), exc->pc, Logic::kAnd);
}
std::uint8_t CExecUCode::f_CI_WOR(EXC_ENV* exc) {
  return logic<std::uint16_t>(COperandAccess(areas_, env_->level), exc->pc, Logic::kOr);
}
std::uint8_t CExecUCode::f_CI_WXOR(EXC_ENV* exc) {
  return logic<std::uint16_t>(COperandAccess(areas_, env_->level), exc->pc, Logic::kXor);
}
std::uint8_t CExecUCode::f_CI_WINV(EXC_ENV* exc) {
  return invert<std::uint16_t>(COperandAccess(areas_, env_->level), exc->pc);
}
std::uint8_t CExecUCode::f_CI_DWAND(EXC_ENV* exc) {
  return logic<std::uint32_t>(COperandAccess(areas_, env_->level), exc->pc, Logic::kAnd);
}
std::uint8_t CExecUCode::f_CI_DWOR(EXC_ENV* exc) {
  return logic<std::uint32_t>(COperandAccess(areas_, env_->level), exc->pc, Logic::kOr);
}
std::uint8_t CExecUCode::f_CI_DWXOR(EXC_ENV* exc) {
  return logic<std::uint32_t>(COperandAccess(areas_, env_->level), exc->pc, Logic::kXor);
}
std::uint8_t CExecUCode::f_CI_DWINV(EXC_ENV* exc) {
  return invert<std::uint32_t>(COperandAccess(areas_, env_->level), exc->pc);
}

std::uint8_t CExecUCode::f_CI_ROR(EXC_ENV* exc) {
  return rotate<std::uint16_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc,
                               Rotation::kRight);
}
std::uint8_t CExecUCode::f_CI_ROL(EXC_ENV* exc) {
  return rotate<std::uint16_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc,
                               Rotation::kLeft);
}
std::uint8_t CExecUCode::f_CI_RCR(EXC_ENV* exc) {
  return rotate<std::uint16_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc,
                               Rotation::kCarryRight);
}
std::uint8_t CExecUCode::f_CI_RCL(EXC_ENV* exc) {
  return rotate<std::uint16_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc,
                               Rotation::kCarryLeft);
}
std::uint8_t CExecUCode::f_CI_DROR(EXC_ENV* exc) {
  return rotate<std::uint32_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc,
                               Rotation::kRight);
}
std::uint8_t CExecUCode::f_CI_DROL(EXC_ENV* exc) {
  return rotate<std::uint32_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc,
                               Rotation::kLeft);
}
std::uint8_t CExecUCode::f_CI_DRCR(EXC_ENV* exc) {
  return rotate<std::uint32_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc,
                               Rotation::kCarryRight);
}
std::uint8_t CExecUCode::f_CI_DRCL(EXC_ENV* exc) {
  return rotate<std::uint32_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc,
                               Rotation::kCarryLeft);
}

std::uint8_t CExecUCode::f_CI_SHR(EXC_ENV* exc) {
  return shift<std::uint16_t>(COperandAccess(areas_, env_->level), exc->pc, true);
}
std::uint8_t CExecUCode::f_CI_SHL(EXC_ENV* exc) {
  return shift<std::uint16_t>(COperandAccess(areas_, env_->level), exc->pc, false);
}
std::uint8_t CExecUCode::f_CI_DSHR(EXC_ENV* exc) {
  return shift<std::uint32_t>(COperandAccess(areas_, env_->level), exc->pc, true);
}
std::uint8_t CExecUCode::f_CI_DSHL(EXC_ENV* exc) {
  return shift<std::uint32_t>(COperandAccess(areas_, env_->level), exc->pc, false);
}

std::uint8_t CExecUCode::f_CI_SFTR(EXC_ENV* exc) {
  return shift_register(COperandAccess(areas_, env_->level), exc->pc, true);
}
std::uint8_t CExecUCode::f_CI_SFTL(EXC_ENV* exc) {
  return shift_register(COperandAccess(areas_, env_->level), exc->pc, false);
}

// Sixteen-bit values cannot overflow a 32-bit sum of at most 255 of them,
// so the carry and borrow flags only go off.
std::uint8_t CExecUCode::f_CI_SUM(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  int n = 0;
  if (const std::uint8_t error = sum_count(ops, exc->pc + kSecondWord, n)) return error;
  elems_->Set_SM(SM_ZERO, 0);
  elems_->Set_SM(SM_CARRY, 0);
  elems_->Set_SM(SM_BORROW, 0);
  std::int32_t s = 0;
  for (int i = 0; i < n; ++i) {
    std::uint16_t v = 0;
    if (const std::uint8_t error =
            get_value(ops, exc->pc + kFirst, v, static_cast<unsigned short>(i))) {
      return error;
    }
    s += static_cast<std::int16_t>(v);
  }
  if (s == 0) elems_->Set_SM(SM_ZERO, 1);
  return save_value(ops, exc->pc + kSumDest, static_cast<std::uint32_t>(s));
}

// The sum wraps at 32 bits; the carry tells of a passage over the largest
// value, the borrow of one under the smallest, and once set a flag stays
// set for the rest of the sum.
std::uint8_t CExecUCode::f_CI_DSUM(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  int n = 0;
  if (const std::uint8_t error = sum_count(ops, exc->pc + kSecondDword, n)) return error;
  elems_->Set_SM(SM_ZERO, 0);
  elems_->Set_SM(SM_CARRY, 0);
  elems_->Set_SM(SM_BORROW, 0);
  std::uint32_t sum = 0;
  for (int i = 0; i < n; ++i) {
    std::uint32_t value = 0;
    if (const std::uint8_t error =
            get_value(ops, exc->pc + kFirst, value, static_cast<unsigned short>(i))) {
      return error;
    }
    const auto s = static_cast<std::int32_t>(sum);
    const auto v = static_cast<std::int32_t>(value);
    sum += value;
    const auto next = static_cast<std::int32_t>(sum);
    if (s > 0 && v > 0 && next < 0) elems_->Set_SM(SM_CARRY, 1);
    if (s <= 0 && v < 0 && next > 0) elems_->Set_SM(SM_BORROW, 1);
  }
  if (sum == 0) elems_->Set_SM(SM_ZERO, 1);
  return save_value(ops, exc->pc + kWideSumDest, sum);
}

// Each addition is rounded to single precision; a sum that becomes
// infinite or NaN is not stored and the carry tells of it.
std::uint8_t CExecUCode::f_CI_RSUM(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  int n = 0;
  if (const std::uint8_t error = sum_count(ops, exc->pc + kSecondDword, n)) return error;
  elems_->Set_SM(SM_ZERO, 0);
  elems_->Set_SM(SM_CARRY, 0);
  float s = 0.0f;
  for (int i = 0; i < n; ++i) {
    float value = 0.0f;
    if (const std::uint8_t error =
            ops.get_float(exc->pc + kFirst, &value, static_cast<unsigned short>(i), 1)) {
      return error;
    }
    s = value + s;
    if (!std::isfinite(s)) {
      elems_->Set_SM(SM_CARRY, 1);
      return kDone;
    }
  }
  if (s == 0.0f) elems_->Set_SM(SM_ZERO, 1);
  return ops.save_float(exc->pc + kWideSumDest, &s, 0, 1);
}
