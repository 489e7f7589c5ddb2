#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "program_rig.h"
#include "ucode_builder.h"

namespace engine_test::interrupts_test {
namespace {

using S = EngineState;

constexpr std::uint16_t kTally = 1000;
constexpr std::uint16_t kTally2 = 2000;
// A log of the program units that ran, in order: a stack whose entry count
// is D3000 and whose entries follow it.
constexpr std::uint16_t kLog = 3000;

UcodeBuilder& On(UcodeBuilder& b) { return b.LD(Area::SM, 0); }

// Counts one into D`n` each time it runs.
UcodeBuilder& Tally(UcodeBuilder& b, std::uint16_t n = kTally) {
  return b.ext(opcode::PUSH, {K(1), D(n), K(900)});
}
// Appends `id` to the log.
UcodeBuilder& Log(UcodeBuilder& b, std::uint16_t id) {
  return b.ext(opcode::PUSH, {K(id), D(kLog), K(100)});
}
std::vector<std::uint16_t> LogOf(CPLCElems& elems) {
  std::vector<std::uint16_t> log;
  for (unsigned i = 1; i <= elems.Get_D(kLog); ++i) log.push_back(elems.Get_D(kLog + i));
  return log;
}

// An interrupt program that counts its runs into D`tally`.
UcodeBuilder& CountingInterrupt(UcodeBuilder& b, std::uint8_t n, std::uint16_t tally = kTally) {
  b.INTR(n);
  return Tally(On(b), tally).IRET();
}

// --- Timed interrupts -------------------------------------------------------

// With SM66 on and SD66 = 10, interrupt 26 is requested on the 11th tick
// after interrupts were enabled and then on every 10th; each request runs
// the interrupt program in the next scan. Every cycle lets one tick pass.
TEST(TimedInterrupt, EveryTenthTickFromTheEleventh) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  On(b).MOV(K(10), SD(66)).OUT(Area::SM, 66).ext(opcode::EI).FEND();
  CountingInterrupt(b, 26);
  ASSERT_TRUE(rig.load(b.block()));

  struct Seen {
    std::int64_t scan;
    std::uint32_t ms;
    std::uint16_t runs;
  };
  std::vector<Seen> seen;
  CExecUCode& engine = rig.engine();
  rig.host().setOutputObserver([&](const stOutputData&) {
    seen.push_back({engine.scan_count, engine.env().ms_counter.load(), rig.elems().Get_D(kTally)});
  });
  ASSERT_TRUE(rig.run(45));

  // The first RUN scan enables the interrupt; the tick at its end is the
  // first one counted.
  std::uint32_t enabled_at = 0;
  std::vector<std::uint32_t> served_at;
  std::uint16_t runs = 0;
  for (const Seen& s : seen) {
    if (s.scan == 1 && enabled_at == 0) enabled_at = s.ms;
    if (s.runs != runs) served_at.push_back(s.ms - enabled_at);
    runs = s.runs;
  }
  ASSERT_NE(enabled_at, 0u);
  EXPECT_EQ(served_at, (std::vector<std::uint32_t>{11, 21, 31, 41}));
}

// DI stops the count and clears it; interrupts requested while disabled
// are lost.
TEST(TimedInterrupt, DisabledInterruptsAreNotCounted) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  On(b).MOV(K(10), SD(66)).OUT(Area::SM, 66);
  b.LD(Area::M, 50).ext(opcode::EI);
  b.LDI(Area::M, 50).ext(opcode::DI).FEND();
  CountingInterrupt(b, 26);
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(30));
  EXPECT_EQ(rig.elems().Get_D(kTally), 0);
  EXPECT_EQ(rig.engine().env().tint_count[0].load(), 0);

  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_M(50, 1); }));
  ASSERT_TRUE(rig.cycles(8));
  EXPECT_EQ(rig.engine().env().tint_count[0].load(), 9);
  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_M(50, 0); }));
  EXPECT_EQ(rig.engine().env().tint_count[0].load(), 0);
  ASSERT_TRUE(rig.cycles(30));
  EXPECT_EQ(rig.elems().Get_D(kTally), 0);
}

// --- Input interrupts ---------------------------------------------------------

struct EdgeStep {
  unsigned short input;
  int level;
  std::uint16_t rising_runs;   // of the program on X0's rising edge
  std::uint16_t falling_runs;  // of the program on X1's falling edge
};

struct EdgeCase {
  std::string name;
  bool enabled;  // SM40 and SM41
  std::vector<EdgeStep> steps;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class InputInterruptTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(InputInterruptTest, EdgesRunTheirPrograms) {
  const EdgeCase& c = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::M, 60).OUT(Area::SM, 40).OUT(Area::SM, 41);
  On(b).ext(opcode::EI).FEND();
  CountingInterrupt(b, 0, kTally);
  CountingInterrupt(b, 11, kTally2);
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(1));
  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_M(60, c.enabled ? 1 : 0); }));
  for (const EdgeStep& step : c.steps) {
    rig.engine().Input_Intr(step.input, step.level);
    ASSERT_TRUE(rig.cycles(1));
    EXPECT_EQ(rig.elems().Get_D(kTally), step.rising_runs) << step.input << "/" << step.level;
    EXPECT_EQ(rig.elems().Get_D(kTally2), step.falling_runs) << step.input << "/" << step.level;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Interrupts, InputInterruptTest,
    ::testing::Values(EdgeCase{"RisingAndFallingEdges",
                               true,
                               {{0, 1, 1, 0},
                                {0, 0, 1, 0},
                                {1, 1, 1, 0},
                                {1, 0, 1, 1},
                                {0, 1, 2, 1},
                                {2, 1, 2, 1},
                                {8, 1, 2, 1}}},
                      EdgeCase{"InputsNotEnabled", false, {{0, 1, 0, 0}, {1, 0, 0, 0}}}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// Each of X0-X7 has its own enable relay, SM40-SM47: with only the relay of
// the input under test on, every input rises once and only that input's
// interrupt program runs.
class InputInterruptEnableTest : public ::testing::TestWithParam<unsigned short> {};

TEST_P(InputInterruptEnableTest, OnlyTheEnabledInputRunsItsProgram) {
  const unsigned short enabled = GetParam();
  constexpr unsigned short kInputs = 8;
  // The tally of Xn's program, far enough from the next one for its log.
  const auto tally = [](unsigned short input) {
    return static_cast<std::uint16_t>(kTally + 100 * input);
  };
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  On(b).OUT(Area::SM, static_cast<std::uint16_t>(40 + enabled)).ext(opcode::EI).FEND();
  for (unsigned short input = 0; input < kInputs; ++input) {
    CountingInterrupt(b, static_cast<std::uint8_t>(input), tally(input));  // rising edge
  }
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(1));
  for (unsigned short input = 0; input < kInputs; ++input) rig.engine().Input_Intr(input, 1);
  ASSERT_TRUE(rig.cycles(1));
  for (unsigned short input = 0; input < kInputs; ++input) {
    EXPECT_EQ(rig.elems().Get_D(tally(input)), input == enabled ? 1 : 0) << "X" << input;
  }
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InputInterruptEnableTest,
                         ::testing::Range<unsigned short>(0, 8),
                         [](const ::testing::TestParamInfo<unsigned short>& info) {
                           return "X" + std::to_string(info.param);
                         });

// The first interrupt program of an input decides its edge.
TEST(InputInterrupt, FirstProgramOfAnInputCounts) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  On(b).OUT(Area::SM, 40).ext(opcode::EI).FEND();
  CountingInterrupt(b, 10, kTally2);
  CountingInterrupt(b, 0, kTally);
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(1));
  rig.engine().Input_Intr(0, 1);
  rig.engine().Input_Intr(0, 0);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_D(kTally), 0);
  EXPECT_EQ(rig.elems().Get_D(kTally2), 1);
}

// SM90 tells that X0 was on in the last input image when an edge was
// reported: the report of the switch turning on comes before the image
// that shows it on.
TEST(InputInterrupt, EdgeFlagNeedsTheInputOnInTheLastImage) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.run(1));
  rig.setInput(0, true);
  rig.engine().Input_Intr(0, 1);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_X(0), 1);
  EXPECT_EQ(rig.elems().Get_SM(90), 0);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(90), 0);
  rig.engine().Input_Intr(0, 1);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_SM(90), 1);
  EXPECT_EQ(rig.elems().Get_SM(91), 0);
}

// --- The queues -----------------------------------------------------------------

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.opened());
    UcodeBuilder b;
    On(b);
    Log(b, 100);
    Log(b, 101);
    b.ext(opcode::EI).FEND();
    for (std::uint8_t n : {1, 2, 3}) {
      b.INTR(n);
      Log(On(b), n).IRET();
    }
    CountingInterrupt(b, 5);
    ASSERT_TRUE(rig_.load(b.block()));
    ASSERT_TRUE(rig_.run(1));
  }
  CExecEnv& env() { return rig_.engine().env(); }
  // Runs `requests` at the start of the next cycle, with the log emptied.
  bool scanAfter(const std::function<void()>& requests) {
    return rig_.beforeNextCycle([&] {
      rig_.elems().Set_D(kLog, 0);
      requests();
    });
  }

  ProgramRig rig_;
};

// The ninth request for a queue finds it full; later ones are dropped until
// the next task pass. The priority queue runs all its requests at once.
TEST_F(QueueTest, FullQueueRefusesUntilTheTaskPass) {
  env().intr_priority[5].store(1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(env().add_intr(5), 0);
  EXPECT_EQ(env().add_intr(5), 67);
  EXPECT_EQ(env().add_intr(5), 0);
  EXPECT_EQ(env().prio_queue.count.load(), 8);
  ASSERT_TRUE(rig_.cycles(1));
  EXPECT_EQ(rig_.elems().Get_D(kTally), 8);
  EXPECT_EQ(env().add_intr(5), 0);
  EXPECT_EQ(env().prio_queue.count.load(), 1);
  EXPECT_EQ(rig_.runError(), 0);
}

// A normal service runs one request, and the interrupted program goes on.
TEST_F(QueueTest, NormalRequestsOnePerInstruction) {
  ASSERT_TRUE(scanAfter([&] {
    for (std::uint8_t n : {2, 3, 2, 3, 2}) EXPECT_EQ(env().add_intr(n), 0);
  }));
  // Served after LD, both PUSHes and EI; FEND ends the scan.
  EXPECT_EQ(LogOf(rig_.elems()), (std::vector<std::uint16_t>{2, 100, 3, 101, 2, 3}));
  EXPECT_EQ(env().normal_queue.count.load(), 1);
}

// After an instruction every priority request runs, then one normal one.
TEST_F(QueueTest, PriorityRequestsFirstThenOneNormalPerInstruction) {
  ASSERT_TRUE(scanAfter([&] {
    env().intr_priority[1].store(1);
    EXPECT_EQ(env().add_intr(2), 0);
    EXPECT_EQ(env().add_intr(3), 0);
    EXPECT_EQ(env().add_intr(1), 0);
    EXPECT_EQ(env().prio_queue.count.load(), 1);
    EXPECT_EQ(env().normal_queue.count.load(), 2);
  }));
  EXPECT_EQ(LogOf(rig_.elems()), (std::vector<std::uint16_t>{1, 2, 100, 3, 101}));
}

// A request without an interrupt program is dropped when its turn comes.
TEST_F(QueueTest, RequestWithoutProgramIsDropped) {
  ASSERT_TRUE(scanAfter([&] {
    EXPECT_EQ(env().add_intr(6), 0);
    EXPECT_EQ(env().add_intr(2), 0);
  }));
  EXPECT_EQ(LogOf(rig_.elems()), (std::vector<std::uint16_t>{100, 2, 101}));
  EXPECT_EQ(env().normal_queue.count.load(), 0);
}

// No table entry, no queue.
TEST_F(QueueTest, NumbersAbove39AreDropped) {
  EXPECT_EQ(env().add_intr(40), 0);
  EXPECT_EQ(env().add_intr(255), 0);
  EXPECT_EQ(env().prio_queue.count.load(), 0);
  EXPECT_EQ(env().normal_queue.count.load(), 0);
}

// With all eight levels in use a queue is not served: error 66, and the
// requests stay.
TEST_F(QueueTest, NoServiceAtTheLastLevel) {
  EXPECT_EQ(env().add_intr(2), 0);
  ASSERT_TRUE(rig_.host().atNextInput([&] {
    env().level = 7;
    EXPECT_EQ(rig_.engine().ui_queue_man(&env().normal_queue), 66);
    env().level = 0;
    EXPECT_EQ(env().normal_queue.count.load(), 1);
    EXPECT_EQ(rig_.elems().Get_SD(20), 66);
  }));
}

// Disabled interrupts take no requests.
TEST_F(QueueTest, DisabledInterruptsTakeNoRequests) {
  ASSERT_TRUE(scanAfter([&] {
    env().ei.store(0);
    EXPECT_EQ(env().add_intr(2), 0);
    EXPECT_EQ(env().normal_queue.count.load(), 0);
  }));
  EXPECT_EQ(LogOf(rig_.elems()), (std::vector<std::uint16_t>{100, 101}));
}

// A waiting request is served after the next instruction, whatever it is:
// also after the instructions the dispatcher runs itself (here MOV, a
// compare contact on a register and a constant, and ADD), with no clock
// tick to call for the service.
TEST(InterruptQueue, ServedAfterEveryKindOfInstruction) {
  constexpr std::uint16_t kAndGreaterEqual = 0xF044;
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  On(b).MOV(D(kTally), D(11));
  b.ext(kAndGreaterEqual, {D(kTally), K(0)}).MOV(D(kTally), D(12));
  b.ext(opcode::ADD, {D(kTally), D(20), D(13)}).MOV(D(kTally), D(14));
  b.ext(opcode::EI).FEND();
  CountingInterrupt(b, 2);
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(1));
  rig.freezeClock();
  ASSERT_TRUE(rig.cycles(1));
  ASSERT_TRUE(rig.beforeNextCycle([&] {
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.engine().env().add_intr(2), 0);
  }));
  // One normal request after each instruction: LD, MOV, the contact, MOV,
  // ADD, MOV.
  EXPECT_EQ(rig.elems().Get_D(11), 1);
  EXPECT_EQ(rig.elems().Get_D(12), 3);
  EXPECT_EQ(rig.elems().Get_D(13), 4);
  EXPECT_EQ(rig.elems().Get_D(14), 5);
  EXPECT_EQ(rig.elems().Get_D(kTally), 6);
}

// An interrupt program runs one level above the program unit it
// interrupts: here the second request is served after SBR, inside the
// subroutine at level 1.
TEST(InterruptLevels, OneAboveTheInterruptedUnit) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  On(b).CALL(0).ext(opcode::EI).FEND();
  b.SBR(0);
  On(b).SRET();
  for (std::uint8_t n : {4, 5}) {
    b.INTR(n);
    On(b).MOV(K(n), V(0)).IRET();
  }
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(1));
  CExecEnv& env = rig.engine().env();
  EXPECT_EQ(env.add_intr(4), 0);
  EXPECT_EQ(env.add_intr(5), 0);
  ASSERT_TRUE(rig.cycles(1));
  EXPECT_EQ(rig.elems().Get_V(2, 0), 5);
  EXPECT_EQ(env.pou_id[2], 0x205);
  EXPECT_EQ(env.level, 0);
}

// --- The real-time clock -----------------------------------------------------------

// SD100-SD106 as seconds of the calendar, for comparisons.
std::int64_t ClockRegisters(CPLCElems& elems) {
  std::tm t{};
  t.tm_year = elems.Get_SD(100) - 1900;
  t.tm_mon = elems.Get_SD(101) - 1;
  t.tm_mday = elems.Get_SD(102);
  t.tm_hour = elems.Get_SD(103);
  t.tm_min = elems.Get_SD(104);
  t.tm_sec = elems.Get_SD(105);
  return timegm(&t);
}

std::int64_t LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return timegm(&local);
}

// Once a second of the controller's clock the registers show the PC's
// local time plus the clock offset; out of 2000-2099 the clock starts
// again at 2000-01-01 00:00:00, a Saturday. In STOP they stand still.
TEST(RealTimeClock, RegistersFollowTheLocalTimeWhileRunning) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.run(600));
  EXPECT_LE(std::llabs(ClockRegisters(rig.elems()) - LocalNow()), 2);
  std::tm shown{};
  const std::time_t shown_at = ClockRegisters(rig.elems());
  gmtime_r(&shown_at, &shown);
  EXPECT_EQ(rig.elems().Get_SD(106), shown.tm_wday);

  CExecEnv& env = rig.engine().env();
  constexpr std::int64_t kDay = 86400;
  ASSERT_TRUE(rig.beforeNextCycle([&] { env.clock_offset = std::chrono::seconds(kDay); }));
  ASSERT_TRUE(rig.cycles(1000));
  EXPECT_LE(std::llabs(ClockRegisters(rig.elems()) - LocalNow() - kDay), 2);

  ASSERT_TRUE(rig.beforeNextCycle([&] { env.clock_offset = std::chrono::seconds(kDay * 40000); }));
  ASSERT_TRUE(rig.cycles(1000));
  const std::vector<std::uint16_t> start = {2000, 1, 1, 0, 0, 0, 6};
  for (unsigned i = 0; i < start.size(); ++i) EXPECT_EQ(rig.elems().Get_SD(100 + i), start[i]);
  EXPECT_EQ(rig.elems().Get_SM(193), 0);

  rig.host().requestStop();
  ASSERT_TRUE(rig.cycles(3));
  ASSERT_EQ(rig.state(), S::Stop);
  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_SD(100, 0); }));
  ASSERT_TRUE(rig.cycles(1500));
  EXPECT_EQ(rig.elems().Get_SD(100), 0);
}

// SM12 changes every 500 ms of RUN.
TEST(RealTimeClock, HalfSecondClockSource) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.run(498));
  EXPECT_EQ(rig.engine().elems().Get_clk_src(2), 0);
  ASSERT_TRUE(rig.cycles(2));
  EXPECT_EQ(rig.engine().elems().Get_clk_src(2), 1);
  ASSERT_TRUE(rig.cycles(500));
  EXPECT_EQ(rig.engine().elems().Get_clk_src(2), 0);
}

}  // namespace
}  // namespace engine_test::interrupts_test
