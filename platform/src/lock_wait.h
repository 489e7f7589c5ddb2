#pragma once

#include <chrono>
#include <string>

#include "file_identity.h"

namespace platform {

// The program holding the lock made no progress for the whole wait.
inline constexpr int kLockHeldElsewhere = -2;
// Other programs kept the lock busy, writing all along, for the longest
// wait.
inline constexpr int kLockKeptBusy = -3;

// However busy the programs writing a settings file keep its lock, a wait
// for it ends after this.
inline constexpr std::chrono::milliseconds kLongestLockWait{30000};

// One wait for the flock of a settings file, through as many opens of the
// file as it takes.
//
// A waiter sits in the system's queue of the file's lock, so that it is
// woken as soon as the lock is let go and waiters are served in the order
// they came: a waiter that tried now and then would lose, for seconds, to
// programs that keep taking the lock between their tries. It wakes every
// little while to judge the holder: the wait runs out once `idle` has
// passed in which the file at the path did not change (the holder is stuck,
// stopped, or keeps the lock for good), while programs that write the file
// all along are waited for, up to kLongestLockWait.
class LockWait {
 public:
  LockWait(std::string path, std::chrono::milliseconds idle);

  // Takes the flock `operation` (LOCK_SH or LOCK_EX) on `fd`, the file
  // opened through the path: 0 once held; kLockHeldElsewhere or
  // kLockKeptBusy when the wait has run out (at least one try is made); an
  // errno value when no lock can be had.
  int lock(int fd, int operation);

  // Whether the wait has run out, as above: for a caller that waits
  // otherwise.
  int ranOut();

 private:
  std::string path_;
  std::chrono::milliseconds idle_;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::time_point quiet_since_;
  FileIdentity seen_;
};

}  // namespace platform
