#pragma once

#include <string_view>
#include <vector>

#include "document_language.h"

// The operands of every instruction the descriptions list: what a
// programming tool needs to encode an instruction and to guard the
// elements it writes. For the instructions the controller runs, the bytes
// the operands take must add up to the length the engine's instruction
// set gives (check_operands_against_instruction_set), so the two cannot
// drift apart.

// How an instruction uses an operand: the descriptions' io_type.
enum class OperandUse {
  kRead = 0,
  kWritten = 1,
  kReadWritten = 2,  // read, then written back (a counter, an accumulator)
  kPreset = 3,       // the preset of a timer or counter
};

// A limit on an operand: the descriptions' type, nValueMin and nValueMax.
enum class LimitKind {
  kNone = 0,
  kValue = 1,          // the operand's value lies within min..max
  kRepeat = 2,         // the operand is repeated min..max times (CALL's parameters)
  kElementNumber = 3,  // the element's number lies within min..max
};

struct OperandLimit {
  LimitKind kind = LimitKind::kNone;
  long min = 0;
  long max = 0;
};

struct OperandFact {
  // The data types the operand takes, as a sum of 1 bit, 2 word, 4 signed
  // word, 8 double word, 16 signed double word, 32 real.
  int data_type;
  OperandUse use;
  // The operand kinds it accepts, as a sum of the kinds' type bits.
  long kinds;
  Text description;
  OperandLimit limit{};
  // Whether the operand may carry a Z index (of the kinds that have an
  // indexed form): not when the controller takes its element number from
  // the instruction as it stands.
  bool indexable = true;
};

struct InstructionOperands {
  std::string_view mnemonic;
  std::vector<OperandFact> operands;
  // Bytes after the operands holding a number the programming tool gives
  // each instance (edge, wave, hour-meter and compare-command instances) or
  // the number of the program unit (SBR, INTR): no operand of the user's.
  int trailer_bytes = 0;
};

// The bytes an operand takes in the compiled program: 6 for a double word
// or a real, 4 for a bit or a word.
int operand_bytes(const OperandFact& operand);

// The operands of an instruction, or null when the table lacks it.
const InstructionOperands* operands_of(std::string_view mnemonic);

// Throws when an extended instruction of the engine's instruction set has
// no entry here, when its entry's operands and trailer do not fill the
// instruction's length, or when its family is not the group that
// describes it.
void check_operands_against_instruction_set();
