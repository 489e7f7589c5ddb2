#pragma once

#include <cstdint>

// The codes of the basic instructions: contacts, coils and the power-flow
// stack. Each begins with one byte of code, below the extended opcodes'
// 0xF0: an element instruction has its instruction in the high nibble and
// the element area in the low nibble, a stack instruction 0xA in the high
// nibble and itself in the low one. The engine runs them; the instruction
// descriptions list them with their mnemonics.
namespace basic {

// The element instructions, by their high nibble.
enum Instruction : unsigned {
  kLD = 1,
  kLDI = 2,
  kAND = 3,
  kANI = 4,
  kOR = 5,
  kORI = 6,
  kOUT = 7,
  kSET = 8,
  kRST = 9,
  kStack = 0xA,  // the stack instructions, told apart by the low nibble
};

// The stack instructions, by their whole code byte.
enum StackCode : std::uint8_t {
  kINV = 0xA0,
  kANB = 0xA1,
  kORB = 0xA2,
  kMPS = 0xA3,
  kMRD = 0xA4,
  kMPP = 0xA5,
  kNOP = 0xA6,
};

// END: the two bytes that end the main program.
inline constexpr std::uint16_t kEND = 0xFFFF;

struct NamedInstruction {
  const char* mnemonic;
  Instruction instruction;
};
struct NamedStackCode {
  const char* mnemonic;
  StackCode code;
};

// Every basic instruction with its mnemonic, in the order of their codes.
inline constexpr NamedInstruction kElementInstructions[] = {
    {"LD", kLD},   {"LDI", kLDI}, {"AND", kAND}, {"ANI", kANI}, {"OR", kOR},
    {"ORI", kORI}, {"OUT", kOUT}, {"SET", kSET}, {"RST", kRST},
};
inline constexpr NamedStackCode kStackInstructions[] = {
    {"INV", kINV}, {"ANB", kANB}, {"ORB", kORB}, {"MPS", kMPS},
    {"MRD", kMRD}, {"MPP", kMPP}, {"NOP", kNOP},
};

}  // namespace basic
