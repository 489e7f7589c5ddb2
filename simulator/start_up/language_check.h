#pragma once

#include <cstdint>

namespace platform {
class Registry;
}

// The simulator's user interface is simplified Chinese only; it starts where
// that is the configured language.
namespace language {

inline constexpr std::uint16_t kSimplifiedChinese = 2052;
inline constexpr std::uint16_t kEnglish = 1033;

// The system's default language: simplified Chinese when the first of
// LC_ALL, LC_MESSAGES and LANG that is set starts with "zh_CN", else English.
std::uint16_t systemDefault();

// True when the simulator may start: the low 16 bits of the "Language"
// value under settings::kSimulatorSettingsKey are 2052, or the value is 0 or
// missing and the system language is 2052.
bool startAllowed(const platform::Registry& registry, std::uint16_t system_language);

}  // namespace language
