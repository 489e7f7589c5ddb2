// The pulse outputs on Y0 and Y1: PLSY, PLSR, PWM and PLS, timed on the
// manual clock, with their busy relays, stop requests and the time chart's
// view of the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../corpus_seed.h"
#include "high_speed_rig.h"
#include "tarvex/special_elements.h"

namespace engine_test::pulse_outputs_test {
namespace {

using namespace opcode;
using namespace hs_opcode;

constexpr unsigned kX10 = 8;  // input X10, the ninth
constexpr unsigned kSmStopY0 = special_elements::SM_PULSE_STOP_REQUEST;
constexpr unsigned kSmBusyY0 = special_elements::SM_PULSE_BUSY;
constexpr unsigned kSmBusyY1 = special_elements::SM_PULSE_BUSY + 1;

UcodeBuilder& Plsy(UcodeBuilder& b, Operand f, std::uint32_t count, std::uint16_t y) {
  return b.ext(PLSY, {f.Wide(), K32(count), Y(y)});
}
UcodeBuilder& Plsr(UcodeBuilder& b, std::uint16_t f, std::uint32_t count, std::uint16_t ramp,
                   std::uint16_t y) {
  return b.ext(PLSR, {K(f), K32(count), K(ramp), Y(y)});
}
UcodeBuilder& Pwm(UcodeBuilder& b, std::uint16_t width, std::uint16_t cycle, std::uint16_t y) {
  return b.ext(PWM, {K(width), K(cycle), Y(y)});
}
// Constant scans of `ms` from the first scan on.
UcodeBuilder& ConstantScan(UcodeBuilder& b, std::uint16_t ms) {
  return b.LD(Area::SM, 0).SET(Area::SM, 8).MOV(K(ms), SD(33));
}

// The time chart's samples of Y0 and Y1, taken at the end of every cycle.
class ChartSamples {
 public:
  explicit ChartSamples(HighSpeedRig& rig) {
    rig.host().setOutputRequest([this](stOutputData& out) {
      out.samples = {&y0, &y1};
      out.take_samples = true;
    });
  }
  SampleRecord y0{(2u << 16) | 0, 9};
  SampleRecord y1{(2u << 16) | 1, 9};
};

const pto_str& Record(HighSpeedRig& rig, unsigned n) {
  return rig.engine().env().pulse_outputs.pto[n];
}

// A train shorter than a second gets 0 ms: the first execution starts it,
// the second ends it, the third clears the busy relay. The time chart shows
// the output as 2 while the train runs, whatever its bit.
TEST(PulseOutputs, PlsyShorterThanASecondEndsAtTheNextExecution) {
  HighSpeedRig rig;
  ChartSamples chart(rig);
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  ASSERT_TRUE(rig.start(Plsy(b, K32(1000), 500, 0).FEND()));
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 1);
  EXPECT_EQ(Record(rig, 0).remaining, 0);
  EXPECT_EQ(chart.y0.value, 2u);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 1);
  EXPECT_EQ(Record(rig, 0).phase, pto_str::kDone);
  EXPECT_EQ(chart.y0.value, 0u);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 0);
  EXPECT_EQ(rig.elems().Get_Y(0), 0);
  EXPECT_EQ(rig.runError(), 0);
}

TEST(PulseOutputs, PlsyRunsItsWholeSecondsWhateverItsFrequencyBecomes) {
  HighSpeedRig rig;
  ChartSamples chart(rig);
  UcodeBuilder b;
  ConstantScan(b, 10);
  b.LD(Area::SM, 1).ext(DMOV, {K32(1000), D(0).Wide()});
  b.LD(Area::X, kX10).ext(DMOV, {K32(2000), D(0).Wide()});
  b.LD(Area::SM, 0);
  ASSERT_TRUE(rig.start(Plsy(b, D(0), 5000, 1).FEND()));
  ASSERT_TRUE(rig.cycles(100));
  EXPECT_EQ(Record(rig, 1).remaining, 5000 - 99 * 10);
  EXPECT_EQ(chart.y1.value, 2u);
  rig.x[kX10] = 1;  // a new frequency from now on
  ASSERT_TRUE(rig.cycles(400));
  EXPECT_EQ(Record(rig, 1).freq, 2000u);
  EXPECT_EQ(Record(rig, 1).phase, pto_str::kRunning);
  EXPECT_EQ(chart.y1.value, 2u);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY1), 1);
  // The 500th countdown reaches 5000 ms; the next execution ends the train.
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(Record(rig, 1).phase, pto_str::kDone);
  EXPECT_EQ(chart.y1.value, 0u);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY1), 1);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY1), 0);
  EXPECT_EQ(rig.runError(), 0);
}

// A running PLSY stops at the next execution, with Y0 and its busy relay
// cleared, when the stop request SM80 comes on, and when its frequency
// becomes 0 or passes 100 kHz (the latter a run error).
TEST(PulseOutputs, RunningPlsyStopsOnTheStopRequestOrABadFrequency) {
  struct Case {
    const char* name;
    unsigned input;  // turned on once the train runs
    std::uint16_t error;
  };
  const Case cases[] = {{"StopRequest", kX10, 0},
                        {"FrequencyZero", kX10 + 1, 0},
                        {"FrequencyAbove100kHz", kX10 + 2, 64}};
  for (const Case& c : cases) {
    HighSpeedRig rig;
    UcodeBuilder b;
    b.LD(Area::SM, 1).SET(Area::Y, 0).ext(DMOV, {K32(1000), D(0).Wide()});
    b.LD(Area::X, kX10).OUT(Area::SM, kSmStopY0);
    b.LD(Area::X, kX10 + 1).ext(DMOV, {K32(0), D(0).Wide()});
    b.LD(Area::X, kX10 + 2).ext(DMOV, {K32(100001), D(0).Wide()});
    b.LD(Area::SM, 0);
    ASSERT_TRUE(rig.start(Plsy(b, D(0), 5000, 0).FEND()));
    ASSERT_TRUE(rig.cycles(3));
    EXPECT_EQ(Record(rig, 0).state, pto_str::kPlsyOrPls) << c.name;
    EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 1) << c.name;
    EXPECT_EQ(rig.elems().Get_Y(0), 1) << c.name;
    rig.x[c.input] = 1;
    ASSERT_TRUE(rig.cycles(1));
    EXPECT_EQ(Record(rig, 0).state, pto_str::kIdle) << c.name;
    EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 0) << c.name;
    EXPECT_EQ(rig.elems().Get_Y(0), 0) << c.name;
    EXPECT_EQ(rig.runError(), c.error) << c.name;
  }
}

// PLSR's corrections of frequency, pulse budget and ramp, and the time it
// then runs: both ramps plus the whole seconds of the pulses they leave.
struct PlsrCase {
  std::string name;
  std::uint16_t f;
  std::uint32_t count;
  std::uint16_t ramp;
  std::uint32_t f_used;
  std::uint16_t ramp_used;
  std::int64_t remaining;
  std::uint16_t sd20;
};

class PlsrTest : public ::testing::TestWithParam<PlsrCase> {};

TEST_P(PlsrTest, CorrectsItsParametersAndTimesTheTrain) {
  const PlsrCase& c = GetParam();
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  ASSERT_TRUE(rig.start(Plsr(b, c.f, c.count, c.ramp, 1).FEND()));
  ASSERT_TRUE(rig.cycles(1));
  const pto_str& pto = Record(rig, 1);
  EXPECT_EQ(pto.state, pto_str::kPlsr);
  EXPECT_EQ(pto.freq, c.f_used);
  EXPECT_EQ(pto.ramp_ms, c.ramp_used);
  EXPECT_EQ(pto.remaining, c.remaining);
  EXPECT_EQ(rig.elems().Get_SD(20), c.sd20);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY1), 1);
}

INSTANTIATE_TEST_SUITE_P(
    PulseOutputs, PlsrTest,
    ::testing::Values(PlsrCase{"NothingToCorrect", 1000, 10000, 100, 1000, 100, 9200, 0},
                      // P = 40 is raised to 100000; 0.00005 as a single gives 4, not 5.
                      PlsrCase{"BudgetRaisedRampShortened", 20, 1000, 2, 20000, 4, 8, 77},
                      PlsrCase{"FrequencyCutTo20kHz", 25000, 100000, 100, 20000, 100, 4200, 64},
                      PlsrCase{"ShortRampLengthened", 5000, 1000, 10, 2000, 50, 100, 77},
                      // The budget is cut to 909 pulses per pulse; the ramps then take
                      // more pulses than the train has, and the train lasts its ramps.
                      PlsrCase{"RampsLongerThanTheTrain", 20000, 110000, 10000, 20000, 10000, 20000,
                               77}),
    [](const ::testing::TestParamInfo<PlsrCase>& info) { return info.param.name; });

TEST(PulseOutputs, PlsrEndsAfterItsTime) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  ASSERT_TRUE(rig.start(Plsr(b, 1000, 10000, 100, 0).FEND()));
  ASSERT_TRUE(rig.cycles(9201));  // the start, then 9200 scans of 1 ms
  EXPECT_EQ(Record(rig, 0).phase, pto_str::kDone);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 1);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 0);
}

TEST(PulseOutputs, PlsrRefusesWhatItCannotCorrect) {
  const std::vector<std::pair<std::uint32_t, std::uint16_t>> cases = {
      {10000, 10001},  // ramp above 10 s
      {109, 100},      // too few pulses
      {2362469, 100},  // 909 times the count passes 2^31 - 1
  };
  for (const auto& [count, ramp] : cases) {
    HighSpeedRig rig;
    UcodeBuilder b;
    b.LD(Area::SM, 0);
    ASSERT_TRUE(rig.start(Plsr(b, 1000, count, ramp, 0).FEND()));
    ASSERT_TRUE(rig.cycles(2));
    EXPECT_EQ(rig.runError(), 64) << count;
    EXPECT_EQ(Record(rig, 0).state, pto_str::kIdle) << count;
    EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 0) << count;
  }
}

// A PWM runs until it is stopped: by its rung, or by the stop request SM80.
TEST(PulseOutputs, PwmRunsUntilItsRungOrTheStopRequestEndsIt) {
  HighSpeedRig rig;
  ChartSamples chart(rig);
  UcodeBuilder b;
  b.LD(Area::X, kX10).OUT(Area::SM, kSmStopY0);
  b.LD(Area::X, kX10 + 1);
  Pwm(b, 0, 100, 0);
  b.LD(Area::X, kX10 + 2);
  Pwm(b, 50, 400, 1);
  ASSERT_TRUE(rig.start(b.FEND()));
  rig.x[kX10 + 1] = rig.x[kX10 + 2] = 1;
  ASSERT_TRUE(rig.cycles(3));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 1);
  EXPECT_EQ(rig.elems().Get_Y(0), 0);  // width 0
  EXPECT_EQ(chart.y0.value, 2u);
  EXPECT_EQ(Record(rig, 0).phase, pto_str::kRunning);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY1), 1);
  EXPECT_EQ(rig.elems().Get_Y(1), 1);
  EXPECT_EQ(Record(rig, 1).phase, pto_str::kRunningLong);  // a cycle above 349

  rig.x[kX10 + 2] = 0;  // the rung of Y1
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY1), 0);
  EXPECT_EQ(rig.elems().Get_Y(1), 0);
  EXPECT_EQ(Record(rig, 1).state, pto_str::kIdle);

  rig.x[kX10] = 1;  // SM80
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 0);
  EXPECT_EQ(Record(rig, 0).state, pto_str::kIdle);
  EXPECT_EQ(chart.y0.value, 0u);
  EXPECT_EQ(rig.runError(), 0);
}

TEST(PulseOutputs, PwmRefusesAWidthBeyondItsCycle) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  ASSERT_TRUE(rig.start(Pwm(b, 100, 50, 0).FEND()));
  ASSERT_TRUE(rig.cycles(2));
  EXPECT_EQ(rig.runError(), 64);
  EXPECT_EQ(Record(rig, 0).state, pto_str::kIdle);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 0);
}

// A width equal to the cycle is a duty of 100 %: the output stays on, with
// no run error.
TEST(PulseOutputs, PwmWithItsWidthEqualToItsCycleKeepsTheOutputOn) {
  HighSpeedRig rig;
  ChartSamples chart(rig);
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  ASSERT_TRUE(rig.start(Pwm(b, 100, 100, 0).FEND()));
  ASSERT_TRUE(rig.cycles(250));
  EXPECT_EQ(rig.runError(), 0);
  EXPECT_EQ(Record(rig, 0).state, pto_str::kPwm);
  EXPECT_EQ(Record(rig, 0).phase, pto_str::kRunning);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 1);
  EXPECT_EQ(rig.elems().Get_Y(0), 1);
  EXPECT_EQ(chart.y0.value, 2u);
}

// The instruction that started a function owns the output: every other
// pulse instruction on it does nothing, and the stop request SM80 of one
// output leaves the other output's train running.
TEST(PulseOutputs, AnOutputBelongsToTheInstructionThatStartedIt) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::X, kX10).OUT(Area::SM, kSmStopY0);
  b.LD(Area::SM, 0);
  Pwm(b, 50, 100, 0);
  Plsy(b, K32(1000), 5000, 0);
  b.ext(PLS, {K(0), K(1), Y(0)});
  Plsr(b, 1000, 10000, 100, 0);
  Plsy(b, K32(1000), 5000, 1);
  ASSERT_TRUE(rig.start(b.FEND()));
  ASSERT_TRUE(rig.cycles(3));
  EXPECT_EQ(Record(rig, 0).state, pto_str::kPwm);
  EXPECT_EQ(Record(rig, 1).state, pto_str::kPlsyOrPls);
  EXPECT_EQ(rig.runError(), 0);

  rig.x[kX10] = 1;  // SM80 stops the PWM; Y1's train goes on
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(Record(rig, 0).state, pto_str::kIdle);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 0);
  EXPECT_EQ(Record(rig, 1).state, pto_str::kPlsyOrPls);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY1), 1);
}

// A PLS profile: rows of frequency and pulse count, then the highest and
// lowest frequency and the acceleration and deceleration times.
UcodeBuilder PlsTable(std::uint16_t rows_at) {
  UcodeBuilder b;
  b.LD(Area::SM, 1);
  const auto at = [&](unsigned offset) { return D(static_cast<std::uint16_t>(rows_at + offset)); };
  b.ext(DMOV, {K32(1000), at(0).Wide()}).ext(DMOV, {K32(500), at(2).Wide()});
  b.ext(DMOV, {K32(2000), at(4).Wide()}).ext(DMOV, {K32(4000), at(6).Wide()});
  b.ext(DMOV, {K32(5000), at(8).Wide()}).MOV(K(100), at(10)).MOV(K(30), at(11));
  b.MOV(K(40), at(12));
  return b;
}

TEST(PulseOutputs, PlsTimesItsRowsAndKeepsTheParameterRegistersInRange) {
  HighSpeedRig rig;
  UcodeBuilder b = PlsTable(100);
  b.MOV(K(10), SD(87)).ext(DMOV, {K32(20000), SD(85).Wide()});
  b.LD(Area::SM, 0).ext(PLS, {K(100), K(2), Y(1)});
  ASSERT_TRUE(rig.start(b.FEND()));
  ASSERT_TRUE(rig.cycles(1));
  // (500 / 1000 Hz + 30 ms) + (4000 / 2000 Hz + 30 ms) + 40 ms, less the
  // last scan's 1 ms counted off at once.
  EXPECT_EQ(Record(rig, 1).remaining, 2599);
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY1), 1);
  EXPECT_EQ(rig.elems().Get_SD(87), 50);
  EXPECT_EQ(rig.elems().Get_SD(84), 2000);  // a tenth of 20000
  ASSERT_TRUE(rig.cycles(2599));
  EXPECT_EQ(Record(rig, 1).phase, pto_str::kDone);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY1), 0);
  EXPECT_EQ(rig.runError(), 0);
}

TEST(PulseOutputs, PlsRefusesRowsOutsideItsLimitsAndTablesOutsideD) {
  {
    HighSpeedRig rig;
    UcodeBuilder b = PlsTable(0);
    b.MOV(K(1500), D(10));  // lowest above the first row's 1000
    b.LD(Area::SM, 0).ext(PLS, {K(0), K(2), Y(0)});
    ASSERT_TRUE(rig.start(b.FEND()));
    ASSERT_TRUE(rig.cycles(2));
    EXPECT_EQ(rig.runError(), 64);
    EXPECT_EQ(Record(rig, 0).state, pto_str::kIdle);
  }
  {
    HighSpeedRig rig;
    const auto base = static_cast<std::uint16_t>(rig.elems().D_RANG() - 8);
    UcodeBuilder b;
    b.LD(Area::SM, 0).ext(PLS, {K(base), K(1), Y(0)});  // 9 words needed
    ASSERT_TRUE(rig.start(b.FEND()));
    ASSERT_TRUE(rig.cycles(2));
    EXPECT_EQ(rig.runError(), 65);
    EXPECT_EQ(Record(rig, 0).state, pto_str::kIdle);
  }
}

// A PLS started inside a subroutine stops when its CALL's rung goes off.
TEST(PulseOutputs, PlsInASubroutineStopsWithItsCall) {
  HighSpeedRig rig;
  UcodeBuilder b = PlsTable(0);
  b.LD(Area::X, kX10).CALL(0).FEND();
  b.SBR(0).LD(Area::SM, 0).ext(PLS, {K(0), K(2), Y(0)}).SRET();
  ASSERT_TRUE(rig.start(b));
  rig.x[kX10] = 1;
  ASSERT_TRUE(rig.cycles(3));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 1);
  rig.x[kX10] = 0;
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 0);
  EXPECT_EQ(Record(rig, 0).state, pto_str::kIdle);
  EXPECT_EQ(rig.runError(), 0);
}

// RUN-to-STOP drops a running train without touching its busy relay; the
// next change to RUN clears the relay.
TEST(PulseOutputs, RunToStopDropsTheTrains) {
  HighSpeedRig rig;
  UcodeBuilder b;
  b.LD(Area::SM, 0);
  ASSERT_TRUE(rig.start(Plsy(b, K32(1000), 5000, 0).FEND()));
  ASSERT_TRUE(rig.cycles(2));
  rig.requestStop();
  ASSERT_TRUE(rig.cycles(2));
  EXPECT_EQ(rig.state(), EngineState::Stop);
  EXPECT_EQ(Record(rig, 0).state, pto_str::kIdle);
  EXPECT_FALSE(rig.engine().env().pulse_outputs.pto[0].busy());
  EXPECT_EQ(rig.elems().Get_SM(kSmBusyY0), 1);
}

// --- Seed program of the compiled-program fuzz target ------------------------

// Every pulse output behind its input: PLSY, PLSR, PWM with its stop relay,
// PLS profiles from the D words and beyond them, and a PLS in a subroutine.
std::vector<std::uint8_t> PulseOutputsSeed() {
  UcodeBuilder b;
  b.LD(Area::X, 0);
  Plsy(b, K32(1000), 500, 0);
  b.LD(Area::X, 1);
  Plsr(b, 20, 1000, 2, 1);
  b.LD(Area::X, 2);
  Pwm(b, 50, 400, 0);
  b.LD(Area::X, 3).OUT(Area::SM, kSmStopY0);
  b.LD(Area::SM, 1).ext(DMOV, {K32(1000), D(100).Wide()}).ext(DMOV, {K32(500), D(102).Wide()});
  b.ext(DMOV, {K32(5000), D(104).Wide()}).MOV(K(100), D(106)).MOV(K(30), D(107)).MOV(K(40), D(108));
  b.LD(Area::X, 4).ext(PLS, {K(100), K(1), Y(1)});
  b.LD(Area::X, 5).ext(PLS, {K(7996), D(0), Y(0)});
  b.LD(Area::X, 6).CALL(0);
  b.FEND();
  b.SBR(0).LD(Area::SM, 0).ext(PLS, {K(100), K(1), Y(0)}).SRET();
  return b.block();
}
const SeedRegistration kPulseOutputsSeed{{"pulse_outputs", PulseOutputsSeed}};

}  // namespace
}  // namespace engine_test::pulse_outputs_test
