// The move instructions: single moves, block moves and fills, byte swap and
// exchanges, word shift registers, and the word stack and queues. Each acts
// only while its power flow is on, moves one value per operand access, and
// answers the first access's run error; what was written before stays.
#include "moves.h"

#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"
#include "tarvex/special_elements.h"

namespace {

using namespace handler_status;

using namespace special_elements;

// Operand places, as byte offsets from the opcode.
using namespace operand_place;
constexpr unsigned kDfmovCount = kThirdDword;

// The size n of a stack or queue area and the entry count c stored in its
// first word; a size below 1 is run error 70.
std::uint8_t stack_shape(const COperandAccess& ops, const unsigned char* area,
                         const unsigned char* size_op, int& n, int& c) {
  unsigned short size = 0;
  if (const std::uint8_t error = ops.get_word(size_op, &size, 0, 1)) return error;
  n = static_cast<std::int16_t>(size);
  if (n <= 0) return run_error::kStackOverflow;
  unsigned short stored = 0;
  if (const std::uint8_t error = ops.get_word(area, &stored, 0, 1)) return error;
  c = static_cast<std::int16_t>(stored);
  return 0;
}

// The register length m and shift count k of WSFR and WSFL; 64 when they
// do not describe a shift.
std::uint8_t shift_lengths(const COperandAccess& ops, const unsigned char* pc, int& m, int& k) {
  unsigned short length = 0;
  unsigned short shift = 0;
  if (const std::uint8_t error = ops.get_word(pc + kThirdWord, &length, 0, 1)) return error;
  if (const std::uint8_t error = ops.get_word(pc + kFourthWord, &shift, 0, 1)) return error;
  m = static_cast<std::int16_t>(length);
  k = static_cast<std::int16_t>(shift);
  return m < 0 || k < 0 || k > m ? run_error::kBadValue : 0;
}

}  // namespace

// The destination word (operand at +6) takes the source word (operand at
// +2).
std::uint8_t CExecUCode::f_CI_MOV(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  unsigned short value = 0;
  if (const std::uint8_t error = ops.get_word(exc->pc + kFirst, value)) return error;
  return ops.save_word(exc->pc + kSecondWord, value);
}

std::uint8_t CExecUCode::f_CI_DMOV(EXC_ENV* exc) {
  unsigned int value = 0;
  if (const std::uint8_t error = get_dword(exc->pc + kFirst, &value, 0, 1)) return error;
  return save_dword(exc->pc + kSecondDword, &value, 0, 1);
}

// The two words of the real are copied as they are, without looking at
// the value.
std::uint8_t CExecUCode::f_CI_RMOV(EXC_ENV* exc) {
  float value = 0;
  if (const std::uint8_t error = get_float(exc->pc + kFirst, &value, 0, 1)) return error;
  return save_float(exc->pc + kSecondDword, &value, 0, 1);
}

// Copies backwards only when both operands are encoded alike and the
// destination starts above the source, so that an overlapping block in one
// area is copied before it is overwritten. The index registers are not
// looked at: indexed operands compare by their encoded elements.
std::uint8_t CExecUCode::f_CI_BMOV(EXC_ENV* exc) {
  const unsigned char* const src = exc->pc + kFirst;
  const unsigned char* const dst = exc->pc + kSecondWord;
  unsigned short count = 0;
  if (const std::uint8_t error = get_word(exc->pc + kThirdWord, &count, 0, 1)) return error;
  const auto n = static_cast<std::int16_t>(count);
  if (n < 0) return run_error::kBadValue;
  const bool backwards =
      get_be16(dst) == get_be16(src) && get_be16(dst + 2) > get_be16(src + 2);
  for (int k = 0; k < n; ++k) {
    const auto i = static_cast<unsigned short>(backwards ? n - 1 - k : k);
    unsigned short value = 0;
    if (const std::uint8_t error = get_word(src, &value, i, 1)) return error;
    if (const std::uint8_t error = save_word(dst, &value, i, 1)) return error;
  }
  return kDone;
}

// Every destination word gets the value: a bit-group destination consumes
// what it is given, so each write takes a fresh copy.
std::uint8_t CExecUCode::f_CI_FMOV(EXC_ENV* exc) {
  unsigned short count = 0;
  if (const std::uint8_t error = get_word(exc->pc + kThirdWord, &count, 0, 1)) return error;
  const auto n = static_cast<std::int16_t>(count);
  if (n < 0) return run_error::kBadValue;
  unsigned short value = 0;
  if (const std::uint8_t error = get_word(exc->pc + kFirst, &value, 0, 1)) return error;
  for (int i = 0; i < n; ++i) {
    unsigned short copy = value;
    const auto at = static_cast<unsigned short>(i);
    if (const std::uint8_t error = save_word(exc->pc + kSecondWord, &copy, at, 1)) return error;
  }
  return kDone;
}

std::uint8_t CExecUCode::f_CI_DFMOV(EXC_ENV* exc) {
  unsigned short count = 0;
  if (const std::uint8_t error = get_word(exc->pc + kDfmovCount, &count, 0, 1)) return error;
  const auto n = static_cast<std::int16_t>(count);
  if (n < 0) return run_error::kBadValue;
  unsigned int value = 0;
  if (const std::uint8_t error = get_dword(exc->pc + kFirst, &value, 0, 1)) return error;
  for (int i = 0; i < n; ++i) {
    unsigned int copy = value;
    const auto at = static_cast<unsigned short>(i);
    if (const std::uint8_t error = save_dword(exc->pc + kSecondDword, &copy, at, 1)) return error;
  }
  return kDone;
}

std::uint8_t CExecUCode::f_CI_SWAP(EXC_ENV* exc) {
  const unsigned char* const op = exc->pc + kFirst;
  unsigned short value = 0;
  if (const std::uint8_t error = get_word(op, &value, 0, 1)) return error;
  value = CExecEnv::HighToLow(value);
  return save_word(op, &value, 0, 1);
}

std::uint8_t CExecUCode::f_CI_XCH(EXC_ENV* exc) {
  const unsigned char* const a = exc->pc + kFirst;
  const unsigned char* const b = exc->pc + kSecondWord;
  unsigned short a_value = 0;
  unsigned short b_value = 0;
  if (const std::uint8_t error = get_word(a, &a_value, 0, 1)) return error;
  if (const std::uint8_t error = get_word(b, &b_value, 0, 1)) return error;
  if (const std::uint8_t error = save_word(a, &b_value, 0, 1)) return error;
  return save_word(b, &a_value, 0, 1);
}

std::uint8_t CExecUCode::f_CI_DXCH(EXC_ENV* exc) {
  const unsigned char* const a = exc->pc + kFirst;
  const unsigned char* const b = exc->pc + kSecondDword;
  unsigned int a_value = 0;
  unsigned int b_value = 0;
  if (const std::uint8_t error = get_dword(a, &a_value, 0, 1)) return error;
  if (const std::uint8_t error = get_dword(b, &b_value, 0, 1)) return error;
  if (const std::uint8_t error = save_dword(a, &b_value, 0, 1)) return error;
  return save_dword(b, &a_value, 0, 1);
}

std::uint8_t CExecUCode::f_CI_WSFR(EXC_ENV* exc) {
  const COperandAccess operands(areas_, env_->level);
  const unsigned char* const src = exc->pc + kFirst;
  const unsigned char* const dst = exc->pc + kSecondWord;
  int m = 0;
  int k = 0;
  if (const std::uint8_t error = shift_lengths(operands, exc->pc, m, k)) return error;
  unsigned short value = 0;
  for (int i = 0; i < m - k; ++i) {  // the kept words move toward index 0
    if (const std::uint8_t error = get_word(dst, &value, static_cast<unsigned short>(i + k), 1)) {
      return error;
    }
    if (const std::uint8_t error = save_word(dst, &value, static_cast<unsigned short>(i), 1)) {
      return error;
    }
  }
  for (int i = 0; i < k; ++i) {  // the source fills the top
    if (const std::uint8_t error = get_word(src, &value, static_cast<unsigned short>(i), 1)) {
      return error;
    }
    const auto at = static_cast<unsigned short>(m - k + i);
    if (const std::uint8_t error = save_word(dst, &value, at, 1)) return error;
  }
  return kDone;
}

std::uint8_t CExecUCode::f_CI_WSFL(EXC_ENV* exc) {
  const COperandAccess operands(areas_, env_->level);
  const unsigned char* const src = exc->pc + kFirst;
  const unsigned char* const dst = exc->pc + kSecondWord;
  int m = 0;
  int k = 0;
  if (const std::uint8_t error = shift_lengths(operands, exc->pc, m, k)) return error;
  unsigned short value = 0;
  for (int i = m - 1; i >= k; --i) {  // the kept words move toward the top
    if (const std::uint8_t error = get_word(dst, &value, static_cast<unsigned short>(i - k), 1)) {
      return error;
    }
    if (const std::uint8_t error = save_word(dst, &value, static_cast<unsigned short>(i), 1)) {
      return error;
    }
  }
  for (int i = 0; i < k; ++i) {  // the source fills the bottom
    if (const std::uint8_t error = get_word(src, &value, static_cast<unsigned short>(i), 1)) {
      return error;
    }
    if (const std::uint8_t error = save_word(dst, &value, static_cast<unsigned short>(i), 1)) {
      return error;
    }
  }
  return kDone;
}

// The stack area P: word 0 holds the entry count c, words 1..n the entries,
// the oldest first.
std::uint8_t CExecUCode::f_CI_PUSH(EXC_ENV* exc) {
  const COperandAccess operands(areas_, env_->level);
  const unsigned char* const area = exc->pc + kSecondWord;
  int n = 0;
  int c = 0;
  if (const std::uint8_t error = stack_shape(operands, area, exc->pc + kThirdWord, n, c)) {
    return error;
  }
  if (c < 0) return run_error::kStackOverflow;
  if (c > n) {
    elems_->Set_SM(SM_CARRY, 1);
    return run_error::kStackOverflow;
  }
  elems_->Set_SM(SM_CARRY, 0);
  if (c == n) {  // full: nothing is written
    elems_->Set_SM(SM_CARRY, 1);
    return kDone;
  }
  unsigned short value = 0;
  if (const std::uint8_t error = get_word(exc->pc + kFirst, &value, 0, 1)) return error;
  const int next = c + 1;
  if (next >= n) elems_->Set_SM(SM_CARRY, 1);
  if (const std::uint8_t error = save_word(area, &value, static_cast<unsigned short>(next), 1)) {
    return error;
  }
  auto count = static_cast<unsigned short>(next);
  return save_word(area, &count, 0, 1);
}

std::uint8_t CExecUCode::f_CI_FIFO(EXC_ENV* exc) {
  const COperandAccess operands(areas_, env_->level);
  const unsigned char* const area = exc->pc + kFirst;
  int n = 0;
  int c = 0;
  if (const std::uint8_t error = stack_shape(operands, area, exc->pc + kThirdWord, n, c)) {
    return error;
  }
  elems_->Set_SM(SM_ZERO, 0);
  if (c == 0) {
    elems_->Set_SM(SM_ZERO, 1);
    return kDone;
  }
  if (c < 0 || c > n) return run_error::kStackOverflow;

  unsigned short value = 0;
  if (const std::uint8_t error = get_word(area, &value, 1, 1)) return error;
  if (const std::uint8_t error = save_word(exc->pc + kSecondWord, &value, 0, 1)) return error;
  auto remaining = static_cast<unsigned short>(c - 1);
  if (const std::uint8_t error = save_word(area, &remaining, 0, 1)) return error;
  if (c - 1 == 0) elems_->Set_SM(SM_ZERO, 1);
  // The whole area moves down one word, whatever the count, and its top
  // word is cleared.
  for (int j = 1; j < n; ++j) {
    if (const std::uint8_t error = get_word(area, &value, static_cast<unsigned short>(j + 1), 1)) {
      return error;
    }
    if (const std::uint8_t error = save_word(area, &value, static_cast<unsigned short>(j), 1)) {
      return error;
    }
  }
  unsigned short cleared = 0;
  return save_word(area, &cleared, static_cast<unsigned short>(n), 1);
}

// The entry taken stays in the area; only the count goes down.
std::uint8_t CExecUCode::f_CI_LIFO(EXC_ENV* exc) {
  const COperandAccess operands(areas_, env_->level);
  const unsigned char* const area = exc->pc + kFirst;
  int n = 0;
  int c = 0;
  if (const std::uint8_t error = stack_shape(operands, area, exc->pc + kThirdWord, n, c)) {
    return error;
  }
  elems_->Set_SM(SM_ZERO, 0);
  if (c == 0) {
    elems_->Set_SM(SM_ZERO, 1);
    return kDone;
  }
  if (c < 0 || c > n) return run_error::kStackOverflow;

  unsigned short value = 0;
  if (const std::uint8_t error = get_word(area, &value, static_cast<unsigned short>(c), 1)) {
    return error;
  }
  if (const std::uint8_t error = save_word(exc->pc + kSecondWord, &value, 0, 1)) return error;
  auto remaining = static_cast<unsigned short>(c - 1);
  if (const std::uint8_t error = save_word(area, &remaining, 0, 1)) return error;
  if (c - 1 == 0) elems_->Set_SM(SM_ZERO, 1);
  return kDone;
}
