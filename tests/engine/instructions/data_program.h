#pragma once

// A small language for one-scan tests of the data instructions: a program
// that turns its power flow on, gives elements their values with MOV, SET
// and RST in every scan (so that the result is the same however many scans
// run), runs the instructions under test and ends; and a table case that
// names the D words, SM bits and run error expected after it ran.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../program_rig.h"
#include "../ucode_builder.h"
#include "tarvex/special_elements.h"

namespace engine_test {

// M1899 stays 0: LDI turns the power flow on, LD turns it off.
inline constexpr std::uint16_t kFlowOffRelay = 1899;
using special_elements::SM_BORROW;
using special_elements::SM_CARRY;
using special_elements::SM_ZERO;
inline constexpr unsigned kSmCharMode = special_elements::SM_CHAR_PER_WORD;

// A signed value as the 16-bit word that holds it.
inline std::uint16_t W(int v) { return static_cast<std::uint16_t>(v); }
// The two words of a 32-bit value, high half first.
inline std::pair<int, int> Halves(std::uint32_t v) {
  return {static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFF)};
}
inline std::pair<int, int> Halves(float v) { return Halves(std::bit_cast<std::uint32_t>(v)); }

// The opcodes of the data instruction families.
namespace data_op {
inline constexpr std::uint16_t WAND = 0xF090, WOR = 0xF091, WXOR = 0xF092, WINV = 0xF093;
inline constexpr std::uint16_t DWAND = 0xF094, DWOR = 0xF095, DWXOR = 0xF096, DWINV = 0xF097;
inline constexpr std::uint16_t ROR = 0xF098, ROL = 0xF099, RCR = 0xF09A, RCL = 0xF09B;
inline constexpr std::uint16_t DROR = 0xF09C, DROL = 0xF09D, DRCR = 0xF09E, DRCL = 0xF09F;
inline constexpr std::uint16_t SHR = 0xF0A0, SHL = 0xF0A1, DSHR = 0xF0A2, DSHL = 0xF0A3;
inline constexpr std::uint16_t SFTR = 0xF0A4, SFTL = 0xF0A5;
inline constexpr std::uint16_t SUM = 0xF0F9, DSUM = 0xF0FA, RSUM = 0xF0FB;
inline constexpr std::uint16_t FLT = 0xF0A8, DFLT = 0xF0A9, INT = 0xF0AA, DINT = 0xF0AB;
inline constexpr std::uint16_t BCD = 0xF0AC, DBCD = 0xF0AD, BIN = 0xF0AE, DBIN = 0xF0AF;
inline constexpr std::uint16_t GRY = 0xF0B0, DGRY = 0xF0B1, GBIN = 0xF0B2, DGBIN = 0xF0B3;
inline constexpr std::uint16_t SEG = 0xF0B4, ASC = 0xF0B5, ITA = 0xF0B6, ATI = 0xF0B7;
inline constexpr std::uint16_t ITD = 0xF0F0, DTI = 0xF0F1, LCNV = 0xF150;
inline constexpr std::uint16_t DECO = 0xF0C0, ENCO = 0xF0C1, BITS = 0xF0C2, ZRST = 0xF0C3;
inline constexpr std::uint16_t ZSET = 0xF0C4, BLD = 0xF0D2, BLDI = 0xF0D3, BAND = 0xF0D4;
inline constexpr std::uint16_t BANI = 0xF0D5, BOR = 0xF0D6, BORI = 0xF0D7, DBITS = 0xF0DB;
inline constexpr std::uint16_t BSET = 0xF0EC, BRST = 0xF0ED, BOUT = 0xF0F2, ALT = 0xF154;
}  // namespace data_op

class DataProgram {
 public:
  DataProgram() { b_.LDI(Area::M16, kFlowOffRelay); }
  // D`first` onwards take the values listed (as 16-bit words).
  DataProgram& Set(std::uint16_t first, std::initializer_list<int> values) {
    for (int v : values) b_.MOV(K(W(v)), D(first++));
    return *this;
  }
  // D`n` and D`n`+1 take a 32-bit value, high half first.
  DataProgram& SetDword(std::uint16_t n, std::uint32_t v) {
    return Set(n, {Halves(v).first, Halves(v).second});
  }
  DataProgram& SetReal(std::uint16_t n, float v) {
    return SetDword(n, std::bit_cast<std::uint32_t>(v));
  }
  // SM`n` (below 256) on or off.
  DataProgram& Sm(std::uint16_t n, bool on) {
    if (on) {
      b_.SET(Area::SM, n);
    } else {
      b_.RST(Area::SM, n);
    }
    return *this;
  }
  DataProgram& Carry(bool on) { return Sm(SM_CARRY, on); }
  DataProgram& Ext(std::uint16_t op, std::initializer_list<Operand> operands) {
    b_.ext(op, operands);
    return *this;
  }
  DataProgram& FlowOff() {
    b_.LD(Area::M16, kFlowOffRelay);
    return *this;
  }
  DataProgram& FlowOn() {
    b_.LDI(Area::M16, kFlowOffRelay);
    return *this;
  }
  UcodeBuilder& builder() { return b_; }

 private:
  UcodeBuilder b_;
};

struct DataCase {
  std::string name;
  std::function<DataProgram()> program;
  std::vector<std::pair<std::uint16_t, int>> d = {};  // D number, value (as 16-bit word)
  std::vector<std::pair<unsigned, int>> sm = {};      // SM number, value
  std::uint16_t run_error = 0;                        // SD20 after the scans
};

inline std::string CaseName(const ::testing::TestParamInfo<DataCase>& info) {
  return info.param.name;
}

// Runs the case's program for two scans and compares.
inline void ExpectCase(const DataCase& c) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(c.program().builder().FEND().block()));
  ASSERT_TRUE(rig.run(2));
  EXPECT_EQ(rig.runError(), c.run_error);
  for (const auto& [n, value] : c.d) EXPECT_EQ(rig.elems().Get_D(n), W(value)) << "D" << n;
  for (const auto& [n, value] : c.sm) EXPECT_EQ(rig.elems().Get_SM(n), value) << "SM" << n;
}

}  // namespace engine_test
