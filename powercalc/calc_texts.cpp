/*
 * Holds the calculator's interface texts in English and Chinese as compile-time tables and picks
 * one of them from the suite's language setting. language_from_settings reads the registry value
 * and the system default and passes both to choose_language, which maps the result to one of the
 * two languages. texts_for and document_language then turn that language into the text table and
 * the language id of the power-data document.
 */
#include "calc_texts.h"

#include "platform/registry.h"
#include "platform/system_language.h"
#include "settings/settings.h"

namespace {

// Views into string literals, so the table can be constexpr and the returned reference lasts the
// whole program.
constexpr CalcTexts kEnglish{
    .title = "Check power supply capacity",
    .series_label = "PLC Type:",
    .main_label = "Main Module:",
    .extension_label = "Extend Module:",
    .module_group = "Module",
    .result_group = "Result",
    .result_names = "5V/GND\n24V/GND\n24V/COM\nPower",
    .close = "Close",
    .note = "Note:\n1. You can use [Delete] key to remove extend modules at given address.",
    .read_failed = "Failed to read PLC module information.",
    .grid_header = "Address|Module Type|5V/GND|24V/GND|24V/COM|Active/Passive",
    .active = "Active",
    .passive = "Passive",
};

constexpr CalcTexts kChinese{
    .title = "电源容量计算",
    .series_label = "PLC系列：",
    .main_label = "主模块：",
    .extension_label = "扩展模块：",
    .module_group = "模块",
    .result_group = "计算结果",
    .result_names = "5V/GND\n24V/GND\n24V/COM\n总功率",
    .close = "关闭",
    .note = "说明：\n1、使用 [Delete] 键可以删除某个地址上的扩展模块",
    .read_failed = "读取PLC模块信息失败",
    .grid_header = "地址|模块类型|5V/GND|24V/GND|24V/COM|有源/无源",
    .active = "有源",
    .passive = "无源",
};

}  // namespace

CalcLanguage choose_language(std::optional<std::uint32_t> registry_value, unsigned system_default) {
  // An absent registry value is passed as 0, leaving the choice to configuredLanguage and the
  // system default.
  const unsigned language =
      platform::configuredLanguage(registry_value.value_or(0), system_default);
  // Every language other than Chinese falls back to English.
  return language == platform::kLanguageChinese ? CalcLanguage::kChinese : CalcLanguage::kEnglish;
}

CalcLanguage language_from_settings() {
  return choose_language(settings::read(platform::Registry(), settings::kSuiteLanguage),
                         platform::systemDefaultLanguage());
}

const CalcTexts& texts_for(CalcLanguage language) {
  return language == CalcLanguage::kChinese ? kChinese : kEnglish;
}

int document_language(CalcLanguage language) {
  return language == CalcLanguage::kChinese ? static_cast<int>(platform::kLanguageChinese)
                                            : static_cast<int>(platform::kLanguageEnglish);
}
