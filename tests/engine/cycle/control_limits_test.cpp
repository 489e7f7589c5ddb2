// The watchdog reset, what a master-control block resets as it passes over
// coils, the ring counter at its limit and the 10 ms timers catching up
// after a long gap: each driven by a compiled program on the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "program_rig.h"
#include "ucode_builder.h"

namespace engine_test::control_limits_test {
namespace {

using namespace opcode;

constexpr std::uint16_t kWatchdogError = 61;

// --- WDT ---------------------------------------------------------------------

// The clock jumps by 1.5 s while the worker waits for its inputs, so the
// scan that follows starts far beyond the watchdog's limit: the second
// instruction checked over the limit stops the controller, unless a WDT
// with the power flow on restarts the watchdog first.
struct WatchdogCase {
  std::string name;
  bool wdt_flow;
  std::uint16_t error;
};
std::ostream& operator<<(std::ostream& os, const WatchdogCase& c) { return os << c.name; }

class WatchdogReset : public ::testing::TestWithParam<WatchdogCase> {};

TEST_P(WatchdogReset, RestartsTheWatchdogOnlyWithThePowerFlowOn) {
  const WatchdogCase& c = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::SM, c.wdt_flow ? 0 : 1).ext(WDT);  // SM1 is off after the first scan
  b.LD(Area::SM, 0).OUT(Area::Y, 0).LD(Area::SM, 0).OUT(Area::Y, 1).FEND();
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(3));
  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.ticks().advance(1500); }));
  ASSERT_TRUE(rig.cycles(2));
  EXPECT_EQ(rig.runError(), c.error);
  EXPECT_EQ(rig.state() == EngineState::Run, c.error == 0);
}

INSTANTIATE_TEST_SUITE_P(Wdt, WatchdogReset,
                         ::testing::Values(WatchdogCase{"FlowOn", true, 0},
                                           WatchdogCase{"FlowOff", false, kWatchdogError}),
                         [](const auto& info) { return info.param.name; });

// --- CJ ----------------------------------------------------------------------------

// Counts one more pass in D`d` (PUSH on a stack whose entry count is D`d`).
UcodeBuilder& tally(UcodeBuilder& b, std::uint16_t d) { return b.ext(PUSH, {K(1), D(d), K(900)}); }

// Jumps to `label` the first time it is passed: M6 says this pass jumps,
// M5 that the jump has been made. The program resets M5 where the next
// jump may be made again (at the end of the scan or of the interrupt run).
void jumpOnceTo(UcodeBuilder& b, std::uint16_t label) {
  b.LDI(Area::M, 5).OUT(Area::M, 6);
  b.LD(Area::SM, 0).SET(Area::M, 5);
  b.LD(Area::M, 6).CJ(label);
}

// Lets `count` more cycles happen, each within a few seconds, far more than
// one takes. On the manual clock no time passes inside a scan, so a scan
// that never ends would hang the test until the test runner killed it.
// Instead the clock is moved on past the watchdog's limit, so that the
// watchdog ends the scan and stops the program, and the test fails within
// seconds with what it found.
bool CyclesEachEndingInTime(ProgramRig& rig, int count) {
  constexpr auto kCycleLimit = std::chrono::seconds(5);
  for (int i = 1; i <= count; ++i) {
    if (rig.host().runCycles(1, kCycleLimit)) continue;
    rig.ticks().advance(2 * CExecUCode::kWatchdogMs);
    const bool ended = rig.host().runCycles(1, kCycleLimit);
    ADD_FAILURE() << "cycle " << i << " of " << count << " did not end within "
                  << kCycleLimit.count() << " s: its scan is stuck. "
                  << (ended ? "With the clock moved on, the watchdog ended it with run error " +
                                  std::to_string(rig.runError())
                            : std::string("Not even the watchdog ended it."));
    return false;
  }
  return true;
}

// Timed interrupt 26 runs every 10th tick. Its program jumps back once per
// run to a label at its own start: the search passes IRET and goes on from
// the start of the interrupt program, so the body runs twice per run. A
// search that did not go on from there would not find the label, and its
// CJ would run again and again: the scan would not end.
TEST(Jump, InAnInterruptProgramWrapsThroughIret) {
  constexpr std::uint16_t kBodyRuns = 1000;
  constexpr std::uint16_t kInterruptRuns = 2000;
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::SM, 0).MOV(K(10), SD(66)).OUT(Area::SM, 66).ext(EI).FEND();
  b.INTR(26).LBL(1);
  tally(b.LD(Area::SM, 0), kBodyRuns);
  jumpOnceTo(b, 1);
  b.LD(Area::SM, 0).RST(Area::M, 5);
  tally(b.LD(Area::SM, 0), kInterruptRuns).IRET();
  ASSERT_TRUE(rig.load(b.block()));
  rig.host().requestRun();
  ASSERT_TRUE(CyclesEachEndingInTime(rig, 1 + 60));  // the change to RUN, then 60 scans
  EXPECT_EQ(rig.runError(), 0);
  EXPECT_EQ(rig.state(), EngineState::Run);
  const std::uint16_t runs = rig.elems().Get_D(kInterruptRuns);
  EXPECT_GE(runs, 3);
  EXPECT_EQ(rig.elems().Get_D(kBodyRuns), 2 * runs);
}

// A jump from inside loop B back to a label between loop A and loop B: the
// search leaves B at its NEXT, wraps at FEND and passes A's FOR and NEXT on
// its way to the label, so no loop is open there and B starts afresh. Each
// scan: A's body twice; B's body once before the jump and three times
// after.
TEST(Jump, BackwardsPastALoopLeavesNoLoopOpen) {
  constexpr std::uint16_t kLoopA = 1000;
  constexpr std::uint16_t kLoopB = 2000;
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::SM, 0).FOR(K(2));
  tally(b.LD(Area::SM, 0), kLoopA).NEXT();
  b.LBL(1);
  b.LD(Area::SM, 0).FOR(K(3));
  tally(b.LD(Area::SM, 0), kLoopB);
  jumpOnceTo(b, 1);
  b.NEXT();
  b.LD(Area::SM, 0).RST(Area::M, 5).FEND();
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(2));
  EXPECT_EQ(rig.runError(), 0);
  EXPECT_EQ(rig.state(), EngineState::Run);
  EXPECT_EQ(rig.elems().Get_D(kLoopA), 2 * 2);
  EXPECT_EQ(rig.elems().Get_D(kLoopB), 2 * 4);
}

// A jump from the outer loop's body, after its inner loop has ended, back
// to a label inside the inner loop's body: the search leaves the outer loop
// at its NEXT, wraps at FEND and passes the outer and then the inner FOR,
// so at the label both loops count as open, as they would be had the
// program got there by running. The inner loop has no repetitions left, so
// its NEXT closes it and the rest of the outer body runs; the outer loop
// then makes its second pass. Each scan: the outer body twice, the inner
// body 3 + 1 + 3 times, what follows the inner loop three times. A search
// that lost count of the loops would let the inner NEXT repeat the outer
// loop at once, skipping what follows the inner loop.
TEST(Jump, BackwardsIntoAnInnerLoopOpensBothLoops) {
  constexpr std::uint16_t kOuter = 1000;
  constexpr std::uint16_t kInner = 2000;
  constexpr std::uint16_t kAfterInner = 3000;
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::SM, 0).FOR(K(2));
  tally(b.LD(Area::SM, 0), kOuter);
  b.LD(Area::SM, 0).FOR(K(3));
  b.LBL(1);
  tally(b.LD(Area::SM, 0), kInner);
  b.NEXT();
  tally(b.LD(Area::SM, 0), kAfterInner);
  jumpOnceTo(b, 1);
  b.NEXT();
  b.LD(Area::SM, 0).RST(Area::M, 5).FEND();
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(2));
  EXPECT_EQ(rig.runError(), 0);
  EXPECT_EQ(rig.state(), EngineState::Run);
  EXPECT_EQ(rig.elems().Get_D(kOuter), 2 * 2);
  EXPECT_EQ(rig.elems().Get_D(kInner), 2 * 7);
  EXPECT_EQ(rig.elems().Get_D(kAfterInner), 2 * 3);
}

// --- Master control passing over coils -----------------------------------------

// M20 stays off, so MC 3 always passes over the block. Every coil it
// passes over is reset, in every form of OUT, and so are OUTLM's local
// relay and a TOF's timer; SET keeps its element.
TEST(MasterControl, PassingOverResetsEveryFormOfCoil) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::M, 20).MC(3);
  b.LD(Area::SM, 0).OUT(Area::SM, 120);
  b.LD(Area::SM, 0).OUT(Area::M16, 1200);
  b.LD(Area::SM, 0).OUT(Area::M, 7);
  b.LD(Area::SM, 0).OUT(Area::M256, 5);                 // M261
  b.LD(Area::SM, 0).OUT(Area::M512, 5);                 // M517
  b.LD(Area::SM, 0).OUT(Area::M768, 5);                 // M773
  b.LD(Area::SM, 0).OUT(Area::M1024, 5);                // M1029
  b.LD(Area::SM, 0).OUT(Area::M1280, 5);                // M1285
  b.LD(Area::SM, 0).OUT(Area::SM256, 44);               // SM300
  b.LD(Area::SM, 0).ext(0xF009, {Op(kind::LM, 0, 9)});  // OUTLM LM9
  b.LD(Area::SM, 0).timer(TOF, 5, K(100));
  b.LD(Area::SM, 0).SET(Area::M, 9);
  b.MCR(3).FEND();
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(2));

  CPLCElems& e = rig.elems();
  const unsigned kMs[] = {1200, 7, 261, 517, 773, 1029, 1285};
  ASSERT_TRUE(rig.beforeNextCycle([&] {
    e.Set_SM(120, 1);
    e.Set_SM(300, 1);
    for (unsigned m : kMs) e.Set_M(m, 1);
    e.Set_LM(0, 9, 1);
    e.Set_TV(5, 40);
    e.Set_T(5, 1);
    e.Set_M(9, 1);
  }));
  ASSERT_TRUE(rig.cycles(1));
  ASSERT_EQ(rig.state(), EngineState::Run);
  EXPECT_EQ(rig.runError(), 0);
  EXPECT_EQ(e.Get_SM(120), 0);
  EXPECT_EQ(e.Get_SM(300), 0);
  for (unsigned m : kMs) EXPECT_EQ(e.Get_M(m), 0) << "M" << m;
  EXPECT_EQ(e.Get_LM(0, 9), 0);
  EXPECT_EQ(e.Get_TV(5), 0);
  EXPECT_EQ(e.Get_T(5), 0);
  EXPECT_EQ(e.Get_M(9), 1);
}

// --- CTR at its limit --------------------------------------------------------------

// C4 starts at 32766 with the preset 32767: the count to 32767 sets the
// bit; the next count, from 32767, starts again at 1 with the bit off; the
// one after that only counts.
TEST(RingCounter, At32767AndWithAPresetOf32767) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::X, 0).ext(CTR, {Counter(4), K(32767)}).FEND();
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(1));
  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_C_CV16(4, 32766); }));
  const std::pair<int, int> after_each[] = {{32767, 1}, {1, 0}, {2, 0}};
  for (const auto& [value, bit] : after_each) {
    rig.setInput(0, false);
    ASSERT_TRUE(rig.cycles(1));
    rig.setInput(0, true);
    ASSERT_TRUE(rig.cycles(1));
    EXPECT_EQ(static_cast<std::int16_t>(rig.elems().Get_C_CV16(4)), value);
    EXPECT_EQ(rig.elems().Get_C(4), bit) << "at " << value;
  }
}

// --- A 10 ms timer after a long gap ------------------------------------------------

// T215 runs with a preset it never reaches. While the worker waits for its
// inputs the clock jumps, so that the task pass of that cycle finds `gap`
// ms since the timer's stamp. Up to 39 ms the whole tens are counted and
// the rest counts on towards the next; from 40 ms on the rest is dropped.
// Five more cycles (one millisecond each) then tell the two apart.
struct GapCase {
  std::uint32_t gap;
  int counted;          // at once
  int after_five_more;  // five cycles later
};
std::ostream& operator<<(std::ostream& os, const GapCase& c) { return os << c.gap << " ms"; }

class TenMsCatchUp : public ::testing::TestWithParam<GapCase> {};

TEST_P(TenMsCatchUp, CountsTheTensAndKeepsTheRestOnlyUpTo39Ms) {
  const GapCase& c = GetParam();
  constexpr unsigned kTimer = 215;
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::SM, 0).timer(TON, kTimer, K(30000)).FEND();
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(25));

  CExecEnv& env = rig.engine().env();
  int before = 0;
  ASSERT_TRUE(rig.beforeNextCycle([&] {
    before = rig.elems().Get_TV(kTimer);
    // The task pass takes the clock as it stands after the jump.
    const std::uint32_t since_stamp = env.ms_counter.load() - env.tmr_stamp[kTimer];
    ASSERT_LT(since_stamp, 10u);
    rig.ticks().advance(c.gap - since_stamp);
  }));
  EXPECT_EQ(rig.elems().Get_TV(kTimer) - before, c.counted);
  ASSERT_TRUE(rig.cycles(5));
  EXPECT_EQ(rig.elems().Get_TV(kTimer) - before, c.after_five_more);
}

INSTANTIATE_TEST_SUITE_P(Gaps, TenMsCatchUp,
                         ::testing::Values(GapCase{35, 3, 4}, GapCase{39, 3, 4}, GapCase{45, 4, 4},
                                           GapCase{40, 4, 4}));

}  // namespace
}  // namespace engine_test::control_limits_test
