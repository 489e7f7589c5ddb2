#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The current user's registry, kept in one file: $RV_REGISTRY when set, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/wenrik/registry.ini. Sections are key
// paths such as "Software\wenrik"; values are typed. As in the system's
// registry, a key must exist (openKey) or be created (createKey) before
// values are set in it, and a query fails for a missing value or one of
// another type. Every write replaces the file atomically, mode 0600.
class Registry {
 public:
  enum class Type { Dword, String, Binary };

  // The file named by the environment, as above.
  static std::string defaultPath();

  explicit Registry(std::string path = defaultPath());

  const std::string& path() const { return path_; }

  bool openKey(const std::string& key) const;
  bool createKey(const std::string& key);

  bool queryDword(const std::string& key, const std::string& name, std::uint32_t* value) const;
  bool queryString(const std::string& key, const std::string& name, std::string* value) const;
  bool queryBinary(const std::string& key, const std::string& name,
                   std::vector<std::uint8_t>* value) const;

  // Fail when the key does not exist or the file cannot be written.
  bool setDword(const std::string& key, const std::string& name, std::uint32_t value);
  bool setString(const std::string& key, const std::string& name, const std::string& value);
  bool setBinary(const std::string& key, const std::string& name,
                 const std::vector<std::uint8_t>& value);

  bool deleteValue(const std::string& key, const std::string& name);

 private:
  std::string path_;
};

}  // namespace platform
