#pragma once

#include <cstdint>

#include "interpreter/operand_access.h"

// MOV with its power flow on: the destination word (operand at +6) takes
// the source word (operand at +2). Inline, because the dispatcher runs MOV,
// the most frequent extended instruction, without a call.
[[gnu::always_inline]] inline std::uint8_t move_word(const COperandAccess& operands,
                                                     const unsigned char* pc) {
  // Written by the read before it is used.
  unsigned short value;
  if (const std::uint8_t error = operands.get_word(pc + 2, value)) return error;
  return operands.save_word(pc + 6, value);
}
