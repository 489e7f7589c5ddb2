/*
 * Tests the word and double-word logic instructions, the rotations and shifts, the bit shift
 * registers and the three sum instructions. Each case builds a small DataProgram and lets
 * ExpectCase compare the listed D registers, SM flags and run error. The rotation and
 * negative-count tables are turned into DataCase values inside their test bodies, so a row needs
 * only opcode, value, carry and count. A double word keeps its high half in the lower-numbered
 * register: the AND result 0x30300F0F appears as D10 = 0x3030 and D11 = 0x0F0F. A last test drives
 * a shift register over several scans, and a seed program is registered for the fuzz target.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../corpus_seed.h"
#include "data_program.h"

namespace engine_test::logic_shift_test {
namespace {

using namespace data_op;

// As used here, a DataCase lists a name, a function building the program, expected D values by
// register number, expected SM values and the expected run error; CaseName makes the name the test
// name.
class LogicShiftTest : public ::testing::TestWithParam<DataCase> {};
TEST_P(LogicShiftTest, OneScan) { ExpectCase(GetParam()); }

// A marker the destinations hold before an instruction that must not write.
constexpr int kUntouched = 0x5A5A;

INSTANTIATE_TEST_SUITE_P(
    Logic, LogicShiftTest,
    ::testing::Values(
        DataCase{"Wand",
                 [] {
                   // The word rows use 0xF0F0 against 0x3C3C, so AND keeps 0x3030, OR gives 0xFCFC
                   // and XOR 0xCCCC, each read from D0 and written to D1.
                   return DataProgram().Set(0, {0xF0F0}).Ext(WAND, {D(0), K(0x3C3C), D(1)});
                 },
                 {{1, 0x3030}}},
        DataCase{"Wor",
                 [] {
                   return DataProgram().Set(0, {0xF0F0}).Ext(WOR, {D(0), K(0x3C3C), D(1)});
                 },
                 {{1, 0xFCFC}}},
        DataCase{"Wxor",
                 [] {
                   return DataProgram().Set(0, {0xF0F0}).Ext(WXOR, {D(0), K(0x3C3C), D(1)});
                 },
                 {{1, 0xCCCC}}},
        DataCase{"Winv",
                 [] {
                   return DataProgram().Set(0, {0x00FF}).Ext(WINV, {D(0), D(1)});
                 },
                 {{1, 0xFF00}}},
        DataCase{"DwandDworDwinv",
                 [] {
                   // 0xF0F0FFFF AND 0x3C3C0F0F is 0x30300F0F, and OR with 0x0F0F0000 fills every
                   // bit. The inverse is 0x0F0F0000, which leaves D15 at 0.
                   return DataProgram()
                       .SetDword(0, 0xF0F0FFFF)
                       .Ext(DWAND, {D(0).Wide(), K32(0x3C3C0F0F), D(10).Wide()})
                       .Ext(DWOR, {D(0).Wide(), K32(0x0F0F0000), D(12).Wide()})
                       .Ext(DWINV, {D(0).Wide(), D(14).Wide()});
                 },
                 {{10, 0x3030}, {11, 0x0F0F}, {12, 0xFFFF}, {13, 0xFFFF}, {14, 0x0F0F}, {15, 0}}},
        // Logic touches no flag, even when its result is 0.
        DataCase{"DwxorWithItselfSetsNoFlag",
                 [] {
                   // Zero is preset off and carry on, so either a set zero flag or a cleared carry
                   // would show as a mismatch.
                   return DataProgram()
                       .SetDword(0, 0x12345678)
                       .Sm(SM_ZERO, false)
                       .Carry(true)
                       .Ext(DWXOR, {D(0).Wide(), D(0).Wide(), D(10).Wide()});
                 },
                 {{10, 0}, {11, 0}},
                 {{SM_ZERO, 0}, {SM_CARRY, 1}}},
        DataCase{
            "FlowOffWritesNothing",
            [] {
              // With the flow off WAND does not run, so D1 keeps the marker instead of 1 AND 1 =
              // 1.
              return DataProgram().Set(1, {kUntouched}).FlowOff().Ext(WAND, {K(1), K(1), D(1)});
            },
            {{1, kUntouched}}}),
    CaseName);

// Rotations: source in D0 (D0-D1), result in D10 (D10-D11), count a
// constant.
struct RotationCase {
  std::string name;
  std::uint16_t opcode;
  // Chooses the D0-D1 source and the D10-D11 destination, and the check of both result halves.
  bool wide;
  std::uint32_t source;
  // Carry before the instruction, 0 or 1; carry_after is the carry expected after it.
  int carry;
  // Count given as a constant; rows go past the width to show how each instruction wraps it.
  std::uint16_t count;
  // For a double word, the high half is checked at D10 and the low half at D11.
  std::uint32_t result;
  int carry_after;
};

class RotationTest : public ::testing::TestWithParam<RotationCase> {};

// The program sets the carry, loads the source and runs the opcode with source, destination and
// count in that order. Only D10, D11 for double words, and the carry are checked.
TEST_P(RotationTest, WritesTheRotatedValueAndCarry) {
  const RotationCase& r = GetParam();
  DataCase c{r.name, [&r] {
               DataProgram p;
               p.Carry(r.carry != 0);
               if (r.wide) {
                 p.SetDword(0, r.source).Ext(r.opcode, {D(0).Wide(), D(10).Wide(), K(r.count)});
               } else {
                 // A word row's source stays below 0x10000, so the cast to int keeps it unchanged.
                 p.Set(0, {static_cast<int>(r.source)}).Ext(r.opcode, {D(0), D(10), K(r.count)});
               }
               return p;
             }};
  if (r.wide) {
    c.d = {{10, Halves(r.result).first}, {11, Halves(r.result).second}};
  } else {
    c.d = {{10, static_cast<int>(r.result)}};
  }
  // The carry is the only flag compared, for rotations and plain shifts alike.
  c.sm = {{SM_CARRY, r.carry_after}};
  ExpectCase(c);
}

// Plain rotations take the count modulo the width, so Rol33 repeats Rol1: 0x1230 becomes 0x2460,
// and the bit that went round, 0, becomes the carry. Through the carry the cycle is 17 or 33 bits.
// Rcr1 of 0xA001 with carry 1 puts the old carry in bit 15 and old bit 0 in the carry, giving
// 0xD000 and carry 1, and Rcr33 repeats Rcr16 since 33 mod 17 is 16. Every shift row ends with the
// carry it started with; ShrNoSignCopy keeps carry 1 though the bit shifted out of 0x8000 is 0.
INSTANTIATE_TEST_SUITE_P(
    Rotations, RotationTest,
    ::testing::Values(
        // Plain rotations: the carry takes the last bit that went round; a
        // count that is a multiple of the width keeps the value and the carry.
        RotationCase{"Ror1", ROR, false, 0x0001, 0, 1, 0x8000, 1},
        RotationCase{"Ror16KeepsCarry0", ROR, false, 0x0001, 0, 16, 0x0001, 0},
        RotationCase{"Ror16KeepsCarry1", ROR, false, 0x0002, 1, 16, 0x0002, 1},
        RotationCase{"Ror17", ROR, false, 0x0001, 0, 17, 0x8000, 1},
        RotationCase{"Ror0", ROR, false, 0x1234, 1, 0, 0x1234, 1},
        RotationCase{"Rol1", ROL, false, 0x8000, 0, 1, 0x0001, 1},
        RotationCase{"Rol4", ROL, false, 0x1234, 1, 4, 0x2341, 1},
        RotationCase{"Rol33", ROL, false, 0x1230, 1, 33, 0x2460, 0},
        RotationCase{"Dror1", DROR, true, 0x00000001, 0, 1, 0x80000000, 1},
        RotationCase{"Dror32", DROR, true, 0x00000001, 0, 32, 0x00000001, 0},
        RotationCase{"Dror33", DROR, true, 0x00000003, 0, 33, 0x80000001, 1},
        RotationCase{"Drol16", DROL, true, 0x12345678, 1, 16, 0x56781234, 0},
        RotationCase{"Drol31", DROL, true, 0x00000002, 0, 31, 0x00000001, 1},
        // Through the carry, the examples worked out bit by bit.
        RotationCase{"RcrOneIntoCarry", RCR, false, 0x0001, 0, 1, 0x0000, 1},
        RotationCase{"RcrCarryIntoTop", RCR, false, 0x0000, 1, 1, 0x8000, 0},
        RotationCase{"Rcr1", RCR, false, 0xA001, 1, 1, 0xD000, 1},
        RotationCase{"Rcr16", RCR, false, 0xA001, 1, 16, 0x4003, 1},
        RotationCase{"Rcr16Carry0", RCR, false, 0xA001, 0, 16, 0x4002, 1},
        RotationCase{"Rcr17ChangesNothing", RCR, false, 0xA001, 1, 17, 0xA001, 1},
        RotationCase{"Rcr32", RCR, false, 0xA001, 1, 32, 0x8007, 0},
        RotationCase{"Rcr33", RCR, false, 0xA001, 1, 33, 0x4003, 1},
        RotationCase{"RclTopIntoCarry", RCL, false, 0x8000, 0, 1, 0x0000, 1},
        RotationCase{"Rcl16", RCL, false, 0x0001, 1, 16, 0x8000, 1},
        RotationCase{"Rcl1", RCL, false, 0xA001, 1, 1, 0x4003, 1},
        RotationCase{"Rcl16Of0xA001", RCL, false, 0xA001, 1, 16, 0xD000, 1},
        RotationCase{"Rcl17", RCL, false, 0xA001, 0, 17, 0xA001, 0},
        RotationCase{"Rcl32", RCL, false, 0xA001, 1, 32, 0xE800, 0},
        RotationCase{"Rcl33", RCL, false, 0xA001, 0, 33, 0x5000, 1},
        RotationCase{"DrcrThreeBy1", DRCR, true, 3, 0, 1, 1, 1},
        RotationCase{"DrcrTopBitBy32", DRCR, true, 0x80000000, 1, 32, 1, 1},
        RotationCase{"Drcr1", DRCR, true, 0x8000A001, 1, 1, 0xC0005000, 1},
        RotationCase{"Drcr16", DRCR, true, 0x8000A001, 1, 16, 0x40038000, 1},
        RotationCase{"Drcr17", DRCR, true, 0x8000A001, 1, 17, 0xA001C000, 0},
        RotationCase{"Drcr32", DRCR, true, 0x8000A001, 0, 32, 0x00014002, 1},
        RotationCase{"Drcr33ChangesNothing", DRCR, true, 0x8000A001, 1, 33, 0x8000A001, 1},
        RotationCase{"DrclTopBitBy1", DRCL, true, 0x80000000, 1, 1, 1, 1},
        RotationCase{"DrclThreeBy32", DRCL, true, 3, 0, 32, 1, 1},
        RotationCase{"Drcl1", DRCL, true, 0x8000A001, 0, 1, 0x00014002, 1},
        RotationCase{"Drcl16", DRCL, true, 0x8000A001, 1, 16, 0xA001C000, 0},
        RotationCase{"Drcl17", DRCL, true, 0x8000A001, 0, 17, 0x40028000, 1},
        RotationCase{"Drcl32", DRCL, true, 0x8000A001, 1, 32, 0xC0005000, 1},
        RotationCase{"Drcl33", DRCL, true, 0x8000A001, 0, 33, 0x8000A001, 0},
        // Plain shifts: logical, and nothing is left at the width or beyond.
        RotationCase{"ShrNoSignCopy", SHR, false, 0x8000, 1, 1, 0x4000, 1},
        RotationCase{"Shr15", SHR, false, 0x8000, 0, 15, 0x0001, 0},
        RotationCase{"Shl15", SHL, false, 0x0003, 0, 15, 0x8000, 0},
        RotationCase{"Shl16", SHL, false, 0xFFFF, 0, 16, 0, 0},
        RotationCase{"Shr17", SHR, false, 0xFFFF, 0, 17, 0, 0},
        RotationCase{"ShlHuge", SHL, false, 0xFFFF, 0, 0x7FFF, 0, 0},
        RotationCase{"Dshl31", DSHL, true, 0x00000003, 0, 31, 0x80000000, 0},
        RotationCase{"Dshr31", DSHR, true, 0x80000000, 0, 31, 1, 0},
        RotationCase{"Dshr32", DSHR, true, 0xFFFFFFFF, 0, 32, 0, 0},
        RotationCase{"Dshl33", DSHL, true, 0xFFFFFFFF, 0, 33, 0, 0},
        RotationCase{"Dshr0", DSHR, true, 0x89ABCDEF, 0, 0, 0x89ABCDEF, 0}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

// A negative count is refused before anything is written; the carry stays.
class NegativeCountTest : public ::testing::TestWithParam<std::uint16_t> {};

// Picks the operand width from the opcode's value: codes at or above DROR count as double-word,
// except SHR and SHL. The opcodes listed below must keep that ordering for the right operands to
// be built.
TEST_P(NegativeCountTest, Refused) {
  const std::uint16_t op = GetParam();
  const bool wide = op >= DROR && op != SHR && op != SHL;
  ExpectCase(DataCase{"",
                      [op, wide] {
                        DataProgram p;
                        // Carry set and both D10 and D11 marked, so a refused instruction that
                        // wrote either register or touched the carry is caught; run error 64 is
                        // expected.
                        p.Carry(true).Set(10, {kUntouched, kUntouched});
                        if (wide) {
                          p.Ext(op, {K32(1), D(10).Wide(), K(W(-1))});
                        } else {
                          p.Ext(op, {K(1), D(10), K(W(-1))});
                        }
                        return p;
                      },
                      {{10, kUntouched}, {11, kUntouched}},
                      {{SM_CARRY, 1}},
                      64});
}

// Each rotation and shift opcode, word and double-word, must refuse the negative count.
INSTANTIATE_TEST_SUITE_P(Rotations, NegativeCountTest,
                         ::testing::Values(ROR, ROL, RCR, RCL, DROR, DROL, DRCR, DRCL, SHR, SHL,
                                           DSHR, DSHL));

// Bit shift registers on M bits; the register is read back through a
// bit group.
INSTANTIATE_TEST_SUITE_P(
    ShiftRegisters, LogicShiftTest,
    ::testing::Values(
        // Register 1,0,0,0,0,0,0,1 (bit 0 first), source 1,1,0, three
        // shifted in: 0,0,0,0,1,1,1,0.
        DataCase{"SftrThreeOfEight",
                 [] {
                   // SFTR operands are source, register start, register length and count. 0x81
                   // shifted down three is 0x10, and the source bits 1,1,0 fill M105-M107 to give
                   // 0x70.
                   return DataProgram()
                       .Ext(opcode::MOV, {K(0x81), KnM(2, 100)})
                       .Ext(opcode::MOV, {K(0x3), KnM(1, 200)})
                       .Ext(SFTR, {Op(kind::M, 0, 200), Op(kind::M, 0, 100), K(8), K(3)})
                       .Ext(opcode::MOV, {KnM(2, 100), D(0)});
                 },
                 {{0, 0x70}}},
        DataCase{"SftlThreeOfEight",
                 [] {
                   // Shifting the other way, 0x81 moved up three keeps 0x08 within eight bits, and
                   // the source 1,1,0 fills bits 0-2 to give 0x0B.
                   return DataProgram()
                       .Ext(opcode::MOV, {K(0x81), KnM(2, 100)})
                       .Ext(opcode::MOV, {K(0x3), KnM(1, 200)})
                       .Ext(SFTL, {Op(kind::M, 0, 200), Op(kind::M, 0, 100), K(8), K(3)})
                       .Ext(opcode::MOV, {KnM(2, 100), D(0)});
                 },
                 {{0, 0x0B}}},
        DataCase{"SftlWholeRegister",
                 [] {
                   // A count equal to the length replaces the whole register with the source, so
                   // 0xF becomes 0xA.
                   return DataProgram()
                       .Ext(opcode::MOV, {K(0xF), KnM(1, 100)})
                       .Ext(opcode::MOV, {K(0xA), KnM(1, 200)})
                       .Ext(SFTL, {Op(kind::M, 0, 200), Op(kind::M, 0, 100), K(4), K(4)})
                       .Ext(opcode::MOV, {KnM(1, 100), D(0)});
                 },
                 {{0, 0xA}}},
        DataCase{"SftlMoreThanTheRegister",
                 [] {
                   // Five steps into a four-bit register are refused with run error 64, and
                   // M100-M103 keep 0x5.
                   return DataProgram()
                       .Ext(opcode::MOV, {K(0x5), KnM(1, 100)})
                       .Ext(SFTL, {Op(kind::M, 0, 200), Op(kind::M, 0, 100), K(4), K(5)})
                       .Ext(opcode::MOV, {KnM(1, 100), D(0)});
                 },
                 {{0, 0x5}},
                 {},
                 64},
        DataCase{"SftrNegativeLength",
                 [] {
                   // A length of -1 is refused the same way, leaving 0x5 in place.
                   return DataProgram()
                       .Ext(opcode::MOV, {K(0x5), KnM(1, 100)})
                       .Ext(SFTR, {Op(kind::M, 0, 200), Op(kind::M, 0, 100), K(W(-1)), K(0)})
                       .Ext(opcode::MOV, {KnM(1, 100), D(0)});
                 },
                 {{0, 0x5}},
                 {},
                 64},
        // A register that runs past M2047: the steps inside the area are
        // made, the first one outside ends the instruction.
        DataCase{"SftrPastTheArea",
                 [] {
                   // M2044-M2047 start as 0x6, and each bit takes the one above it, giving 0x3.
                   // The step that would read beyond M2047 ends the instruction with run error 65.
                   return DataProgram()
                       .Ext(opcode::MOV, {K(0x6), KnM(1, 2044)})
                       .Ext(SFTR, {Op(kind::M, 0, 200), Op(kind::M, 0, 2044), K(8), K(1)})
                       .Ext(opcode::MOV, {KnM(1, 2044), D(0)});
                 },
                 {{0, 0x3}},
                 {},
                 65}),
    CaseName);

// Sums: the values from D100, the result in D10-D11.
INSTANTIATE_TEST_SUITE_P(
    Sums, LogicShiftTest,
    ::testing::Values(
        DataCase{"SumOfTwoLargestWords",
                 [] {
                   // 32767 + 32767 = 65534 fits the 32-bit result as D10 = 0 and D11 = 65534. The
                   // carry and borrow preset on are cleared, since no wrap occurs.
                   return DataProgram()
                       .Set(100, {32767, 32767})
                       .Sm(SM_CARRY, true)
                       .Sm(SM_BORROW, true)
                       .Ext(SUM, {D(100), K(2), D(10).Wide()});
                 },
                 {{10, 0}, {11, 65534}},
                 {{SM_ZERO, 0}, {SM_CARRY, 0}, {SM_BORROW, 0}}},
        DataCase{
            "SumSigned",
            [] {
              // Only two values are summed: -1 + -2 = -3, that is 0xFFFFFFFD, and the 3 at D102 is
              // never read.
              return DataProgram().Set(100, {-1, -2, 3}).Ext(SUM, {D(100), K(2), D(10).Wide()});
            },
            {{10, 0xFFFF}, {11, W(-3)}}},
        DataCase{"SumToZero",
                 [] {
                   return DataProgram().Set(100, {-5, 5}).Ext(SUM, {D(100), K(2), D(10).Wide()});
                 },
                 {{10, 0}, {11, 0}},
                 {{SM_ZERO, 1}}},
        DataCase{"SumOfNothing",
                 [] {
                   // A count of 0 still writes: D10-D11 go from 7 to 0 and the zero flag is set.
                   return DataProgram().Set(10, {7, 7}).Ext(SUM, {D(100), K(0), D(10).Wide()});
                 },
                 {{10, 0}, {11, 0}},
                 {{SM_ZERO, 1}}},
        DataCase{"Sum255Allowed",
                 [] {
                   // FMOV fills D100-D354 with 2, so the 255 values, the largest count accepted,
                   // sum to 510.
                   return DataProgram()
                       .Ext(opcode::FMOV, {K(2), D(100), K(255)})
                       .Ext(SUM, {D(100), K(255), D(10).Wide()});
                 },
                 {{10, 0}, {11, 510}}},
        DataCase{"Sum256Refused",
                 [] {
                   // A count of 256 is refused with run error 64 before any register or flag
                   // changes.
                   return DataProgram()
                       .Set(10, {kUntouched})
                       .Sm(SM_CARRY, true)
                       .Ext(SUM, {D(100), K(256), D(10).Wide()});
                 },
                 {{10, kUntouched}},
                 {{SM_CARRY, 1}},
                 64},
        // A value past the area: flags cleared, nothing written.
        DataCase{"SumPastTheArea",
                 [] {
                   // Three values from D7998 reach D8000, one past the area; run error 65 is
                   // expected.
                   return DataProgram()
                       .Set(10, {kUntouched})
                       .Sm(SM_CARRY, true)
                       .Ext(SUM, {D(7998), K(3), D(10).Wide()});
                 },
                 {{10, kUntouched}},
                 {{SM_CARRY, 0}},
                 65},
        // Once set, the carry stays; the wrap back under the smallest
        // value sets the borrow as well.
        DataCase{"DsumCarryStaysSet",
                 [] {
                   // 2147483647 + 1 passes the largest value and sets the carry. Adding -5 to the
                   // wrapped -2147483648 then falls below the smallest value, giving 0x7FFFFFFB
                   // and the borrow too.
                   return DataProgram()
                       .SetDword(100, 2147483647)
                       .SetDword(102, 1)
                       .SetDword(104, W(-5) | 0xFFFF0000u)
                       .Ext(DSUM, {D(100).Wide(), K(3), D(10).Wide()});
                 },
                 {{10, 0x7FFF}, {11, 0xFFFB}},
                 {{SM_CARRY, 1}, {SM_BORROW, 1}, {SM_ZERO, 0}}},
        DataCase{"DsumCarryOnly",
                 [] {
                   // 2147483647 + 1 + 1 wraps once to 0x80000001, setting the carry and no borrow.
                   return DataProgram()
                       .SetDword(100, 2147483647)
                       .SetDword(102, 1)
                       .SetDword(104, 1)
                       .Ext(DSUM, {D(100).Wide(), K(3), D(10).Wide()});
                 },
                 {{10, 0x8000}, {11, 0x0001}},
                 {{SM_CARRY, 1}, {SM_BORROW, 0}}},
        DataCase{"DsumBorrow",
                 [] {
                   // The smallest value plus -1 wraps to 0x7FFFFFFF, with the borrow alone.
                   return DataProgram()
                       .SetDword(100, 0x80000000)
                       .SetDword(102, 0xFFFFFFFF)
                       .Ext(DSUM, {D(100).Wide(), K(2), D(10).Wide()});
                 },
                 {{10, 0x7FFF}, {11, 0xFFFF}},
                 {{SM_CARRY, 0}, {SM_BORROW, 1}}},
        DataCase{"RsumOverflowWritesNothing",
                 [] {
                   // 3.0e38 + 3.0e38 exceeds the largest float, so the carry is set and D10-D11
                   // keep the marker, with no run error listed.
                   return DataProgram()
                       .SetReal(100, 3.0e38f)
                       .SetReal(102, 3.0e38f)
                       .Set(10, {kUntouched, kUntouched})
                       .Ext(RSUM, {D(100).Wide(), K(2), D(10).Wide()});
                 },
                 {{10, kUntouched}, {11, kUntouched}},
                 {{SM_CARRY, 1}}},
        DataCase{"RsumToZero",
                 [] {
                   // 1.5 + -1.5 writes the halves of 0.0f and sets the zero flag.
                   return DataProgram()
                       .SetReal(100, 1.5f)
                       .SetReal(102, -1.5f)
                       .Ext(RSUM, {D(100).Wide(), K(2), D(10).Wide()});
                 },
                 {{10, Halves(0.0f).first}, {11, Halves(0.0f).second}},
                 {{SM_ZERO, 1}, {SM_CARRY, 0}}},
        DataCase{"RsumRoundsEachStep",
                 [] {
                   // Each addition is rounded to float: 16777216 + 1 rounds back to 16777216
                   // twice, so the total is 16777216 and not 16777218.
                   return DataProgram()
                       .SetReal(100, 16777216.0f)
                       .SetReal(102, 1.0f)
                       .SetReal(104, 1.0f)
                       .Ext(RSUM, {D(100).Wide(), K(3), D(10).Wide()});
                 },
                 {{10, Halves(16777216.0f).first}, {11, Halves(16777216.0f).second}},
                 {{SM_ZERO, 0}}},
        DataCase{"RsumCountRefused",
                 [] {
                   // A count of -1 is refused with run error 64, and D10 keeps the marker.
                   return DataProgram()
                       .Set(10, {kUntouched})
                       .Ext(RSUM, {D(100).Wide(), K(W(-1)), D(10).Wide()});
                 },
                 {{10, kUntouched}},
                 {},
                 64}),
    CaseName);

// A shift register on Y0-Y7 driven by the inputs: while X0 is on every
// scan shifts X1 in at Y0.
TEST(ShiftRegisterProgram, InputsShiftIntoTheOutputs) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  // Under the LD of X0, SFTL takes X1 as source and Y0-Y7 as an eight-bit register, one step per
  // run.
  b.LD(Area::X, 0).ext(SFTL, {Op(kind::X, 0, 1), Op(kind::Y, 0, 0), K(8), K(1)}).FEND();
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(0));
  struct Scan {
    bool x0, x1;
    unsigned y;  // Y0-Y7, Y0 in bit 0
  };
  // Expected Y0-Y7 after each scan. With X0 off, in the third and sixth scans, the outputs hold.
  // Every scan with X0 on shifts again, not only the first: 0b1 becomes 0b11 while X0 stays on,
  // and 0b11 becomes 0b110 when X1 is off.
  const Scan scans[] = {{true, true, 0b1},     {true, true, 0b11},     {false, false, 0b11},
                        {true, false, 0b110},  {true, true, 0b1101},   {false, true, 0b1101},
                        {true, true, 0b11011}, {true, false, 0b110110}};
  int scan_no = 0;
  for (const Scan& scan : scans) {
    ++scan_no;
    rig.setInput(0, scan.x0);
    rig.setInput(1, scan.x1);
    // Both inputs are set before the single scan whose outputs this row checks.
    ASSERT_TRUE(rig.cycles(1));
    for (unsigned i = 0; i < 8; ++i) {
      EXPECT_EQ(rig.y(i), static_cast<int>((scan.y >> i) & 1)) << "scan " << scan_no << ", Y" << i;
    }
  }
  // No scan may leave a run error behind.
  EXPECT_EQ(rig.runError(), 0);
}

// --- Seed program of the compiled-program fuzz target ------------------------

// Word and double-word logic, rotations through the carry beyond the width,
// a rotation by Z0, shifts, bit shift registers and the three sums.
std::vector<std::uint8_t> LogicShiftSeed() {
  DataProgram p;
  // 0xA001 in D0 is the pattern the rotation rows use; 0xA001 AND 0x0FF0 is 0, which goes to D1.
  p.Set(0, {0xA001}).Ext(WAND, {D(0), K(0x0FF0), D(1)});
  p.Ext(DWXOR, {D(0).Wide(), K32(0x12345678), D(4).Wide()}).Ext(WINV, {D(1), D(2)});
  // RCR by 17 and DRCL by 33 each go one whole cycle through the carry, the counts past the width
  // that the rotation rows check.
  p.Ext(RCR, {D(0), D(10), K(17)}).Ext(DRCL, {D(0).Wide(), D(12).Wide(), K(33)});
  // ROR's count is Z0 rather than a constant.
  p.Ext(ROR, {D(0), D(14), Z(0)}).Ext(DSHL, {D(0).Wide(), D(16).Wide(), K(31)});
  // SFTR shifts X0 into the 16-bit register from M100 three steps; SFTL moves M200 into Y0-Y7.
  p.Ext(SFTR, {Op(kind::X, 0, 0), Op(kind::M, 0, 100), K(16), K(3)});
  p.Ext(SFTL, {Op(kind::M, 0, 200), Op(kind::Y, 0, 0), K(8), K(1)});
  // SUM reads D0-D19 and DSUM five double words from D0; RSUM below reads three of them as floats.
  // All three write 32-bit totals.
  p.Ext(SUM, {D(0), K(20), D(30).Wide()}).Ext(DSUM, {D(0).Wide(), K(5), D(32).Wide()});
  p.Ext(RSUM, {D(0).Wide(), K(3), D(34).Wide()});
  // FEND closes the program; the builder's block is the seed's bytes.
  return p.builder().FEND().block();
}
// Registers only a name and the builder, unlike the arithmetic seed.
const SeedRegistration kLogicShiftSeed{{"logic_shift", LogicShiftSeed}};

}  // namespace
}  // namespace engine_test::logic_shift_test
