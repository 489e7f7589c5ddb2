#pragma once

#include <cstdint>

#include "tarvex/elem_areas.h"

// The arithmetic flags, special relays that the user program reads like any
// other: SM180 zero, SM181 carry (beyond the largest value, or a real result
// that cannot be represented), SM182 borrow (beyond the smallest value, or an
// inexact square root). Each instruction that keeps one clears it itself.
// An SM area too small to hold them (a model whose element ranges could not
// be read) gets flags that go nowhere.
class ArithmeticFlags {
 public:
  static constexpr unsigned kZero = 180;
  static constexpr unsigned kCarry = 181;
  static constexpr unsigned kBorrow = 182;

  explicit ArithmeticFlags(const ElemAreas& areas)
      : sm_(areas.sm.holds(kBorrow) ? areas.sm.data + kZero : nowhere_) {}

  void zero(bool on) { sm_[0] = on ? 1 : 0; }
  void carry(bool on) { sm_[1] = on ? 1 : 0; }
  void borrow(bool on) { sm_[2] = on ? 1 : 0; }
  void all(bool zero_on, bool carry_on, bool borrow_on) {
    zero(zero_on);
    carry(carry_on);
    borrow(borrow_on);
  }

 private:
  unsigned char nowhere_[3] = {};
  unsigned char* sm_;
};
