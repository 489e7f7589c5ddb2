/*
 * Tests how a registry language value and the system default choose one of the two calculator
 * languages, and the texts and document language tied to each.
 */
#include "calc_texts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(CalcLanguageTest, RegistryValueIsMappedToTheTwoLanguagesOnly) {
  struct Case {
    std::optional<std::uint32_t> value;
    unsigned system_default;
    CalcLanguage expected;
  };
  // A missing value or 0 falls back to the system default. Any other value decides alone, so
  // 0x10804 (low bits 0x0804 = 2052) gives Chinese, while 1041 and 0x10000 give English.
  const Case cases[] = {
      {std::nullopt, 1033, CalcLanguage::kEnglish},
      {std::nullopt, 2052, CalcLanguage::kChinese},
      {0u, 2052, CalcLanguage::kChinese},
      {0u, 1033, CalcLanguage::kEnglish},
      {2052u, 1033, CalcLanguage::kChinese},
      {1033u, 2052, CalcLanguage::kEnglish},
      {1041u, 2052, CalcLanguage::kEnglish},
      // Only the low 16 bits name the language; a sort order sits above them.
      {0x10804u, 1033, CalcLanguage::kChinese},
      {0x10409u, 2052, CalcLanguage::kEnglish},
      {0x10000u, 2052, CalcLanguage::kEnglish},
  };
  for (const Case& c : cases) {
    // A missing value prints as 0 in the failure message.
    EXPECT_EQ(choose_language(c.value, c.system_default), c.expected)
        << "value " << c.value.value_or(0) << ", system " << c.system_default;
  }
}

TEST(CalcLanguageTest, EachLanguageHasItsTexts) {
  EXPECT_EQ(texts_for(CalcLanguage::kEnglish).title, "Check power supply capacity");
  EXPECT_EQ(texts_for(CalcLanguage::kChinese).title, "电源容量计算");
  EXPECT_EQ(texts_for(CalcLanguage::kEnglish).read_failed, "Failed to read PLC module information.");
  EXPECT_EQ(texts_for(CalcLanguage::kChinese).grid_header, "地址|模块类型|5V/GND|24V/GND|24V/COM|有源/无源");
  EXPECT_EQ(document_language(CalcLanguage::kChinese), 2052);
  EXPECT_EQ(document_language(CalcLanguage::kEnglish), 1033);
}

}  // namespace
