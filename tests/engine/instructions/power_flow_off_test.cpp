// The arithmetic, logic, shift, sum and conversion instructions with their
// power flow off: each must do nothing at all, not even look at its
// operands. Every operand byte here is 0x28, an operand kind that no access
// accepts, so an instruction that touched one would stop the controller
// with 63; the same instruction with its power flow on shows that it does.
// The instruction after it proves that the dispatcher stepped over exactly
// the instruction's length.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data_program.h"
#include "tarvex/instruction_set.h"

namespace engine_test::power_flow_off_test {
namespace {

struct Instruction {
  const char* mnemonic;
  std::uint16_t opcode;
  std::uint8_t length;  // in bytes, the opcode included
};

void PrintTo(const Instruction& i, std::ostream* os) { *os << i.mnemonic; }

constexpr std::uint8_t kNoSuchKind = 0x28;
constexpr std::uint16_t kMarker = 100;  // D100 becomes 1 after the instruction

DataProgram AroundFlags(const Instruction& i, bool flow) {
  DataProgram p;
  p.Set(kMarker, {0}).Sm(SM_ZERO, true).Sm(SM_CARRY, false).Sm(SM_BORROW, true);
  if (!flow) p.FlowOff();
  p.builder().bytes(
      {static_cast<std::uint8_t>(i.opcode >> 8), static_cast<std::uint8_t>(i.opcode)});
  for (unsigned n = 2; n < i.length; ++n) p.builder().bytes({kNoSuchKind});
  p.FlowOn().Set(kMarker, {1});
  return p;
}

// With its flow off the instruction leaves its operands, the flags and
// the run error alone, and the next instruction runs.
void ExpectTouchesNothing(const Instruction& i) {
  ExpectCase(DataCase{i.mnemonic,
                      [&i] { return AroundFlags(i, false); },
                      {{kMarker, 1}},
                      {{SM_ZERO, 1}, {SM_CARRY, 0}, {SM_BORROW, 1}},
                      0});
}

// The run error the same bytes leave with the power flow on.
std::uint16_t RunErrorWithItsFlowOn(const Instruction& i, EngineState* state) {
  ProgramRig rig;
  EXPECT_TRUE(rig.opened());
  EXPECT_TRUE(rig.load(AroundFlags(i, true).builder().FEND().block()));
  EXPECT_TRUE(rig.run(2));
  *state = rig.state();
  return rig.runError();
}

class PowerFlowOffTest : public ::testing::TestWithParam<Instruction> {};

TEST_P(PowerFlowOffTest, TouchesNothing) { ExpectTouchesNothing(GetParam()); }

// The same bytes with the power flow on: the instruction reads an operand
// and stops the controller.
TEST_P(PowerFlowOffTest, WithItsFlowOnItsOperandsStopTheController) {
  EngineState state = EngineState::Run;
  EXPECT_EQ(RunErrorWithItsFlowOn(GetParam(), &state), 63);
  EXPECT_NE(state, EngineState::Run);
}

INSTANTIATE_TEST_SUITE_P(
    IntegerArithmetic, PowerFlowOffTest,
    ::testing::Values(Instruction{"ADD", 0xF06F, 14}, Instruction{"SUB", 0xF070, 14},
                      Instruction{"MUL", 0xF071, 16}, Instruction{"DIV", 0xF072, 14},
                      Instruction{"SQT", 0xF073, 10}, Instruction{"INC", 0xF074, 6},
                      Instruction{"DEC", 0xF075, 6}, Instruction{"VABS", 0xF076, 10},
                      Instruction{"NEG", 0xF077, 10}, Instruction{"DADD", 0xF079, 20},
                      Instruction{"DSUB", 0xF07A, 20}, Instruction{"DMUL", 0xF07B, 20},
                      Instruction{"DDIV", 0xF07C, 20}, Instruction{"DSQT", 0xF07D, 14},
                      Instruction{"DINC", 0xF07E, 8}, Instruction{"DDEC", 0xF07F, 8},
                      Instruction{"DVABS", 0xF080, 14}, Instruction{"DNEG", 0xF081, 14}),
    [](const auto& info) { return std::string(info.param.mnemonic); });

INSTANTIATE_TEST_SUITE_P(
    RealArithmetic, PowerFlowOffTest,
    ::testing::Values(Instruction{"RADD", 0xF083, 20}, Instruction{"RSUB", 0xF084, 20},
                      Instruction{"RMUL", 0xF085, 20}, Instruction{"RDIV", 0xF086, 20},
                      Instruction{"RSQT", 0xF087, 14}, Instruction{"SIN", 0xF088, 14},
                      Instruction{"COS", 0xF089, 14}, Instruction{"TAN", 0xF08A, 14},
                      Instruction{"LN", 0xF08B, 14}, Instruction{"EXP", 0xF08C, 14},
                      Instruction{"RNEG", 0xF08D, 14}, Instruction{"POWER", 0xF08E, 20},
                      Instruction{"RVABS", 0xF08F, 14}),
    [](const auto& info) { return std::string(info.param.mnemonic); });

INSTANTIATE_TEST_SUITE_P(
    LogicShiftAndSum, PowerFlowOffTest,
    ::testing::Values(Instruction{"WAND", 0xF090, 14}, Instruction{"WOR", 0xF091, 14},
                      Instruction{"WXOR", 0xF092, 14}, Instruction{"WINV", 0xF093, 10},
                      Instruction{"DWAND", 0xF094, 20}, Instruction{"DWOR", 0xF095, 20},
                      Instruction{"DWXOR", 0xF096, 20}, Instruction{"DWINV", 0xF097, 14},
                      Instruction{"ROR", 0xF098, 14}, Instruction{"ROL", 0xF099, 14},
                      Instruction{"RCR", 0xF09A, 14}, Instruction{"RCL", 0xF09B, 14},
                      Instruction{"DROR", 0xF09C, 18}, Instruction{"DROL", 0xF09D, 18},
                      Instruction{"DRCR", 0xF09E, 18}, Instruction{"DRCL", 0xF09F, 18},
                      Instruction{"SHR", 0xF0A0, 14}, Instruction{"SHL", 0xF0A1, 14},
                      Instruction{"DSHR", 0xF0A2, 18}, Instruction{"DSHL", 0xF0A3, 18},
                      Instruction{"SFTR", 0xF0A4, 18}, Instruction{"SFTL", 0xF0A5, 18},
                      Instruction{"SUM", 0xF0F9, 16}, Instruction{"DSUM", 0xF0FA, 18},
                      Instruction{"RSUM", 0xF0FB, 18}),
    [](const auto& info) { return std::string(info.param.mnemonic); });

INSTANTIATE_TEST_SUITE_P(
    Conversion, PowerFlowOffTest,
    ::testing::Values(Instruction{"ITD", 0xF0F0, 12}, Instruction{"DTI", 0xF0F1, 12},
                      Instruction{"FLT", 0xF0A8, 12}, Instruction{"DFLT", 0xF0A9, 14},
                      Instruction{"INT", 0xF0AA, 12}, Instruction{"DINT", 0xF0AB, 14},
                      Instruction{"BCD", 0xF0AC, 10}, Instruction{"DBCD", 0xF0AD, 14},
                      Instruction{"BIN", 0xF0AE, 10}, Instruction{"DBIN", 0xF0AF, 14},
                      Instruction{"GRY", 0xF0B0, 10}, Instruction{"DGRY", 0xF0B1, 14},
                      Instruction{"GBIN", 0xF0B2, 10}, Instruction{"DGBIN", 0xF0B3, 14},
                      Instruction{"SEG", 0xF0B4, 10}, Instruction{"ASC", 0xF0B5, 38},
                      Instruction{"ITA", 0xF0B6, 14}, Instruction{"ATI", 0xF0B7, 14},
                      Instruction{"LCNV", 0xF150, 18}),
    [](const auto& info) { return std::string(info.param.mnemonic); });

// Every instruction the instruction set marks to run only with its power
// flow on, whatever its family: the dispatcher's step over it is what keeps
// a move or a fill from writing on an off rung.
std::vector<Instruction> RunsOnlyWithItsFlowOn() {
  std::vector<Instruction> rows;
  for (const instruction_set::Instruction& row : instruction_set::kInstructions) {
    if (row.runs == instruction_set::Runs::kWhenOn) {
      rows.push_back({row.mnemonic, row.opcode, row.length});
    }
  }
  return rows;
}

class FlowColumnTest : public ::testing::TestWithParam<Instruction> {};

TEST_P(FlowColumnTest, WithItsFlowOffTouchesNothing) { ExpectTouchesNothing(GetParam()); }

// With its flow on it does look at its operands (it refuses them): so
// with the flow off it was stepped over, not merely harmless.
TEST_P(FlowColumnTest, WithItsFlowOnItRefusesTheOperands) {
  EngineState state = EngineState::Run;
  EXPECT_NE(RunErrorWithItsFlowOn(GetParam(), &state), 0);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FlowColumnTest, ::testing::ValuesIn(RunsOnlyWithItsFlowOn()),
                         [](const auto& info) { return std::string(info.param.mnemonic); });

}  // namespace
}  // namespace engine_test::power_flow_off_test
