/*
 * Picks the interface language from the locale environment, unless a stored setting names one.
 */
#include "platform/system_language.h"

#include <cstdlib>
#include <string_view>

namespace platform {

unsigned systemDefaultLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      return std::string_view(value).starts_with("zh_CN") ? kLanguageChinese : kLanguageEnglish;
    }
  }
  return kLanguageEnglish;
}

unsigned configuredLanguage(std::uint32_t value, unsigned system_default) {
  // 0 means no stored choice; otherwise the low 16 bits are used: 0x12345 gives 0x2345.
  return value == 0 ? system_default : value & 0xFFFF;
}

}  // namespace platform
