// The extended opcodes the controller knows: their mnemonics, lengths and
// kinds, and the handlers of the instruction families built so far. An
// opcode whose family has no handler yet is still known to the pre-run
// check, and executing it stops the controller with run error 62, so a
// program never silently skips an instruction.
#include "interpreter/opcode_table.h"

#include <stdexcept>

namespace {

// One opcode as the instruction families list it: with its handler once
// its family is built.
struct OpcodeLine {
  constexpr OpcodeLine(std::uint16_t op, const char* name, std::uint8_t bytes, OpcodeKind k)
      : opcode(op), mnemonic(name), length(bytes), kind(k) {}
  constexpr OpcodeLine(std::uint16_t op, const char* name, std::uint8_t bytes, OpcodeKind k,
                       InstructionHandler h)
      : opcode(op), mnemonic(name), length(bytes), kind(k), handler(h), built(true) {}

  std::uint16_t opcode;
  const char* mnemonic;
  std::uint8_t length;
  OpcodeKind kind;
  InstructionHandler handler = nullptr;
  bool built = false;
};

constexpr DispatchAction action_of(OpcodeKind kind, bool has_handler) {
  switch (kind) {
    case OpcodeKind::kFixed:
      return has_handler ? DispatchAction::kRun : DispatchAction::kRefuse;
    case OpcodeKind::kSelf:
      return has_handler ? DispatchAction::kRunSelf : DispatchAction::kRefuse;
    case OpcodeKind::kCall:
      return has_handler ? DispatchAction::kRunCall : DispatchAction::kRefuse;
    case OpcodeKind::kPassedOver:
    case OpcodeKind::kNoOp0:
    case OpcodeKind::kNoOp1:
      return DispatchAction::kSkip;
    case OpcodeKind::kInvalid:
    case OpcodeKind::kRefused:
      break;
  }
  return DispatchAction::kRefuse;
}

}  // namespace

constexpr std::array<OpcodeEntry, OpcodeTable::kSlots> OpcodeTable::build() {
  using enum OpcodeKind;
  // Lengths in bytes, opcode included; CALL's is the length of its head.
  const OpcodeLine lines[] = {
      // Program flow
      {0xF000, "LBL", 6, kSelf, &CExecUCode::f_CI_LBL},
      {0xF001, "SBR", 4, kSelf, &CExecUCode::f_CI_SBR},
      {0xF002, "INTR", 4, kSelf, &CExecUCode::f_CI_INTR},
      {0xF01C, "MC", 6, kSelf, &CExecUCode::f_CI_MC},
      {0xF01D, "MCR", 6, kSelf, &CExecUCode::f_CI_LBL},
      {0xF01E, "CJ", 6, kSelf, &CExecUCode::f_CI_CJ},
      {0xF01F, "FOR", 6, kSelf, &CExecUCode::f_CI_FOR},
      {0xF020, "NEXT", 2, kSelf, &CExecUCode::f_CI_NEXT},
      {0xF021, "CALL", 10, kCall, &CExecUCode::f_CI_CALL},
      {0xF022, "CSRET", 2, kSelf, &CExecUCode::f_CI_CSRET},
      {0xF023, "SRET", 2, kSelf, &CExecUCode::f_CI_SRET},
      {0xF024, "CIRET", 2, kFixed, &CExecUCode::f_CI_CIRET},
      {0xF025, "IRET", 2, kSelf, &CExecUCode::f_CI_IRET},
      {0xF026, "EI", 2, kFixed, &CExecUCode::f_CI_EI},
      {0xF027, "DI", 2, kFixed, &CExecUCode::f_CI_DI},
      {0xF028, "STOP", 2, kSelf, &CExecUCode::f_CI_STOP},
      {0xF029, "WDT", 2, kFixed, &CExecUCode::f_CI_WDT},
      {0xF02A, "CFEND", 2, kSelf, &CExecUCode::f_CI_CFEND},
      {0xF02B, "FEND", 2, kFixed, &CExecUCode::f_CI_FEND},
      // Step ladder, local relays and edges
      {0xF003, "LDLM", 6, kSelf, &CExecUCode::f_CI_LD_LM},
      {0xF004, "LDILM", 6, kSelf, &CExecUCode::f_CI_LDI_LM},
      {0xF005, "ANDLM", 6, kSelf, &CExecUCode::f_CI_AND_LM},
      {0xF006, "ANILM", 6, kSelf, &CExecUCode::f_CI_ANI_LM},
      {0xF007, "ORLM", 6, kSelf, &CExecUCode::f_CI_OR_LM},
      {0xF008, "ORILM", 6, kSelf, &CExecUCode::f_CI_ORI_LM},
      {0xF009, "OUTLM", 6, kSelf, &CExecUCode::f_CI_OUT_LM},
      {0xF00A, "SETLM", 6, kSelf, &CExecUCode::f_CI_SET_LM},
      {0xF00B, "RSTLM", 6, kSelf, &CExecUCode::f_CI_RST_LM},
      {0xF00C, "EU", 4, kSelf, &CExecUCode::f_CI_EU},
      {0xF00D, "ED", 4, kSelf, &CExecUCode::f_CI_ED},
      {0xF00E, "STL", 6, kSelf, &CExecUCode::f_CI_STL},
      {0xF00F, "RSTSA", 6, kSelf, &CExecUCode::f_CI_RST_S},
      {0xF010, "SETSA", 6, kSelf, &CExecUCode::f_CI_SET_S},
      {0xF011, "OUTSA", 6, kSelf, &CExecUCode::f_CI_OUT_S},
      {0xF012, "RET", 2, kSelf, &CExecUCode::f_CI_RET},
      // Timers and counters
      {0xF014, "TON", 10, kFixed, &CExecUCode::f_CI_TON},
      {0xF015, "TOF", 10, kFixed, &CExecUCode::f_CI_TOF},
      {0xF016, "TONR", 10, kFixed, &CExecUCode::f_CI_TONR},
      {0xF017, "RSTTA", 6, kSelf, &CExecUCode::f_CI_RST_T},
      {0xF018, "DCNT", 14, kFixed, &CExecUCode::f_CI_DCNT},
      {0xF019, "CTU", 10, kFixed, &CExecUCode::f_CI_CTU},
      {0xF01A, "CTR", 10, kFixed, &CExecUCode::f_CI_CTR},
      {0xF01B, "RSTCA", 6, kSelf, &CExecUCode::f_CI_RST_C},
      {0xF10B, "TMON", 12, kFixed, &CExecUCode::f_CI_TMON},
      // Moves
      {0xF02D, "MOV", 10, kFixed, &CExecUCode::f_CI_MOV},
      {0xF02E, "DMOV", 14, kFixed, &CExecUCode::f_CI_DMOV},
      {0xF02F, "BMOV", 14, kFixed, &CExecUCode::f_CI_BMOV},
      {0xF031, "FMOV", 14, kFixed, &CExecUCode::f_CI_FMOV},
      {0xF032, "DFMOV", 18, kFixed, &CExecUCode::f_CI_DFMOV},
      {0xF033, "SWAP", 6, kFixed, &CExecUCode::f_CI_SWAP},
      {0xF035, "XCH", 10, kFixed, &CExecUCode::f_CI_XCH},
      {0xF036, "DXCH", 14, kFixed, &CExecUCode::f_CI_DXCH},
      {0xF037, "PUSH", 14, kFixed, &CExecUCode::f_CI_PUSH},
      {0xF038, "WSFL", 18, kFixed, &CExecUCode::f_CI_WSFL},
      {0xF0CB, "FIFO", 14, kFixed, &CExecUCode::f_CI_FIFO},
      {0xF0CC, "LIFO", 14, kFixed, &CExecUCode::f_CI_LIFO},
      {0xF0EF, "WSFR", 18, kFixed, &CExecUCode::f_CI_WSFR},
      {0xF0F3, "RMOV", 14, kFixed, &CExecUCode::f_CI_RMOV},
      // Integer arithmetic
      {0xF06F, "ADD", 14, kFixed, &CExecUCode::f_CI_ADD},
      {0xF070, "SUB", 14, kFixed, &CExecUCode::f_CI_SUB},
      {0xF071, "MUL", 16, kFixed, &CExecUCode::f_CI_MUL},
      {0xF072, "DIV", 14, kFixed, &CExecUCode::f_CI_DIV},
      {0xF073, "SQT", 10, kFixed, &CExecUCode::f_CI_SQT},
      {0xF074, "INC", 6, kFixed, &CExecUCode::f_CI_INC},
      {0xF075, "DEC", 6, kFixed, &CExecUCode::f_CI_DEC},
      {0xF076, "VABS", 10, kFixed, &CExecUCode::f_CI_VABS},
      {0xF077, "NEG", 10, kFixed, &CExecUCode::f_CI_NEG},
      {0xF079, "DADD", 20, kFixed, &CExecUCode::f_CI_DADD},
      {0xF07A, "DSUB", 20, kFixed, &CExecUCode::f_CI_DSUB},
      {0xF07B, "DMUL", 20, kFixed, &CExecUCode::f_CI_DMUL},
      {0xF07C, "DDIV", 20, kFixed, &CExecUCode::f_CI_DDIV},
      {0xF07D, "DSQT", 14, kFixed, &CExecUCode::f_CI_DSQT},
      {0xF07E, "DINC", 8, kFixed, &CExecUCode::f_CI_DINC},
      {0xF07F, "DDEC", 8, kFixed, &CExecUCode::f_CI_DDEC},
      {0xF080, "DVABS", 14, kFixed, &CExecUCode::f_CI_DVABS},
      {0xF081, "DNEG", 14, kFixed, &CExecUCode::f_CI_DNEG},
      // Real-number arithmetic
      {0xF083, "RADD", 20, kFixed, &CExecUCode::f_CI_RADD},
      {0xF084, "RSUB", 20, kFixed, &CExecUCode::f_CI_RSUB},
      {0xF085, "RMUL", 20, kFixed, &CExecUCode::f_CI_RMUL},
      {0xF086, "RDIV", 20, kFixed, &CExecUCode::f_CI_RDIV},
      {0xF087, "RSQT", 14, kFixed, &CExecUCode::f_CI_RSQT},
      {0xF088, "SIN", 14, kFixed, &CExecUCode::f_CI_SIN},
      {0xF089, "COS", 14, kFixed, &CExecUCode::f_CI_COS},
      {0xF08A, "TAN", 14, kFixed, &CExecUCode::f_CI_TAN},
      {0xF08B, "LN", 14, kFixed, &CExecUCode::f_CI_LN},
      {0xF08C, "EXP", 14, kFixed, &CExecUCode::f_CI_EXP},
      {0xF08D, "RNEG", 14, kFixed, &CExecUCode::f_CI_RNEG},
      {0xF08E, "POWER", 20, kFixed, &CExecUCode::f_CI_POWER},
      {0xF08F, "RVABS", 14, kFixed, &CExecUCode::f_CI_RVABS},
      // Logic, shift and sum
      {0xF090, "WAND", 14, kFixed, &CExecUCode::f_CI_WAND},
      {0xF091, "WOR", 14, kFixed, &CExecUCode::f_CI_WOR},
      {0xF092, "WXOR", 14, kFixed, &CExecUCode::f_CI_WXOR},
      {0xF093, "WINV", 10, kFixed, &CExecUCode::f_CI_WINV},
      {0xF094, "DWAND", 20, kFixed, &CExecUCode::f_CI_DWAND},
      {0xF095, "DWOR", 20, kFixed, &CExecUCode::f_CI_DWOR},
      {0xF096, "DWXOR", 20, kFixed, &CExecUCode::f_CI_DWXOR},
      {0xF097, "DWINV", 14, kFixed, &CExecUCode::f_CI_DWINV},
      {0xF098, "ROR", 14, kFixed, &CExecUCode::f_CI_ROR},
      {0xF099, "ROL", 14, kFixed, &CExecUCode::f_CI_ROL},
      {0xF09A, "RCR", 14, kFixed, &CExecUCode::f_CI_RCR},
      {0xF09B, "RCL", 14, kFixed, &CExecUCode::f_CI_RCL},
      {0xF09C, "DROR", 18, kFixed, &CExecUCode::f_CI_DROR},
      {0xF09D, "DROL", 18, kFixed, &CExecUCode::f_CI_DROL},
      {0xF09E, "DRCR", 18, kFixed, &CExecUCode::f_CI_DRCR},
      {0xF09F, "DRCL", 18, kFixed, &CExecUCode::f_CI_DRCL},
      {0xF0A0, "SHR", 14, kFixed, &CExecUCode::f_CI_SHR},
      {0xF0A1, "SHL", 14, kFixed, &CExecUCode::f_CI_SHL},
      {0xF0A2, "DSHR", 18, kFixed, &CExecUCode::f_CI_DSHR},
      {0xF0A3, "DSHL", 18, kFixed, &CExecUCode::f_CI_DSHL},
      {0xF0A4, "SFTR", 18, kFixed, &CExecUCode::f_CI_SFTR},
      {0xF0A5, "SFTL", 18, kFixed, &CExecUCode::f_CI_SFTL},
      {0xF0F9, "SUM", 16, kFixed, &CExecUCode::f_CI_SUM},
      {0xF0FA, "DSUM", 18, kFixed, &CExecUCode::f_CI_DSUM},
      {0xF0FB, "RSUM", 18, kFixed, &CExecUCode::f_CI_RSUM},
      // Conversion
      {0xF0A8, "FLT", 12, kFixed, &CExecUCode::f_CI_FLT},
      {0xF0A9, "DFLT", 14, kFixed, &CExecUCode::f_CI_DFLT},
      {0xF0AA, "INT", 12, kFixed, &CExecUCode::f_CI_INT},
      {0xF0AB, "DINT", 14, kFixed, &CExecUCode::f_CI_DINT},
      {0xF0AC, "BCD", 10, kFixed, &CExecUCode::f_CI_BCD},
      {0xF0AD, "DBCD", 14, kFixed, &CExecUCode::f_CI_DBCD},
      {0xF0AE, "BIN", 10, kFixed, &CExecUCode::f_CI_BIN},
      {0xF0AF, "DBIN", 14, kFixed, &CExecUCode::f_CI_DBIN},
      {0xF0B0, "GRY", 10, kFixed, &CExecUCode::f_CI_GRY},
      {0xF0B1, "DGRY", 14, kFixed, &CExecUCode::f_CI_DGRY},
      {0xF0B2, "GBIN", 10, kFixed, &CExecUCode::f_CI_GBIN},
      {0xF0B3, "DGBIN", 14, kFixed, &CExecUCode::f_CI_DGBIN},
      {0xF0B4, "SEG", 10, kFixed, &CExecUCode::f_CI_SEG},
      {0xF0B5, "ASC", 38, kFixed, &CExecUCode::f_CI_ASC},
      {0xF0B6, "ITA", 14, kFixed, &CExecUCode::f_CI_ITA},
      {0xF0B7, "ATI", 14, kFixed, &CExecUCode::f_CI_ATI},
      {0xF0F0, "ITD", 12, kFixed, &CExecUCode::f_CI_ITD},
      {0xF0F1, "DTI", 12, kFixed, &CExecUCode::f_CI_DTI},
      {0xF150, "LCNV", 18, kFixed, &CExecUCode::f_CI_LCNV},
      // Bit and table
      {0xF0C0, "DECO", 10, kFixed, &CExecUCode::f_CI_DECO},
      {0xF0C1, "ENCO", 10, kFixed, &CExecUCode::f_CI_ENCO},
      {0xF0C2, "BITS", 10, kSelf, &CExecUCode::f_CI_BITS},
      {0xF0C3, "ZRST", 10, kFixed, &CExecUCode::f_CI_ZRST},
      {0xF0C4, "ZSET", 10, kFixed, &CExecUCode::f_CI_ZSET},
      {0xF0D2, "BLD", 10, kFixed, &CExecUCode::f_CI_BLD},
      {0xF0D3, "BLDI", 10, kFixed, &CExecUCode::f_CI_BLDI},
      {0xF0D4, "BAND", 10, kFixed, &CExecUCode::f_CI_BAND},
      {0xF0D5, "BANI", 10, kFixed, &CExecUCode::f_CI_BANDI},
      {0xF0D6, "BOR", 10, kFixed, &CExecUCode::f_CI_BOR},
      {0xF0D7, "BORI", 10, kFixed, &CExecUCode::f_CI_BORI},
      {0xF0DB, "DBITS", 12, kSelf, &CExecUCode::f_CI_DBITS},
      {0xF0EC, "BSET", 10, kFixed, &CExecUCode::f_CI_BSET},
      {0xF0ED, "BRST", 10, kFixed, &CExecUCode::f_CI_BRST},
      {0xF0F2, "BOUT", 10, kFixed, &CExecUCode::f_CI_BOUT},
      {0xF154, "ALT", 6, kFixed, &CExecUCode::f_CI_ALT},
      // Compare
      {0xF039, "LD0", 10, kFixed, &CExecUCode::f_CI_LD_C},
      {0xF03A, "LD2", 10, kFixed, &CExecUCode::f_CI_LD_C},
      {0xF03B, "LD1", 10, kFixed, &CExecUCode::f_CI_LD_C},
      {0xF03C, "LD12", 10, kFixed, &CExecUCode::f_CI_LD_C},
      {0xF03D, "LD10", 10, kFixed, &CExecUCode::f_CI_LD_C},
      {0xF03E, "LD20", 10, kFixed, &CExecUCode::f_CI_LD_C},
      {0xF03F, "AND0", 10, kFixed, &CExecUCode::f_CI_AND_C},
      {0xF040, "AND2", 10, kFixed, &CExecUCode::f_CI_AND_C},
      {0xF041, "AND1", 10, kFixed, &CExecUCode::f_CI_AND_C},
      {0xF042, "AND12", 10, kFixed, &CExecUCode::f_CI_AND_C},
      {0xF043, "AND10", 10, kFixed, &CExecUCode::f_CI_AND_C},
      {0xF044, "AND20", 10, kFixed, &CExecUCode::f_CI_AND_C},
      {0xF045, "OR0", 10, kFixed, &CExecUCode::f_CI_OR_C},
      {0xF046, "OR2", 10, kFixed, &CExecUCode::f_CI_OR_C},
      {0xF047, "OR1", 10, kFixed, &CExecUCode::f_CI_OR_C},
      {0xF048, "OR12", 10, kFixed, &CExecUCode::f_CI_OR_C},
      {0xF049, "OR10", 10, kFixed, &CExecUCode::f_CI_OR_C},
      {0xF04A, "OR20", 10, kFixed, &CExecUCode::f_CI_OR_C},
      {0xF04B, "LDD0", 14, kFixed, &CExecUCode::f_CI_LDD_C},
      {0xF04C, "LDD2", 14, kFixed, &CExecUCode::f_CI_LDD_C},
      {0xF04D, "LDD1", 14, kFixed, &CExecUCode::f_CI_LDD_C},
      {0xF04E, "LDD12", 14, kFixed, &CExecUCode::f_CI_LDD_C},
      {0xF04F, "LDD10", 14, kFixed, &CExecUCode::f_CI_LDD_C},
      {0xF050, "LDD20", 14, kFixed, &CExecUCode::f_CI_LDD_C},
      {0xF051, "ANDD0", 14, kFixed, &CExecUCode::f_CI_ANDD_C},
      {0xF052, "ANDD2", 14, kFixed, &CExecUCode::f_CI_ANDD_C},
      {0xF053, "ANDD1", 14, kFixed, &CExecUCode::f_CI_ANDD_C},
      {0xF054, "ANDD12", 14, kFixed, &CExecUCode::f_CI_ANDD_C},
      {0xF055, "ANDD10", 14, kFixed, &CExecUCode::f_CI_ANDD_C},
      {0xF056, "ANDD20", 14, kFixed, &CExecUCode::f_CI_ANDD_C},
      {0xF057, "ORD0", 14, kFixed, &CExecUCode::f_CI_ORD_C},
      {0xF058, "ORD2", 14, kFixed, &CExecUCode::f_CI_ORD_C},
      {0xF059, "ORD1", 14, kFixed, &CExecUCode::f_CI_ORD_C},
      {0xF05A, "ORD12", 14, kFixed, &CExecUCode::f_CI_ORD_C},
      {0xF05B, "ORD10", 14, kFixed, &CExecUCode::f_CI_ORD_C},
      {0xF05C, "ORD20", 14, kFixed, &CExecUCode::f_CI_ORD_C},
      {0xF05D, "LDR0", 14, kFixed, &CExecUCode::f_CI_LDR_C},
      {0xF05E, "LDR2", 14, kFixed, &CExecUCode::f_CI_LDR_C},
      {0xF05F, "LDR1", 14, kFixed, &CExecUCode::f_CI_LDR_C},
      {0xF060, "LDR12", 14, kFixed, &CExecUCode::f_CI_LDR_C},
      {0xF061, "LDR10", 14, kFixed, &CExecUCode::f_CI_LDR_C},
      {0xF062, "LDR20", 14, kFixed, &CExecUCode::f_CI_LDR_C},
      {0xF063, "ANDR0", 14, kFixed, &CExecUCode::f_CI_ANDR_C},
      {0xF064, "ANDR2", 14, kFixed, &CExecUCode::f_CI_ANDR_C},
      {0xF065, "ANDR1", 14, kFixed, &CExecUCode::f_CI_ANDR_C},
      {0xF066, "ANDR12", 14, kFixed, &CExecUCode::f_CI_ANDR_C},
      {0xF067, "ANDR10", 14, kFixed, &CExecUCode::f_CI_ANDR_C},
      {0xF068, "ANDR20", 14, kFixed, &CExecUCode::f_CI_ANDR_C},
      {0xF069, "ORR0", 14, kFixed, &CExecUCode::f_CI_ORR_C},
      {0xF06A, "ORR2", 14, kFixed, &CExecUCode::f_CI_ORR_C},
      {0xF06B, "ORR1", 14, kFixed, &CExecUCode::f_CI_ORR_C},
      {0xF06C, "ORR12", 14, kFixed, &CExecUCode::f_CI_ORR_C},
      {0xF06D, "ORR10", 14, kFixed, &CExecUCode::f_CI_ORR_C},
      {0xF06E, "ORR20", 14, kFixed, &CExecUCode::f_CI_ORR_C},
      {0xF0FC, "DCMP0", 14, kFixed, &CExecUCode::f_CI_DCMP},
      {0xF0FD, "DCMP2", 14, kFixed, &CExecUCode::f_CI_DCMP},
      {0xF0FE, "DCMP1", 14, kFixed, &CExecUCode::f_CI_DCMP},
      {0xF0FF, "DCMP12", 14, kFixed, &CExecUCode::f_CI_DCMP},
      {0xF100, "DCMP10", 14, kFixed, &CExecUCode::f_CI_DCMP},
      {0xF101, "DCMP20", 14, kFixed, &CExecUCode::f_CI_DCMP},
      {0xF102, "TCMP0", 14, kFixed, &CExecUCode::f_CI_TCMP},
      {0xF103, "TCMP2", 14, kFixed, &CExecUCode::f_CI_TCMP},
      {0xF104, "TCMP1", 14, kFixed, &CExecUCode::f_CI_TCMP},
      {0xF105, "TCMP12", 14, kFixed, &CExecUCode::f_CI_TCMP},
      {0xF106, "TCMP10", 14, kFixed, &CExecUCode::f_CI_TCMP},
      {0xF107, "TCMP20", 14, kFixed, &CExecUCode::f_CI_TCMP},
      {0xF151, "CMP", 14, kFixed, &CExecUCode::f_CI_CMP},
      {0xF152, "LCMP", 18, kFixed, &CExecUCode::f_CI_LCMP},
      {0xF153, "RCMP", 18, kFixed, &CExecUCode::f_CI_RCMP},
      {0xF155, "ABSD", 18, kFixed, &CExecUCode::f_CI_ABSD},
      {0xF156, "DABSD", 22, kFixed, &CExecUCode::f_CI_DABSD},
      // PID and waves
      {0xF0C5, "PID", 18, kFixed, &CExecUCode::f_CI_PID},
      {0xF108, "RAMP", 24, kFixed, &CExecUCode::f_CI_RAMP},
      {0xF109, "HACKLE", 24, kFixed, &CExecUCode::f_CI_HACKLE},
      {0xF10A, "TRIANGLE", 24, kFixed, &CExecUCode::f_CI_TRIANGLE},
      // Checksums, potentiometers and clock
      {0xF0C7, "TRD", 6, kFixed, &CExecUCode::f_CI_TRD},
      {0xF0C8, "TWR", 6, kFixed, &CExecUCode::f_CI_TWR},
      {0xF0C9, "TADD", 14, kFixed, &CExecUCode::f_CI_TADD},
      {0xF0CA, "TSUB", 14, kFixed, &CExecUCode::f_CI_TSUB},
      {0xF0CE, "HOUR", 16, kFixed, &CExecUCode::f_CI_HOUR},
      {0xF0F5, "VRRD", 10, kFixed, &CExecUCode::f_CI_VRRD},
      {0xF10C, "CCITT", 14, kFixed, &CExecUCode::f_CI_CCITT},
      {0xF10D, "CRC16", 14, kFixed, &CExecUCode::f_CI_CRC16},
      {0xF10E, "LRC", 14, kFixed, &CExecUCode::f_CI_LRC},
      // High-speed counters, speed measurement and compare commands
      {0xF0E7, "SPD", 14, kFixed, &CExecUCode::f_CI_SPD},
      {0xF0E8, "HCNT", 14, kFixed, &CExecUCode::f_CI_HCNT},
      {0xF0DF, "DHSCS", 20, kFixed, &CExecUCode::f_CI_DHSCS},
      {0xF0E0, "DHSCR", 20, kFixed, &CExecUCode::f_CI_DHSCR},
      {0xF0E1, "DHSZ", 26, kFixed, &CExecUCode::f_CI_DHSZ},
      {0xF0E2, "DHST", 20, kFixed, &CExecUCode::f_CI_DHST},
      {0xF0E3, "DHSP", 20, kFixed, &CExecUCode::f_CI_DHSP},
      {0xF0EB, "DHSCI", 20, kFixed, &CExecUCode::f_CI_DHSCS},
      // Pulse outputs
      {0xF0E4, "PLSY", 18, kFixed, &CExecUCode::f_CI_PLSY},
      {0xF0E5, "PLSR", 20, kFixed, &CExecUCode::f_CI_PLSR},
      {0xF0E6, "PWM", 14, kFixed, &CExecUCode::f_CI_PWM},
      {0xF135, "PLS", 14, kFixed, &CExecUCode::f_CI_PLS},
      // Accepted, doing nothing
      {0xF0BD, "EROMWR", 12, kNoOp0},
      {0xF0BE, "REF", 10, kNoOp0},
      {0xF0BF, "REFF", 6, kNoOp0},
      {0xF0C6, "XMT", 14, kNoOp0},
      {0xF0F4, "RCV", 14, kNoOp0},
      {0xF130, "ABS", 16, kNoOp0},
      {0xF131, "ZRN", 22, kNoOp0},
      {0xF132, "PLSV", 16, kNoOp0},
      {0xF133, "DRVI", 22, kNoOp0},
      {0xF134, "DRVA", 22, kNoOp0},
      {0xF136, "DSZR", 18, kNoOp1},
      {0xF137, "DVIT", 22, kNoOp1},
      {0xF138, "PLSB", 24, kNoOp1},
      {0xF160, "MODRW", 28, kNoOp1},
      // Passed over
      {0xF0BB, "FROM", 18, kPassedOver},
      {0xF0BC, "TO", 18, kPassedOver},
      {0xF0E9, "DFROM", 20, kPassedOver},
      {0xF0EA, "DTO", 20, kPassedOver},
      {0xF0F6, "MODBUS", 16, kPassedOver},
      {0xF140, "EVFWD", 12, kPassedOver},
      {0xF141, "EVREV", 12, kPassedOver},
      {0xF142, "EVDFWD", 12, kPassedOver},
      {0xF143, "EVDREV", 12, kPassedOver},
      {0xF144, "EVSTOP", 16, kPassedOver},
      {0xF145, "EVFRQ", 16, kPassedOver},
      {0xF146, "EVWRT", 20, kPassedOver},
      {0xF147, "EVRDST", 20, kPassedOver},
      {0xF148, "EVRD", 20, kPassedOver},
      // Refused when executed
      {0xF0B8, "PR", 10, kRefused},
  };

  // The table is built while compiling: a slip in the list above (an opcode
  // twice, one missing) stops the build.
  std::array<OpcodeEntry, kSlots> table{};
  for (const OpcodeLine& line : lines) {
    OpcodeEntry& entry = table[line.opcode - ucode::kFirstOpcode];
    if (entry.known()) {
      throw std::logic_error("an opcode is listed twice");
    }
    entry.handler = line.handler;
    entry.length = line.length;
    entry.kind = line.kind;
    entry.action = action_of(line.kind, line.built);
    entry.status = line.kind == kNoOp1 ? handler_status::kDoneOther : handler_status::kDone;
    entry.mnemonic = line.mnemonic;
  }
  std::size_t executable = 0;
  for (const OpcodeEntry& entry : table) {
    executable += entry.known() && entry.kind != kRefused ? 1 : 0;
  }
  if (executable != kExecutableOpcodes) {
    throw std::logic_error("the controller executes 273 extended opcodes");
  }
  return table;
}

constinit const std::array<OpcodeEntry, OpcodeTable::kSlots> OpcodeTable::entries =
    OpcodeTable::build();
