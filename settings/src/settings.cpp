/*
 * Reads and writes typed settings through platform::Registry, falling back to a setting's default
 * whenever the query fails.
 */
#include "settings/settings.h"

#include "platform/registry.h"

namespace settings {

std::uint32_t read(const platform::Registry& registry, const Setting<std::uint32_t>& setting) {
  std::uint32_t value = 0;
  return registry.queryDword(setting.key, setting.name, &value) ? value : setting.fallback;
}

std::string read(const platform::Registry& registry, const Setting<std::string>& setting) {
  std::string value;
  return registry.queryString(setting.key, setting.name, &value) ? value
                                                                 : std::string(setting.fallback);
}

Bytes read(const platform::Registry& registry, const Setting<Bytes>& setting) {
  Bytes value;
  return registry.queryBinary(setting.key, setting.name, &value)
             ? value
             : Bytes(setting.fallback.begin(), setting.fallback.end());
}

std::uint32_t read(platform::Registry& registry,
                   const Setting<std::uint32_t, WhenAbsent::kWriteDefault>& setting) {
  std::uint32_t value = 0;
  if (registry.queryDword(setting.key, setting.name, &value)) {
    return value;
  }
  // hasValue tells an absent value from one of another form, and only an absent one is written,
  // once its key is opened or created; if that write fails, the default is still returned.
  if (!registry.hasValue(setting.key, setting.name) &&
      (registry.openKey(setting.key) || registry.createKey(setting.key))) {
    registry.setDword(setting.key, setting.name, setting.fallback);
  }
  return setting.fallback;
}

bool write(platform::Registry& registry, const Setting<std::string>& setting,
           const std::string& value) {
  // Returns the registry's own result, so false means the key is missing or the write was refused.
  return registry.setString(setting.key, setting.name, value);
}

bool write(platform::Registry& registry, const Setting<Bytes>& setting, const Bytes& value) {
  return registry.setBinary(setting.key, setting.name, value);
}

}  // namespace settings
