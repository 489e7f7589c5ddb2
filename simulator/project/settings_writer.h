#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Settings writes that the user-interface thread hands off instead of
// making them itself: each waits for the settings file's lock and flushes
// the file to disk, and that thread serves the engine's scans and the
// window, which must not wait for either. The writes run one after another
// in the order given, on a thread of their own that starts with the first
// write; where no thread can be had, a write runs at once on the caller's
// thread.
class SettingsWriter {
 public:
  SettingsWriter() = default;
  // Makes every write given before it ends.
  ~SettingsWriter();
  SettingsWriter(const SettingsWriter&) = delete;
  SettingsWriter& operator=(const SettingsWriter&) = delete;

  // `write` must not throw.
  void give(std::function<void()> write);
  // Returns once every write given so far has been made.
  void finish();

 private:
  void serve();

  // Guards the members below; taken by the giving thread and the writer's.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> writes_;
  bool writing_ = false;
  bool ending_ = false;
  std::thread thread_;
};
