#pragma once

#include <cmath>
#include <cstdint>

#include "arithmetic_flags.h"
#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"

// The real sums, differences, products and quotients, inline, because the
// dispatcher runs RADD, the most frequent real instruction, without a call.
namespace real_arithmetic {

// A NaN counts as equal to and less than whatever it is compared with.
inline bool equals(float x, float y) { return std::isnan(x) || std::isnan(y) || x == y; }
inline bool below(float x, float y) { return std::isnan(x) || std::isnan(y) || x < y; }
inline bool at_most(float x, float y) { return std::isnan(x) || std::isnan(y) || x <= y; }

// Every result is computed in double and rounded once, to nearest.
inline float to_single(double exact) { return static_cast<float>(exact); }

// Stores a result that is already rounded: with the infinity test an
// infinite or NaN result only sets the carry flag; a result equal to 0
// (without the test, a NaN too) sets the zero flag, which the caller has
// cleared.
inline std::uint8_t store(const COperandAccess& ops, ArithmeticFlags& flags,
                          const unsigned char* dst, float r, bool infinity_test) {
  if (infinity_test) {
    if (!std::isfinite(r)) {
      flags.carry(true);
      return handler_status::kDone;
    }
    flags.zero(r == 0.0f);
  } else {
    flags.zero(equals(r, 0.0f));
  }
  return ops.save_float(dst, &r, 0, 1);
}

enum class Binary { kAdd, kSubtract, kMultiply, kDivide };

// The result of RADD, RSUB, RMUL and RDIV, rounded, with its flags
// written once each: the carry flag tells an infinite or NaN result, which
// is not stored (the answer is false), the zero flag a stored 0.
[[gnu::always_inline]] inline bool rounded_with_flags(double exact, const ArithmeticFlags& flags,
                                                      float& r) {
  r = to_single(exact);
  const bool finite = std::isfinite(r);
  flags.zero(finite && r == 0.0f);
  flags.carry(!finite);
  return finite;
}

// RADD, RSUB, RMUL and RDIV: read a, then b; a divisor of 0 (either sign)
// writes nothing and leaves the flags alone.
[[gnu::always_inline]] inline std::uint8_t binary(const COperandAccess& ops,
                                                  const ArithmeticFlags& flags,
                                                  const unsigned char* pc, Binary operation) {
  // Both are written by the reads below before they are used.
  float a;
  float b;
  if (const std::uint8_t error = ops.get_float(pc + RealOperand::kFirst, a)) return error;
  if (const std::uint8_t error = ops.get_float(pc + RealOperand::kSecond, b)) return error;
  if (operation == Binary::kDivide && equals(b, 0.0f)) return run_error::kDivideByZero;
  const double x = a;
  const double y = b;
  double exact = 0;
  switch (operation) {
    case Binary::kAdd:
      exact = x + y;
      break;
    case Binary::kSubtract:
      exact = x - y;
      break;
    case Binary::kMultiply:
      exact = x * y;
      break;
    case Binary::kDivide:
      exact = x / y;
      break;
  }
  float r;
  if (!rounded_with_flags(exact, flags, r)) return handler_status::kDone;
  return ops.save_float(pc + RealOperand::kThird, r);
}

// RADD with its power flow on when all three operands are pairs of data
// registers in the area, as in most programs that calculate. False, with
// nothing read or written, when one is anything else: the general handler
// then runs the instruction.
[[gnu::always_inline]] inline bool add_registers(const DataRegisters& d,
                                                 const ArithmeticFlags& flags,
                                                 const unsigned char* pc) {
  unsigned short* a;
  unsigned short* b;
  unsigned short* sum;
  if (!d.pair(pc + RealOperand::kFirst, a) || !d.pair(pc + RealOperand::kSecond, b) ||
      !d.pair(pc + RealOperand::kThird, sum)) {
    return false;
  }
  const double exact = static_cast<double>(DataRegisters::real_at(a)) + DataRegisters::real_at(b);
  float r;
  if (rounded_with_flags(exact, flags, r)) DataRegisters::set_real(sum, r);
  return true;
}

}  // namespace real_arithmetic
