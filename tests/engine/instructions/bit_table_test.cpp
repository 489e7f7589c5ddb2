/*
 * Tests the engine's bit instructions on words and relay groups: bit tests, bit writes, bit
 * counts, decode and encode, zone set and reset, and ALT. Most cases are DataCase values run by
 * one parameterized fixture. Each case builds a DataProgram, runs it through ExpectCase and checks
 * the listed D words; a trailing number such as 63, 64 or 65 is the run error the case expects.
 * Two programs are driven over several phases through ProgramRig, to show a zone reset acting on
 * running timers and ALT changing its bit scan after scan. A seed program for the compiled-program
 * fuzz target is registered last, with the state and run error it should reach.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "../corpus_seed.h"
#include "../program_phases.h"
#include "data_program.h"

namespace engine_test::bit_table_test {
namespace {

using namespace data_op;

class BitTableTest : public ::testing::TestWithParam<DataCase> {};
// Every DataCase of the suites below runs through this one body, so a case differs only in the
// program it builds and the words and error it expects.
TEST_P(BitTableTest, OneScan) { ExpectCase(GetParam()); }

// Fill value stored where a case must show that an instruction left its destination unwritten.
constexpr int kUntouched = 0x5A5A;
// M100 holds the flow a bit test leaves; FlowToD10 reads it back through K1M100, and the counter
// and timer cases reuse M100 onward for contacts.
constexpr std::uint16_t kResultRelay = 100;

// The power flow as it stands goes to M100, which D10 then shows.
DataProgram& FlowToD10(DataProgram& p) {
  // OUT copies the flow the bit test left into M100 before FlowOn replaces it.
  p.builder().OUT(Area::M, kResultRelay);
  // FlowOn makes the MOV run whatever the test left; K1M100 reads M100-M103 as one digit, and only
  // M100 is written here, so D10 is 1 or 0.
  return p.FlowOn().Ext(opcode::MOV, {KnM(1, kResultRelay), D(10)});
}

// A bit test of bit n of D0 = 0x8010 with the flow on before it (off for
// the OR forms); a pushing test goes on top of two flows that are on, and
// ANB joins what it pushed with the one under it.
DataProgram BitTest(std::uint16_t op, std::uint16_t n) {
  DataProgram p;
  p.Set(0, {0x8010});
  // With the flow off before it, an OR form leaves just the bit it tests (or its inverse), so D10
  // shows that bit alone.
  if (op == BOR || op == BORI) p.FlowOff();
  // The extra flow on is the second of the two on flows a pushing test goes on top of.
  if (op == BLD || op == BLDI) p.FlowOn();
  p.Ext(op, {D(0), K(n)});
  // ANB joins the pushed bit with an on flow, so the result equals the bit; with a bad bit number
  // nothing was pushed and ANB joins the two earlier on flows.
  if (op == BLD || op == BLDI) p.builder().stack(Stack::ANB);
  return FlowToD10(p);
}

// A bit load of bit n of D0 = 0x8010 after a rung whose flow is off: D10
// shows the flow the load pushed.
DataProgram LoadAfterAnOffRung(std::uint16_t op, std::uint16_t n) {
  DataProgram p;
  // BLD of bit 15 and BLDI of bit 0 both give 1 on 0x8010, so D10 = 1 shows the load did not AND
  // with the off rung before it.
  p.Set(0, {0x8010}).FlowOff().Ext(op, {D(0), K(n)});
  return FlowToD10(p);
}

// Nine flows on the stack, all on; a BAND on bit n of D0 = 0x8010, then
// eight pops: D10 shows the flow that was saved eighth.
DataProgram DeepBand(std::uint16_t n) {
  DataProgram p;
  p.Set(0, {0x8010});
  // These eight FlowOn calls, on top of the program's first flow, make the nine flows.
  for (int i = 0; i < 8; ++i) p.FlowOn();
  p.Ext(BAND, {D(0), K(n)});
  // Each MPP pops one saved flow; after eight, the flow left is the one that was saved eighth.
  for (int i = 0; i < 8; ++i) p.builder().stack(Stack::MPP);
  return FlowToD10(p);
}

// D0 = 0x8010 has only bits 15 and 4 set: BLD 15 gives 1 and BLD 3 gives 0, BLDI 4 gives 0 and
// BLDI 0 gives 1, BAND 4 keeps the on flow and BAND 5 clears it, BANI 15 gives 0 and BANI 14 gives
// 1. The OR forms start from an off flow, so BORI 1 gives 1 and BORI 15 gives 0. Bit 16 lies
// outside 0-15 and is expected to raise run error 64.
INSTANTIATE_TEST_SUITE_P(
    BitTests, BitTableTest,
    ::testing::Values(
        DataCase{"BldBit15", [] { return BitTest(BLD, 15); }, {{10, 1}}},
        DataCase{"BldBit3", [] { return BitTest(BLD, 3); }, {{10, 0}}},
        DataCase{"BldiBit4", [] { return BitTest(BLDI, 4); }, {{10, 0}}},
        DataCase{"BldiBit0", [] { return BitTest(BLDI, 0); }, {{10, 1}}},
        DataCase{"BandBit4", [] { return BitTest(BAND, 4); }, {{10, 1}}},
        DataCase{"BandBit5", [] { return BitTest(BAND, 5); }, {{10, 0}}},
        DataCase{"BaniBit15", [] { return BitTest(BANI, 15); }, {{10, 0}}},
        DataCase{"BaniBit14", [] { return BitTest(BANI, 14); }, {{10, 1}}},
        DataCase{"BorBit4", [] { return BitTest(BOR, 4); }, {{10, 1}}},
        DataCase{"BorBit1", [] { return BitTest(BOR, 1); }, {{10, 0}}},
        DataCase{"BoriBit1", [] { return BitTest(BORI, 1); }, {{10, 1}}},
        DataCase{"BoriBit15", [] { return BitTest(BORI, 15); }, {{10, 0}}},
        // A bit load starts a flow of its own after an off rung.
        DataCase{"BldAfterAnOffRung", [] { return LoadAfterAnOffRung(BLD, 15); }, {{10, 1}}},
        DataCase{"BldiAfterAnOffRung", [] { return LoadAfterAnOffRung(BLDI, 0); }, {{10, 1}}},
        // A bad bit number pushes nothing: ANB joins the two
        // flows that were on before.
        DataCase{"BldBit16", [] { return BitTest(BLD, 16); }, {{10, 1}}, {}, 64},
        DataCase{"BandBit16", [] { return BitTest(BAND, 16); }, {{10, 1}}, {}, 64},
        // A BAND that clears the flow drops the flows saved
        // above bit 7; one that does not keeps them.
        DataCase{"BandClearingDropsDeepFlows", [] { return DeepBand(5); }, {{10, 0}}},
        DataCase{"BandKeepingKeepsDeepFlows", [] { return DeepBand(4); }, {{10, 1}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    BitWrites, BitTableTest,
    ::testing::Values(DataCase{"BsetBrst",
                               [] {
                                 // BSET bit 9 turns 0x0001 into 0x0201; BRST bit 15 turns 0x8001
                                 // into 0x0001.
                                 return DataProgram()
                                     .Set(0, {0x0001, 0x8001})
                                     .Ext(BSET, {D(0), K(9)})
                                     .Ext(BRST, {D(1), K(15)});
                               },
                               {{0, 0x0201}, {1, 0x0001}}},
                      DataCase{"BsetFlowOff",
                               [] {
                                 // With the flow off BSET does not run, so D0 stays 0.
                                 return DataProgram().Set(0, {0}).FlowOff().Ext(BSET, {D(0), K(9)});
                               },
                               {{0, 0}}},
                      DataCase{"BsetBit16",
                               [] {
                                 // Bit 16 is refused with run error 64 and D0 is left at 0.
                                 return DataProgram().Set(0, {0}).Ext(BSET, {D(0), K(16)});
                               },
                               {{0, 0}},
                               {},
                               64},
                      DataCase{"BsetOnABitGroup",
                               [] {
                                 // K2M300 covers M300-M307 and gets 0x0F; bit 7 of that group is
                                 // M307, so reading K4M300 gives 0x8F and shows M308-M315
                                 // untouched.
                                 return DataProgram()
                                     .Ext(opcode::MOV, {K(0x0F), KnM(2, 300)})
                                     .Ext(BSET, {KnM(2, 300), K(7)})
                                     .Ext(opcode::MOV, {KnM(4, 300), D(0)});
                               },
                               {{0, 0x8F}}},
                      DataCase{"BoutFollowsTheFlow",
                               [] {
                                 // BOUT writes the flow into the bit: on sets bit 2 of 0x0000,
                                 // giving 0x0004; off clears bit 2 of 0xFFFF, giving 0xFFFB.
                                 return DataProgram()
                                     .Set(0, {0x0000, 0xFFFF})
                                     .Ext(BOUT, {D(0), K(2)})
                                     .FlowOff()
                                     .Ext(BOUT, {D(1), K(2)});
                               },
                               {{0, 0x0004}, {1, 0xFFFB}}},
                      // A master-control block passed over with its flow
                      // off clears the bit as the flow off would.
                      DataCase{"BoutInAnInactiveBlock",
                               [] {
                                 DataProgram p;
                                 // MC(1) taken with the flow off makes the block up to MCR(1)
                                 // inactive, and BOUT inside it still runs with its flow off.
                                 p.Set(0, {0xFFFF}).FlowOff().builder().MC(1);
                                 p.Ext(BOUT, {D(0), K(2)}).builder().MCR(1);
                                 return p;
                               },
                               {{0, 0xFFFB}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Counting, BitTableTest,
    ::testing::Values(DataCase{"Bits",
                               [] {
                                 // 0xFFFF has 16 set bits; DBITS counts over 32 bits, and
                                 // 0x80000001 has 2; 0 has none.
                                 return DataProgram()
                                     .Ext(BITS, {K(0xFFFF), D(10)})
                                     .Ext(DBITS, {K32(0x80000001), D(11)})
                                     .Ext(BITS, {K(0), D(12)});
                               },
                               {{10, 16}, {11, 2}, {12, 0}}},
                      // Flow off, a destination past the area and a failing read: each
                      // steps over itself, and the instruction after it runs.
                      DataCase{"BitsStepsOverItself",
                               [] {
                                 // With the flow off, BITS and DBITS leave D10 at kUntouched;
                                 // D8000 lies past the D area, and the wide D7999 read fails. K7
                                 // in D11 and K8 in D13 show that the instruction after each
                                 // step-over ran, and run error 65 is expected.
                                 return DataProgram()
                                     .Set(10, {kUntouched})
                                     .FlowOff()
                                     .Ext(BITS, {K(0xFFFF), D(10)})
                                     .Ext(DBITS, {K32(0xFFFF), D(10)})
                                     .FlowOn()
                                     .Ext(BITS, {K(1), D(8000)})
                                     .Ext(opcode::MOV, {K(7), D(11)})
                                     .Ext(DBITS, {D(7999).Wide(), D(12)})
                                     .Ext(opcode::MOV, {K(8), D(13)});
                               },
                               {{10, kUntouched}, {11, 7}, {13, 8}},
                               {},
                               65},
                      DataCase{"Deco",
                               [] {
                                 // DECO sets bit n of an otherwise zero destination: 0 gives 1, 4
                                 // gives 0x10, and 15 gives 0x8000.
                                 return DataProgram()
                                     .Ext(DECO, {K(0), D(10)})
                                     .Ext(DECO, {K(4), D(11)})
                                     .Ext(DECO, {K(15), D(12)})
                                     .Ext(DECO, {K(1), D(8000)});
                               },
                               {{10, 1}, {11, 0x10}, {12, 0x8000}}},
                      DataCase{
                          "Deco16Refused",
                          [] {
                            // 16 lies outside 0-15, so DECO is refused with run error 64 and D10
                            // keeps kUntouched.
                            return DataProgram().Set(10, {kUntouched}).Ext(DECO, {K(16), D(10)});
                          },
                          {{10, kUntouched}},
                          {},
                          64},
                      DataCase{"Enco",
                               [] {
                                 // ENCO gives the number of the lowest set bit: 0x0050 has bits 4
                                 // and 6, giving 4, and 0x8000 gives 15. 0 has no set bit, so D12
                                 // keeps kUntouched.
                                 return DataProgram()
                                     .Set(12, {kUntouched})
                                     .Ext(ENCO, {K(0x0050), D(10)})
                                     .Ext(ENCO, {K(0x8000), D(11)})
                                     .Ext(ENCO, {K(0), D(12)});
                               },
                               {{10, 4}, {11, 15}, {12, kUntouched}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Zones, BitTableTest,
    ::testing::Values(DataCase{"ZsetThenZrst",
                               [] {
                                 // K4M300 first clears M300-M315. ZSET of 10 from M300 sets
                                 // M300-M309, giving 0x03FF; ZRST of 5 from M302 clears M302-M306
                                 // (mask 0x007C), leaving 0x0383.
                                 return DataProgram()
                                     .Ext(opcode::MOV, {K(0), KnM(4, 300)})
                                     .Ext(ZSET, {Op(kind::M, 0, 300), K(10)})
                                     .Ext(opcode::MOV, {KnM(4, 300), D(10)})
                                     .Ext(ZRST, {Op(kind::M, 0, 302), K(5)})
                                     .Ext(opcode::MOV, {KnM(4, 300), D(11)});
                               },
                               {{10, 0x03FF}, {11, 0x0383}}},
                      DataCase{"ZrstNothing",
                               [] {
                                 // A count of 0 resets nothing, so M300-M303 still read 0xF.
                                 return DataProgram()
                                     .Ext(opcode::MOV, {K(0xF), KnM(1, 300)})
                                     .Ext(ZRST, {Op(kind::M, 0, 300), K(0)})
                                     .Ext(opcode::MOV, {KnM(1, 300), D(10)});
                               },
                               {{10, 0xF}}},
                      // Elements past the end of the area are passed over silently.
                      DataCase{"ZsetPastTheArea",
                               [] {
                                 // Only M2044-M2047 lie inside the area; they read back 0xF, and
                                 // the rest of the zone is skipped with no run error expected.
                                 return DataProgram()
                                     .Ext(opcode::MOV, {K(0), KnM(1, 2044)})
                                     .Ext(ZSET, {Op(kind::M, 0, 2044), K(10)})
                                     .Ext(opcode::MOV, {KnM(1, 2044), D(10)});
                               },
                               {{10, 0xF}}},
                      DataCase{"ZrstIndexed",
                               [] {
                                 // Z3 = 4, so the MZ operand starts at M304; clearing M304-M305
                                 // turns 0xFF into 0xCF.
                                 return DataProgram()
                                     .Set(0, {0})
                                     .Ext(opcode::MOV, {K(4), Z(3)})
                                     .Ext(opcode::MOV, {K(0xFF), KnM(2, 300)})
                                     .Ext(ZRST, {Op(kind::MZ, 3, 300), K(2)})
                                     .Ext(opcode::MOV, {KnM(2, 300), D(10)});
                               },
                               {{10, 0xCF}}},
                      // Counter values and contacts, 16-bit and 32-bit.
                      DataCase{"ZrstCounters",
                               [] {
                                 DataProgram p;
                                 // CV0-CV2 get 5, 7 and 9, and 32-bit CV200 gets 70000. Then the
                                 // ZSETs turn on the C0-C2 and C200 contacts.
                                 p.Ext(opcode::MOV, {K(5), CV(0)})
                                     .Ext(opcode::MOV, {K(7), CV(1)})
                                     .Ext(opcode::MOV, {K(9), CV(2)})
                                     .Ext(opcode::DMOV, {K32(70000), CV(200).Wide()})
                                     .Ext(ZSET, {Counter(0), K(3)})
                                     .Ext(ZSET, {Counter(200), K(1)});
                                 // The resets clear C1-C2 and C200, both values and contacts,
                                 // while C0 keeps 5 and its contact.
                                 p.Ext(ZRST, {Counter(1), K(2)}).Ext(ZRST, {Counter(200), K(1)});
                                 // The 32-bit CV200 lands in D14-D15, so both words must be 0.
                                 p.Ext(opcode::MOV, {CV(0), D(10)})
                                     .Ext(opcode::MOV, {CV(1), D(11)})
                                     .Ext(opcode::MOV, {CV(2), D(12)})
                                     .Ext(opcode::DMOV, {CV(200).Wide(), D(14).Wide()})
                                     .Ext(opcode::MOV, {KnM(1, kResultRelay), D(16)});
                                 // These rungs stand after the MOV to D16: C0 goes to M100, C2 to
                                 // M101 and C200 to M102, so 0b001 means only C0 stayed on.
                                 p.builder().LD(Area::C, 0).OUT(Area::M, kResultRelay);
                                 p.builder().LD(Area::C, 2).OUT(Area::M, kResultRelay + 1);
                                 p.builder().LD(Area::C, 200).OUT(Area::M, kResultRelay + 2);
                                 return p;
                               },
                               // D16 shows the contacts as the scan before left them.
                               {{10, 5}, {11, 0}, {12, 0}, {14, 0}, {15, 0}, {16, 0b001}}},
                      DataCase{"ZrstCountersAtTheEnd",
                               [] {
                                 // A zone of five from C254 runs past the counter area, so run
                                 // error 65 is expected; D10-D11 must read 0 for the 32-bit CV254
                                 // that held 3.
                                 return DataProgram()
                                     .Ext(opcode::DMOV, {K32(3), CV(254).Wide()})
                                     .Ext(ZRST, {Counter(254), K(5)})
                                     .Ext(opcode::DMOV, {CV(254).Wide(), D(10).Wide()});
                               },
                               {{10, 0}, {11, 0}},
                               {},
                               65},
                      // The indexed forms: the counters and timers reset start at
                      // the operand's number plus its Z register, as the contacts
                      // cleared do.
                      DataCase{"ZrstIndexedCounters",
                               [] {
                                 DataProgram p;
                                 p.Ext(opcode::MOV, {K(2), Z(3)});
                                 // Each CVn from CV5 to CV10 starts at n, so a value left nonzero
                                 // shows its counter was not reset.
                                 for (int n = 5; n <= 10; ++n) {
                                   p.Ext(opcode::MOV, {K(W(n)), CV(W(n))});
                                 }
                                 // ZSET turns on the C5-C10 contacts so the reset contacts can be
                                 // told from the kept ones.
                                 p.Ext(ZSET, {Counter(5), K(6)});
                                 p.Ext(ZRST, {Op(kind::CZ, 3, 5), K(3)});  // C7-C9
                                 for (int n = 5; n <= 10; ++n) {
                                   // CV5-CV10 are copied to D10-D15: 5, 6, then 0 for C7-C9, then
                                   // 10.
                                   p.Ext(opcode::MOV, {CV(W(n)), D(W(n + 5))});
                                 }
                                 p.Ext(opcode::MOV, {KnM(1, kResultRelay), D(16)});
                                 // C6 goes to M100, C7 to M101, C9 to M102 and C10 to M103, so
                                 // 0b1001 has only C6 and C10 on.
                                 p.builder().LD(Area::C, 6).OUT(Area::M, kResultRelay);
                                 p.builder().LD(Area::C, 7).OUT(Area::M, kResultRelay + 1);
                                 p.builder().LD(Area::C, 9).OUT(Area::M, kResultRelay + 2);
                                 p.builder().LD(Area::C, 10).OUT(Area::M, kResultRelay + 3);
                                 return p;
                               },
                               {{10, 5}, {11, 6}, {12, 0}, {13, 0}, {14, 0}, {15, 10},
                                {16, 0b1001}}},
                      DataCase{"ZrstIndexedTimersPastTheEnd",
                               [] {
                                 DataProgram p;
                                 // Z4 = 4, so the TZ operand based at 250 starts at T254.
                                 p.Ext(opcode::MOV, {K(4), Z(4)});
                                 for (int n = 253; n <= 255; ++n) {
                                   p.Ext(opcode::MOV, {K(100), TV(W(n))});
                                 }
                                 // ZSET turns on the T253-T255 contacts before the reset.
                                 p.Ext(ZSET, {Timer(253), K(3)});
                                 p.Ext(ZRST, {Op(kind::TZ, 4, 250), K(3)});  // T254, T255, past
                                 for (int n = 253; n <= 255; ++n) {
                                   // Subtracting 243 places TV253-TV255 in D10-D12: 100 for the
                                   // kept T253, then 0, 0.
                                   p.Ext(opcode::MOV, {TV(W(n)), D(W(n - 243))});
                                 }
                                 p.Ext(opcode::MOV, {KnM(1, kResultRelay), D(16)});
                                 // Only T253 is outside the reset, so D16 reads 0b001; run error
                                 // 65 comes from the third element, past T255.
                                 p.builder().LD(Area::T, 253).OUT(Area::M, kResultRelay);
                                 p.builder().LD(Area::T, 254).OUT(Area::M, kResultRelay + 1);
                                 p.builder().LD(Area::T, 255).OUT(Area::M, kResultRelay + 2);
                                 return p;
                               },
                               {{10, 100}, {11, 0}, {12, 0}, {16, 0b001}},
                               {},
                               65},
                      // A count above 32767 is a large count, not a negative one.
                      DataCase{"ZsetCountTakenUnsigned",
                               [] {
                                 // The count in D0 is 0x8000, read as 32768; ZSET from M2040 sets
                                 // M2040-M2047 and skips the rest, so K2M2040 reads 0xFF.
                                 return DataProgram()
                                     .Set(0, {0x8000})
                                     .Ext(opcode::MOV, {K(0), KnM(2, 2040)})
                                     .Ext(ZSET, {Op(kind::M, 0, 2040), D(0)})
                                     .Ext(opcode::MOV, {KnM(2, 2040), D(10)});
                               },
                               {{10, 0xFF}}},
                      DataCase{"ZrstOfWordsRefused",
                               [] {
                                 // ZRST on a word operand is refused with run error 63, and D0
                                 // keeps kUntouched.
                                 return DataProgram().Set(0, {kUntouched}).Ext(ZRST, {D(0), K(1)});
                               },
                               {{0, kUntouched}},
                               {},
                               63}),
    CaseName);

// Timers T250-T255 and T200 count while X0 is on; X1 resets T250 and the
// nine numbers after it.
UcodeBuilder ZoneResetOfTimers() {
  UcodeBuilder b;
  b.LD(Area::X, 0);
  // T200 and T250-T255 all share the X0 flow and a preset of 30000, so none of them reaches its
  // preset in this test.
  for (std::uint16_t n : {200, 250, 251, 252, 253, 254, 255}) b.timer(opcode::TON, n, K(30000));
  // The reset comes after every TON in the program, so within one scan it acts on timers that have
  // already run, and its ten numbers reach past T255.
  b.LD(Area::X, 1).ext(ZRST, {Timer(250), K(10)});
  return b.FEND();
}

TEST(ZoneResetProgram, ResetsTimersWhileTheyRun) {
  ProgramRig rig;
  // The list names the inputs held on; X0 alone lets the timers run.
  ASSERT_TRUE(StartProgram(rig, ZoneResetOfTimers().block(), {0}));
  const CExecEnv& env = rig.engine().env();
  // Bit 0 of a tmr_status entry marks a running timer.
  constexpr std::uint8_t kRunning = 0x01;
  const auto value = [&rig](unsigned n) { return static_cast<int>(rig.elems().Get_TV(n)); };

  // Only lower bounds are checked, as the elapsed count is not exact.
  ASSERT_TRUE(RunPhase(rig, {0}, Command::kNone, 300));
  EXPECT_GE(value(250), 25);
  EXPECT_GE(value(255), 250);
  EXPECT_GE(value(200), 2);
  // T200 is kept to show it keeps counting through the zone reset.
  const int t200 = value(200);

  // The zone reset runs after the timers in the same scan: T250-T255 are
  // left at 0 and stopped; the zone runs past T255, which is run error 65.
  ASSERT_TRUE(RunPhase(rig, {0, 1}, Command::kNone, 1));
  EXPECT_EQ(rig.runError(), 65);
  for (unsigned n = 250; n <= 255; ++n) {
    EXPECT_EQ(value(n), 0) << "T" << n;
    EXPECT_EQ(rig.elems().Get_T(n), 0) << "T" << n;
    EXPECT_EQ(env.tmr_status[n] & kRunning, 0) << "T" << n;
  }
  // T200 lies outside the zone, so its value does not fall and it keeps running.
  EXPECT_GE(value(200), t200);
  EXPECT_EQ(env.tmr_status[200] & kRunning, kRunning);

  // Released, the timers start again from 0 under their own instructions.
  ASSERT_TRUE(RunPhase(rig, {0}, Command::kNone, 50));
  EXPECT_GE(value(255), 40);
  EXPECT_LE(value(255), 60);
  EXPECT_LE(value(250), 6);
  // Run error 65 leaves the engine in Run.
  EXPECT_EQ(rig.state(), EngineState::Run);
}

// ALT with the flow held on changes its bit in every scan.
TEST(AlternateProgram, ChangesInEveryScanWithTheFlowOn) {
  ProgramRig rig;
  UcodeBuilder b;
  // ALT changes Y0 in each scan that X0 is on.
  b.LD(Area::X, 0).ext(ALT, {Op(kind::Y, 0, 0)}).FEND();
  ASSERT_TRUE(StartProgram(rig, b.block(), {}));
  const struct {
    bool x0;
    int y0;
  } scans[] = {{true, 1}, {true, 0}, {true, 1}, {false, 1}, {false, 1}, {true, 0}};
  int scan_no = 0;
  for (const auto& scan : scans) {
    ++scan_no;
    rig.setInput(0, scan.x0);
    // One cycle per table row, so each row checks the Y0 that a single scan left.
    ASSERT_TRUE(rig.cycles(1));
    EXPECT_EQ(rig.y(0), scan.y0) << "scan " << scan_no;
  }
}

// --- Seed program of the compiled-program fuzz target ------------------------

// The bit tests and writes on D0 = 0x8050, bit counts, decode and encode, a
// running timer reset by a zone with counters and relays, and ALT.
std::vector<std::uint8_t> BitTableSeed() {
  DataProgram p;
  // D0 = 0x8050 has bits 15, 6 and 4 set and bit 3 clear, so BLD 15, BAND 4 and BORI 3 all leave
  // the flow on for Y0.
  p.Set(0, {0x8050}).Ext(BLD, {D(0), K(15)}).Ext(BAND, {D(0), K(4)}).Ext(BORI, {D(0), K(3)});
  p.builder().OUT(Area::Y, 0);
  p.Ext(BOUT, {D(1), K(2)}).Ext(BSET, {D(1), K(9)});
  p.Ext(BITS, {D(0), D(2)}).Ext(DBITS, {D(0).Wide(), D(3)});
  p.Ext(DECO, {K(5), D(4)}).Ext(ENCO, {D(0), D(5)});
  // TON T250 runs under X0, so the zone reset after it meets a timer that may be counting.
  p.builder().LD(Area::X, 0).timer(opcode::TON, 250, K(100));
  // Ten timers from T250 run past T255, which is why the registration expects run error 65; four
  // counters from C0 stay inside their area.
  p.Ext(ZRST, {Timer(250), K(10)}).Ext(ZRST, {Counter(0), K(4)});
  // ZSET turns on M10-M29, and ALT then works on Y1.
  p.Ext(ZSET, {Op(kind::M, 0, 10), K(20)}).Ext(ALT, {Op(kind::Y, 0, 1)});
  return p.builder().FEND().block();
}
// The seed is registered with the Run state and run error 65, matching the zone reset of timers
// above.
const SeedRegistration kBitTableSeed{{"bit_table", BitTableSeed, EngineState::Run, 65}};

}  // namespace
}  // namespace engine_test::bit_table_test
