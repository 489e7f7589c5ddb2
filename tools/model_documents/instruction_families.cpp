#include "instruction_families.h"

#include <algorithm>

const std::vector<InstructionFamily>& instruction_families() {
  static const std::vector<InstructionFamily> families = {
      {1, {"Contact Instruction", "触点指令"}, {"contact", "触点"},
       {"LD", "LDI", "AND", "ANI", "OR", "ORI", "INV", "ANB", "ORB", "MPS", "MRD", "MPP", "NOP"}},
      {2, {"Output Instruction", "输出指令"}, {"output", "输出"}, {"SET", "RST"}},
      {3, {"Coil Instruction", "线圈指令"}, {"coil", "线圈"}, {"OUT", "END"}},
      {4, {"Program Flow Instruction", "程序流程指令"}, {"program flow", "程序流程"},
       {"LBL", "SBR", "INTR", "MC", "MCR", "CJ", "FOR", "NEXT", "CALL", "CSRET", "SRET", "CIRET",
        "IRET", "EI", "DI", "STOP", "WDT", "CFEND", "FEND"}},
      {5, {"Step Ladder and Local Relay Instruction", "步进梯形与局部继电器指令"},
       {"step ladder or local relay", "步进梯形或局部继电器"},
       {"LDLM", "LDILM", "ANDLM", "ANILM", "ORLM", "ORILM", "OUTLM", "SETLM", "RSTLM", "EU", "ED",
        "STL", "RSTSA", "SETSA", "OUTSA", "RET"}},
      {6, {"Timer and Counter Instruction", "定时器与计数器指令"}, {"timer or counter", "定时器或计数器"},
       {"TON", "TOF", "TONR", "RSTTA", "DCNT", "CTU", "CTR", "RSTCA", "TMON"}},
      {7, {"Move Instruction", "传送指令"}, {"move", "传送"},
       {"MOV", "DMOV", "BMOV", "FMOV", "DFMOV", "SWAP", "XCH", "DXCH", "PUSH", "WSFL", "FIFO",
        "LIFO", "WSFR", "RMOV"}},
      {8, {"Integer Arithmetic Instruction", "整数运算指令"}, {"integer arithmetic", "整数运算"},
       {"ADD", "SUB", "MUL", "DIV", "SQT", "INC", "DEC", "VABS", "NEG", "DADD", "DSUB", "DMUL",
        "DDIV", "DSQT", "DINC", "DDEC", "DVABS", "DNEG"}},
      {9, {"Real Number Instruction", "实数运算指令"}, {"real number", "实数运算"},
       {"RADD", "RSUB", "RMUL", "RDIV", "RSQT", "SIN", "COS", "TAN", "LN", "EXP", "RNEG", "POWER",
        "RVABS", "ASIN", "ACOS", "ATAN"}},
      {10, {"Logic, Shift and Sum Instruction", "逻辑、移位与求和指令"}, {"logic or shift", "逻辑或移位"},
       {"WAND", "WOR", "WXOR", "WINV", "DWAND", "DWOR", "DWXOR", "DWINV", "ROR", "ROL", "RCR", "RCL",
        "DROR", "DROL", "DRCR", "DRCL", "SHR", "SHL", "DSHR", "DSHL", "SFTR", "SFTL", "SUM", "DSUM",
        "RSUM"}},
      {11, {"Conversion Instruction", "转换指令"}, {"conversion", "转换"},
       {"FLT", "DFLT", "INT", "DINT", "BCD", "DBCD", "BIN", "DBIN", "GRY", "DGRY", "GBIN", "DGBIN",
        "SEG", "ASC", "ITA", "ATI", "ITD", "DTI", "LCNV", "RLCNV"}},
      {12, {"Bit and Table Instruction", "位与表格指令"}, {"bit or table", "位或表格"},
       {"DECO", "ENCO", "BITS", "ZRST", "ZSET", "BLD", "BLDI", "BAND", "BANI", "BOR", "BORI",
        "DBITS", "BSET", "BRST", "BOUT", "ALT", "BON"}},
      {13, {"Compare Instruction", "比较指令"}, {"compare", "比较"},
       {"LD0",     "LD2",     "LD1",     "LD12",    "LD10",    "LD20",    "AND0",    "AND2",
        "AND1",    "AND12",   "AND10",   "AND20",   "OR0",     "OR2",     "OR1",     "OR12",
        "OR10",    "OR20",    "LDD0",    "LDD2",    "LDD1",    "LDD12",   "LDD10",   "LDD20",
        "ANDD0",   "ANDD2",   "ANDD1",   "ANDD12",  "ANDD10",  "ANDD20",  "ORD0",    "ORD2",
        "ORD1",    "ORD12",   "ORD10",   "ORD20",   "LDR0",    "LDR2",    "LDR1",    "LDR12",
        "LDR10",   "LDR20",   "ANDR0",   "ANDR2",   "ANDR1",   "ANDR12",  "ANDR10",  "ANDR20",
        "ORR0",    "ORR2",    "ORR1",    "ORR12",   "ORR10",   "ORR20",   "DCMP0",   "DCMP2",
        "DCMP1",   "DCMP12",  "DCMP10",  "DCMP20",  "TCMP0",   "TCMP2",   "TCMP1",   "TCMP12",
        "TCMP10",  "TCMP20",  "CMP",     "LCMP",    "RCMP",    "ABSD",    "DABSD"}},
      {14, {"PID and Wave Instruction", "PID与波形指令"}, {"PID or wave", "PID或波形"},
       {"PID", "RAMP", "HACKLE", "TRIANGLE", "TPID"}},
      {15, {"Checksum and Clock Instruction", "校验与时钟指令"}, {"checksum or clock", "校验或时钟"},
       {"TRD", "TWR", "TADD", "TSUB", "HOUR", "VRRD", "CCITT", "CRC16", "LRC"}},
      {16, {"High-speed Counter Instruction", "高速计数器指令"}, {"high-speed counter", "高速计数器"},
       {"SPD", "HCNT", "DHSCS", "DHSCR", "DHSZ", "DHST", "DHSP", "DHSCI"}},
      {17, {"Pulse Output Instruction", "脉冲输出指令"}, {"pulse output", "脉冲输出"},
       {"PLSY", "PLSR", "PWM", "PLS", "ABS", "ZRN", "PLSV", "DRVI", "DRVA", "DSZR", "DVIT", "PLSB",
        "MTR"}},
      {18, {"Communication Instruction", "通讯指令"}, {"communication", "通讯"},
       {"XMT", "RCV", "MODBUS", "MODRW", "MODLINK", "FROM", "TO", "DFROM", "DTO", "REF", "REFF",
        "EROMWR", "PR"}},
      {19, {"Inverter Instruction", "变频器指令"}, {"inverter", "变频器"},
       {"EVFWD", "EVREV", "EVDFWD", "EVDREV", "EVSTOP", "EVFRQ", "EVWRT", "EVRDST", "EVRD"}},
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
  return families;
}

const InstructionFamily* family_of(std::string_view mnemonic) {
  for (const InstructionFamily& family : instruction_families()) {
    if (std::find(family.members.begin(), family.members.end(), mnemonic) != family.members.end()) {
      return &family;
    }
  }
  return nullptr;
}
