// The high-speed compare commands: matches found while a counter counts,
// acted on in the task pass after the program of the same cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "../corpus_seed.h"
#include "high_speed_rig.h"

namespace engine_test::high_speed_compare_test {
namespace {

using namespace opcode;
using namespace hs_opcode;

constexpr unsigned kX10 = 8;  // input X10, the ninth

// The instance number every compare instruction ends with.
UcodeBuilder& Id(UcodeBuilder& b, std::uint16_t id) {
  return b.bytes({static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
}
// DHSCS, DHSCI or DHSCR: at `value` of the counter, act on the target.
UcodeBuilder& Compare(UcodeBuilder& b, std::uint16_t op, std::int32_t value, std::uint16_t counter,
                      Operand target, std::uint16_t id) {
  b.ext(op, {K32(static_cast<std::uint32_t>(value)), HighSpeedCounter(counter), target});
  return Id(b, id);
}
UcodeBuilder& Zone(UcodeBuilder& b, std::int32_t lower, std::int32_t upper, std::uint16_t counter,
                   Operand target, std::uint16_t id) {
  b.ext(DHSZ, {K32(static_cast<std::uint32_t>(lower)), K32(static_cast<std::uint32_t>(upper)),
               HighSpeedCounter(counter), target});
  return Id(b, id);
}
UcodeBuilder& Table(UcodeBuilder& b, std::uint16_t op, std::uint16_t first_d, std::uint16_t rows,
                    std::uint16_t counter, std::uint16_t id) {
  b.ext(op, {D(first_d).Wide(), K(rows), HighSpeedCounter(counter)});
  return Id(b, id);
}

// Counts X0's pulses on C236 from the first scan on.
UcodeBuilder CountingC236() {
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  Hcnt(b, 236, 0x7FFFFFFF);
  return b;
}

// One cycle with X0 on (and the listed inputs) and n pulses on X0.
bool Count(HighSpeedRig& rig, std::int32_t n, std::initializer_list<unsigned> also_on = {}) {
  rig.x.fill(0);
  rig.x[0] = 1;
  for (unsigned i : also_on) rig.x[i] = 1;
  rig.pulses = {n, 0, 0, 0, 0, 0};
  return rig.cycles(1);
}

// Y5 is set in the cycle the value becomes 100, after that cycle's program
// (M0 copies Y5 in the program); passing 100 within one step sets nothing.
TEST(HighSpeedCompare, SetActsAfterTheProgramOfTheMatchingCycle) {
  for (const std::int32_t last_step : {1, 3}) {
    HighSpeedRig rig;
    UcodeBuilder b = CountingC236();
    b.LD(Area::Y, 5).OUT(Area::M, 0).LD(Area::SM, 0);
    Compare(b, DHSCS, 100, 236, Y(5), 1);
    ASSERT_TRUE(rig.start(b.FEND()));
    ASSERT_TRUE(Count(rig, 0) && Count(rig, 98));
    if (last_step == 1) {
      ASSERT_TRUE(Count(rig, 1));
    }
    ASSERT_TRUE(Count(rig, last_step));
    EXPECT_EQ(rig.value(236), 98 + (last_step == 1 ? 2 : 3));
    EXPECT_EQ(rig.elems().Get_Y(5), last_step == 1 ? 1 : 0) << last_step;
    EXPECT_EQ(rig.elems().Get_M(0), 0);
    ASSERT_TRUE(Count(rig, 0));
    EXPECT_EQ(rig.elems().Get_M(0), last_step == 1 ? 1 : 0);
    EXPECT_EQ(rig.runError(), 0);
  }
}

// A reset command clears its bit; aimed at the compared counter it clears
// the contact, and the value counts on.
TEST(HighSpeedCompare, ResetClearsABitOrTheCountersContact) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 1).SET(Area::Y, 7).LD(Area::SM, 0);
  Hcnt(b, 236, 50);
  Compare(b, DHSCR, 60, 236, Counter(236), 1);
  Compare(b, DHSCR, 70, 236, Y(7), 2);
  ASSERT_TRUE(rig.start(b.FEND()));
  ASSERT_TRUE(Count(rig, 0) && Count(rig, 50));
  EXPECT_EQ(rig.contact(236), 1);
  ASSERT_TRUE(Count(rig, 10));
  EXPECT_EQ(rig.value(236), 60);
  EXPECT_EQ(rig.contact(236), 0);
  EXPECT_EQ(rig.elems().Get_Y(7), 1);
  ASSERT_TRUE(Count(rig, 10));
  EXPECT_EQ(rig.value(236), 70);
  EXPECT_EQ(rig.elems().Get_Y(7), 0);
}

// DHSCI queues its interrupt in the task pass when SM65 and the interrupts
// are on; the interrupt program runs in the next scan.
TEST(HighSpeedCompare, InterruptRunsInTheNextScanWhenSm65IsOn) {
  HighSpeedRig rig;
  UcodeBuilder b = CountingC236();
  b.LD(Area::X, kX10).OUT(Area::SM, 65).LD(Area::SM, 0).ext(EI);
  Compare(b, DHSCI, 50, 236, K(21), 1);
  Compare(b, DHSCI, 100, 236, K(20), 2);
  b.FEND();
  b.INTR(20).LD(Area::SM, 0).SET(Area::M, 10).IRET();
  b.INTR(21).LD(Area::SM, 0).SET(Area::M, 11).IRET();
  ASSERT_TRUE(rig.start(b));
  ASSERT_TRUE(Count(rig, 0) && Count(rig, 50) && Count(rig, 0));
  EXPECT_EQ(rig.elems().Get_M(11), 0);  // SM65 off
  ASSERT_TRUE(Count(rig, 0, {kX10}) && Count(rig, 50, {kX10}));
  EXPECT_EQ(rig.elems().Get_M(10), 0);
  ASSERT_TRUE(Count(rig, 0, {kX10}));
  EXPECT_EQ(rig.elems().Get_M(10), 1);
  EXPECT_EQ(rig.elems().Get_M(11), 0);
  EXPECT_EQ(rig.runError(), 0);
}

// The zone pattern is written when the zone changes, and only then: the
// first count always writes it.
TEST(HighSpeedCompare, ZoneWritesItsPatternOnZoneChanges) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  Hcnt(b, 238, 1000);
  Zone(b, 10, 20, 238, M(0), 1);
  b.LD(Area::X, kX10).RST(Area::M, 1);
  ASSERT_TRUE(rig.start(b.FEND()));
  const auto pattern = [&] {
    return std::vector<int>{rig.elems().Get_M(0), rig.elems().Get_M(1), rig.elems().Get_M(2)};
  };
  const auto count = [&](std::int32_t n, bool x10 = false) {
    rig.x.fill(0);
    rig.x[2] = 1;
    rig.x[kX10] = x10 ? 1 : 0;
    rig.pulses = {0, 0, n, 0, 0, 0};
    return rig.cycles(1);
  };
  ASSERT_TRUE(count(0) && count(5));
  EXPECT_EQ(pattern(), (std::vector<int>{1, 0, 0}));
  ASSERT_TRUE(count(10));
  EXPECT_EQ(pattern(), (std::vector<int>{0, 1, 0}));
  ASSERT_TRUE(count(0, true));  // the program clears M1
  ASSERT_TRUE(count(3));        // still inside: nothing written
  EXPECT_EQ(pattern(), (std::vector<int>{0, 0, 0}));
  ASSERT_TRUE(count(10));
  EXPECT_EQ(pattern(), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(rig.runError(), 0);
}

TEST(HighSpeedCompare, ZoneWithItsLimitsReversedIsRefused) {
  HighSpeedRig rig;
  UcodeBuilder b = CountingC236();
  Zone(b, 20, 10, 236, M(0), 1);
  ASSERT_TRUE(rig.start(b.FEND()));
  ASSERT_TRUE(Count(rig, 0) && Count(rig, 5) && Count(rig, 20));
  EXPECT_EQ(rig.runError(), 64);
  EXPECT_EQ(rig.engine().env().hs_compare.cmd_count, 0);
  EXPECT_EQ(rig.elems().Get_M(0), 0);
}

// Rows from D100: compare value, Y number, action. Each match acts on the
// row's output and moves on; after the last row the table starts again,
// with SM185.
TEST(HighSpeedCompare, OutputTableWalksItsRowsAndWraps) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 1);
  const std::uint32_t rows[3][3] = {{10, 1, 1}, {20, 2, 1}, {30, 1, 0}};
  for (std::uint16_t r = 0; r < 3; ++r) {
    const auto d = static_cast<std::uint16_t>(100 + 4 * r);
    b.ext(DMOV, {K32(rows[r][0]), D(d).Wide()});
    b.MOV(K(static_cast<std::uint16_t>(rows[r][1])), D(d + 2));
    b.MOV(K(static_cast<std::uint16_t>(rows[r][2])), D(d + 3));
  }
  b.LD(Area::SM, 0);
  Hcnt(b, 236, 1000);
  Table(b, DHST, 100, 3, 236, 1);
  b.LD(Area::X, kX10).ext(RSTCA, {Counter(236)});
  ASSERT_TRUE(rig.start(b.FEND()));
  const auto sd184 = [&] { return rig.elems().Get_SD(184); };
  ASSERT_TRUE(Count(rig, 0));
  EXPECT_EQ(sd184(), 1);
  ASSERT_TRUE(Count(rig, 10));
  EXPECT_EQ(rig.elems().Get_Y(1), 1);
  EXPECT_EQ(sd184(), 2);
  ASSERT_TRUE(Count(rig, 10));
  EXPECT_EQ(rig.elems().Get_Y(2), 1);
  EXPECT_EQ(rig.elems().Get_SM(185), 0);
  ASSERT_TRUE(Count(rig, 10));
  EXPECT_EQ(rig.elems().Get_Y(1), 0);
  EXPECT_EQ(rig.elems().Get_SM(185), 1);
  EXPECT_EQ(sd184(), 1);
  // The first row again, once the counter is back at 10.
  ASSERT_TRUE(Count(rig, 0, {kX10}) && Count(rig, 10));
  EXPECT_EQ(rig.elems().Get_Y(1), 1);
  EXPECT_EQ(sd184(), 2);
  EXPECT_EQ(rig.runError(), 0);
}

TEST(HighSpeedCompare, OutputTableRefusesRowsWithoutAnOutputOrAction) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 1).ext(DMOV, {K32(10), D(0).Wide()}).MOV(K(1), D(2)).MOV(K(2), D(3));
  b.LD(Area::SM, 0);
  Table(b, DHST, 0, 1, 236, 1);
  ASSERT_TRUE(rig.start(b.FEND()));
  ASSERT_TRUE(rig.cycles(2));
  EXPECT_EQ(rig.runError(), 64);
  EXPECT_EQ(rig.engine().env().hs_compare.cmd_count, 1);  // saved all the same
}

// A table that would leave the D area never starts.
TEST(HighSpeedCompare, TablesOutsideTheDAreaAreRefused) {
  HighSpeedRig rig;
  const auto first = static_cast<std::uint16_t>(rig.elems().D_RANG() - 7);
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  Table(b, DHSP, first, 2, 236, 1);
  ASSERT_TRUE(rig.start(b.FEND()));
  ASSERT_TRUE(rig.cycles(2));
  EXPECT_EQ(rig.runError(), 65);
  EXPECT_EQ(rig.engine().env().hs_compare.table_id, 0);
  EXPECT_EQ(rig.engine().env().hs_compare.cmd_count, 0);
}

// Rows from D200: A, then the compare value B. A match moves to the next
// row and shows its A in SD180-SD181; a last row whose A is 0 ends the
// command.
TEST(HighSpeedCompare, ValueTableEndsOnALastRowWithoutA) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 1);
  const std::uint32_t rows[3][2] = {{0x10001, 10}, {222, 20}, {0, 30}};
  for (std::uint16_t r = 0; r < 3; ++r) {
    const auto d = static_cast<std::uint16_t>(200 + 4 * r);
    b.ext(DMOV, {K32(rows[r][0]), D(d).Wide()}).ext(DMOV, {K32(rows[r][1]), D(d + 2).Wide()});
  }
  b.LD(Area::SM, 0);
  Hcnt(b, 236, 1000);
  Table(b, DHSP, 200, 3, 236, 9);
  ASSERT_TRUE(rig.start(b.FEND()));
  const auto a = [&] {
    return std::uint32_t{rig.elems().Get_SD(180)} << 16 | rig.elems().Get_SD(181);
  };
  const HighSpeedCompare& hc = rig.engine().env().hs_compare;
  ASSERT_TRUE(Count(rig, 0));
  EXPECT_EQ(a(), 0x10001u);
  ASSERT_TRUE(Count(rig, 10));
  EXPECT_EQ(a(), 222u);
  EXPECT_EQ(rig.elems().Get_SD(184), 2);
  ASSERT_TRUE(Count(rig, 10));
  EXPECT_EQ(a(), 0u);
  EXPECT_EQ(rig.elems().Get_SD(184), 3);
  EXPECT_EQ(hc.cmd_count, 0);
  ASSERT_TRUE(Count(rig, 10) && Count(rig, 0));
  EXPECT_EQ(hc.cmd_count, 0);
  EXPECT_EQ(hc.table_id, 9);
  EXPECT_EQ(rig.elems().Get_SM(185), 0);
  EXPECT_EQ(rig.runError(), 0);
}

// Six command slots: a seventh instance keeps no command and never acts.
TEST(HighSpeedCompare, ASeventhCommandNeverActs) {
  HighSpeedRig rig;
  UcodeBuilder b = CountingC236();
  for (std::uint16_t i = 0; i < 7; ++i) Compare(b, DHSCS, 10, 236, Y(i), i + 1);
  ASSERT_TRUE(rig.start(b.FEND()));
  ASSERT_TRUE(Count(rig, 0) && Count(rig, 10));
  for (unsigned y = 0; y < 6; ++y) EXPECT_EQ(rig.elems().Get_Y(y), 1) << y;
  EXPECT_EQ(rig.elems().Get_Y(6), 0);
  EXPECT_EQ(rig.engine().env().hs_compare.cmd_count, 6);
  EXPECT_EQ(rig.runError(), 0);
}

// A command lives while its rung is on; RUN-to-STOP ends them all.
TEST(HighSpeedCompare, CommandsEndWithTheirRungAndAtStop) {
  HighSpeedRig rig;
  UcodeBuilder b = CountingC236();
  b.LD(Area::X, kX10);
  Compare(b, DHSCS, 10, 236, Y(3), 1);
  b.LD(Area::SM, 0);
  Compare(b, DHSCS, 20, 236, Y(4), 2);
  ASSERT_TRUE(rig.start(b.FEND()));
  ASSERT_TRUE(Count(rig, 0, {kX10}));
  EXPECT_EQ(rig.engine().env().hs_compare.cmd_count, 2);
  ASSERT_TRUE(Count(rig, 0) && Count(rig, 10));
  EXPECT_EQ(rig.engine().env().hs_compare.cmd_count, 1);
  EXPECT_EQ(rig.elems().Get_Y(3), 0);
  rig.requestStop();
  ASSERT_TRUE(Count(rig, 0) && Count(rig, 10));
  EXPECT_EQ(rig.state(), EngineState::Stop);
  EXPECT_EQ(rig.engine().env().hs_compare.cmd_count, 0);
  EXPECT_EQ(rig.elems().Get_Y(4), 0);
}

TEST(HighSpeedCompare, RefusesOperandsItCannotUse) {
  struct Case {
    Operand counter;
    Operand target;
    std::uint16_t error;
  };
  const Case cases[] = {
      {HighSpeedCounter(235), Y(0), 65},
      {D(0).Wide(), Y(0), 63},
      {HighSpeedCounter(236), D(0), 63},          // a word is no bit target
      {HighSpeedCounter(236), Counter(237), 63},  // another counter
  };
  for (const Case& c : cases) {
    HighSpeedRig rig;
    UcodeBuilder b = CountingC236();
    b.ext(DHSCS, {K32(10), c.counter, c.target});
    Id(b, 1);
    ASSERT_TRUE(rig.start(b.FEND()));
    ASSERT_TRUE(Count(rig, 0) && Count(rig, 10));
    EXPECT_EQ(rig.runError(), c.error);
    EXPECT_EQ(rig.engine().env().hs_compare.cmd_count, 0);
  }
}

// --- Seed program of the compiled-program fuzz target ------------------------

// Two counters with every compare command: set, interrupt, reset, zone, and
// the table commands (one with its table beyond the D words), X0's pulses
// counting; the interrupt program of the compares.
std::vector<std::uint8_t> HighSpeedCompareSeed() {
  UcodeBuilder b;
  b.LD(Area::SM, 0).OUT(Area::SM, 65).ext(EI);
  Hcnt(b, 236, 1000);
  Hcnt(b, 238, 1000);
  b.LD(Area::SM, 1).ext(DMOV, {K32(10), D(100).Wide()}).MOV(K(1), D(102)).MOV(K(1), D(103));
  b.ext(DMOV, {K32(20), D(104).Wide()}).MOV(K(300), D(106)).MOV(K(2), D(107));
  b.LD(Area::SM, 0);
  Compare(b, DHSCS, 100, 236, Y(5), 1);
  Compare(b, DHSCI, 200, 236, K(20), 2);
  Compare(b, DHSCR, 300, 236, Counter(236), 3);
  Zone(b, 10, 20, 238, M(0), 4);
  b.LD(Area::X, 1);
  Table(b, DHST, 100, 2, 236, 5);
  b.LD(Area::X, 2);
  Table(b, DHSP, 7990, 3, 238, 6);
  b.LD(Area::X, 3);
  Zone(b, 20, 10, 236, Y(0), 0);
  b.FEND();
  b.INTR(20).LD(Area::SM, 0).SET(Area::M, 10).IRET();
  return b.block();
}
const SeedRegistration kHighSpeedCompareSeed{
    {"high_speed_compare", HighSpeedCompareSeed, EngineState::Run, 65}};

}  // namespace
}  // namespace engine_test::high_speed_compare_test
