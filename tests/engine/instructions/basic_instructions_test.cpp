#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corpus_seed.h"
#include "program_rig.h"
#include "ucode_builder.h"

namespace engine_test::basic_instructions_test {
namespace {

using Block = std::vector<std::uint8_t>;

// --- Ladder programs scan by scan ------------------------------------------

// One scan: the inputs X0-X3 the host hands in, and the outputs Y0-Y2 it
// sees afterwards.
struct Scan {
  std::vector<int> x;
  std::vector<int> y;
};

struct LadderCase {
  std::string name;
  std::function<UcodeBuilder()> program;
  std::vector<Scan> scans;
};

class LadderTest : public ::testing::TestWithParam<LadderCase> {};

TEST_P(LadderTest, OutputsFollowTheInputsScanByScan) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(GetParam().program().FEND().block()));
  ASSERT_TRUE(rig.run(0));
  int scan_no = 0;
  for (const Scan& scan : GetParam().scans) {
    ++scan_no;
    for (unsigned i = 0; i < scan.x.size(); ++i) rig.setInput(i, scan.x[i] != 0);
    ASSERT_TRUE(rig.cycles(1));
    for (unsigned i = 0; i < scan.y.size(); ++i) {
      EXPECT_EQ(rig.y(i), scan.y[i]) << "scan " << scan_no << ", Y" << i;
    }
  }
  EXPECT_EQ(rig.state(), EngineState::Run);
  EXPECT_EQ(rig.runError(), 0);
}

UcodeBuilder SelfHolding() {
  // Start X0, stop X1: Y0 holds itself.
  UcodeBuilder b;
  return b.LD(Area::X, 0).OR(Area::Y, 0).ANI(Area::X, 1).OUT(Area::Y, 0);
}

UcodeBuilder BlockOr() {
  UcodeBuilder b;
  return b.LD(Area::X, 0).LD(Area::X, 1).stack(Stack::ORB).OUT(Area::Y, 0);
}

UcodeBuilder BlockAnd() {
  // Y0 = (X0 OR X1) AND (X2 OR X3)
  UcodeBuilder b;
  b.LD(Area::X, 0).OR(Area::X, 1).LD(Area::X, 2).OR(Area::X, 3);
  return b.stack(Stack::ANB).OUT(Area::Y, 0);
}

UcodeBuilder Branches() {
  // Y0 = X0 AND X1, Y1 = X0 AND X2, Y2 = X0 AND NOT X3.
  UcodeBuilder b;
  b.LD(Area::X, 0).stack(Stack::MPS).AND(Area::X, 1).OUT(Area::Y, 0);
  b.stack(Stack::MRD).AND(Area::X, 2).OUT(Area::Y, 1);
  return b.stack(Stack::MPP).ANI(Area::X, 3).OUT(Area::Y, 2);
}

UcodeBuilder Pulses() {
  // Y0 for one scan when X0 turns on, Y1 when it turns off; M100 keeps X0
  // of the previous scan.
  UcodeBuilder b;
  b.LD(Area::X, 0).ANI(Area::M, 100).OUT(Area::Y, 0);
  b.LDI(Area::X, 0).AND(Area::M, 100).OUT(Area::Y, 1);
  return b.LD(Area::X, 0).OUT(Area::M, 100);
}

UcodeBuilder SetReset() {
  // X0 sets Y0, X1 resets it; INV makes Y1 its opposite; NOP does nothing.
  UcodeBuilder b;
  b.LD(Area::X, 0).SET(Area::Y, 0).LD(Area::X, 1).RST(Area::Y, 0);
  return b.LD(Area::Y, 0).stack(Stack::NOP).stack(Stack::INV).OUT(Area::Y, 1);
}

INSTANTIATE_TEST_SUITE_P(
    BasicInstructions, LadderTest,
    ::testing::Values(
        LadderCase{"SelfHoldingRelay",
                   SelfHolding,
                   {{{0, 0}, {0}},
                    {{1, 0}, {1}},
                    {{0, 0}, {1}},
                    {{0, 1}, {0}},
                    {{0, 0}, {0}},
                    {{1, 1}, {0}}}},
        LadderCase{
            "BlockOr", BlockOr, {{{0, 0}, {0}}, {{1, 0}, {1}}, {{0, 1}, {1}}, {{1, 1}, {1}}}},
        LadderCase{
            "BlockAnd",
            BlockAnd,
            {{{1, 0, 0, 0}, {0}}, {{1, 0, 0, 1}, {1}}, {{0, 1, 1, 0}, {1}}, {{0, 0, 1, 1}, {0}}}},
        LadderCase{"BranchesFromOneContact",
                   Branches,
                   {{{0, 1, 1, 0}, {0, 0, 0}},
                    {{1, 1, 0, 0}, {1, 0, 1}},
                    {{1, 0, 1, 1}, {0, 1, 0}},
                    {{1, 1, 1, 1}, {1, 1, 0}}}},
        LadderCase{"RisingAndFallingPulses",
                   Pulses,
                   {{{0}, {0, 0}},
                    {{1}, {1, 0}},
                    {{1}, {0, 0}},
                    {{0}, {0, 1}},
                    {{0}, {0, 0}},
                    {{1}, {1, 0}}}},
        LadderCase{"SetResetInvert",
                   SetReset,
                   {{{0, 0}, {0, 1}},
                    {{1, 0}, {1, 0}},
                    {{0, 0}, {1, 0}},
                    {{0, 1}, {0, 1}},
                    {{1, 1}, {0, 1}}}}),
    [](const ::testing::TestParamInfo<LadderCase>& info) { return info.param.name; });

// --- Every code family on every area ------------------------------------------

// An element area of the basic codes on the RV50, and how the test reaches
// the element that the instruction's number `number + k` addresses.
struct AreaCase {
  std::string name;
  Area area;
  std::uint16_t number;
  std::function<void(ProgramRig&, unsigned k, bool on)> preset;
  std::function<int(ProgramRig&, unsigned k)> read;
  bool writable;
};

AreaCase Bits(std::string name, Area area, std::uint16_t number, unsigned first,
              int (CPLCElems::*set)(unsigned, unsigned char),
              unsigned char (CPLCElems::*get)(unsigned) const, bool writable) {
  return {std::move(name),
          area,
          number,
          [=](ProgramRig& rig, unsigned k, bool on) { (rig.elems().*set)(first + k, on); },
          [=](ProgramRig& rig, unsigned k) -> int { return (rig.elems().*get)(first + k); },
          writable};
}

AreaCase Inputs() {
  return {"X",
          Area::X,
          3,
          [](ProgramRig& rig, unsigned k, bool on) { rig.setInput(3 + k, on); },
          [](ProgramRig& rig, unsigned k) -> int { return rig.elems().Get_X(3 + k); },
          false};
}

std::vector<AreaCase> Areas() {
  return {Inputs(),
          Bits("Y", Area::Y, 3, 3, &CPLCElems::Set_Y, &CPLCElems::Get_Y, true),
          Bits("C", Area::C, 7, 7, &CPLCElems::Set_C, &CPLCElems::Get_C, false),
          Bits("T", Area::T, 9, 9, &CPLCElems::Set_T, &CPLCElems::Get_T, false),
          Bits("SM", Area::SM, 150, 150, &CPLCElems::Set_SM, &CPLCElems::Get_SM, true),
          Bits("MByNumber", Area::M16, 300, 300, &CPLCElems::Set_M, &CPLCElems::Get_M, true),
          Bits("SByNumber", Area::S16, 900, 900, &CPLCElems::Set_S, &CPLCElems::Get_S, false),
          Bits("M0", Area::M, 5, 5, &CPLCElems::Set_M, &CPLCElems::Get_M, true),
          Bits("M256", Area::M256, 5, 261, &CPLCElems::Set_M, &CPLCElems::Get_M, true),
          Bits("M512", Area::M512, 5, 517, &CPLCElems::Set_M, &CPLCElems::Get_M, true),
          Bits("M768", Area::M768, 5, 773, &CPLCElems::Set_M, &CPLCElems::Get_M, true),
          Bits("M1024", Area::M1024, 5, 1029, &CPLCElems::Set_M, &CPLCElems::Get_M, true),
          Bits("M1280", Area::M1280, 5, 1285, &CPLCElems::Set_M, &CPLCElems::Get_M, true),
          Bits("SM256", Area::SM256, 5, 261, &CPLCElems::Set_SM, &CPLCElems::Get_SM, true)};
}

// Results go to M1900 on, M1899 stays 0 and gives the power flow.
constexpr std::uint16_t kOff = 1899;
constexpr std::uint16_t kResults = 1900;

class AreaTest : public ::testing::TestWithParam<AreaCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(rig_.opened()); }
  // Loads the program, changes to RUN, sets the elements as `presets` says
  // and runs one scan.
  void RunOnce(UcodeBuilder& program, const std::vector<bool>& presets) {
    ASSERT_TRUE(rig_.load(program.FEND().block()));
    ASSERT_TRUE(rig_.run(0));
    ASSERT_TRUE(rig_.beforeNextCycle([&] {
      for (unsigned k = 0; k < presets.size(); ++k) GetParam().preset(rig_, k, presets[k]);
    }));
    ASSERT_EQ(rig_.runError(), 0);
  }
  UcodeBuilder& Contact(UcodeBuilder& b, Basic instruction, unsigned k) {
    return b.basic(instruction, GetParam().area, static_cast<std::uint16_t>(GetParam().number + k));
  }
  int Result(unsigned i) { return rig_.elems().Get_M(kResults + i); }

  ProgramRig rig_{"RV50", "3232QXA"};
};

// Element k = 0 is on, k = 1 off; each contact instruction reads both.
TEST_P(AreaTest, ContactsReadTheElementTheirNumberNames) {
  UcodeBuilder b;
  std::uint16_t out = kResults;
  for (unsigned k = 0; k < 2; ++k) {
    Contact(b, Basic::LD, k).OUT(Area::M16, out++);
    Contact(b, Basic::LDI, k).OUT(Area::M16, out++);
    Contact(b.LDI(Area::M16, kOff), Basic::AND, k).OUT(Area::M16, out++);
    Contact(b.LDI(Area::M16, kOff), Basic::ANI, k).OUT(Area::M16, out++);
    Contact(b.LD(Area::M16, kOff), Basic::OR, k).OUT(Area::M16, out++);
    Contact(b.LD(Area::M16, kOff), Basic::ORI, k).OUT(Area::M16, out++);
  }
  RunOnce(b, {true, false});
  const std::vector<int> expected = {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
  for (unsigned i = 0; i < expected.size(); ++i)
    EXPECT_EQ(Result(i), expected[i]) << "result " << i;
}

using CoilAreaTest = AreaTest;

// OUT writes the power flow; SET and RST act only while it is on.
TEST_P(CoilAreaTest, CoilsWriteTheElementTheirNumberNames) {
  UcodeBuilder b;
  Contact(b.LDI(Area::M16, kOff), Basic::OUT, 0);
  Contact(b.LD(Area::M16, kOff), Basic::OUT, 1);
  Contact(b.LDI(Area::M16, kOff), Basic::SET, 2);
  Contact(b.LD(Area::M16, kOff), Basic::SET, 3);
  Contact(b.LDI(Area::M16, kOff), Basic::RST, 4);
  Contact(b.LD(Area::M16, kOff), Basic::RST, 5);
  RunOnce(b, {false, true, false, false, true, true});
  const std::vector<int> expected = {1, 0, 1, 0, 0, 1};
  for (unsigned k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(GetParam().read(rig_, k), expected[k]) << "element " << k;
  }
}

std::string AreaName(const ::testing::TestParamInfo<AreaCase>& info) { return info.param.name; }

// Coils write Y, SM and M only.
std::vector<AreaCase> WritableAreas() {
  std::vector<AreaCase> writable;
  for (const AreaCase& area : Areas()) {
    if (area.writable) writable.push_back(area);
  }
  return writable;
}

INSTANTIATE_TEST_SUITE_P(BasicInstructions, AreaTest, ::testing::ValuesIn(Areas()), AreaName);
INSTANTIATE_TEST_SUITE_P(BasicInstructions, CoilAreaTest, ::testing::ValuesIn(WritableAreas()),
                         AreaName);

// --- The power-flow stack ----------------------------------------------------

// X0 is loaded first, then `depth` - 1 more results from M1899 (off) or,
// inverted, on; the same number of ORB fold them into Y0.
Block Nested(int depth, bool later_results_on) {
  UcodeBuilder b;
  b.LD(Area::X, 0);
  for (int i = 1; i < depth; ++i)
    b.basic(later_results_on ? Basic::LDI : Basic::LD, Area::M16, kOff);
  for (int i = 1; i < depth; ++i) b.stack(Stack::ORB);
  return b.OUT(Area::Y, 0).FEND().block();
}

struct StackCase {
  std::string name;
  int depth;
  bool later_results_on;
  int y0;
};

class FlowStackTest : public ::testing::TestWithParam<StackCase> {};

// A false result keeps only bits 1-15 of the stack: fifteen saved results
// are safe, a sixteenth is lost at the next false result.
TEST_P(FlowStackTest, FalseResultsKeepFifteenSavedLevels) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  rig.setInput(0, true);
  ASSERT_TRUE(rig.load(Nested(GetParam().depth, GetParam().later_results_on)));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.y(0), GetParam().y0);
}

INSTANTIATE_TEST_SUITE_P(BasicInstructions, FlowStackTest,
                         ::testing::Values(StackCase{"FifteenDeep", 15, false, 1},
                                           StackCase{"SixteenDeep", 16, false, 1},
                                           StackCase{"SeventeenDeep", 17, false, 0},
                                           StackCase{"SeventeenDeepAllTrue", 17, true, 1}),
                         [](const ::testing::TestParamInfo<StackCase>& info) {
                           return info.param.name;
                         });

// --- Codes and numbers the controller does not have ------------------------

struct BadCase {
  std::string name;
  std::vector<std::uint8_t> instruction;
  std::uint16_t run_error;
  EngineState state;
};

class BadBasicTest : public ::testing::TestWithParam<BadCase> {};

// Written while in RUN, so that no pre-run check stands in the way: an
// invalid code stops the program, an element the model lacks is run error
// 65 and the program goes on.
TEST_P(BadBasicTest, RunsAsTheControllerDoes) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.run(1));
  UcodeBuilder b;
  b.LDI(Area::M16, kOff);
  for (std::uint8_t byte : GetParam().instruction) b.bytes({byte});
  ASSERT_TRUE(rig.load(b.OUT(Area::Y, 5).FEND().block()));
  ASSERT_TRUE(rig.cycles(2));
  EXPECT_EQ(rig.runError(), GetParam().run_error);
  EXPECT_EQ(rig.state(), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    BasicInstructions, BadBasicTest,
    ::testing::Values(BadCase{"Code10", {0x10, 0x00}, 62, EngineState::Stop},
                      BadCase{"Code1F", {0x1F, 0x00}, 62, EngineState::Stop},
                      BadCase{"Code71", {0x71, 0x00}, 62, EngineState::Stop},
                      BadCase{"CodeA7", {0xA7, 0x00}, 62, EngineState::Stop},
                      BadCase{"CodeEF", {0xEF, 0x00}, 62, EngineState::Stop},
                      // RV30: X0-X127, SM0-SM255, M0-M2047
                      BadCase{"InputBeyondTheArea", {0x11, 200}, 65, EngineState::Run},
                      BadCase{"SpecialRelayBeyondTheArea", {0x1E, 5}, 65, EngineState::Run},
                      BadCase{
                          "RelayBeyondTheArea", {0x86, 0x00, 0x08, 0x00}, 65, EngineState::Run}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// The pre-run check refuses a program holding an invalid basic code.
TEST(BasicInstructions, CheckRefusesInvalidCodes) {
  for (std::uint8_t code : {0x10, 0x1F, 0x71, 0x77, 0x7F, 0xA7, 0xEF}) {
    ProgramRig rig;
    ASSERT_TRUE(rig.opened());
    UcodeBuilder b;
    ASSERT_TRUE(rig.load(b.bytes({code, 0x00}).FEND().block()));
    ASSERT_TRUE(rig.run(1));
    EXPECT_EQ(rig.runError(), 60) << "code " << int{code};
    EXPECT_EQ(rig.state(), EngineState::Stop) << "code " << int{code};
  }
}

// --- Seed programs of the compiled-program fuzz target ------------------------

// X0 starts Y0, which holds itself until X1 stops it.
std::vector<std::uint8_t> SelfHoldingRelaySeed() {
  UcodeBuilder b;
  b.LD(Area::X, 0).OR(Area::Y, 0).ANI(Area::X, 1).OUT(Area::Y, 0);
  return b.FEND().block();
}
const SeedRegistration kSelfHoldingRelaySeed{{"self_holding_relay", SelfHoldingRelaySeed}};

// Every stack instruction once: a block joined by ORB, a branch pushed,
// read and popped, the flow inverted, and NOP.
std::vector<std::uint8_t> StackSeed() {
  UcodeBuilder b;
  b.LD(Area::X, 0).LD(Area::X, 1).stack(Stack::ORB).LD(Area::C, 2);
  b.stack(Stack::MPS).AND(Area::Y, 0).OUT(Area::Y, 0);
  b.stack(Stack::MRD).OUT(Area::Y, 1);
  b.stack(Stack::MPP).stack(Stack::INV).OUT(Area::Y, 2);
  b.stack(Stack::NOP);
  return b.FEND().block();
}
const SeedRegistration kStackSeed{{"stack", StackSeed}};

}  // namespace
}  // namespace engine_test::basic_instructions_test
