/*
 * Reads the simulator's language setting and allows the start only when
 * platform::configuredLanguage, given that setting and the system language, yields
 * platform::kLanguageChinese.
 */
#include "language_check.h"

#include <cstdint>

#include "platform/registry.h"
#include "platform/system_language.h"
#include "settings/settings.h"

namespace language {

bool startAllowed(const platform::Registry& registry, unsigned system_language) {
  const std::uint32_t value = settings::read(registry, settings::kSimulatorLanguage);
  return platform::configuredLanguage(value, system_language) == platform::kLanguageChinese;
}

}  // namespace language
