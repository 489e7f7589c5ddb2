/*
 * Runs handed-off write functions one at a time on a worker thread that the first give starts. The
 * giver, the waiter and the worker share one mutex and one condition variable. give queues a write
 * and wakes the worker, serve pops writes and runs them outside the lock, and finish waits for an
 * empty queue with no write running. The destructor asks the worker to drain the queue and end.
 */
#include "settings_writer.h"

#include <system_error>
#include <utility>

SettingsWriter::~SettingsWriter() {
  {
    std::lock_guard lock(mutex_);
    // This is set under the lock so serve cannot miss it between its check and its wait.
    ending_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SettingsWriter::give(std::function<void()> write) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
      // Without a thread the write runs here, and the mutex is released first so it is not held
      // during the slow write.
      lock.unlock();
      write();
      return;
    }
  }
  writes_.push_back(std::move(write));
  lock.unlock();
  changed_.notify_all();
}

void SettingsWriter::finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return writes_.empty() && !writing_; });
}

void SettingsWriter::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !writes_.empty(); });
    // Ending still makes the writes given before.
    if (writes_.empty()) return;
    std::function<void()> write = std::move(writes_.front());
    writes_.pop_front();
    // writing_ covers the time after the pop, when the queue is already empty but the write is
    // still running; without it, finish could return too early.
    writing_ = true;
    lock.unlock();
    write();
    lock.lock();
    writing_ = false;
    // notify_all wakes both finish and this loop, because both wait on the same condition.
    changed_.notify_all();
  }
}
