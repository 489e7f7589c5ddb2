// Real-number arithmetic: the four basic operations, square root, sign
// change and absolute value, power, and the functions SIN, COS, TAN, LN and
// EXP, on IEEE single-precision values held in two words. Each acts only
// while its power flow is on.
//
// Every operation is computed in double precision and rounded to single
// before anything looks at it: the zero and infinity tests and the stored
// value see only the rounded single. The engine is built without fast-math
// and without contraction of floating-point operations, so a program gives
// the same results on every machine. An infinite or NaN result is not
// stored; the carry flag tells it.
//
// A NaN operand counts as equal to and less than whatever it is compared
// with, so a NaN divisor is a division by zero and a NaN square root is
// refused like a negative one.
#include "real_arithmetic.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "arithmetic_flags.h"
#include "interpreter/operand_access.h"

namespace {

using namespace handler_status;
using namespace real_arithmetic;

constexpr std::uint32_t kSignBit = 0x80000000u;

enum class Function { kSin, kCos, kTan, kLn, kExp };

// A whole number that fits a signed 16-bit value: b truncated toward zero,
// its low 16 bits taken as a signed value, compared with b.
bool whole_16bit(float b) {
  if (std::isnan(b)) return true;  // a NaN equals anything
  if (!std::isfinite(b)) return false;
  // The remainder of a whole number modulo 2^16 is exact, so the low 16
  // bits of even the largest real are found without an overflowing
  // conversion.
  const double low = std::fmod(std::trunc(static_cast<double>(b)), 65536.0);
  const auto t =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(low)));
  return static_cast<double>(t) == static_cast<double>(b);
}

// SIN, COS, TAN, LN and EXP. SIN and COS keep only the zero flag and store
// whatever they compute; LN refuses 0 and below.
std::uint8_t function(const ElemAreas& areas, std::uint8_t level, const unsigned char* pc,
                      Function f) {
  const COperandAccess ops(areas, level);
  float a = 0;
  if (const std::uint8_t error = ops.get_float(pc + RealOperand::kFirst, &a, 0, 1)) return error;
  if (f == Function::kLn && at_most(a, 0.0f)) return run_error::kBadValue;
  ArithmeticFlags flags(areas);
  flags.zero(false);
  const double x = a;
  switch (f) {
    case Function::kSin:
      return store(ops, flags, pc + RealOperand::kSecond, to_single(std::sin(x)), false);
    case Function::kCos:
      return store(ops, flags, pc + RealOperand::kSecond, to_single(std::cos(x)), false);
    case Function::kTan:
      flags.carry(false);
      return store(ops, flags, pc + RealOperand::kSecond, to_single(std::tan(x)), true);
    case Function::kLn:
      flags.carry(false);
      return store(ops, flags, pc + RealOperand::kSecond, to_single(std::log(x)), true);
    case Function::kExp:
      flags.carry(false);
      return store(ops, flags, pc + RealOperand::kSecond, to_single(std::exp(x)), true);
  }
  return kDone;
}

// RNEG and RVABS change the sign bit alone: zeros, infinities and NaNs pass
// through with their sign changed.
std::uint8_t sign_change(const ElemAreas& areas, std::uint8_t level, const unsigned char* pc,
                         bool clear) {
  const COperandAccess ops(areas, level);
  float a = 0;
  if (const std::uint8_t error = ops.get_float(pc + RealOperand::kFirst, &a, 0, 1)) return error;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(a);
  const float r = std::bit_cast<float>(clear ? bits & ~kSignBit : bits ^ kSignBit);
  return ops.save_float(pc + RealOperand::kSecond, &r, 0, 1);
}

}  // namespace

std::uint8_t CExecUCode::f_CI_RADD(EXC_ENV* exc) {
  return binary(COperandAccess(areas_, env_->level), ArithmeticFlags(areas_), exc->pc,
                Binary::kAdd);
}

std::uint8_t CExecUCode::f_CI_RSUB(EXC_ENV* exc) {
  return binary(COperandAccess(areas_, env_->level), ArithmeticFlags(areas_), exc->pc,
                Binary::kSubtract);
}

std::uint8_t CExecUCode::f_CI_RMUL(EXC_ENV* exc) {
  return binary(COperandAccess(areas_, env_->level), ArithmeticFlags(areas_), exc->pc,
                Binary::kMultiply);
}

std::uint8_t CExecUCode::f_CI_RDIV(EXC_ENV* exc) {
  return binary(COperandAccess(areas_, env_->level), ArithmeticFlags(areas_), exc->pc,
                Binary::kDivide);
}

// The root of a finite single is finite: no infinity test.
std::uint8_t CExecUCode::f_CI_RSQT(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  float a = 0;
  if (const std::uint8_t error = ops.get_float(exc->pc + RealOperand::kFirst, &a, 0, 1))
    return error;
  if (below(a, 0.0f)) return run_error::kBadValue;
  ArithmeticFlags flags(areas_);
  flags.zero(false);
  return store(ops, flags, exc->pc + RealOperand::kSecond,
               to_single(std::sqrt(static_cast<double>(a))), false);
}

std::uint8_t CExecUCode::f_CI_SIN(EXC_ENV* exc) {
  return function(areas_, env_->level, exc->pc, Function::kSin);
}

std::uint8_t CExecUCode::f_CI_COS(EXC_ENV* exc) {
  return function(areas_, env_->level, exc->pc, Function::kCos);
}

std::uint8_t CExecUCode::f_CI_TAN(EXC_ENV* exc) {
  return function(areas_, env_->level, exc->pc, Function::kTan);
}

std::uint8_t CExecUCode::f_CI_LN(EXC_ENV* exc) {
  return function(areas_, env_->level, exc->pc, Function::kLn);
}

std::uint8_t CExecUCode::f_CI_EXP(EXC_ENV* exc) {
  return function(areas_, env_->level, exc->pc, Function::kExp);
}

std::uint8_t CExecUCode::f_CI_RNEG(EXC_ENV* exc) {
  return sign_change(areas_, env_->level, exc->pc, false);
}

std::uint8_t CExecUCode::f_CI_RVABS(EXC_ENV* exc) {
  return sign_change(areas_, env_->level, exc->pc, true);
}

// Zero to a power of 0 or below is refused, and so is a negative base
// unless the exponent is a whole number of 16 bits. The refusals leave the
// flags alone; a domain error of the power function itself comes after
// they were cleared.
std::uint8_t CExecUCode::f_CI_POWER(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  float a = 0;
  float b = 0;
  if (const std::uint8_t error = ops.get_float(exc->pc + RealOperand::kFirst, &a, 0, 1))
    return error;
  if (const std::uint8_t error = ops.get_float(exc->pc + RealOperand::kSecond, &b, 0, 1))
    return error;
  if (equals(a, 0.0f) && at_most(b, 0.0f)) return run_error::kBadValue;
  if (below(a, 0.0f) && !whole_16bit(b)) return run_error::kBadValue;
  ArithmeticFlags flags(areas_);
  flags.zero(false);
  flags.carry(false);
  const double exact = std::pow(static_cast<double>(a), static_cast<double>(b));
  // pow answers NaN for operands that are not NaN exactly when its
  // arguments lie outside its domain.
  if (std::isnan(exact) && !std::isnan(a) && !std::isnan(b)) return run_error::kBadValue;
  return store(ops, flags, exc->pc + RealOperand::kThird, to_single(exact), true);
}
