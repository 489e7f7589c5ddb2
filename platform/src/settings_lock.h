#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "lock_wait.h"

namespace platform {

// The mode of a settings file made anew: the settings are the user's alone.
inline constexpr mode_t kNewSettingsFileMode = 0600;

// The lock every program takes around reading, changing and replacing one
// settings file, so that two programs writing at once keep each other's
// values, whatever name each reaches the file by. (A reader takes the same
// lock shared while it reads, so that a file written in place is never
// read half written.)
//
// It is an flock on the settings file itself, opened through the name given
// (the system follows links as the writer does):
// - every name of the file (its own path, a relative name, a symbolic link
//   or a hard link in another folder) reaches the same file, so the same
//   lock;
// - it needs no more of the folder than reading the file does (search
//   permission), where the folder itself cannot be opened in a folder
//   without read permission, and a lock file beside the settings would need
//   a folder the writer may add files to;
// - only who may read the settings can hold it up: another user cannot
//   hold the lock of a private file.
// A write renames a new file over the old one, and a lock on the old file
// does not hold against a writer that opens the new one. So a writer that
// gets the lock checks that the name still reaches the file it locked, and
// locks the new one otherwise: only the holder of the current file's lock
// replaces it, so the file checked stays the current one while it is held.
// A missing file is made empty, with kNewSettingsFileMode, to be locked;
// where no lock can be had on it, it is removed again.
class SettingsLock {
 public:
  explicit SettingsLock(std::string path);
  ~SettingsLock();
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;

  // Takes the lock, waiting for another program to let it go as LockWait
  // does: until `idle` has passed with no change of the file (at least one
  // try). 0 once held; kLockHeldElsewhere or kLockKeptBusy; an errno value
  // or kNotARegularFile when the file cannot be opened, made or locked.
  int take(std::chrono::milliseconds idle);

  // Removes the empty file that take() made, where nothing was written to
  // it: a write that failed leaves no settings file behind.
  void removeMadeFile();

 private:
  int openOrMake(int* fd);
  // Removes the file made to be locked, open as `fd`, while it is empty.
  void removeIfMade(int fd);
  bool stillNamed(int fd) const;

  std::string path_;
  int fd_ = -1;
  // The file take() made, where the lock held is on it.
  std::string made_;
};

}  // namespace platform
