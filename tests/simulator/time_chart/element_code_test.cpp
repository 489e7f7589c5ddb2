/*
 * Tests the conversions between element names, addresses, codes and labels. Names are matched
 * without regard to case, and X and Y addresses are decimal-written octal digits. Unknown names
 * and codes outside the seven types are refused, and ElemToCode then leaves its output unchanged.
 */
#include "time_chart/element_code.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// code is the expected result of ElemToCode, and label is what CodeToLabel gives back for that
// code: uppercase, with the typed digits.
struct NamedElement {
  const char* name;
  std::uint16_t typed;
  std::uint32_t code;
  const char* label;
};

class ElementCodeRoundTrip : public ::testing::TestWithParam<NamedElement> {};

TEST_P(ElementCodeRoundTrip, NameAndAddressGiveTheCodeAndTheCodeGivesTheLabel) {
  const NamedElement& e = GetParam();
  std::uint32_t code = 0;
  ASSERT_TRUE(ElemToCode(e.name, e.typed, &code));
  EXPECT_EQ(code, e.code);
  std::string label;
  ASSERT_TRUE(CodeToLabel(code, &label));
  EXPECT_EQ(label, e.label);
}

// As the cases show, the upper part of a code marks the type (X 0x10000, Y 0x20000, M 0x40000, SM
// 0x80000), and the low 16 bits hold the element, so M100 is 0x64 there.
INSTANTIATE_TEST_SUITE_P(
    Elements, ElementCodeRoundTrip,
    ::testing::Values(
        NamedElement{"x", 17, 0x1000F, "X17"},  // octal: X17 is element 15
        NamedElement{"X", 10, 0x10008, "X10"}, NamedElement{"Y", 0, 0x20000, "Y0"},
        NamedElement{"y", 377, 0x200FF, "Y377"}, NamedElement{"M", 100, 0x40064, "M100"},
        NamedElement{"SM", 200, 0x800C8, "SM200"}, NamedElement{"sm", 200, 0x800C8, "SM200"},
        NamedElement{"T", 255, 0x1000FF, "T255"}, NamedElement{"C", 0, 0x200000, "C0"},
        NamedElement{"S", 991, 0x4003DF, "S991"}));

TEST(ElementCode, NamesOutsideTheSevenAreRefusedAndLeaveTheCode) {
  for (const char* name : {"D", "LM", "SD", "Z", "V", "", "XX", "SMX"}) {
    std::uint32_t code = 0x12345;
    EXPECT_FALSE(ElemToCode(name, 1, &code)) << name;
    EXPECT_EQ(code, 0x12345u) << name;
  }
}

// An X/Y address with the digit 8 or 9 names no element: it is refused, not
// read up to its first octal digit ("18" is not X1).
TEST(ElementCode, OctalAddressesWithDigitsEightOrNineAreRefused) {
  for (std::uint16_t typed : {8, 9, 18, 19, 80, 1238}) {
    std::uint32_t code = 0;
    EXPECT_FALSE(ElemToCode("X", typed, &code)) << typed;
    EXPECT_FALSE(ElemToCode("Y", typed, &code)) << typed;
  }
  std::uint32_t code = 0;
  EXPECT_TRUE(ElemToCode("M", 18, &code));  // decimal elements take any digits
  EXPECT_EQ(code, 0x40012u);
}

TEST(ElementCode, CodesOfOtherTypesAreRefused) {
  // Each code here has no type mark (0x0, 0xFFFF) or several (X and Y in 0x30005, X and M in
  // 0x50000, X and S in 0x410000), and all three calls must refuse it.
  for (std::uint32_t code : {0x0u, 0xFFFFu, 0x30005u, 0x410000u, 0x50000u, 0xFFFF0001u}) {
    std::string name = "unchanged";
    std::uint32_t number = 7;
    EXPECT_FALSE(CodeToElem(code, &name, &number)) << std::hex << code;
    std::string label;
    EXPECT_FALSE(CodeToLabel(code, &label)) << std::hex << code;
    EXPECT_FALSE(IsValidElementCode(code)) << std::hex << code;
  }
  EXPECT_TRUE(IsValidElementCode(kFirstElementCode));
  EXPECT_TRUE(IsValidElementCode(kLastElementCode));
}

// Element 0xFFFF prints as 177777 in octal: the printable number is handed
// out whole, not cut to 16 bits.
TEST(ElementCode, TheLargestXNumberPrintsWhole) {
  std::string name;
  std::uint32_t number = 0;
  // 0x1FFFF is element 65535. Its octal digits, read as a decimal number, exceed 16 bits, so
  // number is a 32-bit output.
  ASSERT_TRUE(CodeToElem(0x1FFFF, &name, &number));
  EXPECT_EQ(name, "X");
  EXPECT_EQ(number, 177777u);
  std::string label;
  ASSERT_TRUE(CodeToLabel(0x2FFFF, &label));
  EXPECT_EQ(label, "Y177777");
}

}  // namespace
