#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cycle/timer_bank.h"
#include "program_phases.h"
#include "ucode_builder.h"

namespace engine_test::timers_test {
namespace {

using namespace opcode;

constexpr int kAny = -1;
constexpr std::uint8_t kRunning = 0x01;

// A timer as a phase leaves it.
struct TimerSeen {
  unsigned n;
  int value;    // TV, as a signed 16-bit number
  int contact;  // T
  int running = kAny;
  int status = kAny;  // the whole tmr_status byte
};

struct TimerPhase {
  std::vector<unsigned> x_on;
  int cycles;
  std::vector<TimerSeen> seen;
  Command command = Command::kNone;
  std::uint16_t run_error = 0;
  int y0 = kAny;  // what the host saw of Y0 in the last cycle
};

// A program (FEND is added) and its phases; the controller turns to RUN
// with the first phase's inputs, so that the first phase's first cycle runs
// the first scan.
struct TimerCase {
  std::string name;
  std::function<UcodeBuilder()> program;
  std::vector<TimerPhase> phases;
};

class TimerTest : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerTest, PhasesLeaveTheTimersAsExpected) {
  const TimerCase& c = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(StartProgram(rig, c.program().FEND().block(), c.phases.front().x_on));
  const CExecEnv& env = rig.engine().env();
  for (std::size_t i = 0; i < c.phases.size(); ++i) {
    const TimerPhase& p = c.phases[i];
    ASSERT_TRUE(RunPhase(rig, p.x_on, p.command, p.cycles)) << "phase " << i;
    EXPECT_EQ(rig.runError(), p.run_error) << "phase " << i;
    for (const TimerSeen& t : p.seen) {
      const std::string where = "phase " + std::to_string(i) + ", T" + std::to_string(t.n);
      EXPECT_EQ(static_cast<std::int16_t>(rig.elems().Get_TV(t.n)), t.value) << where;
      EXPECT_EQ(rig.elems().Get_T(t.n), t.contact) << where;
      if (t.running != kAny) {
        EXPECT_EQ(env.tmr_status[t.n] & kRunning, t.running) << where;
      }
      if (t.status != kAny) {
        EXPECT_EQ(env.tmr_status[t.n], t.status) << where;
      }
    }
    if (p.y0 != kAny) {
      EXPECT_EQ(rig.y(0), p.y0) << "phase " << i;
    }
  }
}

UcodeBuilder OnX0() {
  UcodeBuilder b;
  b.LD(Area::X, 0);
  return b;
}

// M0 stays 0, so LDI M0 turns the power flow on.
UcodeBuilder& FlowOn(UcodeBuilder& b) { return b.LDI(Area::M, 0); }

std::uint16_t Neg(int v) { return static_cast<std::uint16_t>(v); }

INSTANTIATE_TEST_SUITE_P(
    Timers, TimerTest,
    ::testing::Values(
        // 100 ms: the value reaches the preset one second after the flow
        // came on, the contact follows at the next execution, and the flow
        // dropping clears both at once.
        TimerCase{"TonOn100msTimer",
                  [] { return OnX0().timer(TON, 5, K(10)); },
                  {{{0}, 1000, {{5, 9, 0, 1}}},
                   {{0}, 1, {{5, 10, 0}}},
                   {{0}, 1, {{5, 10, 1}}},
                   {{}, 1, {{5, 0, 0, 0}}}}},
        TimerCase{"TonWithPresetZero",
                  [] { return OnX0().timer(TON, 6, K(0)); },
                  {{{0}, 1, {{6, 0, 1, 1}}}}},
        // Scans of 25 ms (constant scan): the task pass sets the contact of
        // the 10 ms timer when its value reaches 3, though its instruction
        // saw 2.
        TimerCase{"TonOn10msTimerWithLongScans",
                  [] {
                    UcodeBuilder b;
                    b.LD(Area::SM, 1).SET(Area::SM, 8).MOV(K(25), SD(33));
                    return b.LD(Area::X, 0).timer(TON, 215, K(3));
                  },
                  {{{0}, 1, {{215, 2, 0, 1}}}, {{0}, 1, {{215, 5, 1, 1}}}}},
        // On hold no instruction runs: the 10 ms timer advances in the task
        // pass and the 1 ms timer with the tick; the 100 ms timer catches up
        // 1.25 s at its next execution, 12 counts, and drops the 50 ms left.
        TimerCase{
            "FastTimersRunOnHoldAndSlowOnesCatchUp",
            [] {
              return OnX0().timer(TON, 5, K(100)).timer(TON, 220, K(3)).timer(TON, 252, K(100));
            },
            {{{0}, 1, {{5, 0, 0, 1}, {220, 0, 0, 1}, {252, 0, 0, 1}}},
             {{0}, 1249, {{5, 0, 0, 1}, {220, 125, 1, 1}, {252, 1249, 1, 1}}, Command::kHold},
             {{0}, 1, {{5, 12, 0, 1}, {220, 125, 1}, {252, 1250, 1}}, Command::kStep1},
             {{0}, 50, {{5, 12, 0, 1}}, Command::kRun},
             {{0}, 50, {{5, 13, 0, 1}}}}},
        // 1 ms off-delay: the contact goes off 50 ticks after the flow
        // dropped, and the timer stops there. Y0 shows the contact as the
        // scan saw it before the instruction: the ticks are in from the
        // scan's start.
        TimerCase{"TofOn1msTimer",
                  [] {
                    UcodeBuilder b;
                    return b.LD(Area::T, 253).OUT(Area::Y, 0).LD(Area::X, 0).timer(TOF, 253, K(50));
                  },
                  {{{0}, 3, {{253, 0, 1, 0}}, Command::kNone, 0, 1},
                   {{}, 1, {{253, 0, 1, 1}}, Command::kNone, 0, 1},
                   {{}, 49, {{253, 49, 1, 1}}, Command::kNone, 0, 1},
                   {{}, 1, {{253, 50, 0, 0}}, Command::kNone, 0, 0},
                   {{}, 100, {{253, 50, 0, 0}}, Command::kNone, 0, 0},
                   {{0}, 1, {{253, 0, 1, 0}}, Command::kNone, 0, 0},
                   {{0}, 1, {{253, 0, 1, 0}}, Command::kNone, 0, 1}}},
        // 10 ms off-delay: counted from the last snapshot that saw the flow
        // on; the task pass clears the contact at the preset, the
        // instruction stops the timer.
        TimerCase{"TofOn10msTimer",
                  [] { return OnX0().timer(TOF, 230, K(5)); },
                  {{{0}, 2, {{230, 0, 1, 0}}},
                   {{}, 1, {{230, 0, 1, 1}}},
                   {{}, 47, {{230, 4, 1, 1}}},
                   {{}, 1, {{230, 5, 0, 1}}},
                   {{}, 1, {{230, 5, 0, 0}}}}},
        // TONR stops and keeps its value while the flow is off; only the
        // reset clears it.
        TimerCase{
            "TonrKeepsItsValue",
            [] { return OnX0().timer(TONR, 10, K(30)).LD(Area::X, 1).ext(RSTTA, {Timer(10)}); },
            {{{0}, 1501, {{10, 15, 0, 1}}},
             {{}, 1000, {{10, 15, 0, 0}}},
             {{0}, 1500, {{10, 29, 0, 1}}},
             {{0}, 1, {{10, 30, 0, 1}}},
             {{0}, 1, {{10, 30, 1, 1}}},
             {{0, 1}, 1, {{10, 0, 0, 0}}},
             {{0}, 1, {{10, 0, 0, 1}}}}},
        // One pulse of the preset's length; the value stays at its end until
        // the flow drops; the next rise starts the next pulse.
        TimerCase{"TmonPulseOn1msTimer",
                  [] { return OnX0().timer(TMON, 254, K(20)); },
                  {{{0}, 1, {{254, 0, 1, 1}}},
                   {{0}, 19, {{254, 19, 1, 1}}},
                   {{0}, 1, {{254, 20, 0, 0}}},
                   {{0}, 50, {{254, 20, 0, 0}}},
                   {{}, 1, {{254, 0, 0, 0}}},
                   {{0}, 1, {{254, 0, 1, 1}}}}},
        // On hold, where only the ticks act: the tick that finds T252 at
        // 32767 stops it and still advances T253.
        TimerCase{"A1msTimerStopsAtTheLimitAndTheOthersGoOn",
                  [] {
                    UcodeBuilder b;
                    b.LD(Area::SM, 1).MOV(K(32766), TV(252));
                    return FlowOn(b).timer(TON, 252, K(1)).timer(TON, 253, K(30000));
                  },
                  {{{}, 1, {{252, 32766, 1, 1}, {253, 0, 0, 1}}},
                   {{}, 1, {{252, 32767, 1, 1}, {253, 1, 0, 1}}, Command::kHold},
                   {{}, 1, {{252, 32767, 1, 0}, {253, 2, 0, 1}}},
                   {{}, 10, {{252, 32767, 1, 0}, {253, 12, 0, 1}}}}},
        // A value the program made negative is past the limit.
        TimerCase{"NegativeValueStops100msTimer",
                  [] {
                    UcodeBuilder b;
                    b.LD(Area::SM, 1).MOV(K(Neg(-5)), TV(7));
                    return FlowOn(b).timer(TON, 7, K(100));
                  },
                  {{{}, 1, {{7, 32767, 0, 0}}}, {{}, 1, {{7, 32767, 1, 0}}}}},
        // STOP stops every timer after taking in the last ticks; values
        // stay and no tick counts in STOP.
        TimerCase{"StopStopsTheTimers",
                  [] { return OnX0().timer(TON, 252, K(1000)); },
                  {{{0}, 10, {{252, 9, 0, 1}}}, {{0}, 3, {{252, 10, 0, 0}}, Command::kStop}}},
        // A preset that cannot be read leaves only the kind, and for TONR,
        // TOF and TMON the resolution.
        TimerCase{"PresetReadErrorKeepsTheKindOnly",
                  [] {
                    UcodeBuilder b;
                    return FlowOn(b)
                        .timer(TON, 30, D(9000))
                        .timer(TONR, 31, D(9000))
                        .timer(TOF, 32, D(9000))
                        .timer(TMON, 253, D(9000));
                  },
                  {{{},
                    1,
                    {{30, 0, 0, kAny, 0x08},
                     {31, 0, 0, kAny, 0x68},
                     {32, 0, 0, kAny, 0x70},
                     {253, 0, 0, kAny, 0x30}},
                    Command::kNone,
                    65}}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return info.param.name; });

// The tick's rule as it reads, one tick at a time.
void TickOneByOne(MsTimerState& t, std::uint32_t ticks) {
  for (std::uint32_t i = 0; i < ticks && (t.status & kRunning) != 0; ++i) {
    if (static_cast<std::int16_t>(t.value) >= 32767) {
      t.status &= static_cast<std::uint8_t>(~kRunning);
      continue;
    }
    t.value = static_cast<std::uint16_t>(t.value + 1);
    if (static_cast<std::int16_t>(t.value) >= t.preset) {
      if ((t.status & 0x18) == 0x08) {
        t.contact = 1;
      } else {
        t.contact = 0;
        t.status &= static_cast<std::uint8_t>(~kRunning);
      }
    }
  }
}

// The worker applies the ticks counted since it last looked all at once.
TEST(MsTimerTicks, AppliedAtOnceTheyEndAsOneByOne) {
  const int values[] = {-32768, -1, 0, 99, 100, 32766, 32767};
  const int presets[] = {-1, 0, 100, 32767};
  const std::uint8_t kinds[] = {0x00, 0x08, 0x10, 0x18};
  const std::uint32_t tick_counts[] = {0, 1, 2, 100, 101, 65536, 0x7FFFFFFF};
  for (const int value : values) {
    for (const int preset : presets) {
      for (const std::uint8_t kind : kinds) {
        for (const std::uint8_t running : {std::uint8_t{0}, kRunning}) {
          for (const std::uint8_t contact : {0, 1}) {
            for (const std::uint32_t ticks : tick_counts) {
              const MsTimerState start{static_cast<std::uint8_t>(0x20 | kind | running),
                                       static_cast<std::int16_t>(preset),
                                       static_cast<std::uint16_t>(value), contact};
              MsTimerState expected = start;
              TickOneByOne(expected, ticks);
              MsTimerState at_once = start;
              apply_ms_ticks(at_once, ticks);
              const auto where = ::testing::Message()
                                 << "value " << value << " preset " << preset << " kind "
                                 << int{kind} << " running " << int{running} << " contact "
                                 << int{contact} << " ticks " << ticks;
              ASSERT_EQ(at_once.value, expected.value) << where;
              ASSERT_EQ(at_once.contact, expected.contact) << where;
              ASSERT_EQ(at_once.status, expected.status) << where;
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace engine_test::timers_test
