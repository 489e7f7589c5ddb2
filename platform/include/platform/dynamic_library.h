#pragma once

#include <string>

namespace platform {

// A shared library loaded at run time by absolute path; unloaded when the
// object is closed or destroyed.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library; false (with error()) when it cannot be loaded.
  bool open(const std::string& path);
  // The address of an exported symbol, or null.
  void* symbol(const char* name) const;
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // True when the library at `path` is currently loaded in this process.
  static bool isLoaded(const std::string& path);

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The folder of the running program, from /proc/self/exe, without a
// trailing slash.
std::string programDirectory();

}  // namespace platform
