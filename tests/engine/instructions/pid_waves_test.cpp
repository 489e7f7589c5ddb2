// The PID controller and the wave generators run in whole programs: PID
// samples worked out by hand from the controller's equations, its sampling
// time and start-up samples, its parameter checks; RAMP, HACKLE and
// TRIANGLE sequences over several scans and their restart rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../corpus_seed.h"
#include "../program_rig.h"
#include "../ucode_builder.h"
#include "tarvex/special_elements.h"

namespace engine_test::pid_waves_test {
namespace {

// M1899 stays 0: LDI turns the power flow on, LD turns it off.
constexpr std::uint16_t kOff = 1899;
using special_elements::SM_CARRY;

std::uint16_t W(int v) { return static_cast<std::uint16_t>(v); }
int Signed(std::uint16_t v) { return static_cast<std::int16_t>(v); }
Operand M(std::uint16_t n) { return Op(kind::M, 0, n); }

namespace op {
inline constexpr std::uint16_t PID = 0xF0C5, RAMP = 0xF108, HACKLE = 0xF109, TRIANGLE = 0xF10A;
}  // namespace op

// --- PID -------------------------------------------------------------------------

// SV in D300, PV in D301, the output in D302, the block at D400-D419.
constexpr std::uint16_t kSv = 300, kPv = 301, kMv = 302, kBlock = 400;

// The block's words 0-18 as the program sets them (words 7 and 8 aside).
struct PidParams {
  int ts = 100, control = 0, alpha = 0, kp = 100, ti = 1000, kd = 0, td = 0;
  int start_up = 85, x2 = 900, x1 = 900, d1 = 0, e1 = 0, mv1 = 500;
  int input_up = 0, input_down = 0, output_up = 0, output_down = 0;

  std::array<int, 19> words() const {
    return {ts, control, alpha, kp, ti,  kd,       td,         0,         0,          start_up,
            x2, x1,      d1,    e1, mv1, input_up, input_down, output_up, output_down};
  }
};

struct PidResult {
  int mv, start_up, x, d, e, alarms;
  int limited = 0;  // SM181
};

struct PidCase {
  std::string name;
  int sv, pv;
  PidParams params;
  PidResult expected;
};

// A program whose PID runs while M10 is on; the test fills the block and
// lets one scan run with the last sample long enough ago.
class PidSample : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.opened());
    UcodeBuilder b;
    b.LD(Area::M16, 10).ext(op::PID, {D(kSv), D(kPv), D(kBlock), D(kMv)});
    ASSERT_TRUE(rig.load(b.FEND().block()));
    ASSERT_TRUE(rig.run(1));
  }

  // One scan with the PID on; `due` puts the last sample 30 s back.
  void Sample(int sv, int pv, const PidParams& p, bool due = true) {
    ASSERT_TRUE(rig.beforeNextCycle([&] {
      CPLCElems& e = rig.elems();
      e.Set_D(kSv, W(sv));
      e.Set_D(kPv, W(pv));
      e.Set_D(kMv, 1234);
      const std::array<int, 19> words = p.words();
      for (unsigned i = 0; i < words.size(); ++i) e.Set_D(kBlock + i, W(words[i]));
      e.Set_D(kBlock + 19, 77);
      stamp_ = rig.engine().env().ms_counter.load();
      const std::uint32_t last = due ? stamp_ - 30000 : stamp_;
      e.Set_D(kBlock + 7, W(last >> 16));
      e.Set_D(kBlock + 8, W(last));
      e.Set_SM(SM_CARRY, 1);
      e.Set_M(10, 1);
    }));
  }
  int word(unsigned n) { return Signed(rig.elems().Get_D(kBlock + n)); }
  std::uint32_t stamp() {
    return std::uint32_t{rig.elems().Get_D(kBlock + 7)} << 16 | rig.elems().Get_D(kBlock + 8);
  }

  ProgramRig rig;
  std::uint32_t stamp_ = 0;  // ms_counter just before the scan
};

class PidSampleTest : public PidSample, public ::testing::WithParamInterface<PidCase> {};

TEST_P(PidSampleTest, OneSampleWritesTheOutputAndTheHistory) {
  const PidCase& c = GetParam();
  Sample(c.sv, c.pv, c.params);
  EXPECT_EQ(rig.runError(), 0);
  const PidResult& r = c.expected;
  EXPECT_EQ(Signed(rig.elems().Get_D(kMv)), r.mv);
  EXPECT_EQ(word(9), r.start_up);
  EXPECT_EQ(word(10), c.params.x1);  // the history moves on by one
  EXPECT_EQ(word(11), r.x);
  EXPECT_EQ(word(12), r.d);
  EXPECT_EQ(word(13), r.e);
  EXPECT_EQ(word(14), r.mv);
  EXPECT_EQ(word(19), r.alarms);
  EXPECT_EQ(rig.elems().Get_SM(SM_CARRY), r.limited);
  EXPECT_GE(stamp(), stamp_);
  EXPECT_LE(stamp(), stamp_ + 2);
}

// Worked out from the equations. With the defaults (Ts 100, Kp 100 %,
// Ti 1000, no derivative, SV 1000, PV 900, last output 500) the forward
// error is e = 900 - 1000 = -100 and the output changes by
// 100 x (-100 x 100 / 1000 + 100 x (e - e(n-1))) / 10000
//   = 100 x (-10 - 10000) / 10000 = -100 (from -100.1).
INSTANTIATE_TEST_SUITE_P(
    Pid, PidSampleTest,
    ::testing::Values(
        PidCase{"ForwardAction", 1000, 900, {}, {400, 85, 900, 0, -100, 0}},
        PidCase{"ReverseAction", 1000, 900, {.control = 1}, {600, 85, 900, 0, 100, 0}},
        // den = 50 x 20 + 10 x 100 = 2000;
        // D = 100 x 20 x (900 - 2 x 850 + 700) / 2000 + 40 x 50 x 20 / 2000 = -100 + 20;
        // change = 100 x (-10 + 100 x (-100 + 90 - 80)) / 10000 = -90 (from -90.1).
        PidCase{"ForwardWithDerivative",
                1000,
                900,
                {.kd = 50, .td = 20, .x2 = 700, .x1 = 850, .d1 = 40, .e1 = -90},
                {410, 85, 900, -80, -100, 0}},
        // D = 100 x 20 x (2 x 850 - 700 - 900) / 2000 + 20 = 120;
        // change = 100 x (10 + 100 x (100 + 90 + 120)) / 10000 = 310.
        PidCase{"ReverseWithDerivative",
                1000,
                900,
                {.control = 1, .kd = 50, .td = 20, .x2 = 700, .x1 = 850, .d1 = 40, .e1 = -90},
                {810, 85, 900, 120, 100, 0}},
        // x = 1000 + (800 - 1000) x 50 / 100 = 900.
        PidCase{"FilteredInput", 1000, 1000, {.alpha = 50, .x1 = 800}, {400, 85, 900, 0, -100, 0}},
        // (999 - 1000) x 50 / 100 truncates to 0.
        PidCase{"FilterTruncatesTowardsZero",
                1000,
                1000,
                {.alpha = 50, .x1 = 999},
                {500, 85, 1000, 0, 0, 0}},
        // e = 2000: change = 100 x (200 + 200000) / 10000 = 2002, from 500 to 2502.
        PidCase{"OutputClampedAbove",
                0,
                2000,
                {.control = 0x20, .output_up = 1000},
                {1000, 85, 2000, 0, 2000, 0}},
        PidCase{"OutputClampedBelow",
                0,
                2000,
                {.control = 0x21, .output_up = 1000},
                {0, 85, 2000, 0, -2000, 0}},
        PidCase{"OutputIncreaseAlarm",
                0,
                2000,
                {.control = 0x04, .output_up = 100, .output_down = 100},
                {2502, 85, 2000, 0, 2000, 4}},
        PidCase{"OutputDecreaseAlarm",
                0,
                2000,
                {.control = 0x05, .output_up = 100, .output_down = 100},
                {-1502, 85, 2000, 0, -2000, 8}},
        // Both switches: neither alarms nor limits, and no check of the
        // two words.
        PidCase{"AlarmAndLimitTogether",
                0,
                2000,
                {.control = 0x24, .output_up = 100, .output_down = 200},
                {2502, 85, 2000, 0, 2000, 0}},
        PidCase{"InputIncreaseAlarm",
                1000,
                900,
                {.control = 0x02, .x1 = 800, .input_up = 50, .input_down = 50},
                {400, 85, 900, 0, -100, 1}},
        PidCase{"InputDecreaseAlarm",
                1000,
                900,
                {.control = 0x02, .x1 = 1000, .input_up = 50, .input_down = 50},
                {400, 85, 900, 0, -100, 2}},
        // Kp 1000 %: 1000 x (-10 - 10000) / 10000 = -1001 with the integral
        // part, -1000 without it (integral time 0).
        PidCase{"IntegralPart", 1000, 900, {.kp = 1000}, {-501, 85, 900, 0, -100, 0}},
        PidCase{"NoIntegralTime", 1000, 900, {.kp = 1000, .ti = 0}, {-500, 85, 900, 0, -100, 0}},
        // 32000 + 2002 does not fit into 16 bits.
        PidCase{"OutputLimitedTo16Bits", 0, 2000, {.mv1 = 32000}, {32767, 85, 2000, 0, 2000, 0, 1}},
        // e = 32767 - (-32768) = 65535 is limited in the block; the output
        // is computed from the whole error: 1 x (6553 + 6553500) / 10000.
        PidCase{"ErrorLimitedTo16Bits",
                -32768,
                32767,
                {.kp = 1, .x2 = 32767, .x1 = 32767, .mv1 = 0},
                {656, 85, 32767, 0, 32767, 0, 1}},
        // The products wrap in 32 bits: d(n-1) x KD x TD = 32767 x 3276700
        // = 107367628900 wraps to -6553500, / (3276700 + 10) gives -2.
        PidCase{"ProductsWrap",
                0,
                0,
                {.ts = 1,
                 .kp = 1,
                 .ti = 0,
                 .kd = 100,
                 .td = 32767,
                 .x2 = 0,
                 .x1 = 0,
                 .d1 = 32767,
                 .mv1 = 0},
                {0, 85, 0, -2, 0, 0}},
        // Start-up samples: 0 becomes 1, 1 becomes 85 (by 2), anything that
        // passes 2 becomes 0; each writes 0 as output, error and
        // derivative term.
        PidCase{"FirstStartUpSample", 1000, 900, {.start_up = 0}, {0, 1, 900, 0, 0, 0}},
        PidCase{"SecondStartUpSample", 1000, 900, {.start_up = 1}, {0, 85, 900, 0, 0, 0}},
        PidCase{"StartUpFromAnyOtherValue", 1000, 900, {.start_up = 5}, {0, 0, 900, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<PidCase>& info) { return info.param.name; });

// Before the sampling time has passed nothing is written.
TEST_F(PidSample, NothingBeforeTheSamplingTime) {
  Sample(1000, 900, {}, false);
  EXPECT_EQ(rig.runError(), 0);
  EXPECT_EQ(rig.elems().Get_D(kMv), 1234);
  EXPECT_EQ(word(14), 500);
  EXPECT_EQ(word(19), 77);
  EXPECT_EQ(rig.elems().Get_SM(SM_CARRY), 0);  // cleared by every execution
}

struct PidRefusal {
  std::string name;
  PidParams params;
};

class PidRefusalTest : public PidSample, public ::testing::WithParamInterface<PidRefusal> {};

// A parameter out of range is run error 64, and nothing is written, not
// even SM181.
TEST_P(PidRefusalTest, RefusesTheBlock) {
  Sample(1000, 900, GetParam().params);
  EXPECT_EQ(rig.runError(), 64);
  EXPECT_EQ(rig.elems().Get_D(kMv), 1234);
  EXPECT_EQ(word(9), GetParam().params.start_up);
  EXPECT_EQ(word(19), 77);
  EXPECT_EQ(rig.elems().Get_SM(SM_CARRY), 1);
  EXPECT_EQ(rig.state(), EngineState::Run);
}

INSTANTIATE_TEST_SUITE_P(
    Pid, PidRefusalTest,
    ::testing::Values(PidRefusal{"NoSamplingTime", {.ts = 0}},
                      PidRefusal{"FilterOf100", {.alpha = 100}},
                      PidRefusal{"NegativeFilter", {.alpha = -1}}, PidRefusal{"NoGain", {.kp = 0}},
                      PidRefusal{"NegativeIntegralTime", {.ti = -1}},
                      PidRefusal{"DerivativeGainAbove100", {.kd = 101}},
                      PidRefusal{"NegativeDerivativeTime", {.td = -1}},
                      PidRefusal{"NegativeInputAlarm", {.control = 0x02, .input_down = -1}},
                      PidRefusal{"LimitsCrossed",
                                 {.control = 0x20, .output_up = 0, .output_down = 1}},
                      PidRefusal{"NegativeOutputAlarm", {.control = 0x04, .output_up = -1}}),
    [](const ::testing::TestParamInfo<PidRefusal>& info) { return info.param.name; });

// Executed in every 1 ms scan with a sampling time of 100 ms, a block that
// starts from 0 samples every 100 ms: two start-up samples that output 0,
// then the control.
TEST(PidSampling, EveryHundredMillisecondsAfterTwoStartUpSamples) {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).MOV(K(1000), D(kSv)).MOV(K(900), D(kPv));
  b.MOV(K(100), D(kBlock)).MOV(K(100), D(kBlock + 3)).MOV(K(1000), D(kBlock + 4));
  b.ext(op::PID, {D(kSv), D(kPv), D(kBlock), D(kMv)});
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  struct Seen {
    std::uint32_t stamp;
    int start_up, mv;
  };
  std::vector<Seen> samples;
  std::uint32_t last = 0;
  for (int i = 0; i < 450; ++i) {
    const std::uint32_t stamp =
        std::uint32_t{rig.elems().Get_D(kBlock + 7)} << 16 | rig.elems().Get_D(kBlock + 8);
    if (stamp != last) {
      samples.push_back(
          {stamp, Signed(rig.elems().Get_D(kBlock + 9)), Signed(rig.elems().Get_D(kMv))});
      last = stamp;
    }
    ASSERT_TRUE(rig.cycles(1));
  }
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_GE(samples[0].stamp, 100u);
  for (std::size_t i = 1; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].stamp - samples[i - 1].stamp, 100u);
  }
  EXPECT_EQ(samples[0].start_up, 1);
  EXPECT_EQ(samples[0].mv, 0);
  EXPECT_EQ(samples[1].start_up, 85);
  EXPECT_EQ(samples[1].mv, 0);
  // e = -100 against e(n-1) = 0: -100 (from -100.1); then e - e(n-1) = 0:
  // 100 x -10 / 10000 truncates to 0.
  EXPECT_EQ(samples[2].mv, -100);
  EXPECT_EQ(samples[3].mv, -100);
}

// --- Waves -------------------------------------------------------------------------

struct WaveCase {
  std::string name;
  std::uint16_t opcode;
  int s1, s2, n;
  std::vector<int> outputs;  // D0 after each scan
  std::vector<int> status;   // M50 after each scan
};

class WaveTest : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveTest, SequenceOverScans) {
  const WaveCase& c = GetParam();
  UcodeBuilder b;
  b.LDI(Area::M16, kOff)
      .ext(c.opcode, {K(W(c.s1)), K(W(c.s2)), D(0), K(W(c.n)), M(50)})
      .bytes({0x00, 0x07});
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  std::vector<int> outputs;
  std::vector<int> status;
  for (std::size_t i = 0; i < c.outputs.size(); ++i) {
    if (i > 0) {
      ASSERT_TRUE(rig.cycles(1));
    }
    outputs.push_back(Signed(rig.elems().Get_D(0)));
    status.push_back(rig.elems().Get_M(50));
  }
  EXPECT_EQ(outputs, c.outputs);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(rig.runError(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Waves, WaveTest,
    ::testing::Values(
        WaveCase{"Ramp", op::RAMP, 0, 100, 4, {0, 33, 67, 100, 100, 100}, {0, 0, 0, 1, 1, 1}},
        WaveCase{"RampDown", op::RAMP, 100, -100, 3, {100, 0, -100, -100}, {0, 0, 1, 1}},
        // -2.5 rounds away from zero.
        WaveCase{"RampHalvesAwayFromZero", op::RAMP, 0, -5, 3, {0, -3, -5}, {0, 0, 1}},
        WaveCase{"RampOneStep", op::RAMP, 10, 20, 1, {10, 20, 20}, {0, 1, 1}},
        WaveCase{"Hackle",
                 op::HACKLE,
                 0,
                 100,
                 4,
                 {0, 33, 67, 100, 0, 33, 67, 100, 0},
                 {0, 0, 0, 1, 0, 0, 0, 1, 0}},
        WaveCase{"HackleOneStep", op::HACKLE, 5, 9, 1, {5, 9, 5, 9}, {0, 1, 0, 1}},
        WaveCase{"Triangle",
                 op::TRIANGLE,
                 0,
                 90,
                 4,
                 {0, 30, 60, 90, 60, 30, 0, 30, 60, 90},
                 {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        WaveCase{"TriangleOneStep", op::TRIANGLE, -4, 4, 1, {-4, 4, -4, 4, -4}, {0, 0, 1, 0, 1}},
        // A first step that rounds to nothing does not restart the
        // segment: the wave goes on to the other end.
        WaveCase{"TriangleSmallSpan",
                 op::TRIANGLE,
                 0,
                 1,
                 4,
                 {0, 0, 1, 1, 0, 0, 1},
                 {0, 0, 0, 0, 1, 0, 0}},
        WaveCase{"StartEqualsEnd", op::TRIANGLE, 7, 7, 4, {7, 7, 7}, {1, 1, 1}}),
    [](const ::testing::TestParamInfo<WaveCase>& info) { return info.param.name; });

// A wave whose flow drops for one execution goes idle, clears its status
// and keeps its output; with the flow back it starts again from S1.
TEST(Waves, RestartAfterOneExecutionWithTheFlowOff) {
  for (const std::uint16_t opcode : {op::RAMP, op::HACKLE, op::TRIANGLE}) {
    UcodeBuilder b;
    b.LDI(Area::M16, 10)
        .ext(opcode, {K(0), K(90), D(0), K(4), M(50)})
        .bytes({0x00, 0x63});  // instance 99
    ProgramRig rig;
    ASSERT_TRUE(rig.opened());
    ASSERT_TRUE(rig.load(b.FEND().block()));
    ASSERT_TRUE(rig.run(4));  // 0, 30, 60, 90
    EXPECT_EQ(rig.elems().Get_D(0), 90) << opcode;
    EXPECT_EQ(rig.elems().Get_M(50), opcode == op::TRIANGLE ? 0 : 1) << opcode;
    ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_M(10, 1); }));
    EXPECT_EQ(rig.elems().Get_D(0), 90) << opcode;
    EXPECT_EQ(rig.elems().Get_M(50), 0) << opcode;
    ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_M(10, 0); }));
    EXPECT_EQ(rig.elems().Get_D(0), 0) << opcode;
    ASSERT_TRUE(rig.cycles(1));
    EXPECT_EQ(rig.elems().Get_D(0), 30) << opcode;
    EXPECT_EQ(rig.runError(), 0);
  }
}

// Two instances run side by side; an instance number of 100 or more and
// a step count below 1 are refused.
TEST(Waves, InstancesAndRefusals) {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).MOV(K(555), D(20)).MOV(K(555), D(30));
  b.ext(op::RAMP, {K(0), K(100), D(0), K(4), M(50)}).bytes({0x00, 0x01});
  b.ext(op::RAMP, {K(0), K(100), D(10), K(2), M(51)}).bytes({0x00, 0x02});
  b.ext(op::HACKLE, {K(0), K(100), D(20), K(4), M(52)}).bytes({0x00, 0x64});
  b.ext(op::TRIANGLE, {K(0), K(100), D(30), K(0), M(53)}).bytes({0x00, 0x03});
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(2));
  EXPECT_EQ(rig.elems().Get_D(0), 33);
  EXPECT_EQ(rig.elems().Get_D(10), 100);
  EXPECT_EQ(rig.elems().Get_D(20), 555);
  EXPECT_EQ(rig.elems().Get_D(30), 555);
  EXPECT_EQ(rig.elems().Get_SD(20), 64);
  EXPECT_EQ(rig.elems().Get_SD(21), 65);
  EXPECT_EQ(rig.state(), EngineState::Run);
}

// --- Seed program of the compiled-program fuzz target ------------------------

// PID with a full block, with its limits and with a block beyond the D
// words; each wave with its alarm relay and instance, one only on the first
// scan and one with its power flow off.
std::vector<std::uint8_t> PidWavesSeed() {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff);
  b.MOV(K(1000), D(kSv)).MOV(K(900), D(kPv));
  b.MOV(K(10), D(kBlock)).MOV(K(33), D(kBlock + 1)).MOV(K(30), D(kBlock + 2));
  b.MOV(K(100), D(kBlock + 3)).MOV(K(1000), D(kBlock + 4)).MOV(K(50), D(kBlock + 5));
  b.MOV(K(20), D(kBlock + 6)).MOV(K(1000), D(kBlock + 17));
  b.ext(op::PID, {D(kSv), D(kPv), D(kBlock), D(kMv)});
  b.MOV(K(1), D(420)).MOV(K(4), D(421)).MOV(K(0), D(423));
  b.ext(op::PID, {D(kSv), K(32767), D(420), D(303)});
  b.ext(op::PID, {D(kSv), D(kPv), D(7990), D(304)});
  const auto wave = [&](std::uint16_t opcode, int s1, int s2, Operand out, std::uint16_t n,
                        Operand alarm, std::uint8_t instance) {
    b.ext(opcode, {K(W(s1)), K(W(s2)), out, K(n), alarm}).bytes({0x00, instance});
  };
  wave(op::RAMP, 0, 100, D(10), 4, M(50), 0);
  wave(op::HACKLE, -100, 100, D(11), 3, M(51), 1);
  wave(op::TRIANGLE, 0, 90, D(12), 4, Op(kind::Y, 0, 2), 2);
  wave(op::TRIANGLE, 0, 1, D(13), 4, M(53), 99);
  wave(op::RAMP, 5, 5, D(14), 0, M(54), 100);
  b.LD(Area::SM, 1);
  wave(op::HACKLE, 0, 9, D(15), 0, M(55), 5);
  b.LD(Area::M16, kOff);
  wave(op::RAMP, 0, 100, D(10), 4, M(50), 0);
  return b.FEND().block();
}
const SeedRegistration kPidWavesSeed{{"pid_waves", PidWavesSeed, EngineState::Run, 65}};

}  // namespace
}  // namespace engine_test::pid_waves_test
