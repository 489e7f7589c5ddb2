// The high-speed counters C236-C255 and the speed measurement SPD, fed by
// the pulse counts the host reports for X0-X5 in every cycle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../corpus_seed.h"
#include "high_speed_rig.h"

namespace engine_test::high_speed_counters_test {
namespace {

using namespace opcode;
using namespace hs_opcode;

constexpr unsigned kX10 = 8;  // input X10, the ninth

// What a counter shows after a step; relay -1 is not checked.
struct Seen {
  unsigned counter;
  std::int32_t value;
  int contact;
  int relay = -1;  // SM of the counter's number
};

// One step: the switches that are on, the pulses the host reports in each
// of `cycles` cycles, then what the counters show.
struct Step {
  std::vector<unsigned> x_on;
  std::array<std::int32_t, 6> pulses;
  int cycles;
  std::vector<Seen> seen;
  std::vector<std::pair<unsigned, int>> relays = {};  // other SM bits
};

constexpr std::array<std::int32_t, 6> kNoPulses{};
std::array<std::int32_t, 6> On(unsigned x, std::int32_t n) {
  std::array<std::int32_t, 6> p{};
  p[x] = n;
  return p;
}

struct CounterCase {
  std::string name;
  std::function<UcodeBuilder()> program;  // FEND is added
  std::vector<Step> steps;
};

void RunSteps(HighSpeedRig& rig, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    rig.x.fill(0);
    for (unsigned n : s.x_on) rig.x[n] = 1;
    rig.pulses = s.pulses;
    ASSERT_TRUE(rig.cycles(s.cycles)) << "step " << i;
    for (const Seen& seen : s.seen) {
      const std::string where = "step " + std::to_string(i) + ", C" + std::to_string(seen.counter);
      EXPECT_EQ(rig.value(seen.counter), seen.value) << where;
      EXPECT_EQ(rig.contact(seen.counter), seen.contact) << where;
      if (seen.relay >= 0) {
        EXPECT_EQ(rig.elems().Get_SM(seen.counter), seen.relay) << where;
      }
    }
    for (const auto& [sm, v] : s.relays) {
      EXPECT_EQ(rig.elems().Get_SM(sm), v) << "step " << i << ", SM" << sm;
    }
  }
}

class HighSpeedCounterTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(HighSpeedCounterTest, StepsLeaveTheCountersAsExpected) {
  const CounterCase& c = GetParam();
  HighSpeedRig rig;
  UcodeBuilder program = c.program();
  ASSERT_TRUE(rig.start(program.FEND()));
  RunSteps(rig, c.steps);
  EXPECT_EQ(rig.runError(), 0);
}

// HCNT of `counter` on every scan.
std::function<UcodeBuilder()> Counting(unsigned counter, std::int32_t preset) {
  return [=] {
    UcodeBuilder b;
    b.LD(Area::SM, 0);
    Hcnt(b, static_cast<std::uint16_t>(counter), preset);
    return b;
  };
}

// The first scan runs HCNT, after that cycle's pulses.
Step Arm(std::vector<unsigned> x_on = {0}) { return {std::move(x_on), kNoPulses, 1, {}}; }

INSTANTIATE_TEST_SUITE_P(
    Counters, HighSpeedCounterTest,
    ::testing::Values(
        CounterCase{"C236UpSwitchesWithinOneStepOfThePreset",
                    Counting(236, 100),
                    {Arm(),
                     {{0}, On(0, 30), 1, {{236, 30, 0, 0}}},
                     {{0}, On(0, 30), 1, {{236, 60, 0}}},
                     {{0}, On(0, 30), 1, {{236, 90, 1}}},
                     {{0}, On(0, 30), 1, {{236, 120, 1}}}}},
        CounterCase{"C236DownByItsRelaySwitchesOff",
                    [] {
                      UcodeBuilder b;
                      b.LD(Area::X, kX10).OUT(Area::SM, 236).LD(Area::SM, 0);
                      return Hcnt(b, 236, 10);
                    },
                    {Arm(),
                     {{0}, On(0, 100), 1, {{236, 100, 1}}},
                     {{0, kX10}, kNoPulses, 1, {}},
                     {{0, kX10}, On(0, 30), 1, {{236, 70, 1, 1}}},
                     {{0, kX10}, On(0, 30), 1, {{236, 40, 0}}},
                     {{0, kX10}, On(0, 30), 1, {{236, 10, 0}}}}},
        CounterCase{"X0PulsesWhileX0IsOffCountNothing",
                    Counting(236, 100),
                    {Arm(), {{}, On(0, 30), 3, {{236, 0, 0}}}}},
        CounterCase{"C246CountsUpOnlyOntoThePresetItself",
                    Counting(246, 100),
                    {Arm(),
                     {{0}, On(0, 30), 3, {{246, 90, 0, 0}}},
                     {{0}, On(0, 30), 1, {{246, 120, 0}}}}},
        CounterCase{"C248CountsUpOnlyOntoThePresetItself",
                    Counting(248, 100),
                    {Arm({3}),
                     {{3}, On(3, 30), 3, {{248, 90, 0, 0}}},
                     {{3}, On(3, 30), 1, {{248, 120, 0}}}}},
        CounterCase{"C247UpSwitchesWithinOneStep",
                    Counting(247, 100),
                    {Arm(), {{0}, On(0, 30), 3, {{247, 90, 1}}}}},
        CounterCase{"C246X0CountsUpX1Down",
                    Counting(246, 100),
                    {Arm(),
                     {{0}, On(0, 20), 1, {{246, 20, 0, 0}}},
                     {{1}, On(1, 5), 1, {{246, 15, 0, 1}}}}},
        CounterCase{"C248UpOnX3DownOnX4",
                    Counting(248, 50),
                    {Arm({3}),
                     {{3}, On(3, 50), 1, {{248, 50, 1, 0}}},
                     {{4}, On(4, 20), 1, {{248, 30, 0, 1}}}}},
        CounterCase{"C251CountsX1WhileX0IsOnByX1sImage",
                    Counting(251, 1000),
                    {Arm({}),
                     {{1}, On(1, 10), 1, {{251, 0, 0}}},
                     {{0, 1}, On(1, 10), 1, {{251, 10, 0, 0}}},
                     {{0}, On(1, 4), 1, {{251, 6, 0, 1}}},
                     // X0's pulses count nothing, but X0 is seen on.
                     {{0}, On(0, 4), 1, {{251, 6, 0}}, {{90, 1}}}}},
        CounterCase{"C253CountsX4WhileX3IsOn",
                    Counting(253, 5),
                    {Arm({3}),
                     {{3, 4}, On(4, 5), 1, {{253, 5, 1, 0}}},
                     {{3}, On(4, 2), 1, {{253, 3, 0, 1}}},
                     {{4}, On(4, 2), 1, {{253, 3, 0}}}}},
        CounterCase{"C244WaitsForItsStartInputX6",
                    Counting(244, 1000),
                    {Arm(),
                     {{0}, On(0, 10), 2, {{244, 0, 0}}},
                     // Starts in the cycle X6 comes on, before the program.
                     {{0, 6}, On(0, 10), 1, {{244, 10, 0}}},
                     {{0}, On(0, 10), 1, {{244, 20, 0}}}}},
        // The other start inputs: X6 for slot 1, X7 for slots 3 and 4.
        CounterCase{"C249WaitsForItsStartInputX6",
                    Counting(249, 1000),
                    {Arm(),
                     {{0}, On(0, 10), 2, {{249, 0, 0}}},
                     {{0, 6}, On(0, 10), 1, {{249, 10, 0, 0}}},
                     {{1}, On(1, 4), 1, {{249, 6, 0, 1}}}}},
        CounterCase{"C245WaitsForItsStartInputX7",
                    Counting(245, 1000),
                    {Arm({3}),
                     {{3}, On(3, 10), 2, {{245, 0, 0}}},
                     {{3, 7}, On(3, 10), 1, {{245, 10, 0}}},
                     {{3}, On(3, 10), 1, {{245, 20, 0}}}}},
        CounterCase{"C255WaitsForItsStartInputX7",
                    Counting(255, 1000),
                    {Arm({3}),
                     {{3, 4}, On(4, 5), 2, {{255, 0, 0}}},
                     {{3, 4, 7}, On(4, 5), 1, {{255, 5, 0, 0}}},
                     {{3}, On(4, 2), 1, {{255, 3, 0, 1}}}}},
        CounterCase{"C242ClearedByItsResetInputX2",
                    Counting(242, 20),
                    {Arm(),
                     {{0}, On(0, 30), 1, {{242, 30, 1}}},
                     // HCNT with X2 on clears, and so does a step.
                     {{0, 2}, kNoPulses, 1, {{242, 0, 0}}},
                     {{0}, On(0, 15), 1, {{242, 15, 1}}},
                     {{0, 2}, On(0, 30), 1, {{242, 0, 0}}}}},
        // The up and down counters of slot 4 keep their value when their
        // rung goes off: only their contact is cleared.
        CounterCase{"C248RungOffClearsOnlyItsContact",
                    [] {
                      UcodeBuilder b;
                      b.LD(Area::X, kX10);
                      return Hcnt(b, 248, 20);
                    },
                    {Arm({3, kX10}),
                     {{3, kX10}, On(3, 20), 1, {{248, 20, 1}}},
                     {{3}, kNoPulses, 1, {{248, 20, 0}}},
                     {{3}, On(3, 5), 1, {{248, 20, 0}}}}},
        CounterCase{"C250RungOffClearsOnlyItsContact",
                    [] {
                      UcodeBuilder b;
                      b.LD(Area::X, kX10);
                      return Hcnt(b, 250, 20);
                    },
                    {Arm({3, kX10}),
                     {{3, 7, kX10}, On(3, 30), 1, {{250, 30, 1}}},
                     {{3, 7}, kNoPulses, 1, {{250, 30, 0}}},
                     {{3, 7}, On(3, 5), 1, {{250, 30, 0}}}}},
        CounterCase{"HcntOffStopsTheCounting",
                    [] {
                      UcodeBuilder b;
                      b.LD(Area::X, kX10);
                      return Hcnt(b, 236, 100);
                    },
                    {Arm({0, kX10}),
                     {{0, kX10}, On(0, 5), 1, {{236, 5, 0}}},
                     {{0}, kNoPulses, 1, {}},
                     {{0}, On(0, 5), 2, {{236, 5, 0}}},
                     // Armed again: counts on from its value.
                     {{0, kX10}, kNoPulses, 1, {}},
                     {{0, kX10}, On(0, 5), 1, {{236, 10, 0}}}}},
        CounterCase{"RstClearsTheValueAndTheCounterGoesOnCounting",
                    [] {
                      UcodeBuilder b = Counting(236, 100)();
                      return b.LD(Area::X, kX10).ext(RSTCA, {Counter(236)});
                    },
                    {Arm(),
                     {{0}, On(0, 95), 1, {{236, 95, 1}}},
                     {{0, kX10}, On(0, 10), 1, {{236, 0, 0}}},
                     {{0}, On(0, 10), 1, {{236, 10, 0}}}}}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return info.param.name; });

// Each one-input counter counts its own input only.
TEST(HighSpeedCounters, OneInputCountersCountTheirOwnInput) {
  const std::pair<unsigned, unsigned> counters[] = {{236, 0}, {237, 1}, {238, 2},
                                                    {239, 3}, {240, 4}, {241, 5}};
  for (const auto& [counter, input] : counters) {
    HighSpeedRig rig;
    UcodeBuilder b;
    b.LD(Area::SM, 0);
    ASSERT_TRUE(rig.start(Hcnt(b, static_cast<std::uint16_t>(counter), 100).FEND()));
    const std::int32_t first = 1 + static_cast<std::int32_t>(input);
    RunSteps(rig, {Arm({0, 1, 2, 3, 4, 5}),
                   {{0, 1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}, 1, {{counter, first, 0}}},
                   {{0, 1, 2, 3, 4, 5}, On(input, 100 - first), 1, {{counter, 100, 1}}}});
    EXPECT_EQ(rig.runError(), 0) << "C" << counter;
  }
}

// The inputs a counter takes while it counts, and what taking X0 does to
// the edge flag SM90 of an input report.
TEST(HighSpeedCounters, CountingCountersTakeTheirInputs) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::X, kX10);
  Hcnt(b, 244, 100);
  b.LD(Area::X, kX10 + 1);
  Hcnt(b, 253, 100);
  b.LD(Area::X, kX10 + 2);
  Hcnt(b, 239, 100);
  ASSERT_TRUE(rig.start(b.FEND()));
  const auto mask = [&] { return rig.engine().env().capture_mask; };
  rig.x = {1, 0, 0, 1};
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(mask(), 0);

  // C244 armed with X6 off takes X6 only; counting, X0 and X2 as well.
  rig.x[kX10] = 1;
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(mask(), 0x40);
  rig.x[6] = 1;
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(mask(), 0x45);

  // X0 taken: a report of X0's switch sets no SM90.
  rig.engine().Input_Intr(0, 1);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(90), 0);

  // C239 takes X3; C253 takes X4 and X5 and releases X3.
  rig.x[kX10 + 2] = 1;
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(mask(), 0x4D);
  rig.x[kX10 + 1] = 1;
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(mask(), 0x75);

  // Rungs off: everything released, and X0's report marks SM90 again.
  rig.x[kX10] = rig.x[kX10 + 1] = rig.x[kX10 + 2] = 0;
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(mask(), 0);
  rig.engine().Input_Intr(0, 1);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(90), 1);
}

// The pulses of the cycle that takes the STOP command still count; from
// RUN-to-STOP on nothing counts, and after the next change to RUN only a
// counter whose HCNT ran again counts.
TEST(HighSpeedCounters, RunToStopEndsTheCounting) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::X, kX10);
  ASSERT_TRUE(rig.start(Hcnt(b, 236, 1000).FEND()));
  RunSteps(rig, {Arm({0, kX10}), {{0, kX10}, On(0, 10), 2, {{236, 20, 0}}}});
  rig.requestStop();
  RunSteps(rig, {{{0, kX10}, kNoPulses, 1, {}}, {{0, kX10}, On(0, 10), 3, {{236, 20, 0}}}});
  EXPECT_EQ(rig.state(), EngineState::Stop);
  EXPECT_EQ(rig.engine().env().capture_mask, 0);

  rig.requestRun();
  RunSteps(rig, {{{0}, kNoPulses, 1, {}}});
  // The value is element memory: whatever the change to RUN left, only a
  // counter whose HCNT ran again counts on from it.
  const std::int32_t kept = rig.value(236);
  RunSteps(rig, {{{0}, On(0, 10), 2, {{236, kept, 0}}},
                 {{0, kX10}, kNoPulses, 1, {}},
                 {{0, kX10}, On(0, 10), 1, {{236, kept + 10, 0}}}});
}

TEST(HighSpeedCounters, HcntRefusesOperandsThatNameNoHighSpeedCounter) {
  const std::pair<Operand, std::uint16_t> cases[] = {
      {HighSpeedCounter(235), 65},       // C235 counts in DCNT
      {D(0).Wide(), 63},                 // not a counter value
      {Op(kind::C, 0, 236).Wide(), 63},  // the contact, not the value
  };
  for (const auto& [counter, error] : cases) {
    HighSpeedRig rig;
    UcodeBuilder b;
    b.LD(Area::SM, 0).ext(HCNT, {counter, K32(10)});
    ASSERT_TRUE(rig.start(b.FEND()));
    rig.x[0] = 1;
    rig.pulses = On(0, 5);
    ASSERT_TRUE(rig.cycles(3));
    EXPECT_EQ(rig.runError(), error);
    EXPECT_EQ(rig.engine().env().capture_mask, 0);
  }
}

// --- SPD --------------------------------------------------------------------

// SPD on `input` with `window` ms into D0-D2, on every scan; with
// `scan_ms` the program asks for constant scans of that length.
UcodeBuilder SpdProgram(std::uint16_t input, std::uint16_t window, std::uint16_t scan_ms = 0,
                        Operand result = D(0)) {
  UcodeBuilder b;
  if (scan_ms != 0) b.LD(Area::SM, 0).SET(Area::SM, 8).MOV(K(scan_ms), SD(33));
  b.LD(Area::SM, 0).ext(SPD, {X(input), K(window), result});
  return b;
}

std::array<unsigned short, 3> Words(HighSpeedRig& rig, unsigned first = 0) {
  return {rig.elems().Get_D(first), rig.elems().Get_D(first + 1), rig.elems().Get_D(first + 2)};
}

// With 10 ms scans the instruction counts 9 ms of each scan and the pulse
// part the tenth: the first window holds the pulses of the 2nd to the 11th
// cycle, and W2 counts the milliseconds left down in between.
TEST(SpeedMeasurement, WindowsOverConstantScans) {
  HighSpeedRig rig;
  ASSERT_TRUE(rig.start(SpdProgram(1, 100, 10).FEND()));
  rig.x[1] = 1;
  rig.pulses = On(1, 7);
  ASSERT_TRUE(rig.cycles(1));  // the first scan starts the measurement
  EXPECT_EQ(Words(rig), (std::array<unsigned short, 3>{0, 0, 0}));
  EXPECT_EQ(rig.engine().env().capture_mask, 0x02);
  for (unsigned short left = 90; left >= 10; left -= 10) {
    ASSERT_TRUE(rig.cycles(1));
    EXPECT_EQ(rig.engine().scan_ms, 10u);
    EXPECT_EQ(Words(rig), (std::array<unsigned short, 3>{
                              0, static_cast<unsigned short>((100 - left) / 10 * 7), left}));
  }
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(Words(rig), (std::array<unsigned short, 3>{70, 0, 0}));
  rig.pulses = On(1, 3);
  ASSERT_TRUE(rig.cycles(10));
  EXPECT_EQ(Words(rig), (std::array<unsigned short, 3>{30, 0, 0}));
  // Cycles without pulses count only the instruction's share.
  rig.pulses = kNoPulses;
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(Words(rig), (std::array<unsigned short, 3>{30, 0, 91}));
}

// A measurement of the same input stops with its rung and releases the
// input; a measurement with window 0 keeps all three words at 0.
TEST(SpeedMeasurement, WindowZeroKeepsTheWordsAtZeroAndTheRungReleasesTheInput) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 1).MOV(K(5), D(10)).MOV(K(5), D(11)).MOV(K(5), D(12));
  b.LD(Area::X, kX10).ext(SPD, {X(2), K(0), D(10)});
  ASSERT_TRUE(rig.start(b.FEND()));
  rig.x[2] = rig.x[kX10] = 1;
  rig.pulses = On(2, 9);
  ASSERT_TRUE(rig.cycles(5));
  EXPECT_EQ(Words(rig, 10), (std::array<unsigned short, 3>{0, 0, 0}));
  EXPECT_EQ(rig.engine().env().capture_mask, 0x04);
  rig.x[kX10] = 0;
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.engine().env().capture_mask, 0);
}

// A scan measured as 0 ms (here: the clock stands still) adds nothing to
// the window, so the pulse cycles alone complete it.
TEST(SpeedMeasurement, ScansOfZeroMsDoNotWrapTheWindow) {
  HighSpeedRig rig;
  ASSERT_TRUE(rig.start(SpdProgram(0, 4).FEND()));
  rig.freezeClock();
  rig.x[0] = 1;
  rig.pulses = On(0, 2);
  ASSERT_TRUE(rig.cycles(2));
  EXPECT_EQ(rig.engine().scan_ms, 0u);
  EXPECT_EQ(Words(rig), (std::array<unsigned short, 3>{0, 2, 3}));
  ASSERT_TRUE(rig.cycles(3));
  EXPECT_EQ(Words(rig), (std::array<unsigned short, 3>{8, 0, 4}));
}

// The three result words must lie inside one area; a measurement whose
// words do not is never started.
TEST(SpeedMeasurement, ResultWordsOutsideTheAreaAreRefused) {
  HighSpeedRig rig;
  const auto last = static_cast<std::uint16_t>(rig.elems().D_RANG() - 2);
  ASSERT_TRUE(rig.start(SpdProgram(1, 100, 0, D(last)).FEND()));
  rig.x[1] = 1;
  rig.pulses = On(1, 7);
  ASSERT_TRUE(rig.cycles(3));
  EXPECT_EQ(rig.runError(), 65);
  EXPECT_EQ(rig.engine().env().capture_mask, 0);
  EXPECT_EQ(rig.elems().Get_D(last), 0);
}

// Indexed result words: D plus Z; V words of the running level.
TEST(SpeedMeasurement, ResultWordsMayBeIndexedOrLocal) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 1).MOV(K(20), Z(3));
  b.LD(Area::SM, 0).ext(SPD, {X(4), K(3), DZ(100, 3)});
  b.LD(Area::SM, 0).ext(SPD, {X(5), K(3), V(10)}).ext(MOV, {V(10), D(50)});
  ASSERT_TRUE(rig.start(b.FEND()));
  rig.x[4] = rig.x[5] = 1;
  rig.pulses = {0, 0, 0, 0, 4, 6};
  ASSERT_TRUE(rig.cycles(4));
  EXPECT_EQ(rig.elems().Get_D(120), 12);
  EXPECT_EQ(rig.elems().Get_D(50), 18);
  EXPECT_EQ(rig.runError(), 0);
}

// --- End to end, on the real clock ---------------------------------------------

// The host reports, as the controller picture does for a high-speed input,
// the last scan time times the input's speed in kHz, while the engine runs
// on the real clock. Scan times run from the end of one scan's wait to the
// end of the next, so the counter follows the controller's millisecond
// clock exactly, however the threads are scheduled; how that clock keeps to
// real time is the real-clock tests' concern.
TEST(HighSpeedRealClock, CounterCountsTheHostsPulseRate) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer's slowdown says nothing about the clock";
#endif
  using Clock = std::chrono::steady_clock;
  constexpr int kKhz = 20;
  constexpr auto kSpan = std::chrono::seconds(3);

  platform::PollEventLoop loop;
  platform::RealSleeper sleeper;
  QueryPtr query = LoadLayoutQuery();
  ScriptedHost host(loop, *query);
  ASSERT_TRUE(host.open(
      "RV30", "2416QXA",
      std::make_unique<CExecUCode>(std::make_unique<platform::MultimediaTimer>(), sleeper)));
  std::uint32_t last_scan_ms = 0;
  std::uint32_t counted = 0;
  // The controller's clock at the start of the scan whose output was seen
  // last: the end of its wait less its scan time.
  std::uint32_t scan_started = 0;
  host.setInputScript([&](stInputData& in) {
    in.x[0] = 1;
    in.pulses[0] = static_cast<std::int32_t>(last_scan_ms) * kKhz;
  });
  host.setOutputObserver([&](const stOutputData& out) {
    last_scan_ms = out.scan_ms;
    // The worker waits in this message: the element memory is still.
    counted = host.engine()->elems().Get_C_HCD32(0);
    scan_started = host.engine()->env().scan_start - out.scan_ms;
  });

  UcodeBuilder b;
  b.LD(Area::SM, 0);
  const std::vector<std::uint8_t> block = Hcnt(b, 236, 0x7FFFFFFF).FEND().block();
  stPLCFlash& flash = host.flash();
  ASSERT_TRUE(host.atNextInput(
      [&] { std::memcpy(flash.buffer[stPLCFlash::kUCode], block.data(), block.size()); }));
  host.requestRun();
  ASSERT_TRUE(host.runCycles(20));
  ASSERT_EQ(host.engine()->env().state(), EngineState::Run);

  const std::uint32_t first = counted;
  const std::uint32_t first_start = scan_started;
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < kSpan) ASSERT_TRUE(host.runCycles(5));
  const std::uint32_t last = counted;
  const std::uint32_t last_start = scan_started;
  const std::chrono::duration<double, std::milli> elapsed = Clock::now() - t0;
  host.close();

  // Each scan counts the pulses of the scan before it: between two scans'
  // counts lie exactly the milliseconds between their starts.
  const std::uint32_t clock_ms = last_start - first_start;
  const std::uint32_t got = last - first;
  std::printf(
      "high-speed input at %d kHz: %u pulses counted in %u ms of the controller's clock "
      "(%.1f ms of real time)\n",
      kKhz, got, clock_ms, elapsed.count());
  ::testing::Test::RecordProperty("counted", std::to_string(got));
  ::testing::Test::RecordProperty("clock_ms", std::to_string(clock_ms));
  EXPECT_EQ(got, kKhz * clock_ms);
  // The clock ran: a loose bound that only a stopped clock misses.
  EXPECT_GT(clock_ms, static_cast<std::uint32_t>(elapsed.count() / 2));
}

// --- Seed program of the compiled-program fuzz target ------------------------

// Counters of every kind with constant, negative, lowest and D-word presets
// behind their inputs, SPD with a window from a constant and from an
// indexed and a plain D word, and a counter reset.
std::vector<std::uint8_t> HighSpeedCountersSeed() {
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  Hcnt(b, 236, 100);
  b.LD(Area::X, 1);
  Hcnt(b, 244, 50);
  b.LD(Area::X, 2);
  Hcnt(b, 251, -100);
  b.LD(Area::X, 3).ext(HCNT, {HighSpeedCounter(253), D(10).Wide()});
  b.LD(Area::X, 4);
  Hcnt(b, 248, std::numeric_limits<std::int32_t>::min());
  b.LD(Area::SM, 1).MOV(K(7990), Z(2));
  b.LD(Area::SM, 0).ext(SPD, {X(1), K(100), D(0)});
  b.ext(SPD, {X(4), K(0), DZ(5, 2)}).ext(SPD, {X(5), D(20), V(60)});
  b.LD(Area::X, 5).ext(RSTCA, {Counter(236)});
  return b.FEND().block();
}
const SeedRegistration kHighSpeedCountersSeed{{"high_speed_counters", HighSpeedCountersSeed}};

}  // namespace
}  // namespace engine_test::high_speed_counters_test
