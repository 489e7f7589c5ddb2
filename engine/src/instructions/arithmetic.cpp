// Integer arithmetic on signed 16-bit words (ADD ... NEG) and signed 32-bit
// double words (DADD ... DNEG). Each acts only while its power flow is on.
// Values are two's complement; every sum, difference and product is formed
// in unsigned or wider arithmetic, so that a result that does not fit wraps
// as the controller's does and is never undefined behaviour.
#include "arithmetic.h"

#include <cmath>
#include <cstdint>

#include "arithmetic_flags.h"
#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"

namespace {

using namespace handler_status;
using arithmetic::add_or_subtract;
using arithmetic::Dword;
using arithmetic::kMin;
using arithmetic::Signed;
using arithmetic::Word;

// DIV and DDIV: the quotient truncated toward zero, then the remainder,
// which has the sign of the dividend. Both are formed in 64 bits and wrap
// to the operand width, so the smallest value over -1 gives itself and
// remainder 0. A zero divisor writes nothing.
template <typename U>
std::uint8_t divide(const ElemAreas& areas, std::uint8_t level, const unsigned char* pc) {
  using W = OperandWidth<U>;
  using S = Signed<U>;
  const COperandAccess ops(areas, level);
  U a = 0;
  U b = 0;
  if (const std::uint8_t error = W::get(ops, pc + W::kFirst, a)) return error;
  if (const std::uint8_t error = W::get(ops, pc + W::kSecond, b)) return error;
  if (b == 0) return run_error::kDivideByZero;
  const std::int64_t dividend = static_cast<S>(a);
  const std::int64_t divisor = static_cast<S>(b);
  const std::int64_t quotient = dividend / divisor;
  const std::int64_t remainder = dividend - quotient * divisor;
  if (const std::uint8_t error = W::save(ops, pc + W::kThird, static_cast<U>(quotient))) {
    return error;
  }
  return W::save(ops, pc + W::kThird, static_cast<U>(remainder), 1);
}

// SQT and DSQT: the root truncated to an integer; the borrow flag tells a
// root that was not exact, the zero flag a root of 0.
template <typename U>
std::uint8_t square_root(const ElemAreas& areas, std::uint8_t level, const unsigned char* pc) {
  using W = OperandWidth<U>;
  using S = Signed<U>;
  const COperandAccess ops(areas, level);
  U a = 0;
  if (const std::uint8_t error = W::get(ops, pc + W::kFirst, a)) return error;
  const auto sa = static_cast<S>(a);
  if (sa < 0) return run_error::kBadValue;
  ArithmeticFlags flags(areas);
  const double root = std::sqrt(static_cast<double>(sa));
  const auto r = static_cast<U>(static_cast<std::int64_t>(root));
  flags.zero(r == 0);
  flags.borrow(root != static_cast<double>(r));
  return W::save(ops, pc + W::kSecond, r);
}

// VABS, NEG, DVABS, DNEG: the smallest value has no absolute value or
// negation of its width and writes nothing.
template <typename U>
std::uint8_t absolute_or_negate(const ElemAreas& areas, std::uint8_t level, const unsigned char* pc,
                                bool negate) {
  using W = OperandWidth<U>;
  using S = Signed<U>;
  const COperandAccess ops(areas, level);
  U a = 0;
  if (const std::uint8_t error = W::get(ops, pc + W::kFirst, a)) return error;
  const auto sa = static_cast<S>(a);
  if (sa == kMin<U>) return run_error::kBadValue;
  const U minus_a = static_cast<U>(U{0} - a);
  const U r = negate ? minus_a : (sa < 0 ? minus_a : a);
  return W::save(ops, pc + W::kSecond, r);
}

// INC, DEC, DINC, DDEC: the operand is read and written back, wrapping.
template <typename U>
std::uint8_t step_by_one(const ElemAreas& areas, std::uint8_t level, const unsigned char* pc,
                         bool down) {
  using W = OperandWidth<U>;
  const COperandAccess ops(areas, level);
  U d = 0;
  if (const std::uint8_t error = W::get(ops, pc + W::kFirst, d)) return error;
  const U r = down ? static_cast<U>(d - 1u) : static_cast<U>(d + 1u);
  return W::save(ops, pc + W::kFirst, r);
}

}  // namespace

std::uint8_t CExecUCode::f_CI_ADD(EXC_ENV* exc) {
  return add_or_subtract<Word>(COperandAccess(areas_, env_->level), ArithmeticFlags(areas_),
                               exc->pc, false, false);
}

std::uint8_t CExecUCode::f_CI_SUB(EXC_ENV* exc) {
  return add_or_subtract<Word>(COperandAccess(areas_, env_->level), ArithmeticFlags(areas_),
                               exc->pc, true, false);
}

std::uint8_t CExecUCode::f_CI_DADD(EXC_ENV* exc) {
  return add_or_subtract<Dword>(COperandAccess(areas_, env_->level), ArithmeticFlags(areas_),
                                exc->pc, false, true);
}

std::uint8_t CExecUCode::f_CI_DSUB(EXC_ENV* exc) {
  return add_or_subtract<Dword>(COperandAccess(areas_, env_->level), ArithmeticFlags(areas_),
                                exc->pc, true, false);
}

// The full product of two words, written as a double word.
std::uint8_t CExecUCode::f_CI_MUL(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  Word a = 0;
  Word b = 0;
  if (const std::uint8_t error = WordOperand::get(ops, exc->pc + WordOperand::kFirst, a)) {
    return error;
  }
  if (const std::uint8_t error = WordOperand::get(ops, exc->pc + WordOperand::kSecond, b)) {
    return error;
  }
  const std::int32_t product =
      std::int32_t{static_cast<std::int16_t>(a)} * std::int32_t{static_cast<std::int16_t>(b)};
  return DwordOperand::save(ops, exc->pc + WordOperand::kThird, static_cast<Dword>(product));
}

// The low 32 bits of the product; nothing tells that bits were lost.
std::uint8_t CExecUCode::f_CI_DMUL(EXC_ENV* exc) {
  using W = DwordOperand;
  const COperandAccess ops(areas_, env_->level);
  Dword a = 0;
  Dword b = 0;
  if (const std::uint8_t error = W::get(ops, exc->pc + W::kFirst, a)) return error;
  if (const std::uint8_t error = W::get(ops, exc->pc + W::kSecond, b)) return error;
  return W::save(ops, exc->pc + W::kThird, static_cast<Dword>(a * b));
}

std::uint8_t CExecUCode::f_CI_DIV(EXC_ENV* exc) {
  return divide<Word>(areas_, env_->level, exc->pc);
}

std::uint8_t CExecUCode::f_CI_DDIV(EXC_ENV* exc) {
  return divide<Dword>(areas_, env_->level, exc->pc);
}

std::uint8_t CExecUCode::f_CI_SQT(EXC_ENV* exc) {
  return square_root<Word>(areas_, env_->level, exc->pc);
}

std::uint8_t CExecUCode::f_CI_DSQT(EXC_ENV* exc) {
  return square_root<Dword>(areas_, env_->level, exc->pc);
}

std::uint8_t CExecUCode::f_CI_VABS(EXC_ENV* exc) {
  return absolute_or_negate<Word>(areas_, env_->level, exc->pc, false);
}

std::uint8_t CExecUCode::f_CI_NEG(EXC_ENV* exc) {
  return absolute_or_negate<Word>(areas_, env_->level, exc->pc, true);
}

std::uint8_t CExecUCode::f_CI_DVABS(EXC_ENV* exc) {
  return absolute_or_negate<Dword>(areas_, env_->level, exc->pc, false);
}

std::uint8_t CExecUCode::f_CI_DNEG(EXC_ENV* exc) {
  return absolute_or_negate<Dword>(areas_, env_->level, exc->pc, true);
}

std::uint8_t CExecUCode::f_CI_INC(EXC_ENV* exc) {
  return step_by_one<Word>(areas_, env_->level, exc->pc, false);
}

std::uint8_t CExecUCode::f_CI_DEC(EXC_ENV* exc) {
  return step_by_one<Word>(areas_, env_->level, exc->pc, true);
}

std::uint8_t CExecUCode::f_CI_DINC(EXC_ENV* exc) {
  return step_by_one<Dword>(areas_, env_->level, exc->pc, false);
}

std::uint8_t CExecUCode::f_CI_DDEC(EXC_ENV* exc) {
  return step_by_one<Dword>(areas_, env_->level, exc->pc, true);
}
