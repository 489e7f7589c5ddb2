#pragma once

// A disk whose flushes wait until the test lets them through, on whichever
// thread they are made: a slow disk (a network home folder, a USB stick)
// whose delay the test places instead of timing it.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/safe_replace.h"

namespace test_support {

class SlowDisk {
 public:
  // The longest a flush waits for the test: a test that never lets it
  // through fails (patienceRanOut) instead of hanging.
  static constexpr std::chrono::seconds kPatience{20};

  // Holds every flush from the start. Make it before what writes through it
  // and let it end after: the calls are replaced while nothing writes.
  SlowDisk() {
    platform::FileSystemCalls calls = platform::systemFileCalls();
    calls.fsync = [this](int fd) { return flush(fd); };
    previous_ = platform::setFileSystemCalls(std::move(calls));
  }
  ~SlowDisk() {
    letThrough();
    platform::setFileSystemCalls(std::move(previous_));
  }
  SlowDisk(const SlowDisk&) = delete;
  SlowDisk& operator=(const SlowDisk&) = delete;

  // Lets the waiting flushes and every later one through; with an error
  // they fail with it, as a failing disk's do.
  void letThrough(int error = 0) {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
      error_ = error;
    }
    changed_.notify_all();
  }
  // Holds the flushes from now on again.
  void hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  // How many flushes wait now.
  int waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
  }
  // How many flushes have waited so far.
  int held() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  int patienceRanOut() const {
    std::lock_guard lock(mutex_);
    return timed_out_;
  }

 private:
  int flush(int fd) {
    std::unique_lock lock(mutex_);
    if (holding_) ++held_;
    ++waiting_;
    if (!changed_.wait_for(lock, kPatience, [this] { return !holding_; })) ++timed_out_;
    --waiting_;
    const int error = error_;
    lock.unlock();
    if (error != 0) {
      errno = error;
      return -1;
    }
    return ::fsync(fd);
  }

  mutable std::mutex mutex_;  // the test's thread and the writing threads
  std::condition_variable changed_;
  bool holding_ = true;
  int error_ = 0;
  int waiting_ = 0;
  int held_ = 0;
  int timed_out_ = 0;
  platform::FileSystemCalls previous_;
};

}  // namespace test_support
