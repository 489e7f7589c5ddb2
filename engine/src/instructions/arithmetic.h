#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "arithmetic_flags.h"
#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"

// The integer sums and differences, inline, because the dispatcher runs
// ADD, the most frequent arithmetic instruction, without a call.
namespace arithmetic {

using Word = unsigned short;
using Dword = unsigned int;

// The operands follow the opcode one after another: a, then b (or the
// destination of a one-operand instruction), then the destination, at the
// places OperandWidth gives; the signed view of the values gives the
// limits.
template <typename U>
using Signed = std::make_signed_t<U>;
template <typename U>
inline constexpr Signed<U> kMin = std::numeric_limits<Signed<U>>::min();

// ADD, SUB, DADD, DSUB. The carry flag tells a result beyond the largest
// value, the borrow flag one beyond the smallest; a sum that wraps to
// exactly 0 sets neither. Subtracting the smallest value cannot be
// represented: the result is the minuend itself, with the carry flag.
// DADD clears the flags before it reads its operands, the others only once
// both are read.
//
// The flags of a result that overflowed and wrapped: a negative one went
// beyond the largest value, a positive one beyond the smallest. Out of
// line, so that the common case writes constants.
template <typename S>
[[gnu::noinline, gnu::cold]] void wrapped_flags(const ArithmeticFlags& flags, S r) {
  flags.all(r == 0, r < 0, r > 0);
}

// The result of a and b, with its flags written.
template <typename U>
[[gnu::always_inline]] inline U sum_with_flags(U a, U b, bool subtract,
                                               const ArithmeticFlags& flags) {
  using S = Signed<U>;
  // A sum that wraps to exactly 0 sets neither carry nor borrow.
  S r = 0;
  bool overflowed = false;
  bool carry = false;
  if (!subtract) {
    overflowed = __builtin_add_overflow(static_cast<S>(a), static_cast<S>(b), &r);
  } else if (static_cast<S>(b) == kMin<U>) {
    r = static_cast<S>(a);
    carry = true;
  } else {
    overflowed = __builtin_sub_overflow(static_cast<S>(a), static_cast<S>(b), &r);
  }
  if (__builtin_expect(overflowed, 0)) {
    wrapped_flags(flags, r);
  } else {
    flags.all(r == 0, carry, false);
  }
  return static_cast<U>(r);
}

template <typename U>
[[gnu::always_inline]] inline std::uint8_t add_or_subtract(const COperandAccess& ops,
                                                           const ArithmeticFlags& flags,
                                                           const unsigned char* pc, bool subtract,
                                                           bool clear_first) {
  using W = OperandWidth<U>;
  if (clear_first) flags.all(false, false, false);
  // Both are written by the reads below before they are used.
  U a;
  U b;
  if (const std::uint8_t error = W::get(ops, pc + W::kFirst, a)) return error;
  if (const std::uint8_t error = W::get(ops, pc + W::kSecond, b)) return error;
  return W::save(ops, pc + W::kThird, sum_with_flags(a, b, subtract, flags));
}

// ADD with its power flow on (the operand at +10 takes the sum of those at
// +2 and +6) when all three operands are data registers in the area, as in
// most programs that calculate. False, with nothing read or written, when
// one is anything else: the general handler then runs the instruction.
[[gnu::always_inline]] inline bool add_registers(const DataRegisters& d,
                                                 const ArithmeticFlags& flags,
                                                 const unsigned char* pc) {
  using W = WordOperand;
  Word* a;
  Word* b;
  Word* sum;
  if (!d.word(pc + W::kFirst, a) || !d.word(pc + W::kSecond, b) || !d.word(pc + W::kThird, sum)) {
    return false;
  }
  *sum = sum_with_flags(*a, *b, false, flags);
  return true;
}

}  // namespace arithmetic
