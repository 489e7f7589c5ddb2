#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"
#include "tarvex/instruction_set.h"

// The compare contacts: LD, AND and OR forms of the 16-bit, 32-bit and real
// compares, which put a relation between two operands into the power flow.
// Inline, because the dispatcher runs them without a call when both
// operands are data registers or constants; their handlers take every
// operand through the operand access and answer its run errors.
namespace compare {

// The relations of a six-opcode family, by the opcode's distance from the
// family's first one.
enum Relation : unsigned { kEqual, kGreater, kLess, kNotEqual, kLessEqual, kGreaterEqual };

// How two values stand to each other. Each relation holds for some of
// these, so it is chosen by a shift instead of a branch.
enum Outcome : unsigned { kBelow, kSame, kAbove, kUnordered };

// Signed integers.
template <typename T>
Outcome outcome(T a, T b) {
  return static_cast<Outcome>(unsigned{a == b} + 2 * unsigned{a > b});
}

// A value that is not a number leaves the two unordered.
inline Outcome outcome(float a, float b) {
  return static_cast<Outcome>(unsigned{a == b} + 2 * unsigned{a > b} +
                              3 * unsigned{std::isunordered(a, b)});
}

// Bit 4 x relation + outcome: whether the relation holds. Unordered values
// make "=", "<" and "<=" true and the others false.
constexpr std::uint32_t outcomes(bool below, bool same, bool above, bool unordered) {
  return unsigned{below} | unsigned{same} << 1 | unsigned{above} << 2 | unsigned{unordered} << 3;
}
inline constexpr std::uint32_t kHolds = outcomes(false, true, false, true) << 4 * kEqual |
                                        outcomes(false, false, true, false) << 4 * kGreater |
                                        outcomes(true, false, false, true) << 4 * kLess |
                                        outcomes(true, false, true, false) << 4 * kNotEqual |
                                        outcomes(true, true, false, true) << 4 * kLessEqual |
                                        outcomes(false, true, true, false) << 4 * kGreaterEqual;

inline bool holds(unsigned relation, Outcome o) {
  return ((kHolds >> (4 * relation + o)) & 1) != 0;
}

// The operands of each width: their places (`Operand`), the instruction's
// length, the first opcode of its LD family, and two ways to read an
// operand. `read` is the general one, with the run error of a bad operand;
// `quick` serves a data register (for 32-bit and real values a pair, the
// high half in the lower-numbered one) in the area and a constant of the
// width, and answers false, with nothing read, for any other operand. Both
// give the same value where `quick` answers.
struct Words {
  using Value = std::int16_t;
  using Operand = WordOperand;
  static constexpr unsigned kLength = instruction_set::length::LD0;
  static constexpr std::uint16_t kLoadOpcode = instruction_set::opcode::LD0;

  static std::uint8_t read(const COperandAccess& ops, const unsigned char* op, Value& v) {
    std::uint16_t word = 0;
    const std::uint8_t error = Operand::get(ops, op, word);
    v = static_cast<Value>(word);
    return error;
  }
  [[gnu::always_inline]] static bool quick(const DataRegisters& d, const unsigned char* op,
                                           Value& v) {
    if (unsigned short* p; d.word(op, p)) {
      v = static_cast<Value>(*p);
      return true;
    }
    if (op[0] != kOpK || op[1] > kConst16Signed) return false;
    v = static_cast<Value>(get_be16(op + 2));
    return true;
  }
};

struct Dwords {
  using Value = std::int32_t;
  using Operand = DwordOperand;
  static constexpr unsigned kLength = instruction_set::length::LDD0;
  static constexpr std::uint16_t kLoadOpcode = instruction_set::opcode::LDD0;

  static std::uint8_t read(const COperandAccess& ops, const unsigned char* op, Value& v) {
    std::uint32_t dword = 0;
    const std::uint8_t error = Operand::get(ops, op, dword);
    v = static_cast<Value>(dword);
    return error;
  }
  [[gnu::always_inline]] static bool quick(const DataRegisters& d, const unsigned char* op,
                                           Value& v) {
    if (unsigned short* p; d.pair(op, p)) {
      v = static_cast<Value>(std::uint32_t{p[0]} << 16 | p[1]);
      return true;
    }
    if (op[0] != kOpK || (op[1] != kConst32 && op[1] != kConst32Signed)) return false;
    v = static_cast<Value>(get_be32(op + 2));
    return true;
  }
};

struct Reals {
  using Value = float;
  using Operand = RealOperand;
  static constexpr unsigned kLength = instruction_set::length::LDR0;
  static constexpr std::uint16_t kLoadOpcode = instruction_set::opcode::LDR0;

  static std::uint8_t read(const COperandAccess& ops, const unsigned char* op, Value& v) {
    return Operand::get(ops, op, v);
  }
  [[gnu::always_inline]] static bool quick(const DataRegisters& d, const unsigned char* op,
                                           Value& v) {
    if (unsigned short* p; d.pair(op, p)) {
      v = DataRegisters::real_at(p);
      return true;
    }
    if (op[0] != kOpK || op[1] != kConstReal) return false;
    v = std::bit_cast<float>(get_be32(op + 2));
    return true;
  }
};

// How a contact puts its relation into the power flow.
enum class Contact : unsigned { kLoad, kAnd, kOr };

// A false AND keeps the seven flows saved last and drops the deeper ones
// with the current one.
inline constexpr std::uint32_t kAndFalseKeeps = 0xFE;

// One family of six opcodes: a width and a contact.
template <typename Width, Contact kContact>
struct Family {
  static constexpr std::uint16_t kFirstOpcode =
      Width::kLoadOpcode + 6 * static_cast<unsigned>(kContact);
  static constexpr bool has(std::uint16_t opcode) {
    return static_cast<std::uint16_t>(opcode - kFirstOpcode) < 6;
  }
  // The relation of an opcode of the family, from its second byte.
  static unsigned relation(const unsigned char* pc) {
    return static_cast<unsigned>(pc[1] - (kFirstOpcode & 0xFF));
  }
};

// A load has pushed a false flow before its operands were read; a true
// relation then sets it. A false AND drops the flow, a true OR sets it.
template <Contact kContact>
[[gnu::always_inline]] inline void put(std::uint32_t& flow, bool relation_holds) {
  if (kContact == Contact::kAnd) {
    flow &= relation_holds ? ~std::uint32_t{0} : kAndFalseKeeps;
  } else {
    flow |= relation_holds ? 1u : 0u;
  }
}

// The contact at pc as the dispatcher runs it: true when both operands were
// quick ones and the power flow took the relation; false, with nothing
// read or written, when the handler is to run the instruction.
template <typename Width, Contact kContact>
[[gnu::always_inline]] inline bool quick_contact(const DataRegisters& d, const unsigned char* pc,
                                                 std::uint32_t& flow) {
  // Both are written by the reads below before they are used.
  typename Width::Value a;
  typename Width::Value b;
  if (!Width::quick(d, pc + Width::Operand::kFirst, a) ||
      !Width::quick(d, pc + Width::Operand::kSecond, b)) {
    return false;
  }
  if (kContact == Contact::kLoad) flow <<= 1;
  put<kContact>(flow, holds(Family<Width, kContact>::relation(pc), outcome(a, b)));
  return true;
}

}  // namespace compare
