#pragma once

#include <cstdint>

#include "tarvex/elem_areas.h"
#include "tarvex/special_elements.h"

// The arithmetic flags, special relays that the user program reads like any
// other: SM180 zero, SM181 carry (beyond the largest value, or a real result
// that cannot be represented), SM182 borrow (beyond the smallest value, or an
// inexact square root). Each instruction that keeps one clears it itself.
// An SM area too small to hold them (a model whose element ranges could not
// be read) gets flags that go nowhere.
class ArithmeticFlags {
 public:
  static constexpr unsigned kZero = special_elements::SM_ZERO;
  static constexpr unsigned kCarry = special_elements::SM_CARRY;
  static constexpr unsigned kBorrow = special_elements::SM_BORROW;

  explicit ArithmeticFlags(const ElemAreas& areas)
      : sm_(areas.sm.holds(kBorrow) ? areas.sm.data + kZero : nowhere()) {}

  void zero(bool on) const { sm_[0] = on; }
  void carry(bool on) const { sm_[1] = on; }
  void borrow(bool on) const { sm_[2] = on; }
  void all(bool zero_on, bool carry_on, bool borrow_on) const {
    unsigned char* const f = sm_;
    f[0] = zero_on;
    f[1] = carry_on;
    f[2] = borrow_on;
  }

 private:
  // Written, never read; one per thread, as each engine's worker has its
  // own.
  static unsigned char* nowhere() {
    thread_local unsigned char flags[3];
    return flags;
  }

  unsigned char* const sm_;
};
