#include "settings_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "lock_wait.h"
#include "platform/safe_replace.h"

namespace platform {
namespace {

// The file is opened only to be locked: never to wait on it, never as a
// terminal.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes the folders on the way to the file `path` where they are missing.
int makeFoldersOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? 0 : makeFolders(path.substr(0, slash));
}

}  // namespace

SettingsLock::SettingsLock(std::string path) : path_(std::move(path)) {}

SettingsLock::~SettingsLock() {
  if (fd_ >= 0) ::close(fd_);
}

int SettingsLock::take(std::chrono::milliseconds idle) {
  if (fd_ >= 0) return 0;
  LockWait wait(path_, idle);
  for (;;) {
    int fd = -1;
    const int error = openOrMake(&fd);
    if (error == EEXIST) {
      // Another program made the file between the look and the make: it
      // is opened next time round.
      if (const int expired = wait.ranOut(); expired != 0) return expired;
      continue;
    }
    if (error != 0) return error;
    const int lock_error = wait.lock(fd, LOCK_EX);
    if (lock_error == 0 && stillNamed(fd)) {
      fd_ = fd;
      return 0;
    }
    // A file made to be locked, where no lock can be had, goes again: the
    // write fails, and leaves no settings file behind. One that another
    // program holds is that program's to write.
    if (lock_error != 0 && lock_error != kLockHeldElsewhere && lock_error != kLockKeptBusy) {
      removeIfMade(fd);
    }
    ::close(fd);
    made_.clear();
    if (lock_error != 0) return lock_error;
    // Replaced while it was being locked: the file the name reaches now is
    // locked instead.
    if (const int expired = wait.ranOut(); expired != 0) return expired;
  }
}

void SettingsLock::removeMadeFile() {
  if (fd_ >= 0) removeIfMade(fd_);
}

void SettingsLock::removeIfMade(int fd) {
  if (made_.empty()) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size == 0 && stillNamed(fd)) {
    ::unlink(made_.c_str());
  }
  made_.clear();
}

// Opened for writing where it may be: over NFS an flock is a lock on the
// file's bytes, which only a file open for writing may take exclusively.
// A file this user may not write is opened for reading, so that the write
// fails with its own reason.
int SettingsLock::openOrMake(int* fd) {
  *fd = ::open(path_.c_str(), O_RDWR | kOpenFlags);
  if (*fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
    *fd = ::open(path_.c_str(), O_RDONLY | kOpenFlags);
  }
  if (*fd >= 0) {
    struct stat info {};
    const int error = ::fstat(*fd, &info) != 0 ? errno
                      : S_ISREG(info.st_mode)  ? 0
                                               : kNotARegularFile;
    if (error != 0) {
      ::close(*fd);
      *fd = -1;
    }
    return error;
  }
  if (errno != ENOENT) return errno;
  // Nothing there yet: the file the name will reach, as a write makes it.
  std::string target;
  if (const int error = linkTarget(path_, &target); error != 0) return error;
  if (const int error = makeFoldersOf(target); error != 0) return error;
  *fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags,
               kNewSettingsFileMode);
  if (*fd < 0) return errno;
  // Whatever the umask took away: a settings file its owner cannot write
  // would be kept read-only from then on.
  if (::fchmod(*fd, kNewSettingsFileMode) != 0) {
    const int error = errno;
    ::close(*fd);
    *fd = -1;
    ::unlink(target.c_str());
    return error;
  }
  made_ = std::move(target);
  return 0;
}

bool SettingsLock::stillNamed(int fd) const {
  struct stat locked {};
  struct stat named {};
  return ::fstat(fd, &locked) == 0 && ::stat(path_.c_str(), &named) == 0 && sameFile(locked, named);
}

}  // namespace platform
