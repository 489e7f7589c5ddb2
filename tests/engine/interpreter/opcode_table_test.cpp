#include "interpreter/opcode_table.h"

#include <gtest/gtest.h>

#include <map>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "model_document.h"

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

// The instruction set as its reference lists it, typed from there and not
// from the engine's catalogue: "opcode mnemonic length", "self" where the
// handler moves pc itself, "call" for CALL, whose length is its head.
constexpr const char* kListedInstructions[] = {
    // Program flow
    "F000 LBL 6 self, F001 SBR 4 self, F002 INTR 4 self, F01C MC 6 self, F01D MCR 6 self,"
    "F01E CJ 6 self, F01F FOR 6 self, F020 NEXT 2 self, F021 CALL 10 call, F022 CSRET 2 self,"
    "F023 SRET 2 self, F024 CIRET 2, F025 IRET 2 self, F026 EI 2, F027 DI 2, F028 STOP 2 self,"
    "F029 WDT 2, F02A CFEND 2 self, F02B FEND 2",
    // Step ladder, local relays and edges
    "F003 LDLM 6 self, F004 LDILM 6 self, F005 ANDLM 6 self, F006 ANILM 6 self,"
    "F007 ORLM 6 self, F008 ORILM 6 self, F009 OUTLM 6 self, F00A SETLM 6 self,"
    "F00B RSTLM 6 self, F00C EU 4 self, F00D ED 4 self, F00E STL 6 self, F00F RSTSA 6 self,"
    "F010 SETSA 6 self, F011 OUTSA 6 self, F012 RET 2 self",
    // Timers and counters
    "F014 TON 10, F015 TOF 10, F016 TONR 10, F017 RSTTA 6 self, F018 DCNT 14, F019 CTU 10,"
    "F01A CTR 10, F01B RSTCA 6 self, F10B TMON 12",
    // Move
    "F02D MOV 10, F02E DMOV 14, F02F BMOV 14, F031 FMOV 14, F032 DFMOV 18, F033 SWAP 6,"
    "F035 XCH 10, F036 DXCH 14, F037 PUSH 14, F038 WSFL 18, F0CB FIFO 14, F0CC LIFO 14,"
    "F0EF WSFR 18, F0F3 RMOV 14",
    // Integer arithmetic
    "F06F ADD 14, F070 SUB 14, F071 MUL 16, F072 DIV 14, F073 SQT 10, F074 INC 6, F075 DEC 6,"
    "F076 VABS 10, F077 NEG 10, F079 DADD 20, F07A DSUB 20, F07B DMUL 20, F07C DDIV 20,"
    "F07D DSQT 14, F07E DINC 8, F07F DDEC 8, F080 DVABS 14, F081 DNEG 14",
    // Real-number arithmetic
    "F083 RADD 20, F084 RSUB 20, F085 RMUL 20, F086 RDIV 20, F087 RSQT 14, F088 SIN 14,"
    "F089 COS 14, F08A TAN 14, F08B LN 14, F08C EXP 14, F08D RNEG 14, F08E POWER 20,"
    "F08F RVABS 14",
    // Logic, shift and sum
    "F090 WAND 14, F091 WOR 14, F092 WXOR 14, F093 WINV 10, F094 DWAND 20, F095 DWOR 20,"
    "F096 DWXOR 20, F097 DWINV 14, F098 ROR 14, F099 ROL 14, F09A RCR 14, F09B RCL 14,"
    "F09C DROR 18, F09D DROL 18, F09E DRCR 18, F09F DRCL 18, F0A0 SHR 14, F0A1 SHL 14,"
    "F0A2 DSHR 18, F0A3 DSHL 18, F0A4 SFTR 18, F0A5 SFTL 18, F0F9 SUM 16, F0FA DSUM 18,"
    "F0FB RSUM 18",
    // Conversion
    "F0A8 FLT 12, F0A9 DFLT 14, F0AA INT 12, F0AB DINT 14, F0AC BCD 10, F0AD DBCD 14,"
    "F0AE BIN 10, F0AF DBIN 14, F0B0 GRY 10, F0B1 DGRY 14, F0B2 GBIN 10, F0B3 DGBIN 14,"
    "F0B4 SEG 10, F0B5 ASC 38, F0B6 ITA 14, F0B7 ATI 14, F0F0 ITD 12, F0F1 DTI 12,"
    "F150 LCNV 18",
    // Bit and table
    "F0C0 DECO 10, F0C1 ENCO 10, F0C2 BITS 10 self, F0C3 ZRST 10, F0C4 ZSET 10, F0D2 BLD 10,"
    "F0D3 BLDI 10, F0D4 BAND 10, F0D5 BANI 10, F0D6 BOR 10, F0D7 BORI 10, F0DB DBITS 12 self,"
    "F0EC BSET 10, F0ED BRST 10, F0F2 BOUT 10, F154 ALT 6",
    // Compare
    "F039 LD0 10, F03A LD2 10, F03B LD1 10, F03C LD12 10, F03D LD10 10, F03E LD20 10,"
    "F03F AND0 10, F040 AND2 10, F041 AND1 10, F042 AND12 10, F043 AND10 10, F044 AND20 10,"
    "F045 OR0 10, F046 OR2 10, F047 OR1 10, F048 OR12 10, F049 OR10 10, F04A OR20 10,"
    "F04B LDD0 14, F04C LDD2 14, F04D LDD1 14, F04E LDD12 14, F04F LDD10 14, F050 LDD20 14,"
    "F051 ANDD0 14, F052 ANDD2 14, F053 ANDD1 14, F054 ANDD12 14, F055 ANDD10 14,"
    "F056 ANDD20 14, F057 ORD0 14, F058 ORD2 14, F059 ORD1 14, F05A ORD12 14, F05B ORD10 14,"
    "F05C ORD20 14, F05D LDR0 14, F05E LDR2 14, F05F LDR1 14, F060 LDR12 14, F061 LDR10 14,"
    "F062 LDR20 14, F063 ANDR0 14, F064 ANDR2 14, F065 ANDR1 14, F066 ANDR12 14,"
    "F067 ANDR10 14, F068 ANDR20 14, F069 ORR0 14, F06A ORR2 14, F06B ORR1 14, F06C ORR12 14,"
    "F06D ORR10 14, F06E ORR20 14, F0FC DCMP0 14, F0FD DCMP2 14, F0FE DCMP1 14, F0FF DCMP12 14,"
    "F100 DCMP10 14, F101 DCMP20 14, F102 TCMP0 14, F103 TCMP2 14, F104 TCMP1 14,"
    "F105 TCMP12 14, F106 TCMP10 14, F107 TCMP20 14, F151 CMP 14, F152 LCMP 18, F153 RCMP 18,"
    "F155 ABSD 18, F156 DABSD 22",
    // PID and waves
    "F0C5 PID 18, F108 RAMP 24, F109 HACKLE 24, F10A TRIANGLE 24",
    // Checksums, potentiometer and clock
    "F0C7 TRD 6, F0C8 TWR 6, F0C9 TADD 14, F0CA TSUB 14, F0CE HOUR 16, F0F5 VRRD 10,"
    "F10C CCITT 14, F10D CRC16 14, F10E LRC 14",
    // High-speed counters and speed measurement
    "F0E7 SPD 14, F0E8 HCNT 14",
    // High-speed compare commands
    "F0DF DHSCS 20, F0E0 DHSCR 20, F0E1 DHSZ 26, F0E2 DHST 20, F0E3 DHSP 20, F0EB DHSCI 20",
    // Pulse outputs
    "F0E4 PLSY 18, F0E5 PLSR 20, F0E6 PWM 14, F135 PLS 14",
    // Accepted and stepped over, reporting status 0
    "F0BD EROMWR 12 skip0, F0BE REF 10 skip0, F0BF REFF 6 skip0, F0C6 XMT 14 skip0,"
    "F0F4 RCV 14 skip0, F130 ABS 16 skip0, F131 ZRN 22 skip0, F132 PLSV 16 skip0,"
    "F133 DRVI 22 skip0, F134 DRVA 22 skip0",
    // ... reporting status 1
    "F136 DSZR 18 skip1, F137 DVIT 22 skip1, F138 PLSB 24 skip1, F160 MODRW 28 skip1",
    // Passed over by the dispatcher itself
    "F0BB FROM 18 skip0, F0BC TO 18 skip0, F0E9 DFROM 20 skip0, F0EA DTO 20 skip0,"
    "F0F6 MODBUS 16 skip0, F140 EVFWD 12 skip0, F141 EVREV 12 skip0, F142 EVDFWD 12 skip0,"
    "F143 EVDREV 12 skip0, F144 EVSTOP 16 skip0, F145 EVFRQ 16 skip0, F146 EVWRT 20 skip0,"
    "F147 EVRDST 20 skip0, F148 EVRD 20 skip0",
    // Known to the pre-run check, refused when run
    "F0B8 PR 10 refused",
};

struct Listed {
  std::string mnemonic;
  unsigned length = 0;
  DispatchAction action = DispatchAction::kRun;
  std::uint8_t status = 0;
};

std::map<std::uint16_t, Listed> listed_instructions() {
  std::map<std::uint16_t, Listed> by_opcode;
  for (const char* group : kListedInstructions) {
    std::stringstream items(group);
    std::string item;
    while (std::getline(items, item, ',')) {
      std::istringstream fields(item);
      std::string opcode;
      std::string mark;
      Listed row;
      fields >> opcode >> row.mnemonic >> row.length >> mark;
      if (mark == "self") row.action = DispatchAction::kRunSelf;
      if (mark == "call") row.action = DispatchAction::kRunCall;
      if (mark == "refused") row.action = DispatchAction::kRefuse;
      if (mark.starts_with("skip")) {
        row.action = DispatchAction::kSkip;
        row.status = static_cast<std::uint8_t>(mark.back() - '0');
      }
      const auto number = static_cast<std::uint16_t>(std::stoul(opcode, nullptr, 16));
      EXPECT_TRUE(by_opcode.emplace(number, row).second) << "listed twice: " << opcode;
    }
  }
  return by_opcode;
}

// Every opcode the table knows is listed with its mnemonic, length and what
// the dispatcher does with it, and every listed opcode is known.
TEST(OpcodeTable, MatchesTheListedInstructionSet) {
  const std::map<std::uint16_t, Listed> listed = listed_instructions();
  EXPECT_EQ(listed.size(), OpcodeTable::kExecutableOpcodes + 1);  // PR besides them
  for (unsigned op = 0xF000; op <= 0xFFFF; ++op) {
    const OpcodeEntry& entry = OpcodeTable::at(static_cast<std::uint16_t>(op));
    const auto found = listed.find(static_cast<std::uint16_t>(op));
    if (found == listed.end()) {
      EXPECT_FALSE(entry.known()) << std::hex << op << " is not listed";
      continue;
    }
    const Listed& row = found->second;
    ASSERT_TRUE(entry.known()) << row.mnemonic;
    EXPECT_EQ(entry.mnemonic, row.mnemonic) << std::hex << op;
    EXPECT_EQ(entry.length, row.length) << row.mnemonic;
    EXPECT_EQ(entry.action, row.action) << row.mnemonic;
    if (row.action == DispatchAction::kSkip) {
      EXPECT_EQ(entry.status, row.status) << row.mnemonic;
    }
    EXPECT_EQ(entry.handler == nullptr, row.action == DispatchAction::kRefuse ||
                                            row.action == DispatchAction::kSkip)
        << row.mnemonic;
  }
}

// The instruction descriptions the model libraries give the programming
// tool: each instruction the table knows is described with its opcode, and
// its operands fill its length (CALL's are as many as the call has).
TEST(OpcodeTable, EveryOpcodeIsDescribedWithItsCodeAndLength) {
  struct Described {
    std::uint16_t code = 0;
    unsigned operand_bytes = 0;
  };
  std::map<std::string, Described> described;
  for (const char* library : {RV_MODEL_RV30_PATH, RV_MODEL_RV50_PATH}) {
    pugi::xml_document document;
    ASSERT_TRUE(engine_test::LoadModelDocument(library, "ReadIstructionInfo", document))
        << library;
    for (pugi::xml_node entry :
         document.child("INSTRUCTION_DESC").child("INSTRUCTION").children()) {
      Described d{static_cast<std::uint16_t>(entry.child("code").text().as_uint()), 0};
      for (pugi::xml_node op : entry.children("operand")) {
        // 6 bytes for a 32-bit or real value, 4 for a bit or a word.
        d.operand_bytes += (op.child("data_type").text().as_int() & (8 | 16 | 32)) != 0 ? 6 : 4;
      }
      described.emplace(entry.name(), d);
    }
  }
  for (const OpcodeEntry& entry : OpcodeTable::entries) {
    if (!entry.known()) continue;
    const auto found = described.find(entry.mnemonic);
    ASSERT_NE(found, described.end()) << entry.mnemonic << " is not described";
    EXPECT_EQ(&OpcodeTable::at(found->second.code), &entry) << entry.mnemonic;
    if (entry.action == DispatchAction::kRunCall) continue;
    // An instance number may follow the operands.
    const unsigned bytes = 2 + found->second.operand_bytes;
    EXPECT_TRUE(bytes == entry.length || bytes + 2 == entry.length)
        << entry.mnemonic << ": operands take " << bytes << " of " << int{entry.length};
  }
}

}  // namespace
