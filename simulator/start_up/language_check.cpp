#include "language_check.h"

#include <cstdlib>
#include <cstring>

#include "platform/registry.h"
#include "platform/settings_keys.h"

namespace language {

std::uint16_t systemDefault() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') {
      return std::strncmp(value, "zh_CN", 5) == 0 ? kSimplifiedChinese : kEnglish;
    }
  }
  return kEnglish;
}

bool startAllowed(const platform::Registry& registry, std::uint16_t system_language) {
  std::uint32_t value = 0;
  if (!registry.queryDword(settings::kSimulatorSettingsKey, settings::kLanguage, &value)) {
    value = 0;
  }
  if ((value & 0xFFFF) == kSimplifiedChinese) return true;
  return value == 0 && system_language == kSimplifiedChinese;
}

}  // namespace language
