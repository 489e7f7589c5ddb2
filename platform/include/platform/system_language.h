#pragma once

namespace platform {

inline constexpr unsigned kLanguageEnglish = 1033;
inline constexpr unsigned kLanguageChinese = 2052;

// The system's default user-interface language: Chinese (2052) when the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty starts
// with "zh_CN", else English (1033).
unsigned systemDefaultLanguage();

}  // namespace platform
