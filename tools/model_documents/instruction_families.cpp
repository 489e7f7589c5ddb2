/*
 * Builds the instruction groups used by the instruction descriptions and finds which group a
 * mnemonic belongs to. family_texts holds each group's number, its caption and description start
 * in English and Chinese, and its hand-listed mnemonics. members_of joins each group with the
 * instruction set's rows of the same family number. instruction_families builds the finished list
 * once, on first call, and keeps it. family_of searches that list in order and returns a pointer
 * into it.
 */
#include "instruction_families.h"

#include <algorithm>

#include "tarvex/instruction_set.h"

namespace {

// Where a group's members come from.
enum class Members {
  // The group's rows of the instruction set, in their order there, then
  // the listed ones: the members of the larger models that the simulated
  // controller does not run. A group the instruction set holds no row of
  // has the listed ones alone.
  kInstructionSetThenListed,
  // The listed ones alone, in the descriptions' own order, which is not
  // the instruction set's.
  kListed,
};

// A group as the descriptions caption it.
struct FamilyText {
  // This number is also the key for rows of instruction_set::kInstructions. It is compared with
  // each row's family after casting that family to int.
  int type;  // the instruction set's family of the same number, if it has one
  Text caption;
  Text description;
  // Under kInstructionSetThenListed these mnemonics are appended after the instruction-set rows.
  // Under kListed they are the whole membership. They are string literals, so the views stay
  // valid.
  std::vector<std::string_view> listed;
  Members members = Members::kInstructionSetThenListed;
};

// The order of this list is the order instruction_families returns. It is also the order family_of
// searches, so a mnemonic that two groups hold resolves to the earlier group.
const std::vector<FamilyText>& family_texts() {
  static const std::vector<FamilyText> texts = {
      {1, {"Contact Instruction", "触点指令"}, {"contact", "触点"},
       {"LD", "LDI", "AND", "ANI", "OR", "ORI", "INV", "ANB", "ORB", "MPS", "MRD", "MPP", "NOP"}},
      {2, {"Output Instruction", "输出指令"}, {"output", "输出"}, {"SET", "RST"}},
      {3, {"Coil Instruction", "线圈指令"}, {"coil", "线圈"}, {"OUT", "END"}},
      {4, {"Program Flow Instruction", "程序流程指令"}, {"program flow", "程序流程"}, {}},
      {5, {"Step Ladder and Local Relay Instruction", "步进梯形与局部继电器指令"},
       {"step ladder or local relay", "步进梯形或局部继电器"}, {}},
      {6, {"Timer and Counter Instruction", "定时器与计数器指令"}, {"timer or counter", "定时器或计数器"},
       {}},
      {7, {"Move Instruction", "传送指令"}, {"move", "传送"}, {}},
      {8, {"Integer Arithmetic Instruction", "整数运算指令"}, {"integer arithmetic", "整数运算"}, {}},
      {9, {"Real Number Instruction", "实数运算指令"}, {"real number", "实数运算"},
       {"ASIN", "ACOS", "ATAN"}},
      {10, {"Logic, Shift and Sum Instruction", "逻辑、移位与求和指令"}, {"logic or shift", "逻辑或移位"},
       {}},
      {11, {"Conversion Instruction", "转换指令"}, {"conversion", "转换"}, {"RLCNV"}},
      {12, {"Bit and Table Instruction", "位与表格指令"}, {"bit or table", "位或表格"}, {"BON"}},
      {13, {"Compare Instruction", "比较指令"}, {"compare", "比较"}, {}},
      {14, {"PID and Wave Instruction", "PID与波形指令"}, {"PID or wave", "PID或波形"}, {"TPID"}},
      {15, {"Checksum and Clock Instruction", "校验与时钟指令"}, {"checksum or clock", "校验或时钟"},
       {}},
      {16, {"High-speed Counter Instruction", "高速计数器指令"}, {"high-speed counter", "高速计数器"},
       {}},
      {17, {"Pulse Output Instruction", "脉冲输出指令"}, {"pulse output", "脉冲输出"}, {"MTR"}},
      {18,
       {"Communication Instruction", "通讯指令"},
       {"communication", "通讯"},
       {"XMT", "RCV", "MODBUS", "MODRW", "MODLINK", "FROM", "TO", "DFROM", "DTO", "REF", "REFF",
        "EROMWR", "PR"},
       Members::kListed},
      {19, {"Inverter Instruction", "变频器指令"}, {"inverter", "变频器"}, {}},
      {20, {"Positioning Table Instruction", "定位表格指令"}, {"positioning table", "定位表格"},
       {"LDDXY", "LDIDXY", "ANDDXY", "ANIDXY", "ORDXY", "ORIDXY", "OUTDXY", "SETDXY", "RSTDXY",
        "LDDXYP", "LDIDXYP", "ANDDXYP", "ANIDXYP", "ORDXYP", "ORIDXYP", "OUTDXYP", "SETDXYP",
        "RSTDXYP"}},
      {21, {"String and File Register Instruction", "字符串与文件寄存器指令"},
       {"string or file register", "字符串或文件寄存器"},
       {"SMOV",  "SADD",  "SLEN",   "SRIGHT", "SLEFT", "SMID",  "SFIND", "SINS",   "SDEL",
        "SCMP",  "STRTOI", "ITOSTR", "STRTOR", "RTOSTR", "RBMOV", "RFMOV", "RMOVR",  "RRD",
        "RWR",   "RSAVE", "RLOAD",  "RCLR",   "EROMRD", "EROMCMP", "CRC32", "SORT", "DSORT",
        "SER",   "DSER",  "MEAN",   "DMEAN",  "LIMIT",  "DLIMIT", "DBAND", "MAXV",  "MINV"}},
  };
  return texts;
}

// For group 2 the result is every instruction-set row whose family casts to 2, in table order,
// then SET and RST. For group 18 the rows are skipped and only the thirteen listed mnemonics come
// back.
std::vector<std::string_view> members_of(const FamilyText& text) {
  std::vector<std::string_view> members;
  if (text.members == Members::kInstructionSetThenListed) {
    // This scans the whole instruction set for each group, so the members keep the table's row
    // order.
    for (const instruction_set::Instruction& row : instruction_set::kInstructions) {
      if (static_cast<int>(row.family) == text.type) members.push_back(row.mnemonic);
    }
  }
  // This runs in both modes. A group with no matching rows and an empty list, such as group 4 when
  // the instruction set holds no family-4 row, gets no members.
  members.insert(members.end(), text.listed.begin(), text.listed.end());
  return members;
}

}  // namespace

const std::vector<InstructionFamily>& instruction_families() {
  // The lambda fills a function-local static, so the join with the instruction set runs once and
  // the vector keeps one address. family_of hands out pointers into this vector.
  static const std::vector<InstructionFamily> families = [] {
    std::vector<InstructionFamily> all;
    for (const FamilyText& text : family_texts()) {
      all.push_back({text.type, text.caption, text.description, members_of(text)});
    }
    return all;
  }();
  return families;
}

const InstructionFamily* family_of(std::string_view mnemonic) {
  // This is a linear search over every group's members. The first group holding the mnemonic wins.
  for (const InstructionFamily& family : instruction_families()) {
    if (std::find(family.members.begin(), family.members.end(), mnemonic) != family.members.end()) {
      return &family;
    }
  }
  // No group lists the mnemonic. check_operands_against_instruction_set reports this case as a
  // family mismatch.
  return nullptr;
}
