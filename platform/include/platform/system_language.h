#pragma once

#include <cstdint>

namespace platform {

inline constexpr unsigned kLanguageEnglish = 1033;
inline constexpr unsigned kLanguageChinese = 2052;

// The system's default user-interface language: Chinese (2052) when the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty starts
// with "zh_CN", else English (1033).
unsigned systemDefaultLanguage();

// The language a "Language" settings value asks for. A non-zero value is a
// locale id: the language in its low 16 bits, a sort order above them
// (0x10804 is Chinese with its stroke-count order). 0, as an absent value
// reads, asks for `system_default`.
unsigned configuredLanguage(std::uint32_t value, unsigned system_default);

}  // namespace platform
