/*
 * Owns at most one dlopen handle per object: a move hands the handle over and leaves the source
 * empty, open() closes any earlier handle first, and the destructor closes what is left.
 * programDirectory() finds the folder of the running executable.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <utility>

namespace platform {

DynamicLibrary::~DynamicLibrary() {
  close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool DynamicLibrary::open(const std::string& path) {
  close();
  // RTLD_NOW resolves every symbol now, so a missing one fails this load rather than a later call.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* message = ::dlerror();
    error_ = message != nullptr ? message : "cannot load " + path;
    return false;
  }
  error_.clear();
  return true;
}

void* DynamicLibrary::symbol(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

void DynamicLibrary::close() {
  if (handle_ != nullptr) {
    ::dlclose(handle_);
    handle_ = nullptr;
  }
}

bool DynamicLibrary::isLoaded(const std::string& path) {
  // RTLD_NOLOAD finds only a library already loaded and adds a reference, which the dlclose below
  // gives back.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) {
    return false;
  }
  ::dlclose(handle);
  return true;
}

std::string programDirectory() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) {
    return ".";
  }
  std::string path(buffer, static_cast<std::size_t>(length));
  const auto slash = path.rfind('/');
  // Example: "/usr/bin/app" gives "/usr/bin"; "/app" gives "/".
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace platform
