/*
 * Converts between an element's name and address as typed, its 32-bit code, and its printed label.
 * A fixed table of seven kinds maps each name to its type bits and says whether its numbers are
 * written in octal. Lookups by name and by type both walk that table. X and Y addresses pass
 * through the two digit conversions in opposite directions, so ElemToCode followed by CodeToElem
 * gives back the digits the user typed.
 */
#include "time_chart/element_code.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

// One row of the kind table: the name users type, the value stored in a code's high 16 bits (a
// single bit per kind), and whether addresses are octal.
struct ElementKind {
  std::string_view name;
  std::uint16_t type;
  bool octal;
};

// In the order names are compared.
constexpr std::array<ElementKind, 7> kKinds{{
    {"X", 1, true},
    {"Y", 2, true},
    {"M", 4, false},
    {"SM", 8, false},
    {"T", 16, false},
    {"C", 32, false},
    {"S", 64, false},
}};

// Sizes must agree before characters are compared; each char goes through unsigned char because
// toupper is undefined for negative values.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// "sm" finds SM, and "S" never matches SM because the lengths differ.
const ElementKind* kindByName(std::string_view name) {
  for (const auto& kind : kKinds) {
    if (equalsIgnoringCase(kind.name, name)) return &kind;
  }
  return nullptr;
}

const ElementKind* kindByType(std::uint32_t type) {
  for (const auto& kind : kKinds) {
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

// 17 (typed as decimal digits) -> 15; false when a digit is 8 or 9.
bool decimalDigitsAsOctal(std::uint16_t typed, std::uint32_t* value) {
  std::uint32_t result = 0;
  std::uint32_t place = 1;
  // Takes the decimal digits from the low end and gives each the next power of 8: typed 17 is 7*1
  // + 1*8 = 15. A typed 0 skips the loop and yields 0.
  for (std::uint32_t rest = typed; rest != 0; rest /= 10) {
    const std::uint32_t digit = rest % 10;
    if (digit > 7) return false;
    result += digit * place;
    place *= 8;
  }
  *value = result;
  // `value` is written only on success, so the caller's variable is left as it was on failure.
  return true;
}

// 15 -> 17: the octal digits of `value` read as a decimal number.
std::uint32_t octalDigitsAsDecimal(std::uint32_t value) {
  std::uint32_t result = 0;
  std::uint32_t place = 1;
  // The reverse walk: 15 gives the octal digits 7 and then 1, so 7*1 + 1*10 = 17; 0xFFFF gives
  // 177777, which is why the result is 32 bits.
  for (std::uint32_t rest = value; rest != 0; rest /= 8) {
    result += (rest % 8) * place;
    place *= 10;
  }
  return result;
}

}  // namespace

bool ElemToCode(const std::string& name, std::uint16_t address, std::uint32_t* code) {
  const ElementKind* kind = kindByName(name);
  if (kind == nullptr) return false;
  std::uint32_t number = address;
  // Other kinds keep the address as typed. For X and Y the digits are read as octal, and a digit 8
  // or 9 refuses the address. X17 gives type 1 and number 15, so the code is 0x1000F.
  if (kind->octal && !decimalDigitsAsOctal(address, &number)) return false;
  *code = (static_cast<std::uint32_t>(kind->type) << 16) | (number & 0xFFFFu);
  return true;
}

bool CodeToElem(std::uint32_t code, std::string* name, std::uint32_t* number) {
  // The high half must equal one of the seven type values exactly; a combination such as 3 is
  // refused.
  const ElementKind* kind = kindByType(code >> 16);
  if (kind == nullptr) return false;
  // For X and Y the low half is turned back into octal digits, so 0x10008 comes out as X10.
  const std::uint32_t element = code & 0xFFFFu;
  *name = std::string(kind->name);
  *number = kind->octal ? octalDigitsAsDecimal(element) : element;
  return true;
}

bool CodeToLabel(std::uint32_t code, std::string* text) {
  std::string name;
  std::uint32_t number = 0;
  // Name and number are joined with no separator, so code 0x20000 gives "Y0".
  if (!CodeToElem(code, &name, &number)) return false;
  *text = name + std::to_string(number);
  return true;
}

// Only the type half is checked; any number from 0 to 0xFFFF passes.
bool IsValidElementCode(std::uint32_t code) { return kindByType(code >> 16) != nullptr; }
