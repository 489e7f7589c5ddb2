#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace platform {

// What was at a path when it was looked at: a change of any of these means
// that the file was written (in place or replaced) or moved away.
struct FileIdentity {
  int error = 0;  // errno of the look-up, 0 when something is there
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

inline bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

inline bool unchanged(const FileIdentity& a, const FileIdentity& b) {
  return a.error == b.error && a.device == b.device && a.inode == b.inode && a.mode == b.mode &&
         a.size == b.size && sameTime(a.modified, b.modified) && sameTime(a.changed, b.changed);
}

inline FileIdentity identityOf(const struct stat& info) {
  return FileIdentity{
      0, info.st_dev, info.st_ino, info.st_mode, info.st_size, info.st_mtim, info.st_ctim};
}

// The file at `path`, its links followed.
inline FileIdentity lookUp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    FileIdentity missing;
    missing.error = errno;
    return missing;
  }
  return identityOf(info);
}

}  // namespace platform
