#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/event_loop.h"

namespace platform {

// EventLoop over poll(2) and an eventfd, with the standard library and POSIX
// only; used by the headless host and the tests. The thread that constructs
// it is the loop's thread.
class PollEventLoop final : public EventLoop {
 public:
  PollEventLoop();
  ~PollEventLoop() override;
  PollEventLoop(const PollEventLoop&) = delete;
  PollEventLoop& operator=(const PollEventLoop&) = delete;

  void post(Task task) override;
  bool isLoopThread() const override;
  bool processUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = kForever) override;
  WatchId watchReadable(int fd, std::function<void()> onReadable) override;
  void setWatchEnabled(WatchId id, bool enabled) override;
  void unwatch(WatchId id) override;

 private:
  struct Watch {
    int fd;
    bool enabled;
    std::function<void()> onReadable;
  };

  void runPostedTasks();
  void waitForWork(int timeout_ms);

  const std::thread::id owner_;
  const int wake_fd_;
  std::mutex tasks_mutex_;  // guards tasks_: posted from any thread, run on the loop's
  std::deque<Task> tasks_;
  std::map<WatchId, Watch> watches_;  // loop thread only
  WatchId next_watch_id_ = 1;
};

}  // namespace platform
