#pragma once

#include <string_view>
#include <vector>

#include "document_language.h"

// The instruction groups of the instruction descriptions: a caption and the
// mnemonics that belong to it. Every mnemonic of the interpreter's opcode
// table belongs to exactly one group (the generator stops otherwise).
struct InstructionFamily {
  int type;
  Text caption;
  Text description;  // what each member's short description starts with
  std::vector<std::string_view> members;
};

const std::vector<InstructionFamily>& instruction_families();
// The group of a mnemonic, or null.
const InstructionFamily* family_of(std::string_view mnemonic);
