#include "file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace file_access {
namespace {

// Writes every byte, retrying short writes and interruptions; 0 or errno.
int writeAll(int fd, const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, data, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Writes `bytes` to the new file `fd`, flushes and closes it; 0 or errno.
int fillAndClose(int fd, const std::vector<std::uint8_t>& bytes) {
  int error = writeAll(fd, bytes.data(), bytes.size());
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// A name for the temporary file beside `path` that no other save uses.
std::string temporaryPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// The failures of the temporary file that writing in place may get past:
// the folder may not be written, its disk is (nearly) full, the longer name
// does not fit, or the target cannot be renamed over.
bool cannotWriteBeside(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case ENAMETOOLONG:
    case EBUSY:
    case EMLINK:
    case EEXIST:
      return true;
    default:
      return false;
  }
}

// The file that a save writes: a link is followed, so that the link stays.
std::string resolveTarget(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      ::realpath(path.c_str(), resolved) != nullptr) {
    return resolved;
  }
  return path;
}

// The atomic way: a temporary file beside `target`, renamed over it. The
// temporary file is removed on any failure. `existing` is the target's
// status when it exists, else null.
int replaceBeside(const std::string& target, const std::vector<std::uint8_t>& bytes,
                  const struct stat* existing) {
  const std::string temporary = temporaryPathFor(target);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  // A replaced project keeps its permissions.
  int error = 0;
  if (existing != nullptr && ::fchmod(fd, existing->st_mode & 07777) != 0) error = errno;
  if (error == 0) {
    error = fillAndClose(fd, bytes);
  } else {
    ::close(fd);
  }
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

// Writes the existing regular file `target` in place. When the file grows,
// the room is reserved first, so that a full disk leaves the file as it
// was; a file that keeps its size needs no room at all.
int writeInPlace(const std::string& target, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = kNotARegularFile;
  }
  const auto old_size = static_cast<off_t>(info.st_size);
  const auto new_size = static_cast<off_t>(bytes.size());
  if (error == 0 && new_size > old_size) {
    error = ::posix_fallocate(fd, old_size, new_size - old_size);
    // A failed reservation may have grown the file: give the room back (its
    // own failure is the one to tell).
    if (error != 0) {
      [[maybe_unused]] const int ignored = ::ftruncate(fd, old_size);
    }
  }
  if (error == 0) error = writeAll(fd, bytes.data(), bytes.size());
  if (error == 0 && new_size < old_size && ::ftruncate(fd, new_size) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// A file that did not exist, made under its own name because no temporary
// file could be made beside it; removed again on any failure.
int createDirectly(const std::string& target, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const int error = fillAndClose(fd, bytes);
  if (error != 0) ::unlink(target.c_str());
  return error;
}

}  // namespace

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

int writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string target = resolveTarget(path);
  struct stat existing {};
  if (::stat(target.c_str(), &existing) != 0) {
    if (errno != ENOENT) return errno;
    const int error = replaceBeside(target, bytes, nullptr);
    return error != 0 && cannotWriteBeside(error) ? createDirectly(target, bytes) : error;
  }
  if (!S_ISREG(existing.st_mode)) return kNotARegularFile;
  // A project that its owner made read-only is not replaced.
  if (::access(target.c_str(), W_OK) != 0) return errno;
  // Renaming a new file over it would cut its other links and make it ours.
  if (existing.st_nlink > 1 || existing.st_uid != ::geteuid()) {
    return writeInPlace(target, bytes);
  }
  const int error = replaceBeside(target, bytes, &existing);
  return error != 0 && cannotWriteBeside(error) ? writeInPlace(target, bytes) : error;
}

}  // namespace file_access
