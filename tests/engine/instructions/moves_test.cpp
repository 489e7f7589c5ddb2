#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "corpus_seed.h"
#include "program_rig.h"
#include "tarvex/special_elements.h"
#include "ucode_builder.h"

namespace engine_test {
namespace {

// M1899 stays 0: LDI turns the power flow on, LD turns it off.
constexpr std::uint16_t kOff = 1899;
using special_elements::SM_CARRY;
using special_elements::SM_ZERO;

std::uint16_t Neg(int v) { return static_cast<std::uint16_t>(v); }

// A program that starts with the power flow on and first gives D`first`
// on the values listed.
class MoveProgram {
 public:
  MoveProgram() { b_.LDI(Area::M16, kOff); }
  MoveProgram& Set(std::uint16_t first, std::initializer_list<int> values) {
    for (int v : values) b_.MOV(K(Neg(v)), D(first++));
    return *this;
  }
  MoveProgram& Ext(std::uint16_t op, std::initializer_list<Operand> operands) {
    b_.ext(op, operands);
    return *this;
  }
  MoveProgram& FlowOff() {
    b_.LD(Area::M16, kOff);
    return *this;
  }
  MoveProgram& FlowOn() {
    b_.LDI(Area::M16, kOff);
    return *this;
  }
  UcodeBuilder& builder() { return b_; }

 private:
  UcodeBuilder b_;
};

struct MoveCase {
  std::string name;
  std::function<MoveProgram()> program;
  std::vector<std::pair<std::uint16_t, int>> d;   // D number, value (as signed 16-bit)
  std::uint16_t run_error = 0;                    // SD20 after the scan
  std::vector<std::pair<unsigned, int>> sm = {};  // SM number, value
};

class MoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTest, OneScanLeavesTheElementsAsExpected) {
  const MoveCase& c = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(c.program().builder().FEND().block()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.runError(), c.run_error);
  for (const auto& [n, value] : c.d) EXPECT_EQ(rig.elems().Get_D(n), Neg(value)) << "D" << n;
  for (const auto& [n, value] : c.sm) EXPECT_EQ(rig.elems().Get_SM(n), value) << "SM" << n;
}

// The two words of a real, high half first.
std::pair<int, int> Halves(float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  return {static_cast<int>(bits >> 16), static_cast<int>(bits & 0xFFFF)};
}

using namespace opcode;

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTest,
    ::testing::Values(
        // Single moves.
        MoveCase{"MovConstantAndWord",
                 [] {
                   return MoveProgram().Set(0, {-7}).Ext(MOV, {D(0), D(1)});
                 },
                 {{0, -7}, {1, -7}}},
        MoveCase{
            "MovIntoAndFromBitGroups",
            [] {
              return MoveProgram().Ext(MOV, {K(0x1234), KnM(2, 100)}).Ext(MOV, {KnM(3, 100), D(2)});
            },
            {{2, 0x034}}},
        MoveCase{"MovWithFlowOff",
                 [] {
                   return MoveProgram().Set(0, {5}).FlowOff().Ext(MOV, {K(9), D(0)});
                 },
                 {{0, 5}}},
        MoveCase{"DmovHighHalfFirst",
                 [] {
                   return MoveProgram()
                       .Ext(DMOV, {K32(0x12345678), D(100).Wide()})
                       .Ext(DMOV, {D(100).Wide(), D(200).Wide()});
                 },
                 {{100, 0x1234}, {101, 0x5678}, {200, 0x1234}, {201, 0x5678}}},
        MoveCase{"RmovConstant",
                 [] {
                   return MoveProgram().Ext(RMOV, {KReal(1.5f), D(300).Wide()});
                 },
                 {{300, Halves(1.5f).first}, {301, Halves(1.5f).second}}},
        // A signalling NaN pattern is copied as it is.
        MoveCase{"RmovBitForBit",
                 [] {
                   return MoveProgram()
                       .Set(310, {0x7FA0, 0x0001})
                       .Ext(RMOV, {D(310).Wide(), D(312).Wide()});
                 },
                 {{312, 0x7FA0}, {313, 0x0001}}},
        // Block moves: an overlapping block in one area is copied before it
        // is overwritten.
        MoveCase{"BmovUpOverlapping",
                 [] {
                   return MoveProgram().Set(10, {1, 2, 3, 4}).Ext(BMOV, {D(10), D(12), K(4)});
                 },
                 {{10, 1}, {11, 2}, {12, 1}, {13, 2}, {14, 3}, {15, 4}}},
        MoveCase{"BmovDownOverlapping",
                 [] {
                   return MoveProgram().Set(12, {1, 2, 3, 4}).Ext(BMOV, {D(12), D(10), K(4)});
                 },
                 {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 3}, {15, 4}}},
        // Differently encoded operands are copied forwards even when they
        // overlap: here the indexed destination repeats what it copied.
        MoveCase{"BmovEncodingsDifferCopiesForwards",
                 [] {
                   return MoveProgram().Set(10, {1, 2, 3, 4}).Ext(BMOV, {D(10), DZ(12, 0), K(4)});
                 },
                 {{12, 1}, {13, 2}, {14, 1}, {15, 2}}},
        MoveCase{"BmovNothing",
                 [] {
                   return MoveProgram().Set(10, {1}).Ext(BMOV, {D(10), D(20), K(0)});
                 },
                 {{20, 0}}},
        MoveCase{"BmovNegativeCount",
                 [] {
                   return MoveProgram().Set(10, {1}).Ext(BMOV, {D(10), D(20), K(Neg(-1))});
                 },
                 {{20, 0}},
                 64},
        // Copied backwards, so the first word tried is the one past the area.
        MoveCase{"BmovPastTheArea",
                 [] {
                   return MoveProgram().Set(10, {1, 2}).Ext(BMOV, {D(10), D(7999), K(2)});
                 },
                 {{7999, 0}},
                 65},
        MoveCase{"BmovDownPastTheArea",
                 [] {
                   return MoveProgram().Set(7998, {1, 2}).Ext(BMOV, {D(7998), D(7), K(3)});
                 },
                 {{7, 1}, {8, 2}},
                 65},
        // Fills.
        MoveCase{"Fmov",
                 [] {
                   return MoveProgram().Ext(FMOV, {K(7), D(20), K(3)});
                 },
                 {{19, 0}, {20, 7}, {21, 7}, {22, 7}, {23, 0}}},
        MoveCase{"FmovEveryGroupGetsTheValue",
                 [] {
                   return MoveProgram()
                       .Ext(FMOV, {K(0x5), KnM(1, 100), K(2)})
                       .Ext(MOV, {KnM(2, 100), D(0)});
                 },
                 {{0, 0x55}}},
        MoveCase{"FmovPastTheArea",
                 [] {
                   return MoveProgram().Ext(FMOV, {K(7), D(7998), K(4)});
                 },
                 {{7998, 7}, {7999, 7}},
                 65},
        MoveCase{"FmovNegativeCount",
                 [] {
                   return MoveProgram().Ext(FMOV, {K(7), D(20), K(Neg(-1))});
                 },
                 {{20, 0}},
                 64},
        MoveCase{"Dfmov",
                 [] {
                   return MoveProgram().Ext(DFMOV, {K32(0x00010002), D(100).Wide(), K(3)});
                 },
                 {{100, 1}, {101, 2}, {102, 1}, {103, 2}, {104, 1}, {105, 2}, {106, 0}}},
        MoveCase{"DfmovNothing",
                 [] {
                   return MoveProgram().Ext(DFMOV, {K32(1), D(100).Wide(), K(0)});
                 },
                 {{100, 0}, {101, 0}}},
        // Swap and exchanges.
        MoveCase{"Swap",
                 [] { return MoveProgram().Set(30, {0x1234}).Ext(SWAP, {D(30)}); },
                 {{30, 0x3412}}},
        MoveCase{"Xch",
                 [] {
                   return MoveProgram().Set(40, {1, 2}).Ext(XCH, {D(40), D(41)});
                 },
                 {{40, 2}, {41, 1}}},
        MoveCase{
            "Dxch",
            [] {
              return MoveProgram().Set(50, {1, 2, 3, 4}).Ext(DXCH, {D(50).Wide(), D(52).Wide()});
            },
            {{50, 3}, {51, 4}, {52, 1}, {53, 2}}},
        // Word shift registers over D60-D64 (m = 5), source D70-D74.
        MoveCase{"WsfrTwo",
                 [] {
                   return MoveProgram()
                       .Set(60, {1, 2, 3, 4, 5})
                       .Set(70, {10, 11})
                       .Ext(WSFR, {D(70), D(60), K(5), K(2)});
                 },
                 {{60, 3}, {61, 4}, {62, 5}, {63, 10}, {64, 11}}},
        MoveCase{"WsfrWhole",
                 [] {
                   return MoveProgram()
                       .Set(60, {1, 2, 3, 4, 5})
                       .Set(70, {10, 11, 12, 13, 14})
                       .Ext(WSFR, {D(70), D(60), K(5), K(5)});
                 },
                 {{60, 10}, {61, 11}, {62, 12}, {63, 13}, {64, 14}}},
        MoveCase{
            "WsfrNone",
            [] {
              return MoveProgram().Set(60, {1, 2, 3, 4, 5}).Ext(WSFR, {D(70), D(60), K(5), K(0)});
            },
            {{60, 1}, {64, 5}}},
        MoveCase{
            "WsfrShiftBeyondTheRegister",
            [] {
              return MoveProgram().Set(60, {1, 2, 3, 4, 5}).Ext(WSFR, {D(70), D(60), K(5), K(6)});
            },
            {{60, 1}, {64, 5}},
            64},
        MoveCase{
            "WsfrConstantSource",
            [] {
              return MoveProgram().Set(60, {1, 2, 3, 4, 5}).Ext(WSFR, {K(9), D(60), K(5), K(2)});
            },
            {{62, 5}, {63, 9}, {64, 9}}},
        MoveCase{"WsflTwo",
                 [] {
                   return MoveProgram()
                       .Set(60, {1, 2, 3, 4, 5})
                       .Set(70, {10, 11})
                       .Ext(WSFL, {D(70), D(60), K(5), K(2)});
                 },
                 {{60, 10}, {61, 11}, {62, 1}, {63, 2}, {64, 3}}},
        MoveCase{"WsflNegativeLength",
                 [] {
                   return MoveProgram().Set(60, {1}).Ext(WSFL, {D(70), D(60), K(Neg(-1)), K(0)});
                 },
                 {{60, 1}},
                 64},
        // The stack area D80: count, then entries D81-D83 (n = 3).
        MoveCase{"PushFillsTheStack",
                 [] {
                   return MoveProgram().Set(80, {2, 11, 12}).Ext(PUSH, {K(13), D(80), K(3)});
                 },
                 {{80, 3}, {83, 13}},
                 0,
                 {{SM_CARRY, 1}}},
        MoveCase{"PushOnAFullStack",
                 [] {
                   return MoveProgram()
                       .Set(80, {2, 11, 12})
                       .Ext(PUSH, {K(13), D(80), K(3)})
                       .Ext(PUSH, {K(14), D(80), K(3)});
                 },
                 {{80, 3}, {83, 13}, {84, 0}},
                 0,
                 {{SM_CARRY, 1}}},
        MoveCase{"PushNotYetFull",
                 [] {
                   return MoveProgram().Ext(PUSH, {K(13), D(80), K(3)});
                 },
                 {{80, 1}, {81, 13}},
                 0,
                 {{SM_CARRY, 0}}},
        MoveCase{"PushCountAboveTheSize",
                 [] {
                   return MoveProgram().Set(80, {4}).Ext(PUSH, {K(13), D(80), K(3)});
                 },
                 {{80, 4}},
                 70,
                 {{SM_CARRY, 1}}},
        MoveCase{"PushNegativeCount",
                 [] {
                   return MoveProgram().Set(80, {-1}).Ext(PUSH, {K(13), D(80), K(3)});
                 },
                 {{80, -1}},
                 70},
        MoveCase{"PushNoSize",
                 [] {
                   return MoveProgram().Ext(PUSH, {K(13), D(80), K(0)});
                 },
                 {{80, 0}},
                 70},
        // FIFO at the very end of D reads nothing past its last entry.
        MoveCase{
            "FifoFullQueue",
            [] {
              return MoveProgram().Set(7996, {3, 21, 22, 23}).Ext(FIFO, {D(7996), D(90), K(3)});
            },
            {{90, 21}, {7996, 2}, {7997, 22}, {7998, 23}, {7999, 0}},
            0,
            {{SM_ZERO, 0}}},
        MoveCase{"FifoLastEntry",
                 [] {
                   return MoveProgram().Set(80, {1, 21}).Ext(FIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 21}, {80, 0}, {81, 0}},
                 0,
                 {{SM_ZERO, 1}}},
        MoveCase{"FifoEmpty",
                 [] {
                   return MoveProgram().Set(90, {5}).Ext(FIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 5}},
                 0,
                 {{SM_ZERO, 1}}},
        MoveCase{"FifoCountAboveTheSize",
                 [] {
                   return MoveProgram().Set(80, {4}).Ext(FIFO, {D(80), D(90), K(3)});
                 },
                 {{80, 4}, {90, 0}},
                 70},
        MoveCase{"LifoTakesTheNewest",
                 [] {
                   return MoveProgram().Set(80, {2, 21, 22}).Ext(LIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 22}, {80, 1}, {82, 22}},
                 0,
                 {{SM_ZERO, 0}}},
        MoveCase{"LifoLastEntryStays",
                 [] {
                   return MoveProgram().Set(80, {1, 21}).Ext(LIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 21}, {80, 0}, {81, 21}},
                 0,
                 {{SM_ZERO, 1}}},
        MoveCase{"LifoEmpty",
                 [] {
                   return MoveProgram().Set(90, {5}).Ext(LIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 5}},
                 0,
                 {{SM_ZERO, 1}}},
        MoveCase{"LifoNegativeCount",
                 [] {
                   return MoveProgram().Set(80, {-1}).Ext(LIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 0}},
                 70},
        // With the power flow off nothing changes, the flags included.
        MoveCase{"FlowOffChangesNothing",
                 [] {
                   MoveProgram p;
                   p.Set(80, {3, 21, 22, 23}).Set(60, {1, 2});
                   p.builder().OUT(Area::SM, SM_ZERO).OUT(Area::SM, SM_CARRY);
                   return p.FlowOff()
                       .Ext(PUSH, {K(13), D(80), K(3)})
                       .Ext(FIFO, {D(80), D(90), K(3)})
                       .Ext(LIFO, {D(80), D(90), K(3)})
                       .Ext(BMOV, {D(60), D(61), K(Neg(-1))})
                       .Ext(XCH, {D(60), D(61)})
                       .Ext(SWAP, {D(60)})
                       .Ext(WSFR, {D(70), D(60), K(2), K(3)})
                       .Ext(DMOV, {K32(7), D(60).Wide()});
                 },
                 {{80, 3}, {81, 21}, {83, 23}, {90, 0}, {60, 1}, {61, 2}},
                 0,
                 {{SM_ZERO, 1}, {SM_CARRY, 1}}}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// --- Seed programs of the compiled-program fuzz target ------------------------

// The word, block and fill moves with indexed and bit-group operands.
std::vector<std::uint8_t> MovesSeed() {
  MoveProgram p;
  p.Set(10, {0x1234})
      .Ext(BMOV, {D(10), D(12), K(4)})
      .Ext(FMOV, {K(7), KnM(4, 100), K(3)})
      .Ext(DMOV, {K32(0x12345678), D(100).Wide()})
      .Ext(PUSH, {K(13), D(80), K(3)})
      .Ext(FIFO, {D(80), D(90), K(3)})
      .Ext(WSFR, {K(9), DZ(60, 1), K(5), K(2)});
  return p.builder().FEND().block();
}
const SeedRegistration kMovesSeed{{"moves", MovesSeed}};

// The moves of reals, double-word fills and exchanges, a word shift into
// indexed relays and LIFO, then a rung through the stack.
std::vector<std::uint8_t> AllMovesSeed() {
  MoveProgram p;
  p.Ext(RMOV, {KReal(1.5f), D(300).Wide()})
      .Ext(DFMOV, {K32(0x00010002), V(0).Wide(), K(3)})
      .Ext(SWAP, {D(30)})
      .Ext(XCH, {D(40), KnY(2, 0)})
      .Ext(DXCH, {D(50).Wide(), CV(200).Wide()})
      .Ext(WSFL, {K(9), Op(kind::MZ, 1, 60), K(5), K(2)})
      .Ext(LIFO, {D(80), D(90), K(3)});
  UcodeBuilder& b = p.builder();
  b.LD(Area::X, 3).stack(Stack::MPS).AND(Area::SM256, 5).OUT(Area::M, 7);
  b.stack(Stack::MPP).RST(Area::M16, 2048);
  return b.FEND().block();
}
// WSFL into a Z-indexed relay, which holds no word, stops the program with
// run error 63 before LIFO and the rung.
const SeedRegistration kAllMovesSeed{{"all_moves", AllMovesSeed, EngineState::Stop, 63}};

// Bit groups indexed by Z3 = -5: K4M20Z3 into K2Y8Z3.
std::vector<std::uint8_t> IndexedGroupsSeed() {
  constexpr std::uint8_t kFourNibblesByZ3 = 0x43, kTwoNibblesByZ3 = 0x23;
  MoveProgram p;
  p.Ext(MOV, {K(Neg(-5)), Z(3)})
      .Ext(MOV, {Op(kind::KnMZ, kFourNibblesByZ3, 20), Op(kind::KnYZ, kTwoNibblesByZ3, 8)});
  return p.builder().FEND().block();
}
const SeedRegistration kIndexedGroupsSeed{{"indexed_groups", IndexedGroupsSeed}};

}  // namespace
}  // namespace engine_test
