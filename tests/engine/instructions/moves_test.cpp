/*
 * Checks the word, double-word, real, block and fill moves, swaps, exchanges, word shift registers
 * and the PUSH, FIFO and LIFO stack instructions by running each as a small program for one scan.
 * Every DataCase supplies a builder lambda whose DataProgram is ended with FEND, loaded into a
 * fresh ProgramRig and run once. The test then compares the listed D words, the listed SM flags
 * and the run error against the case. The same instructions also go into three seed programs,
 * which are handed to the compiled-program fuzz target through SeedRegistration objects built at
 * namespace scope.
 */
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "corpus_seed.h"
#include "instructions/data_program.h"

namespace engine_test::moves_test {
namespace {

// Holds no state of its own; each parameter is a whole case, so every case gets a new ProgramRig.
class MoveTest : public ::testing::TestWithParam<DataCase> {};

TEST_P(MoveTest, OneScanLeavesTheElementsAsExpected) {
  const DataCase& c = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  // FEND has to close the program the case built, so the single scan ends there.
  ASSERT_TRUE(rig.load(c.program().builder().FEND().block()));
  ASSERT_TRUE(rig.run(1));
  // Checked for every case, so a case that leaves the error at zero also shows that the
  // instruction raised none.
  EXPECT_EQ(rig.runError(), c.run_error);
  // Streaming the element name makes a failing comparison report which D word differed.
  for (const auto& [n, value] : c.d) EXPECT_EQ(rig.elems().Get_D(n), W(value)) << "D" << n;
  for (const auto& [n, value] : c.sm) EXPECT_EQ(rig.elems().Get_SM(n), value) << "SM" << n;
}

using namespace opcode;

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveTest,
    ::testing::Values(
        // Single moves.
        DataCase{"MovConstantAndWord",
                 [] {
                   // D0 is set to -7 and MOV copies it unchanged into D1.
                   return DataProgram().Set(0, {-7}).Ext(MOV, {D(0), D(1)});
                 },
                 {{0, -7}, {1, -7}}},
        DataCase{
            "MovIntoAndFromBitGroups",
            [] {
              // The expected 0x034 shows that the two-digit group keeps only 0x34 of 0x1234, and
              // that the three-digit read brings back a zero top digit.
              return DataProgram().Ext(MOV, {K(0x1234), KnM(2, 100)}).Ext(MOV, {KnM(3, 100), D(2)});
            },
            {{2, 0x034}}},
        DataCase{"MovWithFlowOff",
                 [] {
                   // With the flow off, MOV leaves D0 at the 5 set before it.
                   return DataProgram().Set(0, {5}).FlowOff().Ext(MOV, {K(9), D(0)});
                 },
                 {{0, 5}}},
        DataCase{"DmovHighHalfFirst",
                 [] {
                   // 0x12345678 lands as D100 = 0x1234 and D101 = 0x5678, so the high half sits at
                   // the lower address; the second DMOV keeps that order.
                   return DataProgram()
                       .Ext(DMOV, {K32(0x12345678), D(100).Wide()})
                       .Ext(DMOV, {D(100).Wide(), D(200).Wide()});
                 },
                 {{100, 0x1234}, {101, 0x5678}, {200, 0x1234}, {201, 0x5678}}},
        DataCase{"RmovConstant",
                 [] {
                   // The two halves of 1.5f go to D300 and D301 in the order Halves returns them.
                   return DataProgram().Ext(RMOV, {KReal(1.5f), D(300).Wide()});
                 },
                 {{300, Halves(1.5f).first}, {301, Halves(1.5f).second}}},
        // A signalling NaN pattern is copied as it is.
        DataCase{"RmovBitForBit",
                 [] {
                   // D310 goes to D312 and D311 to D313, with no change to either word.
                   return DataProgram()
                       .Set(310, {0x7FA0, 0x0001})
                       .Ext(RMOV, {D(310).Wide(), D(312).Wide()});
                 },
                 {{312, 0x7FA0}, {313, 0x0001}}},
        // Block moves: an overlapping block in one area is copied before it
        // is overwritten.
        DataCase{"BmovUpOverlapping",
                 [] {
                   // A forward copy would give D12-D15 = 1, 2, 1, 2, because D12 and D13 are
                   // overwritten before they are read; the expected 1, 2, 3, 4 shows the copy runs
                   // from the last word down.
                   return DataProgram().Set(10, {1, 2, 3, 4}).Ext(BMOV, {D(10), D(12), K(4)});
                 },
                 {{10, 1}, {11, 2}, {12, 1}, {13, 2}, {14, 3}, {15, 4}}},
        DataCase{"BmovDownOverlapping",
                 [] {
                   // Copying downwards, a forward copy reads D12 and D13 before it overwrites
                   // them, so D10-D13 get 1-4 and D14 and D15 keep 3 and 4.
                   return DataProgram().Set(12, {1, 2, 3, 4}).Ext(BMOV, {D(12), D(10), K(4)});
                 },
                 {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {14, 3}, {15, 4}}},
        // Differently encoded operands are copied forwards even when they
        // overlap: here the indexed destination repeats what it copied.
        DataCase{"BmovEncodingsDifferCopiesForwards",
                 [] {
                   // D12 gets 1 and D13 gets 2; then D14 reads the new D12 (1) and D15 the new D13
                   // (2).
                   return DataProgram().Set(10, {1, 2, 3, 4}).Ext(BMOV, {D(10), DZ(12, 0), K(4)});
                 },
                 {{12, 1}, {13, 2}, {14, 1}, {15, 2}}},
        DataCase{"BmovNothing",
                 [] {
                   // A count of 0 writes nothing and raises no error.
                   return DataProgram().Set(10, {1}).Ext(BMOV, {D(10), D(20), K(0)});
                 },
                 {{20, 0}}},
        DataCase{"BmovNegativeCount",
                 [] {
                   // A count of -1 is run error 64, and D20 stays unwritten.
                   return DataProgram().Set(10, {1}).Ext(BMOV, {D(10), D(20), K(W(-1))});
                 },
                 {{20, 0}},
                 {},
                 64},
        // Copied backwards, so the first word tried is the one past the area.
        DataCase{"BmovPastTheArea",
                 [] {
                   // Two words from D7999 reach D8000; that word is tried first, so the error
                   // comes before D7999 is written.
                   return DataProgram().Set(10, {1, 2}).Ext(BMOV, {D(10), D(7999), K(2)});
                 },
                 {{7999, 0}},
                 {},
                 65},
        DataCase{"BmovDownPastTheArea",
                 [] {
                   // Here the source runs from D7998 to D8000. D7 and D8 are written before the
                   // read of D8000 fails with error 65, and those two writes stay.
                   return DataProgram().Set(7998, {1, 2}).Ext(BMOV, {D(7998), D(7), K(3)});
                 },
                 {{7, 1}, {8, 2}},
                 {},
                 65},
        // Fills.
        DataCase{"Fmov",
                 [] {
                   // Exactly three words, D20-D22, get 7; D19 and D23 are untouched.
                   return DataProgram().Ext(FMOV, {K(7), D(20), K(3)});
                 },
                 {{19, 0}, {20, 7}, {21, 7}, {22, 7}, {23, 0}}},
        DataCase{"FmovEveryGroupGetsTheValue",
                 [] {
                   // Filling two one-digit groups with 5 and reading them back as two digits gives
                   // 0x55, so each group received the whole value.
                   return DataProgram()
                       .Ext(FMOV, {K(0x5), KnM(1, 100), K(2)})
                       .Ext(MOV, {KnM(2, 100), D(0)});
                 },
                 {{0, 0x55}}},
        DataCase{"FmovPastTheArea",
                 [] {
                   // The fill runs forwards: D7998 and D7999 keep their 7 when the third word
                   // fails with error 65.
                   return DataProgram().Ext(FMOV, {K(7), D(7998), K(4)});
                 },
                 {{7998, 7}, {7999, 7}},
                 {},
                 65},
        DataCase{"FmovNegativeCount",
                 [] {
                   // A count of -1 is error 64, and nothing is filled.
                   return DataProgram().Ext(FMOV, {K(7), D(20), K(W(-1))});
                 },
                 {{20, 0}},
                 {},
                 64},
        DataCase{"Dfmov",
                 [] {
                   // Each of the three pairs gets 1 then 2, high half first; D106 past the third
                   // pair stays 0.
                   return DataProgram().Ext(DFMOV, {K32(0x00010002), D(100).Wide(), K(3)});
                 },
                 {{100, 1}, {101, 2}, {102, 1}, {103, 2}, {104, 1}, {105, 2}, {106, 0}}},
        DataCase{"DfmovNothing",
                 [] {
                   return DataProgram().Ext(DFMOV, {K32(1), D(100).Wide(), K(0)});
                 },
                 {{100, 0}, {101, 0}}},
        // Swap and exchanges.
        DataCase{"Swap",
                 [] { return DataProgram().Set(30, {0x1234}).Ext(SWAP, {D(30)}); },
                 {{30, 0x3412}}},
        DataCase{"Xch",
                 [] {
                   // D40 and D41 trade their values.
                   return DataProgram().Set(40, {1, 2}).Ext(XCH, {D(40), D(41)});
                 },
                 {{40, 2}, {41, 1}}},
        DataCase{
            "Dxch",
            [] {
              // The pairs trade as whole double words: D50/D51 get 3/4 and D52/D53 get 1/2.
              return DataProgram().Set(50, {1, 2, 3, 4}).Ext(DXCH, {D(50).Wide(), D(52).Wide()});
            },
            {{50, 3}, {51, 4}, {52, 1}, {53, 2}}},
        // Word shift registers over D60-D64 (m = 5), source D70-D74.
        DataCase{"WsfrTwo",
                 [] {
                   // The register D60-D64 moves two words towards D60, dropping 1 and 2; D70 and
                   // D71 enter at D63 and D64.
                   return DataProgram()
                       .Set(60, {1, 2, 3, 4, 5})
                       .Set(70, {10, 11})
                       .Ext(WSFR, {D(70), D(60), K(5), K(2)});
                 },
                 {{60, 3}, {61, 4}, {62, 5}, {63, 10}, {64, 11}}},
        DataCase{"WsfrWhole",
                 [] {
                   // A shift equal to the length replaces all five words with the source.
                   return DataProgram()
                       .Set(60, {1, 2, 3, 4, 5})
                       .Set(70, {10, 11, 12, 13, 14})
                       .Ext(WSFR, {D(70), D(60), K(5), K(5)});
                 },
                 {{60, 10}, {61, 11}, {62, 12}, {63, 13}, {64, 14}}},
        DataCase{
            "WsfrNone",
            [] {
              // A shift of 0 leaves the register as it was and raises no error.
              return DataProgram().Set(60, {1, 2, 3, 4, 5}).Ext(WSFR, {D(70), D(60), K(5), K(0)});
            },
            {{60, 1}, {64, 5}}},
        DataCase{
            "WsfrShiftBeyondTheRegister",
            [] {
              // A shift of 6 is longer than the 5-word register, so it is error 64 and nothing
              // moves.
              return DataProgram().Set(60, {1, 2, 3, 4, 5}).Ext(WSFR, {D(70), D(60), K(5), K(6)});
            },
            {{60, 1}, {64, 5}},
            {},
            64},
        DataCase{
            "WsfrConstantSource",
            [] {
              // A constant source puts 9 into both words that enter; the old D64 (5) moves down to
              // D62.
              return DataProgram().Set(60, {1, 2, 3, 4, 5}).Ext(WSFR, {K(9), D(60), K(5), K(2)});
            },
            {{62, 5}, {63, 9}, {64, 9}}},
        DataCase{"WsflTwo",
                 [] {
                   // The left shift moves 1-3 up into D62-D64, drops 4 and 5, and puts D70 and D71
                   // into D60 and D61.
                   return DataProgram()
                       .Set(60, {1, 2, 3, 4, 5})
                       .Set(70, {10, 11})
                       .Ext(WSFL, {D(70), D(60), K(5), K(2)});
                 },
                 {{60, 10}, {61, 11}, {62, 1}, {63, 2}, {64, 3}}},
        DataCase{"WsflNegativeLength",
                 [] {
                   // A length of -1 is error 64, and D60 keeps 1.
                   return DataProgram().Set(60, {1}).Ext(WSFL, {D(70), D(60), K(W(-1)), K(0)});
                 },
                 {{60, 1}},
                 {},
                 64},
        // The stack area D80: count, then entries D81-D83 (n = 3).
        DataCase{"PushFillsTheStack",
                 [] {
                   // The count of 2 puts 13 into D83, the entry after D82; the count reaches the
                   // size of 3, and SM_CARRY reads 1.
                   return DataProgram().Set(80, {2, 11, 12}).Ext(PUSH, {K(13), D(80), K(3)});
                 },
                 {{80, 3}, {83, 13}},
                 {{SM_CARRY, 1}},
                 0},
        DataCase{"PushOnAFullStack",
                 [] {
                   // The second push finds the count at the size: D84 is not written, the count
                   // stays 3 and no run error follows.
                   return DataProgram()
                       .Set(80, {2, 11, 12})
                       .Ext(PUSH, {K(13), D(80), K(3)})
                       .Ext(PUSH, {K(14), D(80), K(3)});
                 },
                 {{80, 3}, {83, 13}, {84, 0}},
                 {{SM_CARRY, 1}},
                 0},
        DataCase{"PushNotYetFull",
                 [] {
                   // On an empty stack the value goes to D81 and the count becomes 1; the stack is
                   // not full, so SM_CARRY reads 0.
                   return DataProgram().Ext(PUSH, {K(13), D(80), K(3)});
                 },
                 {{80, 1}, {81, 13}},
                 {{SM_CARRY, 0}},
                 0},
        DataCase{"PushCountAboveTheSize",
                 [] {
                   // A count of 4 above the size of 3 is run error 70; the count stays 4 and
                   // SM_CARRY reads 1.
                   return DataProgram().Set(80, {4}).Ext(PUSH, {K(13), D(80), K(3)});
                 },
                 {{80, 4}},
                 {{SM_CARRY, 1}},
                 70},
        DataCase{"PushNegativeCount",
                 [] {
                   // A count of -1 is error 70 and stays as it is.
                   return DataProgram().Set(80, {-1}).Ext(PUSH, {K(13), D(80), K(3)});
                 },
                 {{80, -1}},
                 {},
                 70},
        DataCase{"PushNoSize",
                 [] {
                   // A size of 0 is error 70 even though the count of 0 is in range.
                   return DataProgram().Ext(PUSH, {K(13), D(80), K(0)});
                 },
                 {{80, 0}},
                 {},
                 70},
        // FIFO at the very end of D reads nothing past its last entry.
        DataCase{
            "FifoFullQueue",
            [] {
              // The oldest entry 21 goes to D90, and 22 and 23 move down to D7997 and D7998. D7999
              // is cleared, the count drops to 2 and SM_ZERO reads 0.
              return DataProgram().Set(7996, {3, 21, 22, 23}).Ext(FIFO, {D(7996), D(90), K(3)});
            },
            {{90, 21}, {7996, 2}, {7997, 22}, {7998, 23}, {7999, 0}},
            {{SM_ZERO, 0}},
            0},
        DataCase{"FifoLastEntry",
                 [] {
                   // The last entry is taken: D90 gets 21, the count and D81 become 0, and SM_ZERO
                   // reads 1.
                   return DataProgram().Set(80, {1, 21}).Ext(FIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 21}, {80, 0}, {81, 0}},
                 {{SM_ZERO, 1}},
                 0},
        DataCase{"FifoEmpty",
                 [] {
                   // With a count of 0, D90 keeps 5 and only SM_ZERO is set.
                   return DataProgram().Set(90, {5}).Ext(FIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 5}},
                 {{SM_ZERO, 1}},
                 0},
        DataCase{"FifoCountAboveTheSize",
                 [] {
                   // A count of 4 above the size of 3 is error 70, and D90 stays unwritten.
                   return DataProgram().Set(80, {4}).Ext(FIFO, {D(80), D(90), K(3)});
                 },
                 {{80, 4}, {90, 0}},
                 {},
                 70},
        DataCase{"LifoTakesTheNewest",
                 [] {
                   // The entry at the count (D82 = 22) is taken; the count drops to 1 and D82
                   // keeps 22.
                   return DataProgram().Set(80, {2, 21, 22}).Ext(LIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 22}, {80, 1}, {82, 22}},
                 {{SM_ZERO, 0}},
                 0},
        DataCase{"LifoLastEntryStays",
                 [] {
                   // Unlike FIFO, LIFO leaves the entry it took in D81 and only drops the count.
                   return DataProgram().Set(80, {1, 21}).Ext(LIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 21}, {80, 0}, {81, 21}},
                 {{SM_ZERO, 1}},
                 0},
        DataCase{"LifoEmpty",
                 [] {
                   // An empty stack leaves D90 at 5 and sets SM_ZERO.
                   return DataProgram().Set(90, {5}).Ext(LIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 5}},
                 {{SM_ZERO, 1}},
                 0},
        DataCase{"LifoNegativeCount",
                 [] {
                   // A count of -1 is error 70, and D90 stays 0.
                   return DataProgram().Set(80, {-1}).Ext(LIFO, {D(80), D(90), K(3)});
                 },
                 {{90, 0}},
                 {},
                 70},
        // With the power flow off nothing changes, the flags included.
        DataCase{"FlowOffChangesNothing",
                 [] {
                   // The setup and the OUT of both flags come before FlowOff, so the flags read 1
                   // when the flow-off instructions run.
                   DataProgram p;
                   p.Set(80, {3, 21, 22, 23}).Set(60, {1, 2});
                   // Both flags are expected at 1 after the scan, so none of the flow-off
                   // instructions below clears them.
                   p.builder().OUT(Area::SM, SM_ZERO).OUT(Area::SM, SM_CARRY);
                   // BMOV with a count of -1 would be error 64 with the flow on; the expected
                   // error 0 shows the operands are not even checked.
                   return p.FlowOff()
                       .Ext(PUSH, {K(13), D(80), K(3)})
                       .Ext(FIFO, {D(80), D(90), K(3)})
                       .Ext(LIFO, {D(80), D(90), K(3)})
                       .Ext(BMOV, {D(60), D(61), K(W(-1))})
                       .Ext(XCH, {D(60), D(61)})
                       .Ext(SWAP, {D(60)})
                       .Ext(WSFR, {D(70), D(60), K(2), K(3)})
                       .Ext(DMOV, {K32(7), D(60).Wide()});
                 },
                 {{80, 3}, {81, 21}, {83, 23}, {90, 0}, {60, 1}, {61, 2}},
                 {{SM_ZERO, 1}, {SM_CARRY, 1}},
                 0},
        // Nor do the fills, the double exchange, the real move and the
        // left shift of words.
        DataCase{"FillsWithFlowOffWriteNothing",
                 [] {
                   // D40-D49 keep 1-10, so none of these five instructions writes with the flow
                   // off.
                   return DataProgram()
                       .Set(40, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
                       .FlowOff()
                       .Ext(FMOV, {K(7), D(40), K(3)})
                       .Ext(DFMOV, {K32(7), D(44).Wide(), K(2)})
                       .Ext(DXCH, {D(40).Wide(), D(42).Wide()})
                       .Ext(RMOV, {KReal(1.5f), D(48).Wide()})
                       .Ext(WSFL, {D(50), D(40), K(4), K(2)});
                 },
                 {{40, 1},
                  {41, 2},
                  {42, 3},
                  {43, 4},
                  {44, 5},
                  {45, 6},
                  {46, 7},
                  {47, 8},
                  {48, 9},
                  {49, 10}}}),
    [](const ::testing::TestParamInfo<DataCase>& info) { return info.param.name; });

// --- Seed programs of the compiled-program fuzz target ------------------------

// The word, block and fill moves with indexed and bit-group operands.
std::vector<std::uint8_t> MovesSeed() {
  // Data moves, a stack push and pop, and a shift with a constant source into a Z-indexed word.
  DataProgram p;
  p.Set(10, {0x1234})
      .Ext(BMOV, {D(10), D(12), K(4)})
      .Ext(FMOV, {K(7), KnM(4, 100), K(3)})
      .Ext(DMOV, {K32(0x12345678), D(100).Wide()})
      .Ext(PUSH, {K(13), D(80), K(3)})
      .Ext(FIFO, {D(80), D(90), K(3)})
      .Ext(WSFR, {K(9), DZ(60, 1), K(5), K(2)});
  // FEND closes the program, and the byte block it returns is the seed.
  return p.builder().FEND().block();
}
// Registers the seed under the name moves when static objects are built, before any test runs.
const SeedRegistration kMovesSeed{{"moves", MovesSeed}};

// The moves of reals, double-word fills and exchanges, a word shift into
// indexed relays and LIFO, then a rung through the stack.
std::vector<std::uint8_t> AllMovesSeed() {
  // Every operand form here differs from MovesSeed, such as V and CV words and a KnY group as an
  // exchange side.
  DataProgram p;
  p.Ext(RMOV, {KReal(1.5f), D(300).Wide()})
      .Ext(DFMOV, {K32(0x00010002), V(0).Wide(), K(3)})
      .Ext(SWAP, {D(30)})
      .Ext(XCH, {D(40), KnY(2, 0)})
      .Ext(DXCH, {D(50).Wide(), CV(200).Wide()})
      .Ext(WSFL, {K(9), Op(kind::MZ, 1, 60), K(5), K(2)})
      .Ext(LIFO, {D(80), D(90), K(3)});
  UcodeBuilder& b = p.builder();
  // A rung using the stack instructions MPS and MPP around an AND and an OUT, placed after the
  // data moves.
  b.LD(Area::X, 3).stack(Stack::MPS).AND(Area::SM256, 5).OUT(Area::M, 7);
  // MPP takes back the result pushed by MPS for the reset of M16 2048.
  b.stack(Stack::MPP).RST(Area::M16, 2048);
  return b.FEND().block();
}
// WSFL into a Z-indexed relay, which holds no word, stops the program with
// run error 63 before LIFO and the rung.
const SeedRegistration kAllMovesSeed{{"all_moves", AllMovesSeed, EngineState::Stop, 63}};

// Bit groups indexed by Z3 = -5: K4M20Z3 into K2Y8Z3.
std::vector<std::uint8_t> IndexedGroupsSeed() {
  // Following the comment above, the high nibble gives the digit count (4 or 2) and the low nibble
  // the index register Z3.
  constexpr std::uint8_t kFourNibblesByZ3 = 0x43, kTwoNibblesByZ3 = 0x23;
  DataProgram p;
  // Z3 is loaded by the first MOV in the same scan, so the indexed move that follows already sees
  // -5.
  p.Ext(MOV, {K(W(-5)), Z(3)})
      .Ext(MOV, {Op(kind::KnMZ, kFourNibblesByZ3, 20), Op(kind::KnYZ, kTwoNibblesByZ3, 8)});
  return p.builder().FEND().block();
}
// Registers the seed under the name indexed_groups.
const SeedRegistration kIndexedGroupsSeed{{"indexed_groups", IndexedGroupsSeed}};

}  // namespace
}  // namespace engine_test::moves_test
