#pragma once

// Where an instruction's operands start, as byte offsets from its opcode:
// the opcode takes two bytes, a word operand four and a double-word or
// real operand six.
namespace operand_place {
inline constexpr unsigned kFirst = 2;
inline constexpr unsigned kSecondWord = 6;   // after a 4-byte operand
inline constexpr unsigned kSecondDword = 8;  // after a 6-byte operand
inline constexpr unsigned kThirdWord = 10;   // after two 4-byte operands
inline constexpr unsigned kThirdDword = 14;  // after two 6-byte operands
inline constexpr unsigned kFourthWord = 14;  // after three 4-byte operands
}  // namespace operand_place
