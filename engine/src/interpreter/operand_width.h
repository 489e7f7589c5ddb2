#pragma once

#include <cstdint>
#include <type_traits>

#include "interpreter/operand_access.h"

// What the width of an operand's value decides, for a word (std::uint16_t),
// a double word (std::uint32_t) or a real (float): how many bits it has, how
// many bytes its record takes in the instruction stream (a word's 4, the
// others' 6: kind, sub byte and a 16- or 32-bit field), where the operands
// of an instruction whose operands all have that width lie, and how one of
// its values is read and written through the operand access. The
// instruction families share it for every operand of these widths.
template <typename T>
struct OperandWidth {
  static_assert(std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t> ||
                    std::is_same_v<T, float>,
                "an operand holds a word, a double word or a real");

  static constexpr unsigned kBits = sizeof(T) * 8;
  static constexpr unsigned kRecordBytes = sizeof(T) == 2 ? 4 : 6;

  // The operands follow the two-byte opcode one after another: the place of
  // operand n (from 0), as a byte offset from the opcode.
  static constexpr unsigned at(unsigned n) { return 2 + n * kRecordBytes; }
  static constexpr unsigned kFirst = at(0);
  static constexpr unsigned kSecond = at(1);
  static constexpr unsigned kThird = at(2);

  // Value `index` of the operand: 0 is the operand's own, 1 the one after it
  // (the second result of a division, the next of a run of values). The
  // operand's own word or real stays in a register unless the operand is of
  // a kind served out of line.
  [[gnu::always_inline]] static std::uint8_t get(const COperandAccess& ops, const unsigned char* op,
                                                 T& value, unsigned short index = 0) {
    if constexpr (std::is_same_v<T, std::uint16_t>) {
      return index == 0 ? ops.get_word(op, value) : ops.get_word(op, &value, index, 1);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      return ops.get_dword(op, &value, index, 1);
    } else {
      return index == 0 ? ops.get_float(op, value) : ops.get_float(op, &value, index, 1);
    }
  }
  [[gnu::always_inline]] static std::uint8_t save(const COperandAccess& ops,
                                                  const unsigned char* op, T value,
                                                  unsigned short index = 0) {
    if constexpr (std::is_same_v<T, std::uint16_t>) {
      return index == 0 ? ops.save_word(op, value) : ops.save_word(op, &value, index, 1);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      return ops.save_dword(op, &value, index, 1);
    } else {
      return index == 0 ? ops.save_float(op, value) : ops.save_float(op, &value, index, 1);
    }
  }
};

// The same, by the type of the variable read into or written from.
template <typename T>
[[gnu::always_inline]] inline std::uint8_t get_value(const COperandAccess& ops,
                                                     const unsigned char* op, T& value,
                                                     unsigned short index = 0) {
  return OperandWidth<T>::get(ops, op, value, index);
}
template <typename T>
[[gnu::always_inline]] inline std::uint8_t save_value(const COperandAccess& ops,
                                                      const unsigned char* op, T value,
                                                      unsigned short index = 0) {
  return OperandWidth<T>::save(ops, op, value, index);
}

using WordOperand = OperandWidth<std::uint16_t>;
using DwordOperand = OperandWidth<std::uint32_t>;
using RealOperand = OperandWidth<float>;

// The operand places of the instructions whose operands differ in width,
// as byte offsets from the opcode.
namespace operand_place {
inline constexpr unsigned kFirst = WordOperand::at(0);
inline constexpr unsigned kSecondWord = WordOperand::at(1);    // after a 4-byte operand
inline constexpr unsigned kSecondDword = DwordOperand::at(1);  // after a 6-byte operand
inline constexpr unsigned kThirdWord = WordOperand::at(2);     // after two 4-byte operands
inline constexpr unsigned kThirdDword = DwordOperand::at(2);   // after two 6-byte operands
inline constexpr unsigned kFourthWord = WordOperand::at(3);    // after three 4-byte operands
}  // namespace operand_place
