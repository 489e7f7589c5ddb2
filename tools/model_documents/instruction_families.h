#pragma once

#include <string_view>
#include <vector>

#include "document_language.h"

// The instruction groups of the instruction descriptions: a caption and the
// mnemonics that belong to it. A group of the instruction set takes its
// members from there, in the order of its rows; the generator stops when a
// mnemonic of the instruction set belongs to no group or to another one.
struct InstructionFamily {
  int type;
  Text caption;
  Text description;  // what each member's short description starts with
  std::vector<std::string_view> members;
};

const std::vector<InstructionFamily>& instruction_families();
// The group of a mnemonic, or null.
const InstructionFamily* family_of(std::string_view mnemonic);
