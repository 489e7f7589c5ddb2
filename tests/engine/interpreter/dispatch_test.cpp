#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "corpus_seed.h"
#include "program_rig.h"
#include "ucode_builder.h"

namespace engine_test::dispatch_test {
namespace {

using Block = std::vector<std::uint8_t>;

// A program, how many RUN scans it gets, and what the controller shows
// afterwards: its state, the newest run error (SD20) and data registers.
struct StreamCase {
  std::string name;
  std::function<Block()> program;
  EngineState state;
  std::uint16_t run_error;
  std::vector<std::pair<unsigned, std::uint16_t>> d = {};
  int scans = 3;
};

// Power flow on from the first instruction: M0 is 0 after the change to RUN.
UcodeBuilder FlowOn() {
  UcodeBuilder b;
  b.LDI(Area::M, 0);
  return b;
}

// Every opcode the controller steps over without doing anything, with its
// length; the operands are left zero.
const std::vector<std::pair<std::uint16_t, std::size_t>> kSteppedOver = {
    // passed over
    {0xF0BB, 18},
    {0xF0BC, 18},
    {0xF0E9, 20},
    {0xF0EA, 20},
    {0xF0F6, 16},
    {0xF140, 12},
    {0xF141, 12},
    {0xF142, 12},
    {0xF143, 12},
    {0xF144, 16},
    {0xF145, 16},
    {0xF146, 20},
    {0xF147, 20},
    {0xF148, 20},
    // accepted as no-operations
    {0xF0BD, 12},
    {0xF0BE, 10},
    {0xF0BF, 6},
    {0xF0C6, 14},
    {0xF0F4, 14},
    {0xF130, 16},
    {0xF131, 22},
    {0xF132, 16},
    {0xF133, 22},
    {0xF134, 22},
    {0xF136, 18},
    {0xF137, 22},
    {0xF138, 24},
    {0xF160, 28}};

Block AllSteppedOver() {
  UcodeBuilder b = FlowOn();
  for (const auto& [op, length] : kSteppedOver) b.blank(op, length);
  return b.MOV(K(1), D(0)).FEND().block();
}

// A program whose END mark lies `beyond` bytes past the last place the
// check accepts it (L - 5).
Block EndMarkBeyondLimit(int beyond) {
  UcodeBuilder b = FlowOn().MOV(K(1), D(0)).FEND();
  const Block good = b.block();
  return b.statedLength(static_cast<std::uint16_t>(good.size() - beyond)).block();
}

Block Blank(std::uint16_t op, std::size_t length) {
  return FlowOn().blank(op, length).MOV(K(1), D(0)).FEND().block();
}

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, RunsAsTheStreamSays) {
  const StreamCase& c = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  if (c.program) {
    ASSERT_TRUE(rig.load(c.program()));
  }
  ASSERT_TRUE(rig.run(c.scans));
  EXPECT_EQ(rig.state(), c.state);
  EXPECT_EQ(rig.runError(), c.run_error);
  for (const auto& [n, value] : c.d) EXPECT_EQ(rig.elems().Get_D(n), value) << "D" << n;
}

using S = EngineState;

INSTANTIATE_TEST_SUITE_P(
    Dispatch, StreamTest,
    ::testing::Values(
        // FEND then END: every scan ends at FEND.
        StreamCase{"DefaultProgram", nullptr, S::Run, 0},
        StreamCase{"Version1Block",
                   [] { return FlowOn().MOV(K(5), D(0)).FEND().block(1); },
                   S::Run,
                   0,
                   {{0, 5}}},
        // Any version but 1 keeps a word before the stream, for the check
        // as for the scan.
        StreamCase{"OtherVersionStartsAfterAWord",
                   [] { return FlowOn().MOV(K(5), D(0)).FEND().block(7); },
                   S::Run,
                   0,
                   {{0, 5}}},
        // Without FEND the main program runs into the END mark: invalid
        // code, error stop after the first scan.
        StreamCase{"MainProgramWithoutFend",
                   [] { return FlowOn().MOV(K(5), D(0)).block(); },
                   S::Stop,
                   62,
                   {{0, 5}}},
        StreamCase{"EndMarkAtTheLimit", [] { return EndMarkBeyondLimit(1); }, S::Run, 0, {{0, 1}}},
        StreamCase{"EndMarkBeyondTheLimit", [] { return EndMarkBeyondLimit(2); }, S::Stop, 60},
        StreamCase{"LengthBeyondTheBuffer",
                   [] { return FlowOn().FEND().statedLength(0xFFFF).block(); }, S::Stop, 60},
        StreamCase{"NoEndMark", [] { return FlowOn().FEND().withoutEndMark().block(); }, S::Stop,
                   60},
        StreamCase{"InvalidBasicCode",
                   [] {
                     return FlowOn().bytes({0x10, 0x00}).FEND().block();
                   },
                   S::Stop, 60},
        StreamCase{"InvalidOpcode", [] { return Blank(0xF013, 2); }, S::Stop, 60},
        StreamCase{"OpcodeAbsentFromTheController", [] { return Blank(0xF0DE, 10); }, S::Stop, 60},
        StreamCase{"OpcodeAboveTheTable", [] { return Blank(0xF170, 14); }, S::Stop, 60},
        // PR passes the check and stops the program when it runs.
        StreamCase{
            "PrRefusedWhenExecuted", [] { return Blank(0xF0B8, 10); }, S::Stop, 62, {{0, 0}}},
        // A CALL of a subroutine the program does not hold is reported and
        // passed.
        StreamCase{"CallOfAMissingSubroutine",
                   [] { return Blank(opcode::CALL, 10); },
                   S::Run,
                   72,
                   {{0, 1}}},
        StreamCase{"PassedOverAndNoOperations", AllSteppedOver, S::Run, 0, {{0, 1}}},
        // A failing fixed-length instruction is passed: the next one runs.
        StreamCase{"FailingInstructionIsPassed",
                   [] { return FlowOn().MOV(K(1), D(9000)).MOV(K(7), D(1)).FEND().block(); },
                   S::Run,
                   65,
                   {{1, 7}}},
        // A bad operand kind is an error stop after the instruction.
        StreamCase{"BadKindStops",
                   [] { return FlowOn().MOV(K(1), K(2)).MOV(K(7), D(1)).FEND().block(); },
                   S::Stop,
                   63,
                   {{1, 0}}},
        // Subroutines and interrupt programs after the main program are
        // only stepped over; numbers beyond the tables refuse the program.
        StreamCase{"LastSubroutineAndInterrupt",
                   [] {
                     return FlowOn()
                         .FEND()
                         .bytes({0xF0, 0x01, 0x00, 63})
                         .bytes({0xF0, 0x02, 0x00, 39})
                         .block();
                   },
                   S::Run, 0},
        StreamCase{"SubroutineBeyondTheTable",
                   [] {
                     return FlowOn().FEND().bytes({0xF0, 0x01, 0x00, 64}).block();
                   },
                   S::Stop, 60},
        StreamCase{"InterruptBeyondTheTable",
                   [] {
                     return FlowOn().FEND().bytes({0xF0, 0x02, 0x00, 40}).block();
                   },
                   S::Stop, 60},
        // CALL's length comes from its head: here 10 + 6 + 0 + 8 bytes of
        // descriptors, stepped over by the check.
        StreamCase{"CallLengthFromItsHead",
                   [] {
                     UcodeBuilder b = FlowOn().FEND();
                     b.bytes({0xF0, 0x21, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x08});
                     b.bytes({0x00, 0x02, 17, 0, 0, 10});
                     b.bytes({0x00, 0x08, 17, 0, 0, 11, 0, 0});
                     return b.block();
                   },
                   S::Run, 0},
        StreamCase{"CallLongerThanTheBlock",
                   [] {
                     UcodeBuilder b = FlowOn().FEND();
                     b.bytes({0xF0, 0x21, 0x00, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00});
                     return b.block();
                   },
                   S::Stop, 60}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

// After an instruction that failed with 64 the program sees SM20 and SM22
// in exactly the next instruction.
TEST(Dispatch, RunErrorRelaysLastOneInstruction) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b = FlowOn();
  b.MOV(K(1), KnM(5, 100));  // five nibbles in a word: 64
  b.LD(Area::SM, 22).OUT(Area::M, 10);
  b.LD(Area::SM, 22).OUT(Area::M, 11);
  b.LDI(Area::M, 0).MOV(K(1), D(9000));  // 65
  b.LD(Area::SM, 21).OUT(Area::M, 12);
  b.LDI(Area::M, 0).MOV(K(1), D(9000));
  b.LD(Area::SM, 20).OUT(Area::M, 13);
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.state(), EngineState::Run);
  EXPECT_EQ(rig.elems().Get_M(10), 1);
  EXPECT_EQ(rig.elems().Get_M(11), 0);
  EXPECT_EQ(rig.elems().Get_M(12), 1);
  EXPECT_EQ(rig.elems().Get_M(13), 1);
  // The history holds the codes, newest first; FEND ended the scan with the
  // relays as the last instructions left them.
  EXPECT_EQ(rig.elems().Get_SD(20), 65);
  EXPECT_EQ(rig.elems().Get_SD(21), 64);
  EXPECT_EQ(rig.elems().Get_SM(20), 0);
}

// SM20-SM22 last one instruction also when they were set before the scan
// or the program sets them itself: the next instruction that completes,
// the setting one included, clears them.
TEST(Dispatch, RunErrorRelaysSetOtherwiseLastOneInstruction) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LD(Area::SM, 20).OUT(Area::M, 20);
  b.LD(Area::SM, 20).OUT(Area::M, 21);
  b.LDI(Area::M, 0).SET(Area::SM, 21);
  b.LD(Area::SM, 21).OUT(Area::M, 22);
  b.LDI(Area::M, 0).OUT(Area::SM, 22);
  b.LD(Area::SM, 22).OUT(Area::M, 23);
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  // Without a clock tick between two scans, only the relays themselves
  // call for their clearing.
  rig.freezeClock();
  ASSERT_TRUE(rig.cycles(1));
  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_SM(20, 1); }));
  EXPECT_EQ(rig.state(), EngineState::Run);
  EXPECT_EQ(rig.elems().Get_M(20), 1);
  EXPECT_EQ(rig.elems().Get_M(21), 0);
  EXPECT_EQ(rig.elems().Get_M(22), 0);
  EXPECT_EQ(rig.elems().Get_M(23), 0);
  EXPECT_EQ(rig.runError(), 0);
}

// A program written while in RUN is not checked again. Whatever it holds,
// the dispatcher reads nothing beyond the compiled-program buffer: an
// instruction that does not lie wholly inside it is an invalid code.
struct TailCase {
  std::string name;
  std::vector<std::uint8_t> tail;  // the buffer's last bytes
};

class BufferEndTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(BufferEndTest, InstructionsCutByTheBufferEndStopTheProgram) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(FlowOn().MOV(K(1), D(0)).FEND().block()));
  ASSERT_TRUE(rig.run(2));
  ASSERT_EQ(rig.state(), EngineState::Run);

  // The whole buffer: a header, NOPs up to the tail, and no END mark.
  const std::size_t capacity = rig.host().flash().capacity[stPLCFlash::kUCode];
  Block image = FlowOn().MOV(K(2), D(0)).block();
  image.resize(image.size() - 6);  // without END mark, CRC and end mark
  const std::vector<std::uint8_t>& tail = GetParam().tail;
  ASSERT_EQ((capacity - tail.size() - image.size()) % 2, 0u);
  while (image.size() < capacity - tail.size()) image.insert(image.end(), {0xA6, 0x00});
  image.insert(image.end(), tail.begin(), tail.end());
  ASSERT_EQ(image.size(), capacity);
  ASSERT_TRUE(rig.load(image));
  ASSERT_TRUE(rig.cycles(3));
  EXPECT_EQ(rig.state(), EngineState::Stop);
  EXPECT_EQ(rig.runError(), 62);
  EXPECT_EQ(rig.elems().Get_D(0), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Dispatch, BufferEndTest,
    ::testing::Values(TailCase{"MovCut", {0xF0, 0x2D, 0x00, 0x00}},
                      TailCase{"PassedOverCut", {0xF0, 0xBB, 0x00, 0x00}},
                      TailCase{"OpcodeCut", {0xA6, 0x00, 0xA6, 0xF0}},
                      TailCase{"WideBasicCut", {0xA6, 0x00, 0x16, 0x00}},
                      TailCase{"BasicCut", {0xA6, 0x00, 0xA6, 0x11}},
                      TailCase{"NothingAfterTheLastInstruction", {0xA6, 0x00, 0xA6, 0x00}}),
    [](const ::testing::TestParamInfo<TailCase>& info) { return info.param.name; });

// --- Seed programs of the compiled-program fuzz target ------------------------

// The program of a new project: FEND alone, in a block of either version.
const SeedRegistration kDefaultProgramSeed{
    {"default_program", [] { return UcodeBuilder().FEND().block(); }}};
const SeedRegistration kDefaultProgramV1Seed{
    {"default_program_v1", [] { return UcodeBuilder().FEND().block(1); }}};

// A rung without FEND runs into the END mark.
std::vector<std::uint8_t> NoFendSeed() {
  UcodeBuilder b;
  b.LD(Area::X, 0).OUT(Area::Y, 0);
  return b.block();
}
const SeedRegistration kNoFendSeed{{"no_fend", NoFendSeed, S::Stop, 62}};

// PR passes the check and stops the program when it runs.
std::vector<std::uint8_t> PrRefusedSeed() {
  UcodeBuilder b;
  b.LDI(Area::M16, 1899).blank(opcode::PR, 10);
  return b.FEND().block();
}
const SeedRegistration kPrRefusedSeed{{"pr_refused", PrRefusedSeed, S::Stop, 62}};

// The same block cut short inside its first instruction.
std::vector<std::uint8_t> TruncatedSeed() {
  std::vector<std::uint8_t> block = PrRefusedSeed();
  block.resize(30);
  return block;
}
const SeedRegistration kTruncatedSeed{{"truncated", TruncatedSeed, S::Stop, 60}};

// A passed-over instruction and a no-operation of the longest length.
std::vector<std::uint8_t> PassedOverSeed() {
  UcodeBuilder b;
  b.LDI(Area::M16, 1899).blank(0xF0BB, 18).blank(0xF160, 28);
  return b.FEND().block();
}
const SeedRegistration kPassedOverSeed{{"passed_over", PassedOverSeed}};

}  // namespace
}  // namespace engine_test::dispatch_test
