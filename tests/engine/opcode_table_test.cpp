#include "interpreter/opcode_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(OpcodeTable, KnowsTheControllersOpcodesAndNothingElse) {
  int executable = 0;
  int refused = 0;
  for (unsigned op = 0xF000; op <= 0xFFFF; ++op) {
    const OpcodeEntry& entry = OpcodeTable::at(static_cast<std::uint16_t>(op));
    if (!entry.known()) continue;
    EXPECT_LE(op, 0xF160u);
    EXPECT_GE(entry.length, 2) << entry.mnemonic;
    (entry.kind == OpcodeKind::kRefused ? refused : executable) += 1;
  }
  EXPECT_EQ(executable, 273);
  EXPECT_EQ(refused, 1);
  // Opcodes some models' descriptions list, which this controller lacks.
  for (unsigned op :
       {0xF013u, 0xF02Cu, 0xF0DEu, 0xF10Fu, 0xF110u, 0xF170u, 0xF19Cu, 0xF200u, 0xF230u, 0xFFFFu}) {
    EXPECT_FALSE(OpcodeTable::at(static_cast<std::uint16_t>(op)).known()) << std::hex << op;
  }
  // Below the extended range nothing is an opcode.
  EXPECT_FALSE(OpcodeTable::at(0x1234).known());
}

// Every opcode a program may hold and run has its handler, and no other
// opcode has one.
TEST(OpcodeTable, EveryExecutableOpcodeHasItsHandler) {
  for (const OpcodeEntry& entry : OpcodeTable::entries) {
    const bool runs = entry.action == DispatchAction::kRun ||
                      entry.action == DispatchAction::kRunSelf ||
                      entry.action == DispatchAction::kRunCall;
    EXPECT_EQ(entry.handler != nullptr, runs) << (entry.mnemonic ? entry.mnemonic : "");
    if (entry.known() && entry.kind != OpcodeKind::kRefused) {
      EXPECT_NE(entry.action, DispatchAction::kRefuse) << entry.mnemonic;
    }
  }
}

struct Expected {
  std::uint16_t opcode;
  std::string mnemonic;
  std::uint8_t length;
  DispatchAction action;
  std::uint8_t status = 0;
};

class OpcodeEntryTest : public ::testing::TestWithParam<Expected> {};

TEST_P(OpcodeEntryTest, HasItsLengthAndAction) {
  const Expected& e = GetParam();
  const OpcodeEntry& entry = OpcodeTable::at(e.opcode);
  EXPECT_EQ(entry.mnemonic, e.mnemonic);
  EXPECT_EQ(entry.length, e.length);
  EXPECT_EQ(entry.action, e.action);
  if (e.action == DispatchAction::kSkip) {
    EXPECT_EQ(entry.status, e.status);
  }
  EXPECT_EQ(entry.handler == nullptr,
            e.action == DispatchAction::kRefuse || e.action == DispatchAction::kSkip);
}

using A = DispatchAction;

INSTANTIATE_TEST_SUITE_P(
    OpcodeTable, OpcodeEntryTest,
    ::testing::Values(
        // The moves run; FEND ends the main program.
        Expected{0xF02D, "MOV", 10, A::kRun}, Expected{0xF02E, "DMOV", 14, A::kRun},
        Expected{0xF02F, "BMOV", 14, A::kRun}, Expected{0xF031, "FMOV", 14, A::kRun},
        Expected{0xF032, "DFMOV", 18, A::kRun}, Expected{0xF033, "SWAP", 6, A::kRun},
        Expected{0xF035, "XCH", 10, A::kRun}, Expected{0xF036, "DXCH", 14, A::kRun},
        Expected{0xF037, "PUSH", 14, A::kRun}, Expected{0xF038, "WSFL", 18, A::kRun},
        Expected{0xF0CB, "FIFO", 14, A::kRun}, Expected{0xF0CC, "LIFO", 14, A::kRun},
        Expected{0xF0EF, "WSFR", 18, A::kRun}, Expected{0xF0F3, "RMOV", 14, A::kRun},
        Expected{0xF02B, "FEND", 2, A::kRun},
        // Data instructions run.
        Expected{0xF09A, "RCR", 14, A::kRun}, Expected{0xF0B5, "ASC", 38, A::kRun},
        Expected{0xF0C2, "BITS", 10, A::kRunSelf}, Expected{0xF0D5, "BANI", 10, A::kRun},
        // The high-speed compare commands run, DHSCI through DHSCS's handler.
        Expected{0xF0E1, "DHSZ", 26, A::kRun}, Expected{0xF0EB, "DHSCI", 20, A::kRun},
        // Program flow: most move pc themselves; CALL's length follows
        // from its head.
        Expected{0xF01E, "CJ", 6, A::kRunSelf}, Expected{0xF01D, "MCR", 6, A::kRunSelf},
        Expected{0xF021, "CALL", 10, A::kRunCall}, Expected{0xF024, "CIRET", 2, A::kRun},
        // Stepped over.
        Expected{0xF0BB, "FROM", 18, A::kSkip, 0}, Expected{0xF148, "EVRD", 20, A::kSkip, 0},
        Expected{0xF0BF, "REFF", 6, A::kSkip, 0}, Expected{0xF134, "DRVA", 22, A::kSkip, 0},
        Expected{0xF136, "DSZR", 18, A::kSkip, 1}, Expected{0xF160, "MODRW", 28, A::kSkip, 1},
        // Compare contacts and instructions.
        Expected{0xF03C, "LD12", 10, A::kRun}, Expected{0xF06E, "ORR20", 14, A::kRun},
        Expected{0xF156, "DABSD", 22, A::kRun},
        // Checksums and clock, PID and waves.
        Expected{0xF10E, "LRC", 14, A::kRun}, Expected{0xF0CE, "HOUR", 16, A::kRun},
        Expected{0xF0C5, "PID", 18, A::kRun}, Expected{0xF10A, "TRIANGLE", 24, A::kRun},
        // The step ladder moves pc itself.
        Expected{0xF00E, "STL", 6, A::kRunSelf},
        // PR stops the program.
        Expected{0xF0B8, "PR", 10, A::kRefuse}),
    [](const ::testing::TestParamInfo<Expected>& info) { return info.param.mnemonic; });

}  // namespace
