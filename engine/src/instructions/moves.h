#pragma once

#include <cstdint>

#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"

// MOV with its power flow on when its destination (the operand at +6) is a
// data register in the area, as in most programs: the register takes the
// source word (the operand at +2), and `status` is the source's read
// answer. False, with nothing read or written, for any other destination:
// the handler then runs the instruction. Inline, because the dispatcher
// runs MOV, the most frequent extended instruction, without a call.
[[gnu::always_inline]] inline bool move_to_register(const DataRegisters& registers,
                                                    const COperandAccess& operands,
                                                    const unsigned char* pc, std::uint8_t& status) {
  unsigned short* destination;
  if (!registers.word(pc + WordOperand::kSecond, destination)) return false;
  // Written by the read before it is used.
  unsigned short value;
  status = operands.get_word(pc + WordOperand::kFirst, value);
  if (status == 0) *destination = value;
  return true;
}
