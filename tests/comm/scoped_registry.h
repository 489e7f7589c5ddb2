/*
 * Gives each test a private registry file. The constructor points the RV_REGISTRY environment
 * variable at registry.ini inside a fresh temporary directory; the destructor restores the
 * previous value, or removes the variable if there was none, and deletes the directory. registry()
 * opens that file for reading and writing values, setPort and setAddress write values under kKey,
 * and readText returns the file's raw bytes. The object must exist before any code reads the
 * registry.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry.h"
#include "settings/settings.h"

// A registry file of the test's own, so that parallel test programs never
// share one; removed again at the end.
class ScopedRegistry {
 public:
  static constexpr const char* kKey = settings::kLinkKey;

  ScopedRegistry() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "comm-registry-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why the string's writable data()
    // is passed.
    dir_ = ::mkdtemp(pattern.data());
    const char* old = std::getenv("RV_REGISTRY");
    had_old_ = old != nullptr;
    // The old value is copied, because the pointer from getenv may not stay valid once setenv
    // runs.
    old_ = had_old_ ? old : "";
    ::setenv("RV_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
  }

  ~ScopedRegistry() {
    if (had_old_) {
      ::setenv("RV_REGISTRY", old_.c_str(), 1);
    } else {
      ::unsetenv("RV_REGISTRY");
    }
    // The error is ignored so the destructor cannot throw.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

  platform::Registry registry() const {
    return platform::Registry((dir_ / "registry.ini").string());
  }

  std::string readText() const {
    std::ifstream in(dir_ / "registry.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  void setPort(std::uint32_t port) {
    auto file = registry();
    // The key is created before the value is set under it.
    file.createKey(kKey);
    file.setDword(kKey, settings::kSocketPort.name, port);
  }

  void setAddress(const std::string& address) {
    auto file = registry();
    file.createKey(kKey);
    file.setString(kKey, settings::kListenAddress.name, address);
  }

 private:
  std::filesystem::path dir_;
  bool had_old_ = false;
  std::string old_;
};
