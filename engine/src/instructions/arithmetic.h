#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "arithmetic_flags.h"
#include "interpreter/operand_access.h"

// The integer sums and differences, inline, because the dispatcher runs
// ADD, the most frequent arithmetic instruction, without a call.
namespace arithmetic {

// What differs between the word and the double-word instructions: the
// operand size in the stream, the access operations and the limits. The
// operands follow the opcode one after another: a, then b (or the
// destination of a one-operand instruction), then the destination.
template <typename U>
struct Width {
  using Signed = std::make_signed_t<U>;
  static constexpr unsigned kOperandBytes = sizeof(U) == 2 ? 4 : 6;
  static constexpr unsigned kFirst = 2;
  static constexpr unsigned kSecond = kFirst + kOperandBytes;
  static constexpr unsigned kThird = kSecond + kOperandBytes;
  static constexpr Signed kMin = std::numeric_limits<Signed>::min();

  static std::uint8_t get(const COperandAccess& ops, const unsigned char* op, U& value) {
    if constexpr (sizeof(U) == 2) {
      return ops.get_word(op, value);
    } else {
      return ops.get_dword(op, &value, 0, 1);
    }
  }
  // `index` 1 is the value after the operand's own: the second result of a
  // division.
  static std::uint8_t save(const COperandAccess& ops, const unsigned char* op, U value,
                           unsigned short index = 0) {
    if constexpr (sizeof(U) == 2) {
      return index == 0 ? ops.save_word(op, value) : ops.save_word(op, &value, index, 1);
    } else {
      return ops.save_dword(op, &value, index, 1);
    }
  }
};

using Word = unsigned short;
using Dword = unsigned int;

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
  using W = Width<U>;
  using S = typename W::Signed;
  // A sum that wraps to exactly 0 sets neither carry nor borrow.
  S r = 0;
  bool overflowed = false;
  bool carry = false;
  if (!subtract) {
    overflowed = __builtin_add_overflow(static_cast<S>(a), static_cast<S>(b), &r);
  } else if (static_cast<S>(b) == W::kMin) {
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
  using W = Width<U>;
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
  using W = Width<Word>;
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
