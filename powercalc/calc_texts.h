#pragma once

#include <optional>
#include <cstdint>
#include <string_view>

// The calculator's two user-interface languages and their texts.
enum class CalcLanguage { kEnglish, kChinese };

// The calculator's language for the registry value "Language" (absent reads
// as 0): Chinese where platform::configuredLanguage gives 2052, else
// English; the value is only ever mapped to one of the two languages.
CalcLanguage choose_language(std::optional<std::uint32_t> registry_value, unsigned system_default);

// Reads "Language" (settings::kSuiteLanguage) of the user's registry and
// chooses as above.
CalcLanguage language_from_settings();

struct CalcTexts {
  std::string_view title;
  std::string_view series_label;
  std::string_view main_label;
  std::string_view extension_label;
  std::string_view module_group;
  std::string_view result_group;
  std::string_view result_names;  // one line per quantity
  std::string_view close;
  std::string_view note;
  std::string_view read_failed;    // string 1
  std::string_view grid_header;    // string 2: the column titles separated by '|'
  std::string_view active;         // string 11
  std::string_view passive;        // string 12
};

const CalcTexts& texts_for(CalcLanguage language);

// The language id of the power-data document to read (1033 or 2052).
int document_language(CalcLanguage language);
