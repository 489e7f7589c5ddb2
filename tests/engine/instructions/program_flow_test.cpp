#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corpus_seed.h"
#include "program_rig.h"
#include "ucode_builder.h"

namespace engine_test::program_flow_test {
namespace {

using Block = std::vector<std::uint8_t>;
using S = EngineState;

// Counters kept by the programs below, far enough apart for their stacks.
constexpr std::uint16_t kTally = 1000;
constexpr std::uint16_t kTally2 = 2000;

// Counts one into D`n` each time it runs: a PUSH onto the stack whose
// entry count D`n` holds.
UcodeBuilder& Tally(UcodeBuilder& b, std::uint16_t n = kTally) {
  return b.ext(opcode::PUSH, {K(1), D(n), K(900)});
}

// SM0 is on in every RUN scan: the power flow is on after it.
UcodeBuilder& On(UcodeBuilder& b) { return b.LD(Area::SM, 0); }
// M0 stays off.
UcodeBuilder& Off(UcodeBuilder& b) { return b.LD(Area::M, 0); }

std::uint16_t Neg(int v) { return static_cast<std::uint16_t>(v); }

// Runs its body twice in every scan: the first pass jumps back to label 1
// before the body, the second goes on. M5 marks the jump within a scan.
void TwicePerScan(UcodeBuilder& b, const std::function<void(UcodeBuilder&)>& body,
                  std::uint16_t label = 1) {
  b.LBL(label);
  body(b);
  b.LDI(Area::M, 5).OUT(Area::M, 6);
  On(b).SET(Area::M, 5);
  b.LD(Area::M, 6).CJ(label);
  On(b).RST(Area::M, 5);
}

// `depth` nested loops of `count` repetitions around `body`.
void Nested(UcodeBuilder& b, int depth, std::uint16_t count,
            const std::function<void(UcodeBuilder&)>& body) {
  for (int i = 0; i < depth; ++i) On(b).FOR(K(count));
  body(b);
  for (int i = 0; i < depth; ++i) b.NEXT();
}

// A program, how many RUN scans it gets, and what the controller shows
// afterwards: its state, the newest run error and data registers.
struct FlowCase {
  std::string name;
  std::function<Block()> program;
  std::vector<std::pair<unsigned, std::uint16_t>> d;
  std::uint16_t run_error = 0;
  S state = S::Run;
  int scans = 3;
};

void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class FlowTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowTest, RunsAsTheProgramSays) {
  const FlowCase& c = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(c.program()));
  ASSERT_TRUE(rig.run(c.scans));
  EXPECT_EQ(rig.state(), c.state);
  EXPECT_EQ(rig.runError(), c.run_error);
  for (const auto& [n, value] : c.d) EXPECT_EQ(rig.elems().Get_D(n), value) << "D" << n;
}

// --- Jumps ------------------------------------------------------------------

Block JumpForward() {
  UcodeBuilder b;
  On(b).CJ(1).MOV(K(1), D(0)).LBL(1);
  On(b).MOV(K(2), D(1));
  return b.FEND().block();
}

Block JumpWithFlowOff() {
  UcodeBuilder b;
  Off(b).CJ(1);
  On(b).MOV(K(1), D(0)).LBL(1);
  On(b).MOV(K(2), D(1));
  return b.FEND().block();
}

// The search passes FEND and goes on from the start of the stream.
Block JumpBackward() {
  UcodeBuilder b;
  TwicePerScan(b, [](UcodeBuilder& p) { Tally(On(p)); });
  return b.FEND().block();
}

// In a subroutine the search passes SRET and goes on from its SBR.
Block JumpBackwardInASubroutine() {
  UcodeBuilder b;
  On(b).CALL(0).FEND().SBR(0);
  TwicePerScan(
      b, [](UcodeBuilder& p) { Tally(On(p)); }, 2);
  return b.SRET().block();
}

// --- Loops ------------------------------------------------------------------

Block Loop(Operand count) {
  UcodeBuilder b;
  On(b).FOR(count);
  Tally(On(b)).NEXT();
  Tally(On(b), kTally2);
  return b.FEND().block();
}

Block LoopFromARegister() {
  UcodeBuilder b;
  On(b).MOV(K(4), D(10)).FOR(D(10));
  Tally(On(b)).NEXT();
  return b.FEND().block();
}

// The skipped body holds a loop of its own, which is skipped with it.
Block SkippedLoop(int count) {
  UcodeBuilder b;
  On(b).FOR(K(Neg(count)));
  Tally(On(b));
  Nested(b, 1, 2, [](UcodeBuilder& p) { Tally(On(p)); });
  b.NEXT();
  Tally(On(b), kTally2);
  return b.FEND().block();
}

Block LoopWithFlowOff() {
  UcodeBuilder b;
  Off(b).FOR(K(3));
  Tally(On(b)).NEXT();
  Tally(On(b), kTally2);
  return b.FEND().block();
}

// Eight loops of two: the innermost body runs 256 times a scan. A ninth
// loop inside them is refused and its body skipped.
Block NestedLoops(bool ninth) {
  UcodeBuilder b;
  Nested(b, 8, 2, [ninth](UcodeBuilder& p) {
    Tally(On(p));
    if (ninth) Nested(p, 1, 2, [](UcodeBuilder& q) { Tally(On(q), kTally2); });
  });
  Tally(On(b), 3000);
  return b.FEND().block();
}

// A jump out of the inner loop closes it: the outer NEXT repeats the outer
// loop.
Block JumpOutOfALoop() {
  UcodeBuilder b;
  On(b).FOR(K(2));
  On(b).FOR(K(3));
  Tally(On(b)).CJ(5).NEXT().LBL(5);
  Tally(On(b), kTally2).NEXT();
  return b.FEND().block();
}

Block LoopWithoutNext() {
  UcodeBuilder b;
  On(b).FOR(K(0)).MOV(K(1), D(0));
  return b.FEND().block();
}

Block NextWithoutLoop() {
  UcodeBuilder b;
  On(b).NEXT().MOV(K(1), D(0));
  return b.FEND().block();
}

// --- Master control -----------------------------------------------------------

Block Block0(bool on) {
  UcodeBuilder b;
  (on ? On(b) : Off(b)).MC(0);
  On(b).MOV(K(1), D(0)).MCR(0);
  On(b).MOV(K(2), D(1));
  return b.FEND().block();
}

// The outer block's end is its own MCR, not the inner one's.
Block NestedBlocks() {
  UcodeBuilder b;
  Off(b).MC(0);
  On(b).MC(1).MOV(K(1), D(0)).MCR(1);
  On(b).MOV(K(1), D(1)).MCR(0);
  On(b).MOV(K(2), D(2));
  return b.FEND().block();
}

// --- Subroutine calls ------------------------------------------------------------

// D11 receives V1 of the subroutine, which sees D10 in V0.
Block WordsInAndOut() {
  UcodeBuilder b;
  On(b).MOV(K(1234), D(10)).CALL(0, {WordParam(D(10))}, {}, {WordParam(D(11))}).FEND();
  b.SBR(0);
  On(b).MOV(V(0), D(12)).MOV(K(77), V(1)).SRET();
  return b.block();
}

// Each level passes its input on to the next and the result back.
Block NestedCalls() {
  UcodeBuilder b;
  On(b).MOV(K(55), D(10)).CALL(0, {WordParam(D(10))}, {}, {WordParam(D(11))}).FEND();
  b.SBR(0);
  On(b).CALL(1, {WordParam(V(0))}, {}, {WordParam(V(1))}).SRET();
  b.SBR(1);
  On(b).MOV(V(0), V(1)).SRET();
  return b.block();
}

// An in/out parameter is read before and written after the call.
Block InOutParameter() {
  UcodeBuilder b;
  On(b).MOV(K(8), D(20)).CALL(0, {}, {WordParam(D(20))}).FEND();
  b.SBR(0);
  On(b).MOV(V(0), D(21)).MOV(K(9), V(0)).SRET();
  return b.block();
}

// Bits in LM: M5 into LM0, LM1 out to M6.
Block BitsInAndOut() {
  UcodeBuilder b;
  On(b).SET(Area::M, 5).CALL(0, {BitParam(Op(kind::M, 0, 5))}, {}, {BitParam(Op(kind::M, 0, 6))});
  b.FEND().SBR(0);
  On(b).MOV(Op(kind::KnLM, 1, 0), D(30)).MOV(K(2), Op(kind::KnLM, 1, 0)).SRET();
  return b.block();
}

// A 32-bit parameter takes two V words, the high half in the lower one, as
// a 32-bit V operand reads them.
Block DoubleWordsAndReals() {
  UcodeBuilder b;
  On(b).ext(opcode::DMOV, {K32(0x12345678), D(40).Wide()});
  b.ext(opcode::RMOV, {KReal(1.5f), D(60).Wide()});
  b.CALL(0, {DwordParam(D(40)), RealParam(D(60))}, {}, {DwordParam(D(50))}).FEND();
  b.SBR(0);
  On(b).ext(opcode::DMOV, {V(0).Wide(), D(42).Wide()});
  b.MOV(V(0), D(44));
  b.ext(opcode::RMOV, {V(2).Wide(), D(62).Wide()});
  b.ext(opcode::DMOV, {K32(0xCAFEBABE), V(4).Wide()});
  return b.SRET().block();
}

// Every call starts the subroutine's banks from zero but for its
// parameters.
Block LocalsStartAtZero() {
  UcodeBuilder b;
  On(b).CALL(0).FEND().SBR(0);
  On(b).MOV(V(5), D(70)).MOV(K(99), V(5)).SRET();
  return b.block();
}

// A CALL whose only descriptor has data type 3.
Block InvalidDescriptor() {
  UcodeBuilder b;
  On(b).bytes({0xF0, 0x21, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00});
  b.bytes({0x00, 0x03, kind::D, 0x00, 0x00, 0x0A}).FEND().SBR(0);
  Tally(On(b)).SRET();
  return b.block();
}

// More parameters than the 64 words or bits of a bank.
Block TooManyParameters(bool bits) {
  UcodeBuilder b;
  On(b);
  b.bytes({0xF0, 0x21, 0x00, 0x00, 0x01, 0x86, 0x00, 0x00, 0x00, 0x00});  // 65 x 6 bytes
  for (int i = 0; i < 65; ++i) {
    b.bytes({0x00, static_cast<std::uint8_t>(bits ? 1 : 2), bits ? kind::M : kind::D, 0, 0,
             static_cast<std::uint8_t>(i)});
  }
  b.FEND().SBR(0);
  Tally(On(b)).SRET();
  return b.block();
}

Block CallOf(std::uint8_t n, bool flow) {
  UcodeBuilder b;
  (flow ? On(b) : Off(b)).CALL(n).FEND().SBR(0);
  Tally(On(b)).SRET();
  return b.block();
}

// Subroutine 0 calls itself: it runs at levels 1-7, and the CALL at level 7
// is refused.
Block Recursion() {
  UcodeBuilder b;
  On(b).CALL(0).FEND().SBR(0);
  Tally(On(b)).CALL(0).SRET();
  return b.block();
}

Block ConditionalReturn() {
  UcodeBuilder b;
  On(b).CALL(0).FEND().SBR(0);
  Off(b).ext(opcode::CSRET);
  Tally(On(b)).ext(opcode::CSRET);
  Tally(On(b), kTally2).SRET();
  return b.block();
}

Block ConditionalEnd(bool flow) {
  UcodeBuilder b;
  (flow ? On(b) : Off(b)).ext(opcode::CFEND);
  On(b).MOV(K(1), D(0));
  return b.FEND().block();
}

INSTANTIATE_TEST_SUITE_P(
    Flow, FlowTest,
    ::testing::Values(
        FlowCase{"JumpForward", JumpForward, {{0, 0}, {1, 2}}},
        FlowCase{"JumpWithFlowOffFallsThrough", JumpWithFlowOff, {{0, 1}, {1, 2}}},
        FlowCase{"JumpBackwardPassesFend", JumpBackward, {{kTally, 6}}},
        FlowCase{"JumpBackwardInASubroutine", JumpBackwardInASubroutine, {{kTally, 6}}},
        FlowCase{"LoopRunsItsBodyNTimes", [] { return Loop(K(3)); }, {{kTally, 9}, {kTally2, 3}}},
        FlowCase{"LoopCountFromARegister", LoopFromARegister, {{kTally, 12}}},
        FlowCase{"LoopOfZeroIsSkipped", [] { return SkippedLoop(0); }, {{kTally, 0}, {kTally2, 3}}},
        FlowCase{
            "NegativeLoopIsSkipped", [] { return SkippedLoop(-5); }, {{kTally, 0}, {kTally2, 3}}},
        FlowCase{"LoopWithFlowOffIsSkipped", LoopWithFlowOff, {{kTally, 0}, {kTally2, 3}}},
        FlowCase{
            "LoopCountOutOfRange", [] { return Loop(D(9000)); }, {{kTally, 0}, {kTally2, 3}}, 65},
        FlowCase{"EightNestedLoops",
                 [] { return NestedLoops(false); },
                 {{kTally, 256}, {3000, 1}},
                 0,
                 S::Run,
                 1},
        FlowCase{"NinthNestedLoopRefused",
                 [] { return NestedLoops(true); },
                 {{kTally, 256}, {kTally2, 0}, {3000, 1}},
                 66,
                 S::Run,
                 1},
        FlowCase{"JumpOutOfALoopClosesIt", JumpOutOfALoop, {{kTally, 6}, {kTally2, 6}}},
        // The skip finds no NEXT before the END mark.
        FlowCase{"LoopWithoutNextStops", LoopWithoutNext, {{0, 0}}, 62, S::Stop},
        FlowCase{"NextWithoutLoopIsPassed", NextWithoutLoop, {{0, 1}}},
        FlowCase{"BlockWithFlowOnRuns", [] { return Block0(true); }, {{0, 1}, {1, 2}}},
        FlowCase{"BlockWithFlowOffIsPassed", [] { return Block0(false); }, {{0, 0}, {1, 2}}},
        FlowCase{"NestedBlocksEndAtTheirMcr", NestedBlocks, {{0, 0}, {1, 0}, {2, 2}}},
        FlowCase{"CallPassesWordsInAndOut", WordsInAndOut, {{11, 77}, {12, 1234}}},
        FlowCase{"NestedCallsPassParameters", NestedCalls, {{11, 55}}},
        FlowCase{"InOutParameter", InOutParameter, {{20, 9}, {21, 8}}, 0, S::Run, 1},
        FlowCase{"BitParameters", BitsInAndOut, {{30, 1}}},
        FlowCase{"DoubleWordAndRealParameters",
                 DoubleWordsAndReals,
                 {{42, 0x1234},
                  {43, 0x5678},
                  {44, 0x1234},
                  {62, static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(1.5f) >> 16)},
                  {63, 0},
                  {50, 0xCAFE},
                  {51, 0xBABE}}},
        FlowCase{"LocalsStartAtZero", LocalsStartAtZero, {{70, 0}}},
        FlowCase{"InvalidDescriptorType", InvalidDescriptor, {{kTally, 0}}, 64},
        FlowCase{"WordsBeyondTheBank", [] { return TooManyParameters(false); }, {{kTally, 0}}, 65},
        FlowCase{"BitsBeyondTheBank", [] { return TooManyParameters(true); }, {{kTally, 0}}, 65},
        FlowCase{"CallOfAMissingSubroutine", [] { return CallOf(1, true); }, {{kTally, 0}}, 72},
        FlowCase{"CallBeyondTheTable", [] { return CallOf(64, true); }, {{kTally, 0}}, 72},
        FlowCase{"CallWithFlowOff", [] { return CallOf(0, false); }, {{kTally, 0}}},
        FlowCase{"CallWithFlowOffOfAMissingSubroutine", [] { return CallOf(1, false); }, {}},
        FlowCase{"NinthLevelRefused", Recursion, {{kTally, 7}}, 66, S::Run, 1},
        FlowCase{"ConditionalReturn", ConditionalReturn, {{kTally, 3}, {kTally2, 0}}},
        FlowCase{"CfendWithFlowOnEndsTheScan", [] { return ConditionalEnd(true); }, {{0, 0}}},
        FlowCase{"CfendWithFlowOffGoesOn", [] { return ConditionalEnd(false); }, {{0, 1}}}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

// Bits handed back by CALL: LM1 of the subroutine reaches M6.
TEST(Call, BitOutput) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(BitsInAndOut()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.elems().Get_M(6), 1);
}

// --- Master control over coils, timers --------------------------------------------

// M20 switches the block. Inside: OUT Y0, SET M10, a 100 ms TON and a
// TONR.
TEST(MasterControl, PassingOverResetsWhatTheBlockDrives) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::M, 20).MC(3);
  On(b).OUT(Area::Y, 0);
  On(b).SET(Area::M, 10);
  On(b).timer(opcode::TON, 0, K(1000));
  On(b).timer(opcode::TONR, 1, K(1000));
  b.MCR(3).FEND();
  ASSERT_TRUE(rig.load(b.block()));
  ASSERT_TRUE(rig.run(1));
  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_M(20, 1); }));
  ASSERT_TRUE(rig.cycles(250));
  CExecEnv& env = rig.engine().env();
  EXPECT_EQ(rig.elems().Get_Y(0), 1);
  EXPECT_GT(rig.elems().Get_TV(0), 0);
  const std::uint16_t kept = rig.elems().Get_TV(1);
  EXPECT_GT(kept, 0);

  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_M(20, 0); }));
  ASSERT_TRUE(rig.cycles(150));
  EXPECT_EQ(rig.elems().Get_Y(0), 0);
  EXPECT_EQ(rig.elems().Get_M(10), 1);
  EXPECT_EQ(rig.elems().Get_TV(0), 0);
  EXPECT_EQ(env.tmr_status[0] & 1, 0);
  // The retentive timer stopped and kept its value.
  EXPECT_GE(rig.elems().Get_TV(1), kept);
  EXPECT_EQ(env.tmr_status[1] & 1, 0);
  const std::uint16_t stopped = rig.elems().Get_TV(1);
  ASSERT_TRUE(rig.cycles(150));
  EXPECT_EQ(rig.elems().Get_TV(1), stopped);
  EXPECT_EQ(rig.state(), S::Run);
}

// --- STOP ------------------------------------------------------------------------

// M30 stops the controller: the outputs take their STOP state in the same
// scan, before the controller has left RUN.
TEST(Stop, OutputsChangeDuringTheScan) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  On(b).OUT(Area::Y, 0);
  b.LD(Area::M, 30).ext(opcode::STOP);
  Tally(On(b));
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(2));
  EXPECT_EQ(rig.y(0), 1);
  ASSERT_TRUE(rig.beforeNextCycle([&] {
    rig.elems().Set_M(30, 1);
    rig.engine().env().stop_mode = 1;  // all outputs off in STOP
  }));
  EXPECT_EQ(rig.y(0), 0);
  EXPECT_EQ(rig.host().output().indicator, 1);  // still running
  EXPECT_EQ(rig.elems().Get_D(kTally), 2);
  ASSERT_TRUE(rig.cycles(2));
  EXPECT_EQ(rig.state(), S::Stop);
  EXPECT_EQ(rig.runError(), 0);
}

// --- Searches that never end ----------------------------------------------------

// Lets the controller's clock run on a thread of its own, as the 1 ms timer
// does, while the worker is stuck in a scan: only the watchdog ends it.
class RunningClock {
 public:
  explicit RunningClock(CExecUCode& engine)
      : thread_([this, &engine] {
          while (!stop_.load()) {
            engine.OnMMTimer(CExecUCode::kTimerId);
            std::this_thread::yield();
          }
        }) {}
  ~RunningClock() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct EndlessCase {
  std::string name;
  std::function<Block()> program;
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

class EndlessSearchTest : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessSearchTest, TheWatchdogStopsTheProgram) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(GetParam().program()));
  RunningClock clock(rig.engine());
  ASSERT_TRUE(rig.run(3));
  EXPECT_EQ(rig.state(), S::Stop);
  EXPECT_EQ(rig.runError(), 61);
  EXPECT_EQ(rig.elems().Get_D(0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Flow, EndlessSearchTest,
    ::testing::Values(EndlessCase{"JumpToAMissingLabel",
                                  [] {
                                    UcodeBuilder b;
                                    On(b).CJ(9).MOV(K(1), D(0));
                                    return b.FEND().block();
                                  }},
                      // Labels belong to their program unit.
                      EndlessCase{"JumpToALabelOfASubroutine",
                                  [] {
                                    UcodeBuilder b;
                                    On(b).CJ(9).MOV(K(1), D(0)).FEND().SBR(0).LBL(9);
                                    return b.SRET().block();
                                  }},
                      EndlessCase{"BlockWithoutItsMcr",
                                  [] {
                                    UcodeBuilder b;
                                    Off(b).MC(1);
                                    On(b).MOV(K(1), D(0)).MCR(2);
                                    return b.FEND().block();
                                  }}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return info.param.name; });

// --- Seed programs of the compiled-program fuzz target ------------------------

// A call with every section of descriptors, a nested call through V, and a
// conditional return.
std::vector<std::uint8_t> FlowCallsSeed() {
  UcodeBuilder b;
  On(b).CALL(0, {WordParam(D(10)), BitParam(Op(kind::M, 0, 3))}, {WordParam(D(12))},
             {DwordParam(D(20)), RealParam(D(30))});
  b.FEND();
  b.SBR(0);
  On(b).CALL(1, {WordParam(V(0))}, {}, {WordParam(V(1))});
  b.SRET();
  b.SBR(1);
  On(b).MOV(V(0), V(1)).ext(opcode::CSRET).SRET();
  return b.block();
}
const SeedRegistration kFlowCallsSeed{{"flow_calls", FlowCallsSeed}};

// A timed interrupt every 2 ms with a conditional return, and X0's rising
// edge interrupt, which disables the interrupts.
std::vector<std::uint8_t> FlowInterruptsSeed() {
  UcodeBuilder b;
  On(b).MOV(K(2), SD(66)).OUT(Area::SM, 66).OUT(Area::SM, 40).ext(opcode::EI);
  b.FEND();
  b.INTR(26);
  On(b).MOV(K(1), D(1)).ext(opcode::CIRET).IRET();
  b.INTR(0);
  On(b).ext(opcode::DI).ext(opcode::WDT).IRET();
  return b.block();
}
const SeedRegistration kFlowInterruptsSeed{{"flow_interrupts", FlowInterruptsSeed}};

// A loop with a jump out of it, a master control stretch, and a jump back
// to the start of the program once.
std::vector<std::uint8_t> FlowJumpsLoopsSeed() {
  UcodeBuilder b;
  b.LBL(1);
  On(b).FOR(K(3));
  b.MOV(K(1), D(0)).LD(Area::M, 5).CJ(2).NEXT();
  b.LBL(2);
  b.LD(Area::M, 6).MC(0);
  On(b).OUT(Area::Y, 0).MCR(0);
  b.LDI(Area::M, 7).SET(Area::M, 7);
  b.LD(Area::M, 8).CJ(1);
  return b.FEND().block();
}
const SeedRegistration kFlowJumpsLoopsSeed{{"flow_jumps_loops", FlowJumpsLoopsSeed}};

// A CALL with input and output descriptors of a subroutine the program does
// not hold: reported and passed.
std::vector<std::uint8_t> CallHeadSeed() {
  UcodeBuilder b;
  b.LDI(Area::M16, 1899).CALL(1, {WordParam(D(10))}, {}, {DwordParam(D(11))});
  return b.FEND().block();
}
const SeedRegistration kCallHeadSeed{{"call_head", CallHeadSeed, S::Run, 72}};

// An empty main program, then an empty subroutine and interrupt program.
std::vector<std::uint8_t> SubroutinesAndInterruptsSeed() {
  UcodeBuilder b;
  b.FEND().SBR(5).SRET().INTR(3).IRET();
  return b.block();
}
const SeedRegistration kSubroutinesAndInterruptsSeed{
    {"subroutines_and_interrupts", SubroutinesAndInterruptsSeed}};

}  // namespace
}  // namespace engine_test::program_flow_test
