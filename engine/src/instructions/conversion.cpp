// The conversions: between word and double word, integers and reals,
// binary and BCD, binary and Gray code, to a seven-segment pattern, to and
// from hexadecimal text, and the linear scaling of a block of words. Each
// acts only while its power flow is on and answers the first operand
// access's run error; what was written before stays. Only INT and DINT
// touch the arithmetic flags.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "interpreter/operand_access.h"
#include "interpreter/operand_width.h"
#include "tarvex/plc_elems.h"
#include "tarvex/special_elements.h"

namespace {

using namespace handler_status;

using namespace special_elements;

// Operand places, as byte offsets from the opcode.
using namespace operand_place;

// ASC: eight character words, then the text.
constexpr unsigned kAscCharacters = 8;
constexpr unsigned kAscText = WordOperand::at(kAscCharacters);

// The most digits or characters ITA and ATI take, and the most words LCNV
// scales.
constexpr unsigned kMaxTextLength = 256;
constexpr int kMaxScaled = 64;

// Seven-segment patterns of the values 0 to 15, segment a in bit 0.
constexpr std::array<std::uint8_t, 16> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x27,
                                                    0x7F, 0x6F, 0x77, 0x7C, 0x69, 0x5E, 0x79, 0x71};

// Reads the source, converts it and writes the result; `convert` answers
// false to refuse the value with 64, writing nothing.
template <typename From, typename To, typename Convert>
std::uint8_t convert_one(const COperandAccess& ops, const unsigned char* pc, Convert convert) {
  From a = 0;
  if (const std::uint8_t error = get_value(ops, pc + kFirst, a)) return error;
  To d = 0;
  if (!convert(a, d)) return run_error::kBadValue;
  return save_value(ops, pc + OperandWidth<From>::kSecond, d);
}

// The BCD form of a value up to `largest`, the units in the lowest nibble;
// false for a larger one.
template <typename T>
bool to_bcd(T a, T& d, T largest) {
  if (a > largest) return false;
  d = 0;
  for (unsigned shift = 0; a != 0; shift += 4, a /= 10) d |= static_cast<T>((a % 10) << shift);
  return true;
}

template <typename T>
bool from_bcd(T a, T& d) {
  d = 0;
  T power = 1;
  for (unsigned shift = 0; shift < sizeof(T) * 8; shift += 4, power *= 10) {
    const T nibble = (a >> shift) & 0xF;
    if (nibble > 9) return false;
    d += static_cast<T>(nibble * power);
  }
  return true;
}

template <typename T>
T gray_to_binary(T g) {
  for (unsigned shift = 1; shift < sizeof(T) * 8; shift *= 2) g ^= static_cast<T>(g >> shift);
  return g;
}

// A real to a signed integer, truncated toward zero. The comparisons are
// made in double, where every float is exact, before any cast: a value
// beyond the range (infinities included) writes the nearer limit and sets
// the carry, a NaN writes the smallest value; a dropped fraction sets the
// borrow.
template <typename Int>
std::uint8_t real_to_int(const COperandAccess& ops, CPLCElems& elems, const unsigned char* pc) {
  float a = 0.0f;
  if (const std::uint8_t error = ops.get_float(pc + kFirst, &a, 0, 1)) return error;
  elems.Set_SM(SM_ZERO, 0);
  elems.Set_SM(SM_CARRY, 0);
  elems.Set_SM(SM_BORROW, 0);
  constexpr double kLargest = std::numeric_limits<Int>::max();
  constexpr double kSmallest = std::numeric_limits<Int>::min();
  const double v = a;
  Int result = 0;
  if (v > kLargest) {
    elems.Set_SM(SM_CARRY, 1);
    result = std::numeric_limits<Int>::max();
  } else if (v < kSmallest || std::isnan(v)) {
    elems.Set_SM(SM_CARRY, 1);
    result = std::numeric_limits<Int>::min();
  } else {
    const double whole = std::trunc(v);
    result = static_cast<Int>(whole);
    if (result == 0) elems.Set_SM(SM_ZERO, 1);
    if (whole != v) elems.Set_SM(SM_BORROW, 1);
  }
  using Unsigned = std::make_unsigned_t<Int>;
  return save_value(ops, pc + kSecondDword, static_cast<Unsigned>(result));
}

std::uint8_t hex_digit(unsigned value) {
  return static_cast<std::uint8_t>(value < 10 ? '0' + value : 'A' + value - 10);
}

// The value of a hexadecimal digit, upper case only; false for any other
// character.
bool hex_value(unsigned character, unsigned& value) {
  if (character >= '0' && character <= '9') {
    value = character - '0';
    return true;
  }
  if (character >= 'A' && character <= 'F') {
    value = character - 'A' + 10;
    return true;
  }
  return false;
}

// The digit or character count of ITA and ATI: 1 to 256.
std::uint8_t text_length(const COperandAccess& ops, const unsigned char* pc, unsigned& n) {
  std::uint16_t count = 0;
  if (const std::uint8_t error = get_value(ops, pc + kThirdWord, count)) return error;
  n = count;
  return n == 0 || n > kMaxTextLength ? run_error::kBadValue : 0;
}

}  // namespace

std::uint8_t CExecUCode::f_CI_ITD(EXC_ENV* exc) {
  return convert_one<std::uint16_t, std::uint32_t>(
      COperandAccess(areas_, env_->level), exc->pc, [](std::uint16_t a, std::uint32_t& d) {
        d = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(a)));
        return true;
      });
}

std::uint8_t CExecUCode::f_CI_DTI(EXC_ENV* exc) {
  return convert_one<std::uint32_t, std::uint16_t>(
      COperandAccess(areas_, env_->level), exc->pc, [](std::uint32_t a, std::uint16_t& d) {
        const auto v = static_cast<std::int32_t>(a);
        if (v < std::numeric_limits<std::int16_t>::min() ||
            v > std::numeric_limits<std::int16_t>::max()) {
          return false;
        }
        d = static_cast<std::uint16_t>(v);
        return true;
      });
}

std::uint8_t CExecUCode::f_CI_FLT(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  std::uint16_t a = 0;
  if (const std::uint8_t error = get_value(ops, exc->pc + kFirst, a)) return error;
  const auto d = static_cast<float>(static_cast<std::int16_t>(a));
  return ops.save_float(exc->pc + kSecondWord, &d, 0, 1);
}

// A value beyond 2^24 is rounded to the nearest single.
std::uint8_t CExecUCode::f_CI_DFLT(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  std::uint32_t a = 0;
  if (const std::uint8_t error = get_value(ops, exc->pc + kFirst, a)) return error;
  const auto d = static_cast<float>(static_cast<std::int32_t>(a));
  return ops.save_float(exc->pc + kSecondDword, &d, 0, 1);
}

std::uint8_t CExecUCode::f_CI_INT(EXC_ENV* exc) {
  return real_to_int<std::int16_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc);
}

std::uint8_t CExecUCode::f_CI_DINT(EXC_ENV* exc) {
  return real_to_int<std::int32_t>(COperandAccess(areas_, env_->level), *elems_, exc->pc);
}

// A negative word is a large unsigned value, and refused.
std::uint8_t CExecUCode::f_CI_BCD(EXC_ENV* exc) {
  return convert_one<std::uint16_t, std::uint16_t>(
      COperandAccess(areas_, env_->level), exc->pc,
      [](std::uint16_t a, std::uint16_t& d) { return to_bcd<std::uint16_t>(a, d, 9999); });
}

std::uint8_t CExecUCode::f_CI_DBCD(EXC_ENV* exc) {
  return convert_one<std::uint32_t, std::uint32_t>(
      COperandAccess(areas_, env_->level), exc->pc,
      [](std::uint32_t a, std::uint32_t& d) { return to_bcd<std::uint32_t>(a, d, 99999999); });
}

std::uint8_t CExecUCode::f_CI_BIN(EXC_ENV* exc) {
  return convert_one<std::uint16_t, std::uint16_t>(
      COperandAccess(areas_, env_->level), exc->pc,
      [](std::uint16_t a, std::uint16_t& d) { return from_bcd(a, d); });
}

std::uint8_t CExecUCode::f_CI_DBIN(EXC_ENV* exc) {
  return convert_one<std::uint32_t, std::uint32_t>(
      COperandAccess(areas_, env_->level), exc->pc,
      [](std::uint32_t a, std::uint32_t& d) { return from_bcd(a, d); });
}

std::uint8_t CExecUCode::f_CI_GRY(EXC_ENV* exc) {
  return convert_one<std::uint16_t, std::uint16_t>(COperandAccess(areas_, env_->level), exc->pc,
                                                   [](std::uint16_t a, std::uint16_t& d) {
                                                     d = static_cast<std::uint16_t>(a ^ (a >> 1));
                                                     return true;
                                                   });
}

std::uint8_t CExecUCode::f_CI_DGRY(EXC_ENV* exc) {
  return convert_one<std::uint32_t, std::uint32_t>(COperandAccess(areas_, env_->level), exc->pc,
                                                   [](std::uint32_t a, std::uint32_t& d) {
                                                     d = a ^ (a >> 1);
                                                     return true;
                                                   });
}

std::uint8_t CExecUCode::f_CI_GBIN(EXC_ENV* exc) {
  return convert_one<std::uint16_t, std::uint16_t>(COperandAccess(areas_, env_->level), exc->pc,
                                                   [](std::uint16_t a, std::uint16_t& d) {
                                                     d = gray_to_binary(a);
                                                     return true;
                                                   });
}

std::uint8_t CExecUCode::f_CI_DGBIN(EXC_ENV* exc) {
  return convert_one<std::uint32_t, std::uint32_t>(COperandAccess(areas_, env_->level), exc->pc,
                                                   [](std::uint32_t a, std::uint32_t& d) {
                                                     d = gray_to_binary(a);
                                                     return true;
                                                   });
}

std::uint8_t CExecUCode::f_CI_SEG(EXC_ENV* exc) {
  return convert_one<std::uint16_t, std::uint16_t>(COperandAccess(areas_, env_->level), exc->pc,
                                                   [](std::uint16_t a, std::uint16_t& d) {
                                                     if (a >= kSegments.size()) return false;
                                                     d = kSegments[a];
                                                     return true;
                                                   });
}

// Two characters per word (the first in the low byte) written a word at a
// time, or one per word written all at once.
std::uint8_t CExecUCode::f_CI_ASC(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  const unsigned char* const text = exc->pc + kAscText;
  const auto character = [&](unsigned i) { return exc->pc + WordOperand::at(i); };
  if (elems_->Get_SM(SM_CHAR_PER_WORD) != 0) {
    std::array<unsigned short, kAscCharacters> words{};
    for (unsigned i = 0; i < kAscCharacters; ++i) {
      if (const std::uint8_t error = ops.get_word(character(i), &words[i], 0, 1)) return error;
    }
    return ops.save_word(text, words.data(), 0, kAscCharacters);
  }
  for (unsigned j = 0; j < kAscCharacters / 2; ++j) {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    if (const std::uint8_t error = get_value(ops, character(2 * j), first)) return error;
    if (const std::uint8_t error = get_value(ops, character(2 * j + 1), second)) return error;
    unsigned short word = static_cast<unsigned short>((first & 0xFF) | (second & 0xFF) << 8);
    if (const std::uint8_t error = ops.save_word(text, &word, static_cast<unsigned short>(j), 1)) {
      return error;
    }
  }
  return kDone;
}

// Each source word gives four digits, the most significant first; each
// group of four is written as soon as it is made.
std::uint8_t CExecUCode::f_CI_ITA(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  const unsigned char* const src = exc->pc + kFirst;
  const unsigned char* const text = exc->pc + kSecondWord;
  unsigned n = 0;
  if (const std::uint8_t error = text_length(ops, exc->pc, n)) return error;
  if (src[0] == kOpK && n > 4) n = 4;  // a constant holds one word of digits
  const bool one_per_word = elems_->Get_SM(SM_CHAR_PER_WORD) != 0;
  for (unsigned q = 0; 4 * q < n; ++q) {
    unsigned short source = 0;
    if (const std::uint8_t error = ops.get_word(src, &source, static_cast<unsigned short>(q), 1)) {
      return error;
    }
    const unsigned digits = n - 4 * q < 4 ? n - 4 * q : 4;
    std::array<unsigned short, 4> words{};
    for (unsigned i = 0; i < digits; ++i) {
      const std::uint8_t c = hex_digit((source >> (12 - 4 * i)) & 0xF);
      if (one_per_word) {
        words[i] = c;
      } else {
        words[i / 2] = static_cast<unsigned short>(words[i / 2] | c << (i % 2 == 0 ? 0 : 8));
      }
    }
    const unsigned count = one_per_word ? digits : (digits + 1) / 2;
    const auto at = static_cast<unsigned short>(one_per_word ? 4 * q : 2 * q);
    if (const std::uint8_t error =
            ops.save_word(text, words.data(), at, static_cast<unsigned short>(count))) {
      return error;
    }
  }
  return kDone;
}

// Four characters make one word, the first in its highest nibble. A group
// is fetched whole even when fewer characters remain; a last short group
// keeps zeros in its low nibbles.
std::uint8_t CExecUCode::f_CI_ATI(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  const unsigned char* const text = exc->pc + kFirst;
  const unsigned char* const dst = exc->pc + kSecondWord;
  unsigned n = 0;
  if (const std::uint8_t error = text_length(ops, exc->pc, n)) return error;
  const bool one_per_word = elems_->Get_SM(SM_CHAR_PER_WORD) != 0;
  const unsigned constant_room = one_per_word ? 1 : 2;  // a constant is one word
  if (text[0] == kOpK && n > constant_room) n = constant_room;
  const unsigned words_per_group = one_per_word ? 4 : 2;
  for (unsigned g = 0; 4 * g < n; ++g) {
    std::array<unsigned short, 4> words{};
    const auto at = static_cast<unsigned short>(g * words_per_group);
    if (const std::uint8_t error =
            ops.get_word(text, words.data(), at, static_cast<unsigned short>(words_per_group))) {
      return error;
    }
    const unsigned characters = n - 4 * g < 4 ? n - 4 * g : 4;
    unsigned short value = 0;
    for (unsigned i = 0; i < characters; ++i) {
      const unsigned c =
          one_per_word ? words[i] & 0xFF : (words[i / 2] >> (i % 2 == 0 ? 0 : 8)) & 0xFF;
      unsigned digit = 0;
      if (!hex_value(c, digit)) return run_error::kBadValue;
      value = static_cast<unsigned short>(value | digit << (12 - 4 * i));
    }
    if (const std::uint8_t error = ops.save_word(dst, &value, static_cast<unsigned short>(g), 1)) {
      return error;
    }
  }
  return kDone;
}

// The straight line through (x1, y1) and (x2, y2), computed in double in
// this order: the slope scaled by 10000 from a 32-bit numerator, then the
// offset, then each result, truncated toward zero. Nothing is written
// unless every result fits a word. A constant in place of the source block
// or the table stands for every value of it.
std::uint8_t CExecUCode::f_CI_LCNV(EXC_ENV* exc) {
  const COperandAccess ops(areas_, env_->level);
  const unsigned char* const src = exc->pc + kFirst;
  const unsigned char* const table_op = exc->pc + kSecondWord;
  std::uint16_t count = 0;
  if (const std::uint8_t error = get_value(ops, exc->pc + kFourthWord, count)) return error;
  const int n = static_cast<std::int16_t>(count);
  if (n < 1 || n > kMaxScaled) return run_error::kBadValue;

  std::array<unsigned short, kMaxScaled> values{};
  if (const std::uint8_t error = ops.get_word(src, values.data(), 0, count)) return error;
  if (src[0] == kOpK) values.fill(values[0]);
  std::array<unsigned short, 4> table{};
  if (const std::uint8_t error = ops.get_word(table_op, table.data(), 0, 4)) return error;
  if (table_op[0] == kOpK) table.fill(table[0]);
  const int x1 = static_cast<std::int16_t>(table[0]);
  const int x2 = static_cast<std::int16_t>(table[1]);
  const int y1 = static_cast<std::int16_t>(table[2]);
  const int y2 = static_cast<std::int16_t>(table[3]);
  if (!(x1 < x2 && y1 < y2)) return run_error::kBadValue;

  const std::int32_t numerator = (y1 - y2) * 10000;
  const double slope = static_cast<double>(numerator) / static_cast<double>(x1 - x2);
  const double base = y1 - (x1 * slope) * 0.0001;
  std::array<unsigned short, kMaxScaled> results{};
  for (int i = 0; i < n; ++i) {
    const double y = (static_cast<std::int16_t>(values[i]) * slope) * 0.0001 + base;
    if (y > std::numeric_limits<std::int16_t>::max() ||
        y < std::numeric_limits<std::int16_t>::min()) {
      return run_error::kBadValue;
    }
    results[i] = static_cast<unsigned short>(static_cast<std::int16_t>(y));
  }
  return ops.save_word(exc->pc + kThirdWord, results.data(), 0, count);
}
