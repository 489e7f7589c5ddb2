#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../corpus_seed.h"
#include "../program_rig.h"
#include "../ucode_builder.h"

namespace engine_test::step_ladder_test {
namespace {

namespace op {
inline constexpr std::uint16_t LDLM = 0xF003, LDILM = 0xF004, ANDLM = 0xF005, ANILM = 0xF006;
inline constexpr std::uint16_t ORLM = 0xF007, ORILM = 0xF008, OUTLM = 0xF009, SETLM = 0xF00A;
inline constexpr std::uint16_t RSTLM = 0xF00B, EU = 0xF00C, ED = 0xF00D, STL = 0xF00E;
inline constexpr std::uint16_t RSTSA = 0xF00F, SETSA = 0xF010, OUTSA = 0xF011, RET = 0xF012;
}  // namespace op

using Block = std::vector<std::uint8_t>;

Operand S(std::uint16_t n) { return Op(kind::S, 0, n); }
Operand LM(std::uint16_t n) { return Op(kind::LM, 0, n); }

// The step-ladder and local-relay instructions as a program writes them.
struct Ladder {
  UcodeBuilder b;
  Ladder& On() {  // SM0 is on in every RUN scan
    b.LD(Area::SM, 0);
    return *this;
  }
  Ladder& Off() {  // M0 stays off
    b.LD(Area::M, 0);
    return *this;
  }
  Ladder& LD(unsigned x) {
    b.LD(Area::X, static_cast<std::uint16_t>(x));
    return *this;
  }
  Ladder& OUT(unsigned y) {
    b.OUT(Area::Y, static_cast<std::uint16_t>(y));
    return *this;
  }
  Ladder& Step(std::uint16_t opcode, std::uint16_t n) {
    b.ext(opcode, {S(n)});
    return *this;
  }
  Ladder& STL(std::uint16_t n) { return Step(op::STL, n); }
  Ladder& SETSA(std::uint16_t n) { return Step(op::SETSA, n); }
  Ladder& OUTSA(std::uint16_t n) { return Step(op::OUTSA, n); }
  Ladder& RSTSA(std::uint16_t n) { return Step(op::RSTSA, n); }
  Ladder& RET() {
    b.ext(op::RET);
    return *this;
  }
  Ladder& Local(std::uint16_t opcode, std::uint16_t n) {
    b.ext(opcode, {LM(n)});
    return *this;
  }
  Ladder& Edge(std::uint16_t opcode, std::uint16_t index) {
    b.bytes({static_cast<std::uint8_t>(opcode >> 8), static_cast<std::uint8_t>(opcode),
             static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)});
    return *this;
  }
  Block block() { return b.FEND().block(); }
};

// A program on the manual clock: inputs set before a scan, elements read
// after it.
class LadderRig {
 public:
  explicit LadderRig(const Block& program) {
    opened_ = rig_.opened() && rig_.load(program) && rig_.run(0);
  }
  bool opened() const { return opened_; }
  // One RUN scan with these inputs on and every other one off.
  bool scan(std::initializer_list<unsigned> on = {}) {
    for (unsigned n = 0; n < 8; ++n) rig_.setInput(n, false);
    for (unsigned n : on) rig_.setInput(n, true);
    return rig_.cycles(1);
  }
  int y(unsigned n) { return rig_.elems().Get_Y(n); }
  int s(unsigned n) { return rig_.elems().Get_S(n); }
  // Y0-Y`count - 1` as a string of 0s and 1s, Y0 first.
  std::string outputs(unsigned count = 8) {
    std::string bits;
    for (unsigned n = 0; n < count; ++n) bits += y(n) != 0 ? '1' : '0';
    return bits;
  }
  std::string steps(unsigned first, unsigned count) {
    std::string bits;
    for (unsigned n = first; n < first + count; ++n) bits += s(n) != 0 ? '1' : '0';
    return bits;
  }
  ProgramRig& rig() { return rig_; }

 private:
  ProgramRig rig_;
  bool opened_ = false;
};

// X0 starts the sequence at S0; in S0 X1 moves on to S1 and S2 together;
// the join of S1 and S2 moves on to S3 with X2; in S3 X3 ends it. Each
// step drives the output of its number.
Block Sequence() {
  Ladder l;
  l.LD(0).SETSA(0);
  l.STL(0).OUT(0).LD(1).SETSA(1).SETSA(2);
  l.STL(1).OUT(1);
  l.STL(2).OUT(2);
  l.STL(1).STL(2).LD(2).SETSA(3);
  l.STL(3).OUT(3).LD(3).RSTSA(3);
  l.RET();
  return l.block();
}

TEST(StepLadder, SequenceWithAParallelJoin) {
  LadderRig rig(Sequence());
  ASSERT_TRUE(rig.opened());
  // Nothing active yet: every block is passed over.
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.steps(0, 4), "0000");
  EXPECT_EQ(rig.outputs(4), "0000");
  ASSERT_TRUE(rig.scan({0}));
  EXPECT_EQ(rig.steps(0, 4), "1000");
  EXPECT_EQ(rig.outputs(4), "1000");
  // S0 hands over to S1 and S2, whose blocks run in the same scan.
  ASSERT_TRUE(rig.scan({1}));
  EXPECT_EQ(rig.steps(0, 4), "0110");
  EXPECT_EQ(rig.outputs(4), "1110");
  // S0 has turned off: its output is reset as its block is passed over.
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.outputs(4), "0110");
  // The join moves on only when both of its steps are active.
  ASSERT_TRUE(rig.scan({2}));
  EXPECT_EQ(rig.steps(0, 4), "0001");
  EXPECT_EQ(rig.outputs(4), "0111");
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.outputs(4), "0001");
  // RSTSA turns off its own step: its output goes off in the next scan.
  ASSERT_TRUE(rig.scan({3}));
  EXPECT_EQ(rig.steps(0, 4), "0000");
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.outputs(4), "0000");
  EXPECT_EQ(rig.rig().runError(), 0);
}

TEST(StepLadder, JoinWithOneStepInactiveDoesNotMove) {
  Ladder l;
  l.LD(0).SETSA(1);  // only S1
  l.STL(1).STL(2).On().SETSA(3);
  l.RET();
  LadderRig rig(l.block());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan({0}));
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.steps(1, 3), "100");
}

// Unlike a single step's block, the block of a join is passed over without
// resetting what it drives: after the join has moved on, its coil keeps the
// value it had.
TEST(StepLadder, JoinPassedOverKeepsItsCoils) {
  Ladder l;
  l.LD(0).SETSA(1).LD(0).SETSA(2);
  l.STL(1).STL(2).OUT(6).LD(2).SETSA(3);
  l.RET();
  LadderRig rig(l.block());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan({0}));
  EXPECT_EQ(rig.y(6), 1);
  ASSERT_TRUE(rig.scan({2}));
  EXPECT_EQ(rig.steps(1, 3), "001");
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.y(6), 1);
  EXPECT_EQ(rig.rig().runError(), 0);
}

// Outside a step section (before the first STL or after RET) OUTSA with
// the power flow off turns its step off; inside one it leaves it alone.
TEST(StepLadder, OutsaWithFlowOff) {
  Ladder l;
  l.LD(1).SETSA(5).LD(1).SETSA(6).LD(1).SETSA(7);
  l.LD(0).OUTSA(5);
  l.STL(7).LD(2).OUTSA(6);
  l.RET();
  LadderRig rig(l.block());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan({0, 1}));
  EXPECT_EQ(rig.steps(5, 3), "111");
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.steps(5, 3), "011");
}

// A step's search for the next STL or RET that runs into the end of the
// program stops the controller.
TEST(StepLadder, InactiveStepWithoutAnEndStops) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(Ladder{}.STL(0).OUT(0).block()));
  // The error stop takes effect in the cycle after the scan.
  ASSERT_TRUE(rig.run(2));
  EXPECT_EQ(rig.state(), EngineState::Stop);
  EXPECT_EQ(rig.runError(), 62);
}

// Step numbers beyond the S area are run error 65 and the block does not run.
TEST(StepLadder, StepBeyondTheAreaIsReported) {
  Ladder l;
  l.On().SETSA(1500).STL(1500).OUT(0).RET().On().OUT(1);
  LadderRig rig(l.block());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.rig().runError(), 65);
  EXPECT_EQ(rig.outputs(2), "01");
}

// A step that turns off has the coils of its block reset once, at the first
// pass over the block, and no more: X5 sets Y5 ahead of the block in every
// scan, so Y5 ends a scan at 0 only when the pass reset it. Which steps were
// active survives a stop and a restart, so a step active at the stop is
// reset the same way in the first scan after the next start. Steps from
// S1000 up, which the RV30 has, work as the others do.
struct TurnOffCase {
  std::string name;
  std::uint16_t step;
  bool restart;  // the step goes off through a stop and a restart, not through RSTSA
};

void PrintTo(const TurnOffCase& c, std::ostream* os) { *os << c.name; }

class StepTurnOffTest : public ::testing::TestWithParam<TurnOffCase> {};

TEST_P(StepTurnOffTest, ResetsTheBlockOnce) {
  const TurnOffCase& c = GetParam();
  Ladder l;
  l.LD(5);
  l.b.SET(Area::Y, 5);
  l.LD(1).SETSA(c.step);
  l.STL(c.step).OUT(5).LD(2).RSTSA(c.step);
  l.RET();
  LadderRig rig(l.block());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan({1}));
  ASSERT_EQ(rig.s(c.step), 1);
  ASSERT_EQ(rig.y(5), 1);
  if (c.restart) {
    ProgramRig& r = rig.rig();
    r.host().requestStop();
    ASSERT_TRUE(r.cycles(2));
    ASSERT_EQ(r.state(), EngineState::Stop);
    for (unsigned n = 0; n < 8; ++n) r.setInput(n, n == 5);
    ASSERT_TRUE(r.run(1));
    ASSERT_EQ(rig.s(c.step), 0);
  } else {
    ASSERT_TRUE(rig.scan({2}));
    ASSERT_EQ(rig.s(c.step), 0);
    ASSERT_TRUE(rig.scan({5}));
  }
  EXPECT_EQ(rig.y(5), 0);
  ASSERT_TRUE(rig.scan({5}));
  EXPECT_EQ(rig.y(5), 1);
  EXPECT_EQ(rig.rig().runError(), 0);
}

INSTANTIATE_TEST_SUITE_P(StepLadder, StepTurnOffTest,
                         ::testing::Values(TurnOffCase{"ByRstsa", 0, false},
                                           TurnOffCase{"ByRestart", 0, true},
                                           TurnOffCase{"LastStepByRstsa", 1023, false},
                                           TurnOffCase{"LastStepByRestart", 1023, true}),
                         [](const auto& info) { return info.param.name; });

// --- Local relays ----------------------------------------------------------

// Each contact and coil on an LM relay, with the relay and the power flow
// before it: the result goes to Y0.
struct LocalCase {
  std::string name;
  std::uint16_t opcode;
  int relay;  // LM5 before the instruction
  bool flow;  // power flow before the instruction
  int y0;     // the power flow after it, or for a coil LM5 after it
};

void PrintTo(const LocalCase& c, std::ostream* os) { *os << c.name; }

class LocalRelayTest : public ::testing::TestWithParam<LocalCase> {};

TEST_P(LocalRelayTest, ActsOnTheRelay) {
  const LocalCase& c = GetParam();
  const bool coil = c.opcode >= op::OUTLM;
  Ladder l;
  l.On().Local(c.relay != 0 ? op::SETLM : op::RSTLM, 5);
  c.flow ? l.On() : l.Off();
  l.Local(c.opcode, 5);
  if (coil) l.Local(op::LDLM, 5);
  l.OUT(0);
  LadderRig rig(l.block());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.y(0), c.y0);
  EXPECT_EQ(rig.rig().runError(), 0);
}

INSTANTIATE_TEST_SUITE_P(LocalRelays, LocalRelayTest,
                         ::testing::Values(LocalCase{"LdlmOn", op::LDLM, 1, false, 1},
                                           LocalCase{"LdilmOn", op::LDILM, 1, true, 0},
                                           LocalCase{"AndlmBothOn", op::ANDLM, 1, true, 1},
                                           LocalCase{"AndlmFlowOff", op::ANDLM, 1, false, 0},
                                           LocalCase{"AnilmRelayOff", op::ANILM, 0, true, 1},
                                           LocalCase{"OrlmRelayOn", op::ORLM, 1, false, 1},
                                           LocalCase{"OrilmFlowOffRelayOn", op::ORILM, 1, false, 0},
                                           LocalCase{"OrilmFlowOffRelayOff", op::ORILM, 0, false,
                                                     1},
                                           LocalCase{"OutlmFlowOff", op::OUTLM, 1, false, 0},
                                           LocalCase{"SetlmFlowOff", op::SETLM, 0, false, 0},
                                           LocalCase{"SetlmFlowOn", op::SETLM, 0, true, 1},
                                           LocalCase{"RstlmFlowOn", op::RSTLM, 1, true, 0}),
                         [](const auto& info) { return info.param.name; });

// The main program and a subroutine each see the LM bank of their own call
// level: the subroutine's bank starts cleared by the CALL, and what it sets
// stays in its bank.
TEST(LocalRelays, EachCallLevelHasItsOwnBank) {
  Ladder l;
  l.On().Local(op::OUTLM, 0);
  l.On().b.CALL(0);
  l.Local(op::LDLM, 0).OUT(1);  // main's LM0: 1
  l.Local(op::LDLM, 1).OUT(2);  // main's LM1: never set, 0
  l.b.FEND();
  l.b.SBR(0);
  l.Local(op::LDLM, 0).OUT(3);  // the subroutine's LM0: 0
  l.On().Local(op::SETLM, 1);
  l.Local(op::LDLM, 1).OUT(4);  // the subroutine's LM1: 1
  l.b.SRET();
  LadderRig rig(l.b.block());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.outputs(5), "01001");
  EXPECT_EQ(rig.rig().runError(), 0);
}

// LM64 does not exist: run error 65, and LM0 of the next level, which
// follows LM63 in memory, is untouched.
TEST(LocalRelays, RelayBeyondTheBankIsReported) {
  Ladder l;
  l.On().Local(op::SETLM, 64);
  LadderRig rig(l.block());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.rig().runError(), 65);
  EXPECT_EQ(rig.rig().elems().Get_LM(1, 0), 0);
}

// --- Edges -----------------------------------------------------------------

// X0 through EU to Y0 and through ED to Y1, each instance with its index.
Block Edges(std::uint16_t eu = 0, std::uint16_t ed = 1) {
  Ladder l;
  l.LD(0).Edge(op::EU, eu).OUT(0);
  l.LD(0).Edge(op::ED, ed).OUT(1);
  return l.block();
}

TEST(Edges, RisingAndFallingAcrossScans) {
  LadderRig rig(Edges());
  ASSERT_TRUE(rig.opened());
  // The first execution after the change to RUN only samples.
  ASSERT_TRUE(rig.scan({0}));
  EXPECT_EQ(rig.outputs(2), "00");
  ASSERT_TRUE(rig.scan({0}));
  EXPECT_EQ(rig.outputs(2), "00");
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.outputs(2), "01");
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.outputs(2), "00");
  ASSERT_TRUE(rig.scan({0}));
  EXPECT_EQ(rig.outputs(2), "10");
  ASSERT_TRUE(rig.scan({0}));
  EXPECT_EQ(rig.outputs(2), "00");
}

TEST(Edges, FirstScanAfterStopToRunGivesFalse) {
  LadderRig rig(Edges());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan());
  ProgramRig& r = rig.rig();
  r.host().requestStop();
  ASSERT_TRUE(r.cycles(2));
  ASSERT_EQ(r.state(), EngineState::Stop);
  // X0 went on while stopped: the first scan in RUN only samples it.
  r.setInput(0, true);
  ASSERT_TRUE(r.run(1));
  EXPECT_EQ(rig.outputs(2), "00");
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.outputs(2), "01");
}

// Skipped by an inactive step, an edge instruction samples afresh when it
// runs again.
TEST(Edges, SampleAfreshAfterASkip) {
  Ladder l;
  l.LD(1).SETSA(0).LD(2).RSTSA(0);
  l.STL(0).LD(0).Edge(op::EU, 0).OUT(0);
  l.RET();
  LadderRig rig(l.block());
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan({1}));  // S0 on; EU samples X0 off
  ASSERT_TRUE(rig.scan({0}));
  EXPECT_EQ(rig.y(0), 1);
  ASSERT_TRUE(rig.scan());
  EXPECT_EQ(rig.y(0), 0);
  ASSERT_TRUE(rig.scan({2}));  // S0 off: the block is passed over
  // S0 on again with X0 on: EU only samples, though it last saw X0 off.
  ASSERT_TRUE(rig.scan({0, 1}));
  EXPECT_EQ(rig.y(0), 0);
  ASSERT_TRUE(rig.scan());
  ASSERT_TRUE(rig.scan({0}));
  EXPECT_EQ(rig.y(0), 1);
}

// Edge indexes outside 0-999 are run error 65 and give false.
TEST(Edges, IndexBeyondTheTableIsReported) {
  LadderRig rig(Edges(1000, 0xFFFF));
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.scan());
  ASSERT_TRUE(rig.scan({0}));
  EXPECT_EQ(rig.outputs(2), "00");
  EXPECT_EQ(rig.rig().runError(), 65);
}

// The sequence above with local relays, edges and a subroutine, as a seed
// program: the inputs that the fuzzer derives from the block's bytes move
// its steps.
std::vector<std::uint8_t> StepLadderSeed() {
  Ladder l;
  l.LD(0).SETSA(0);
  l.STL(0).OUT(0).LD(1).SETSA(1).SETSA(2);
  l.STL(1).OUT(1).Local(op::OUTLM, 3).LD(2).Edge(op::EU, 0).OUTSA(4);
  l.STL(2).OUT(2).LD(3).Edge(op::ED, 1).RSTSA(2);
  l.STL(1).STL(2).LD(4).SETSA(3);
  l.STL(3).OUT(3).LD(5).RSTSA(3);
  l.STL(4).Local(op::LDLM, 3).Local(op::ORILM, 4).OUT(4).LD(6).SETSA(0);
  l.RET();
  l.LD(7).Local(op::SETLM, 10).On().b.CALL(1);
  l.Local(op::LDILM, 10).Local(op::ANDLM, 3).Local(op::ANILM, 11).Local(op::ORLM, 12);
  l.Local(op::RSTLM, 10).OUT(5);
  l.b.FEND();
  l.b.SBR(1);
  l.LD(0).Local(op::OUTLM, 0).Local(op::LDLM, 0).Edge(op::EU, 2).OUT(6);
  l.b.SRET();
  return l.b.block();
}
const SeedRegistration kStepLadderSeed{{"step_ladder", StepLadderSeed}};

}  // namespace
}  // namespace engine_test::step_ladder_test
