/*
 * Lists every extended opcode once in the X-macro RV_INSTRUCTION_SET and expands it here three
 * ways. It builds kInstructions, an array of Instruction rows, and the opcode:: and length::
 * constants named by mnemonic. Each expansion passes its own macros for OWN, SHARED and BARE: OWN
 * and SHARED expand alike and drop the handler column, while BARE rows, which have no runs column,
 * are given Runs::kAlways. Token pasting turns a row's bare words into the enumerators of Kind,
 * Family and Runs, so Self becomes Kind::kSelf and WhenOn becomes Runs::kWhenOn, and a word with
 * no matching enumerator stops the build. find looks an opcode up by a linear pass over
 * kInstructions in listed order, not by opcode value.
 */
#pragma once

#include <cstdint>

// The controller's instruction set: every extended opcode, once. Each row
// gives the opcode, its mnemonic, its length in bytes (opcode included; for
// CALL the length of its head), its kind, the family it is described in,
// whether it runs only while the power flow is on (`WhenOn`: with the flow
// off the dispatcher steps over it without calling its handler, status
// kDone) or at every pass (`Always`), and the name of its handler, the
// member f_CI_<handler> of CExecUCode.
//
// Everything else derives from these rows: the interpreter's opcode table,
// the handler declarations, the opcode and length constants below and the
// definition documents the model libraries carry. A row is one of
//   OWN(opcode, mnemonic, length, kind, family, runs, handler)
//       the first opcode a handler serves (its declaration comes from it),
//   SHARED(opcode, mnemonic, length, kind, family, runs, handler)
//       a further opcode of a handler that an OWN row names,
//   BARE(opcode, mnemonic, length, kind, family)
//       an opcode without a handler: accepted, passed over or refused.
// Adding an instruction takes its row here and, where the build and the
// tests ask for them:
//   - its handler's body, f_CI_<handler> in its family's file of
//     engine/src/instructions/ (an OWN row declares it);
//   - its operands in tools/model_documents/instruction_operands.cpp, which
//     must fill the row's length or the build stops; a member of the
//     communication family is also listed by name in
//     tools/model_documents/instruction_families.cpp, and a model that lacks
//     the instruction says so in tools/model_documents/instruction_document.cpp;
//   - its tests, and the figures the reference tests type apart from these
//     rows: its entry in kListedInstructions and the number of executable
//     opcodes in tests/engine/interpreter/opcode_table_test.cpp, and each model's
//     number of instruction entries in tests/definitions/model_library_test.cpp;
//   - the saved copies of the models' instruction documents
//     (*_INSTRUCTION_DESCRIB_*.xml in tests/definitions/model_documents),
//     saved again on purpose with RV_MODEL_DOCUMENTS set
//     (tests/definitions/generated_documents_test.cpp gives the command).
// clang-format off
#define RV_INSTRUCTION_SET(OWN, SHARED, BARE) \
  /* Program flow */                                                             \
  OWN(0xF000, LBL, 6, Self, ProgramFlow, Always, LBL)                            \
  OWN(0xF001, SBR, 4, Self, ProgramFlow, Always, SBR)                            \
  OWN(0xF002, INTR, 4, Self, ProgramFlow, Always, INTR)                          \
  OWN(0xF01C, MC, 6, Self, ProgramFlow, Always, MC)                              \
  SHARED(0xF01D, MCR, 6, Self, ProgramFlow, Always, LBL)                         \
  OWN(0xF01E, CJ, 6, Self, ProgramFlow, Always, CJ)                              \
  OWN(0xF01F, FOR, 6, Self, ProgramFlow, Always, FOR)                            \
  OWN(0xF020, NEXT, 2, Self, ProgramFlow, Always, NEXT)                          \
  OWN(0xF021, CALL, 10, Call, ProgramFlow, Always, CALL)                         \
  OWN(0xF022, CSRET, 2, Self, ProgramFlow, Always, CSRET)                        \
  OWN(0xF023, SRET, 2, Self, ProgramFlow, Always, SRET)                          \
  OWN(0xF024, CIRET, 2, Fixed, ProgramFlow, Always, CIRET)                       \
  OWN(0xF025, IRET, 2, Self, ProgramFlow, Always, IRET)                          \
  OWN(0xF026, EI, 2, Fixed, ProgramFlow, Always, EI)                             \
  OWN(0xF027, DI, 2, Fixed, ProgramFlow, Always, DI)                             \
  OWN(0xF028, STOP, 2, Self, ProgramFlow, Always, STOP)                          \
  OWN(0xF029, WDT, 2, Fixed, ProgramFlow, Always, WDT)                           \
  OWN(0xF02A, CFEND, 2, Self, ProgramFlow, Always, CFEND)                        \
  OWN(0xF02B, FEND, 2, Fixed, ProgramFlow, Always, FEND)                         \
  /* Step ladder, local relays and edges */                                      \
  OWN(0xF003, LDLM, 6, Self, StepLadder, Always, LD_LM)                          \
  OWN(0xF004, LDILM, 6, Self, StepLadder, Always, LDI_LM)                        \
  OWN(0xF005, ANDLM, 6, Self, StepLadder, Always, AND_LM)                        \
  OWN(0xF006, ANILM, 6, Self, StepLadder, Always, ANI_LM)                        \
  OWN(0xF007, ORLM, 6, Self, StepLadder, Always, OR_LM)                          \
  OWN(0xF008, ORILM, 6, Self, StepLadder, Always, ORI_LM)                        \
  OWN(0xF009, OUTLM, 6, Self, StepLadder, Always, OUT_LM)                        \
  OWN(0xF00A, SETLM, 6, Self, StepLadder, Always, SET_LM)                        \
  OWN(0xF00B, RSTLM, 6, Self, StepLadder, Always, RST_LM)                        \
  OWN(0xF00C, EU, 4, Self, StepLadder, Always, EU)                               \
  OWN(0xF00D, ED, 4, Self, StepLadder, Always, ED)                               \
  OWN(0xF00E, STL, 6, Self, StepLadder, Always, STL)                             \
  OWN(0xF00F, RSTSA, 6, Self, StepLadder, Always, RST_S)                         \
  OWN(0xF010, SETSA, 6, Self, StepLadder, Always, SET_S)                         \
  OWN(0xF011, OUTSA, 6, Self, StepLadder, Always, OUT_S)                         \
  OWN(0xF012, RET, 2, Self, StepLadder, Always, RET)                             \
  /* Timers and counters */                                                      \
  OWN(0xF014, TON, 10, Fixed, TimersCounters, Always, TON)                       \
  OWN(0xF015, TOF, 10, Fixed, TimersCounters, Always, TOF)                       \
  OWN(0xF016, TONR, 10, Fixed, TimersCounters, Always, TONR)                     \
  OWN(0xF017, RSTTA, 6, Self, TimersCounters, Always, RST_T)                     \
  OWN(0xF018, DCNT, 14, Fixed, TimersCounters, Always, DCNT)                     \
  OWN(0xF019, CTU, 10, Fixed, TimersCounters, Always, CTU)                       \
  OWN(0xF01A, CTR, 10, Fixed, TimersCounters, Always, CTR)                       \
  OWN(0xF01B, RSTCA, 6, Self, TimersCounters, Always, RST_C)                     \
  OWN(0xF10B, TMON, 12, Fixed, TimersCounters, Always, TMON)                     \
  /* Moves */                                                                    \
  OWN(0xF02D, MOV, 10, Fixed, Moves, WhenOn, MOV)                                \
  OWN(0xF02E, DMOV, 14, Fixed, Moves, WhenOn, DMOV)                              \
  OWN(0xF02F, BMOV, 14, Fixed, Moves, WhenOn, BMOV)                              \
  OWN(0xF031, FMOV, 14, Fixed, Moves, WhenOn, FMOV)                              \
  OWN(0xF032, DFMOV, 18, Fixed, Moves, WhenOn, DFMOV)                            \
  OWN(0xF033, SWAP, 6, Fixed, Moves, WhenOn, SWAP)                               \
  OWN(0xF035, XCH, 10, Fixed, Moves, WhenOn, XCH)                                \
  OWN(0xF036, DXCH, 14, Fixed, Moves, WhenOn, DXCH)                              \
  OWN(0xF037, PUSH, 14, Fixed, Moves, WhenOn, PUSH)                              \
  OWN(0xF038, WSFL, 18, Fixed, Moves, WhenOn, WSFL)                              \
  OWN(0xF0CB, FIFO, 14, Fixed, Moves, WhenOn, FIFO)                              \
  OWN(0xF0CC, LIFO, 14, Fixed, Moves, WhenOn, LIFO)                              \
  OWN(0xF0EF, WSFR, 18, Fixed, Moves, WhenOn, WSFR)                              \
  OWN(0xF0F3, RMOV, 14, Fixed, Moves, WhenOn, RMOV)                              \
  /* Integer arithmetic */                                                       \
  OWN(0xF06F, ADD, 14, Fixed, IntegerArithmetic, WhenOn, ADD)                    \
  OWN(0xF070, SUB, 14, Fixed, IntegerArithmetic, WhenOn, SUB)                    \
  OWN(0xF071, MUL, 16, Fixed, IntegerArithmetic, WhenOn, MUL)                    \
  OWN(0xF072, DIV, 14, Fixed, IntegerArithmetic, WhenOn, DIV)                    \
  OWN(0xF073, SQT, 10, Fixed, IntegerArithmetic, WhenOn, SQT)                    \
  OWN(0xF074, INC, 6, Fixed, IntegerArithmetic, WhenOn, INC)                     \
  OWN(0xF075, DEC, 6, Fixed, IntegerArithmetic, WhenOn, DEC)                     \
  OWN(0xF076, VABS, 10, Fixed, IntegerArithmetic, WhenOn, VABS)                  \
  OWN(0xF077, NEG, 10, Fixed, IntegerArithmetic, WhenOn, NEG)                    \
  OWN(0xF079, DADD, 20, Fixed, IntegerArithmetic, WhenOn, DADD)                  \
  OWN(0xF07A, DSUB, 20, Fixed, IntegerArithmetic, WhenOn, DSUB)                  \
  OWN(0xF07B, DMUL, 20, Fixed, IntegerArithmetic, WhenOn, DMUL)                  \
  OWN(0xF07C, DDIV, 20, Fixed, IntegerArithmetic, WhenOn, DDIV)                  \
  OWN(0xF07D, DSQT, 14, Fixed, IntegerArithmetic, WhenOn, DSQT)                  \
  OWN(0xF07E, DINC, 8, Fixed, IntegerArithmetic, WhenOn, DINC)                   \
  OWN(0xF07F, DDEC, 8, Fixed, IntegerArithmetic, WhenOn, DDEC)                   \
  OWN(0xF080, DVABS, 14, Fixed, IntegerArithmetic, WhenOn, DVABS)                \
  OWN(0xF081, DNEG, 14, Fixed, IntegerArithmetic, WhenOn, DNEG)                  \
  /* Real-number arithmetic */                                                   \
  OWN(0xF083, RADD, 20, Fixed, RealArithmetic, WhenOn, RADD)                     \
  OWN(0xF084, RSUB, 20, Fixed, RealArithmetic, WhenOn, RSUB)                     \
  OWN(0xF085, RMUL, 20, Fixed, RealArithmetic, WhenOn, RMUL)                     \
  OWN(0xF086, RDIV, 20, Fixed, RealArithmetic, WhenOn, RDIV)                     \
  OWN(0xF087, RSQT, 14, Fixed, RealArithmetic, WhenOn, RSQT)                     \
  OWN(0xF088, SIN, 14, Fixed, RealArithmetic, WhenOn, SIN)                       \
  OWN(0xF089, COS, 14, Fixed, RealArithmetic, WhenOn, COS)                       \
  OWN(0xF08A, TAN, 14, Fixed, RealArithmetic, WhenOn, TAN)                       \
  OWN(0xF08B, LN, 14, Fixed, RealArithmetic, WhenOn, LN)                         \
  OWN(0xF08C, EXP, 14, Fixed, RealArithmetic, WhenOn, EXP)                       \
  OWN(0xF08D, RNEG, 14, Fixed, RealArithmetic, WhenOn, RNEG)                     \
  OWN(0xF08E, POWER, 20, Fixed, RealArithmetic, WhenOn, POWER)                   \
  OWN(0xF08F, RVABS, 14, Fixed, RealArithmetic, WhenOn, RVABS)                   \
  /* Logic, shift and sum */                                                     \
  OWN(0xF090, WAND, 14, Fixed, LogicShift, WhenOn, WAND)                         \
  OWN(0xF091, WOR, 14, Fixed, LogicShift, WhenOn, WOR)                           \
  OWN(0xF092, WXOR, 14, Fixed, LogicShift, WhenOn, WXOR)                         \
  OWN(0xF093, WINV, 10, Fixed, LogicShift, WhenOn, WINV)                         \
  OWN(0xF094, DWAND, 20, Fixed, LogicShift, WhenOn, DWAND)                       \
  OWN(0xF095, DWOR, 20, Fixed, LogicShift, WhenOn, DWOR)                         \
  OWN(0xF096, DWXOR, 20, Fixed, LogicShift, WhenOn, DWXOR)                       \
  OWN(0xF097, DWINV, 14, Fixed, LogicShift, WhenOn, DWINV)                       \
  OWN(0xF098, ROR, 14, Fixed, LogicShift, WhenOn, ROR)                           \
  OWN(0xF099, ROL, 14, Fixed, LogicShift, WhenOn, ROL)                           \
  OWN(0xF09A, RCR, 14, Fixed, LogicShift, WhenOn, RCR)                           \
  OWN(0xF09B, RCL, 14, Fixed, LogicShift, WhenOn, RCL)                           \
  OWN(0xF09C, DROR, 18, Fixed, LogicShift, WhenOn, DROR)                         \
  OWN(0xF09D, DROL, 18, Fixed, LogicShift, WhenOn, DROL)                         \
  OWN(0xF09E, DRCR, 18, Fixed, LogicShift, WhenOn, DRCR)                         \
  OWN(0xF09F, DRCL, 18, Fixed, LogicShift, WhenOn, DRCL)                         \
  OWN(0xF0A0, SHR, 14, Fixed, LogicShift, WhenOn, SHR)                           \
  OWN(0xF0A1, SHL, 14, Fixed, LogicShift, WhenOn, SHL)                           \
  OWN(0xF0A2, DSHR, 18, Fixed, LogicShift, WhenOn, DSHR)                         \
  OWN(0xF0A3, DSHL, 18, Fixed, LogicShift, WhenOn, DSHL)                         \
  OWN(0xF0A4, SFTR, 18, Fixed, LogicShift, WhenOn, SFTR)                         \
  OWN(0xF0A5, SFTL, 18, Fixed, LogicShift, WhenOn, SFTL)                         \
  OWN(0xF0F9, SUM, 16, Fixed, LogicShift, WhenOn, SUM)                           \
  OWN(0xF0FA, DSUM, 18, Fixed, LogicShift, WhenOn, DSUM)                         \
  OWN(0xF0FB, RSUM, 18, Fixed, LogicShift, WhenOn, RSUM)                         \
  /* Conversion */                                                               \
  OWN(0xF0A8, FLT, 12, Fixed, Conversion, WhenOn, FLT)                           \
  OWN(0xF0A9, DFLT, 14, Fixed, Conversion, WhenOn, DFLT)                         \
  OWN(0xF0AA, INT, 12, Fixed, Conversion, WhenOn, INT)                           \
  OWN(0xF0AB, DINT, 14, Fixed, Conversion, WhenOn, DINT)                         \
  OWN(0xF0AC, BCD, 10, Fixed, Conversion, WhenOn, BCD)                           \
  OWN(0xF0AD, DBCD, 14, Fixed, Conversion, WhenOn, DBCD)                         \
  OWN(0xF0AE, BIN, 10, Fixed, Conversion, WhenOn, BIN)                           \
  OWN(0xF0AF, DBIN, 14, Fixed, Conversion, WhenOn, DBIN)                         \
  OWN(0xF0B0, GRY, 10, Fixed, Conversion, WhenOn, GRY)                           \
  OWN(0xF0B1, DGRY, 14, Fixed, Conversion, WhenOn, DGRY)                         \
  OWN(0xF0B2, GBIN, 10, Fixed, Conversion, WhenOn, GBIN)                         \
  OWN(0xF0B3, DGBIN, 14, Fixed, Conversion, WhenOn, DGBIN)                       \
  OWN(0xF0B4, SEG, 10, Fixed, Conversion, WhenOn, SEG)                           \
  OWN(0xF0B5, ASC, 38, Fixed, Conversion, WhenOn, ASC)                           \
  OWN(0xF0B6, ITA, 14, Fixed, Conversion, WhenOn, ITA)                           \
  OWN(0xF0B7, ATI, 14, Fixed, Conversion, WhenOn, ATI)                           \
  OWN(0xF0F0, ITD, 12, Fixed, Conversion, WhenOn, ITD)                           \
  OWN(0xF0F1, DTI, 12, Fixed, Conversion, WhenOn, DTI)                           \
  OWN(0xF150, LCNV, 18, Fixed, Conversion, WhenOn, LCNV)                         \
  /* Bit and table */                                                            \
  OWN(0xF0C0, DECO, 10, Fixed, BitTable, WhenOn, DECO)                           \
  OWN(0xF0C1, ENCO, 10, Fixed, BitTable, WhenOn, ENCO)                           \
  OWN(0xF0C2, BITS, 10, Self, BitTable, Always, BITS)                            \
  OWN(0xF0C3, ZRST, 10, Fixed, BitTable, WhenOn, ZRST)                           \
  OWN(0xF0C4, ZSET, 10, Fixed, BitTable, WhenOn, ZSET)                           \
  OWN(0xF0D2, BLD, 10, Fixed, BitTable, Always, BLD)                             \
  OWN(0xF0D3, BLDI, 10, Fixed, BitTable, Always, BLDI)                           \
  OWN(0xF0D4, BAND, 10, Fixed, BitTable, Always, BAND)                           \
  OWN(0xF0D5, BANI, 10, Fixed, BitTable, Always, BANDI)                          \
  OWN(0xF0D6, BOR, 10, Fixed, BitTable, Always, BOR)                             \
  OWN(0xF0D7, BORI, 10, Fixed, BitTable, Always, BORI)                           \
  OWN(0xF0DB, DBITS, 12, Self, BitTable, Always, DBITS)                          \
  OWN(0xF0EC, BSET, 10, Fixed, BitTable, WhenOn, BSET)                           \
  OWN(0xF0ED, BRST, 10, Fixed, BitTable, WhenOn, BRST)                           \
  OWN(0xF0F2, BOUT, 10, Fixed, BitTable, Always, BOUT)                           \
  OWN(0xF154, ALT, 6, Fixed, BitTable, WhenOn, ALT)                              \
  /* Compare */                                                                  \
  OWN(0xF039, LD0, 10, Fixed, Compare, Always, LD_C)                             \
  SHARED(0xF03A, LD2, 10, Fixed, Compare, Always, LD_C)                          \
  SHARED(0xF03B, LD1, 10, Fixed, Compare, Always, LD_C)                          \
  SHARED(0xF03C, LD12, 10, Fixed, Compare, Always, LD_C)                         \
  SHARED(0xF03D, LD10, 10, Fixed, Compare, Always, LD_C)                         \
  SHARED(0xF03E, LD20, 10, Fixed, Compare, Always, LD_C)                         \
  OWN(0xF03F, AND0, 10, Fixed, Compare, Always, AND_C)                           \
  SHARED(0xF040, AND2, 10, Fixed, Compare, Always, AND_C)                        \
  SHARED(0xF041, AND1, 10, Fixed, Compare, Always, AND_C)                        \
  SHARED(0xF042, AND12, 10, Fixed, Compare, Always, AND_C)                       \
  SHARED(0xF043, AND10, 10, Fixed, Compare, Always, AND_C)                       \
  SHARED(0xF044, AND20, 10, Fixed, Compare, Always, AND_C)                       \
  OWN(0xF045, OR0, 10, Fixed, Compare, Always, OR_C)                             \
  SHARED(0xF046, OR2, 10, Fixed, Compare, Always, OR_C)                          \
  SHARED(0xF047, OR1, 10, Fixed, Compare, Always, OR_C)                          \
  SHARED(0xF048, OR12, 10, Fixed, Compare, Always, OR_C)                         \
  SHARED(0xF049, OR10, 10, Fixed, Compare, Always, OR_C)                         \
  SHARED(0xF04A, OR20, 10, Fixed, Compare, Always, OR_C)                         \
  OWN(0xF04B, LDD0, 14, Fixed, Compare, Always, LDD_C)                           \
  SHARED(0xF04C, LDD2, 14, Fixed, Compare, Always, LDD_C)                        \
  SHARED(0xF04D, LDD1, 14, Fixed, Compare, Always, LDD_C)                        \
  SHARED(0xF04E, LDD12, 14, Fixed, Compare, Always, LDD_C)                       \
  SHARED(0xF04F, LDD10, 14, Fixed, Compare, Always, LDD_C)                       \
  SHARED(0xF050, LDD20, 14, Fixed, Compare, Always, LDD_C)                       \
  OWN(0xF051, ANDD0, 14, Fixed, Compare, Always, ANDD_C)                         \
  SHARED(0xF052, ANDD2, 14, Fixed, Compare, Always, ANDD_C)                      \
  SHARED(0xF053, ANDD1, 14, Fixed, Compare, Always, ANDD_C)                      \
  SHARED(0xF054, ANDD12, 14, Fixed, Compare, Always, ANDD_C)                     \
  SHARED(0xF055, ANDD10, 14, Fixed, Compare, Always, ANDD_C)                     \
  SHARED(0xF056, ANDD20, 14, Fixed, Compare, Always, ANDD_C)                     \
  OWN(0xF057, ORD0, 14, Fixed, Compare, Always, ORD_C)                           \
  SHARED(0xF058, ORD2, 14, Fixed, Compare, Always, ORD_C)                        \
  SHARED(0xF059, ORD1, 14, Fixed, Compare, Always, ORD_C)                        \
  SHARED(0xF05A, ORD12, 14, Fixed, Compare, Always, ORD_C)                       \
  SHARED(0xF05B, ORD10, 14, Fixed, Compare, Always, ORD_C)                       \
  SHARED(0xF05C, ORD20, 14, Fixed, Compare, Always, ORD_C)                       \
  OWN(0xF05D, LDR0, 14, Fixed, Compare, Always, LDR_C)                           \
  SHARED(0xF05E, LDR2, 14, Fixed, Compare, Always, LDR_C)                        \
  SHARED(0xF05F, LDR1, 14, Fixed, Compare, Always, LDR_C)                        \
  SHARED(0xF060, LDR12, 14, Fixed, Compare, Always, LDR_C)                       \
  SHARED(0xF061, LDR10, 14, Fixed, Compare, Always, LDR_C)                       \
  SHARED(0xF062, LDR20, 14, Fixed, Compare, Always, LDR_C)                       \
  OWN(0xF063, ANDR0, 14, Fixed, Compare, Always, ANDR_C)                         \
  SHARED(0xF064, ANDR2, 14, Fixed, Compare, Always, ANDR_C)                      \
  SHARED(0xF065, ANDR1, 14, Fixed, Compare, Always, ANDR_C)                      \
  SHARED(0xF066, ANDR12, 14, Fixed, Compare, Always, ANDR_C)                     \
  SHARED(0xF067, ANDR10, 14, Fixed, Compare, Always, ANDR_C)                     \
  SHARED(0xF068, ANDR20, 14, Fixed, Compare, Always, ANDR_C)                     \
  OWN(0xF069, ORR0, 14, Fixed, Compare, Always, ORR_C)                           \
  SHARED(0xF06A, ORR2, 14, Fixed, Compare, Always, ORR_C)                        \
  SHARED(0xF06B, ORR1, 14, Fixed, Compare, Always, ORR_C)                        \
  SHARED(0xF06C, ORR12, 14, Fixed, Compare, Always, ORR_C)                       \
  SHARED(0xF06D, ORR10, 14, Fixed, Compare, Always, ORR_C)                       \
  SHARED(0xF06E, ORR20, 14, Fixed, Compare, Always, ORR_C)                       \
  OWN(0xF0FC, DCMP0, 14, Fixed, Compare, WhenOn, DCMP)                           \
  SHARED(0xF0FD, DCMP2, 14, Fixed, Compare, WhenOn, DCMP)                        \
  SHARED(0xF0FE, DCMP1, 14, Fixed, Compare, WhenOn, DCMP)                        \
  SHARED(0xF0FF, DCMP12, 14, Fixed, Compare, WhenOn, DCMP)                       \
  SHARED(0xF100, DCMP10, 14, Fixed, Compare, WhenOn, DCMP)                       \
  SHARED(0xF101, DCMP20, 14, Fixed, Compare, WhenOn, DCMP)                       \
  OWN(0xF102, TCMP0, 14, Fixed, Compare, WhenOn, TCMP)                           \
  SHARED(0xF103, TCMP2, 14, Fixed, Compare, WhenOn, TCMP)                        \
  SHARED(0xF104, TCMP1, 14, Fixed, Compare, WhenOn, TCMP)                        \
  SHARED(0xF105, TCMP12, 14, Fixed, Compare, WhenOn, TCMP)                       \
  SHARED(0xF106, TCMP10, 14, Fixed, Compare, WhenOn, TCMP)                       \
  SHARED(0xF107, TCMP20, 14, Fixed, Compare, WhenOn, TCMP)                       \
  OWN(0xF151, CMP, 14, Fixed, Compare, WhenOn, CMP)                              \
  OWN(0xF152, LCMP, 18, Fixed, Compare, WhenOn, LCMP)                            \
  OWN(0xF153, RCMP, 18, Fixed, Compare, WhenOn, RCMP)                            \
  OWN(0xF155, ABSD, 18, Fixed, Compare, WhenOn, ABSD)                            \
  OWN(0xF156, DABSD, 22, Fixed, Compare, WhenOn, DABSD)                          \
  /* PID and waves */                                                            \
  OWN(0xF0C5, PID, 18, Fixed, PidWaves, WhenOn, PID)                             \
  OWN(0xF108, RAMP, 24, Fixed, PidWaves, Always, RAMP)                           \
  OWN(0xF109, HACKLE, 24, Fixed, PidWaves, Always, HACKLE)                       \
  OWN(0xF10A, TRIANGLE, 24, Fixed, PidWaves, Always, TRIANGLE)                   \
  /* Checksums, potentiometers and clock */                                      \
  OWN(0xF0C7, TRD, 6, Fixed, ChecksumClock, WhenOn, TRD)                         \
  OWN(0xF0C8, TWR, 6, Fixed, ChecksumClock, WhenOn, TWR)                         \
  OWN(0xF0C9, TADD, 14, Fixed, ChecksumClock, WhenOn, TADD)                      \
  OWN(0xF0CA, TSUB, 14, Fixed, ChecksumClock, WhenOn, TSUB)                      \
  OWN(0xF0CE, HOUR, 16, Fixed, ChecksumClock, Always, HOUR)                      \
  OWN(0xF0F5, VRRD, 10, Fixed, ChecksumClock, WhenOn, VRRD)                      \
  OWN(0xF10C, CCITT, 14, Fixed, ChecksumClock, WhenOn, CCITT)                    \
  OWN(0xF10D, CRC16, 14, Fixed, ChecksumClock, WhenOn, CRC16)                    \
  OWN(0xF10E, LRC, 14, Fixed, ChecksumClock, WhenOn, LRC)                        \
  /* High-speed counters, speed measurement and compare commands */              \
  OWN(0xF0E7, SPD, 14, Fixed, HighSpeedCounters, Always, SPD)                    \
  OWN(0xF0E8, HCNT, 14, Fixed, HighSpeedCounters, Always, HCNT)                  \
  OWN(0xF0DF, DHSCS, 20, Fixed, HighSpeedCounters, Always, DHSCS)                \
  OWN(0xF0E0, DHSCR, 20, Fixed, HighSpeedCounters, Always, DHSCR)                \
  OWN(0xF0E1, DHSZ, 26, Fixed, HighSpeedCounters, Always, DHSZ)                  \
  OWN(0xF0E2, DHST, 20, Fixed, HighSpeedCounters, Always, DHST)                  \
  OWN(0xF0E3, DHSP, 20, Fixed, HighSpeedCounters, Always, DHSP)                  \
  SHARED(0xF0EB, DHSCI, 20, Fixed, HighSpeedCounters, Always, DHSCS)             \
  /* Pulse outputs */                                                            \
  OWN(0xF0E4, PLSY, 18, Fixed, PulseOutputs, Always, PLSY)                       \
  OWN(0xF0E5, PLSR, 20, Fixed, PulseOutputs, Always, PLSR)                       \
  OWN(0xF0E6, PWM, 14, Fixed, PulseOutputs, Always, PWM)                         \
  OWN(0xF135, PLS, 14, Fixed, PulseOutputs, Always, PLS)                         \
  /* Accepted, doing nothing */                                                  \
  BARE(0xF0BD, EROMWR, 12, NoOp0, Communication)                                 \
  BARE(0xF0BE, REF, 10, NoOp0, Communication)                                    \
  BARE(0xF0BF, REFF, 6, NoOp0, Communication)                                    \
  BARE(0xF0C6, XMT, 14, NoOp0, Communication)                                    \
  BARE(0xF0F4, RCV, 14, NoOp0, Communication)                                    \
  BARE(0xF130, ABS, 16, NoOp0, PulseOutputs)                                     \
  BARE(0xF131, ZRN, 22, NoOp0, PulseOutputs)                                     \
  BARE(0xF132, PLSV, 16, NoOp0, PulseOutputs)                                    \
  BARE(0xF133, DRVI, 22, NoOp0, PulseOutputs)                                    \
  BARE(0xF134, DRVA, 22, NoOp0, PulseOutputs)                                    \
  BARE(0xF136, DSZR, 18, NoOp1, PulseOutputs)                                    \
  BARE(0xF137, DVIT, 22, NoOp1, PulseOutputs)                                    \
  BARE(0xF138, PLSB, 24, NoOp1, PulseOutputs)                                    \
  BARE(0xF160, MODRW, 28, NoOp1, Communication)                                  \
  /* Passed over */                                                              \
  BARE(0xF0BB, FROM, 18, PassedOver, Communication)                              \
  BARE(0xF0BC, TO, 18, PassedOver, Communication)                                \
  BARE(0xF0E9, DFROM, 20, PassedOver, Communication)                             \
  BARE(0xF0EA, DTO, 20, PassedOver, Communication)                               \
  BARE(0xF0F6, MODBUS, 16, PassedOver, Communication)                            \
  BARE(0xF140, EVFWD, 12, PassedOver, Inverter)                                  \
  BARE(0xF141, EVREV, 12, PassedOver, Inverter)                                  \
  BARE(0xF142, EVDFWD, 12, PassedOver, Inverter)                                 \
  BARE(0xF143, EVDREV, 12, PassedOver, Inverter)                                 \
  BARE(0xF144, EVSTOP, 16, PassedOver, Inverter)                                 \
  BARE(0xF145, EVFRQ, 16, PassedOver, Inverter)                                  \
  BARE(0xF146, EVWRT, 20, PassedOver, Inverter)                                  \
  BARE(0xF147, EVRDST, 20, PassedOver, Inverter)                                 \
  BARE(0xF148, EVRD, 20, PassedOver, Inverter)                                   \
  /* Refused when executed */                                                    \
  BARE(0xF0B8, PR, 10, Refused, Communication)
// clang-format on

namespace instruction_set {

// What an extended opcode is to the controller.
enum class Kind : std::uint8_t {
  // No row of RV_INSTRUCTION_SET names Invalid, so no entry of kInstructions carries it; find
  // reports an unknown opcode with null rather than with this kind.
  kInvalid,     // not an instruction
  // Fixed rows come with either Runs value: MOV is Fixed and WhenOn, TON is Fixed and Always. For
  // MOV at 0xF02D, 10 bytes long, pc moves on by 10 after its handler returns.
  kFixed,       // its handler runs, then the dispatcher steps over its length
  // Every Self row in the table runs Always, so the flow-off step-over never applies to a handler
  // that moves pc itself. Self rows are those of ProgramFlow and StepLadder, RSTTA and RSTCA in
  // TimersCounters, and BITS and DBITS in BitTable.
  kSelf,        // its handler moves pc itself
  // Only CALL at 0xF021 has this kind. Its row's 10 bytes are the head alone, so length::CALL is
  // not the full size of a CALL in a program.
  kCall,        // CALL: moves pc itself; its length follows from its head
  // Held by the nine inverter rows and by FROM, TO, DFROM, DTO and MODBUS; like every BARE row
  // they have no handler.
  kPassedOver,  // stepped over without a handler (status 0)
  // Held by EROMWR, REF, REFF, XMT and RCV and by the pulse rows ABS, ZRN, PLSV, DRVI and DRVA.
  kNoOp0,       // accepted and does nothing (status 0)
  // Held by DSZR, DVIT, PLSB and MODRW; they differ from kNoOp0 only in the status they give.
  kNoOp1,       // accepted and does nothing (status 1)
  // Only PR at 0xF0B8 has this kind.
  kRefused,     // passes the pre-run check, but is refused when executed
};

// The instruction groups of the instruction descriptions, by their number
// there.
enum class Family : std::uint8_t {
  // The values run unbroken from 4 to 19, not from 0, so code that indexes an array by family has
  // to subtract kProgramFlow's 4 first.
  kProgramFlow = 4,
  // Every StepLadder row is Self and Always. EU and ED are 4 bytes, RET is 2 and the rest are 6.
  kStepLadder = 5,
  // Holds the timer and counter rows plus RSTTA and RSTCA, the family's two Self rows. TMON sits
  // at 0xF10B, outside the block 0xF014 to 0xF01B that the others occupy.
  kTimersCounters = 6,
  // Every Moves row is Fixed and WhenOn, so with the power flow off none of their handlers is
  // called.
  kMoves = 7,
  // Every row is Fixed and WhenOn. Lengths run from 6 bytes for INC and DEC up to 20 for DADD,
  // DSUB, DMUL and DDIV.
  kIntegerArithmetic = 8,
  kRealArithmetic = 9,
  // SUM, DSUM and RSUM lie at 0xF0F9 to 0xF0FB, apart from the 0xF090 to 0xF0A5 block the other
  // rows fill.
  kLogicShift = 10,
  // Also holds LCNV at 0xF150 and ASC, whose 38 bytes make it the longest row in the table.
  kConversion = 11,
  // Mixes both Runs values: BITS, DBITS, BLD to BORI and BOUT run Always, and DECO, ENCO, ZRST,
  // ZSET, BSET, BRST and ALT run WhenOn.
  kBitTable = 12,
  // From LD_C to ORR_C, and for DCMP and TCMP, each handler serves six consecutive opcodes. These
  // run Always except DCMP, TCMP, CMP, LCMP, RCMP, ABSD and DABSD, which run WhenOn.
  kCompare = 13,
  // PID runs WhenOn; RAMP, HACKLE and TRIANGLE are 24 bytes each and run Always.
  kPidWaves = 14,
  // HOUR is the only row of this family that runs Always; every other one runs WhenOn.
  kChecksumClock = 15,
  // Every row here runs Always. DHSCI at 0xF0EB has no handler of its own and is served by
  // DHSCS's.
  kHighSpeedCounters = 16,
  // Holds both handled rows (PLSY, PLSR, PWM and PLS, all Always) and BARE rows that do nothing,
  // so a row's family does not tell whether it has a handler.
  kPulseOutputs = 17,
  // Every Communication row is BARE, so none has a handler. PR is refused; FROM, TO, DFROM, DTO
  // and MODBUS are passed over; the rest do nothing.
  kCommunication = 18,
  // Holds only the nine EV rows at 0xF140 to 0xF148, all BARE and PassedOver.
  kInverter = 19,
};

// When a handler runs: at every pass, or only while the power flow is on.
enum class Runs : std::uint8_t { kAlways, kWhenOn };

// One row of the table with the handler column dropped. It says how the dispatcher treats an
// opcode but not which member serves it, so MCR and LBL share a handler with nothing in their rows
// showing it.
struct Instruction {
  // find returns the first row with this value, so a second row with the same opcode would never
  // be found.
  std::uint16_t opcode;
  // Stringized from the row by #name, for example "MOV". It points at a string literal with static
  // storage, so the pointer stays valid for the whole run.
  const char* mnemonic;
  // Counts bytes with the opcode included, from 2 (NEXT, FEND and others) up to 38 (ASC); a
  // uint8_t holds up to 255. For CALL it is only the 10-byte head.
  std::uint8_t length;
  // Decides who advances pc after the opcode: the dispatcher for Fixed rows, the handler itself
  // for Self and Call.
  Kind kind;
  // Set by every row, BARE ones included; the Inverter and Communication families hold nothing but
  // BARE rows.
  Family family;
  // Always kAlways on BARE rows, where RV_INSTRUCTION_BARE_ROW fills it in. Read it together with
  // kind, since a BARE row has no handler to run either way.
  Runs runs;
};

// Every row of the instruction set, in the order listed above.
#define RV_INSTRUCTION_ROW(op, name, bytes, kind, family, runs, handler) \
  Instruction{op, #name, bytes, Kind::k##kind, Family::k##family, Runs::k##runs},
// BARE rows carry no runs or handler column, so this macro takes five arguments and fills in
// kAlways; a BARE row given a sixth argument would not expand.
#define RV_INSTRUCTION_BARE_ROW(op, name, bytes, kind, family) \
  Instruction{op, #name, bytes, Kind::k##kind, Family::k##family, Runs::kAlways},
// As inline constexpr it is one array for every file that includes the header, and find can run
// over it at compile time. Its size follows from the rows, so std::size(kInstructions) counts
// them. OWN and SHARED both map to RV_INSTRUCTION_ROW here, so a shared opcode gets a row of its
// own like any other.
inline constexpr Instruction kInstructions[] = {
    RV_INSTRUCTION_SET(RV_INSTRUCTION_ROW, RV_INSTRUCTION_ROW, RV_INSTRUCTION_BARE_ROW)};
#undef RV_INSTRUCTION_ROW
#undef RV_INSTRUCTION_BARE_ROW

// Each opcode and length by its mnemonic, for the code that looks for one
// instruction: opcode::SRET, length::MOV.
#define RV_OPCODE_CONSTANT(op, name, bytes, ...) inline constexpr std::uint16_t name = op;
// The ... parameter swallows everything after the length, so one macro serves the seven-argument
// OWN and SHARED rows and the five-argument BARE rows alike.
#define RV_LENGTH_CONSTANT(op, name, bytes, ...) inline constexpr std::uint8_t name = bytes;
namespace opcode {
// Gives one constant per row, SHARED and BARE rows included, for example opcode::MCR = 0xF01D and
// opcode::PR = 0xF0B8. The mnemonic becomes the identifier, so every mnemonic must be unique and a
// valid C++ name.
RV_INSTRUCTION_SET(RV_OPCODE_CONSTANT, RV_OPCODE_CONSTANT, RV_OPCODE_CONSTANT)
}  // namespace opcode
namespace length {
// Repeats the same names in a second namespace: length::MOV is 10, and length::CALL is 10 for the
// head only.
RV_INSTRUCTION_SET(RV_LENGTH_CONSTANT, RV_LENGTH_CONSTANT, RV_LENGTH_CONSTANT)
}  // namespace length
#undef RV_OPCODE_CONSTANT
#undef RV_LENGTH_CONSTANT

// The range the extended opcodes lie in.
inline constexpr std::uint16_t kFirstOpcode = 0xF000;
// Both bounds are typed by hand, not derived from the rows: 0xF000 is LBL and 0xF160 is MODRW, the
// lowest and highest opcodes listed. The range has gaps, for example 0xF013 and 0xF02C have no
// row, so a value inside it is not thereby an instruction; only find tells. A row added above
// 0xF160 falls outside this range unless the bound is raised.
inline constexpr std::uint16_t kLastOpcode = 0xF160;

// The row of an opcode; null for a value that is no extended opcode.
constexpr const Instruction* find(std::uint16_t opcode) {
  // Walks the rows in listed order, which is not sorted by opcode (0xF01C comes right after
  // 0xF002), so a binary search over the array as it stands would give wrong answers.
  for (const Instruction& row : kInstructions) {
    // Points into the static array, so the result stays valid for the whole run; the first
    // matching row wins.
    if (row.opcode == opcode) return &row;
  }
  // Reached for any value without a row: gaps such as 0xF013 between kFirstOpcode and kLastOpcode,
  // and any value outside those bounds. Callers must check for null before reading the row.
  return nullptr;
}

}  // namespace instruction_set
