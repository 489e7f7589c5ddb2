/*
 * Opens project files for reading only when they are regular files, checking the type by path and
 * again on the opened descriptor, and turns a replacing write's outcome into one error code.
 */
#include "file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/safe_replace.h"

namespace file_access {

std::FILE* openForReading(const std::string& path, std::uint64_t& size, int& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    error = errno;
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    error = kNotARegularFile;
    return nullptr;
  }
  // Not blocking, in case something else took the name in the meantime.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  std::FILE* file = nullptr;
  // Checked again on the descriptor, as the path may name something else between stat and open.
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = kNotARegularFile;
  } else if ((file = ::fdopen(fd, "rb")) == nullptr) {
    error = errno;
  }
  if (file == nullptr) {
    ::close(fd);
    return nullptr;
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return file;
}

int writeWhole(const std::string& path, std::span<const std::string_view> pieces) {
  const platform::ReplaceResult result = platform::replaceFile(path, pieces);
  // A torn in-place write outranks the error code, so callers learn the file is half written.
  return result.torn ? kWrittenInPart : result.error;
}

}  // namespace file_access
