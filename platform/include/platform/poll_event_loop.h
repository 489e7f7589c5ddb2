#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event_loop.h"

namespace platform {

// EventLoop over poll(2) and an eventfd, with the standard library and POSIX
// only; used by the headless host and the tests. The thread that constructs
// it is the loop's thread.
class PollEventLoop : public EventLoop {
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

 protected:
  bool queueCall(Call& call) override;

 private:
  struct Watch {
    int fd;
    bool enabled;
    std::function<void()> onReadable;
  };

  // One piece of queued work: a posted (or sent) task, or a call.
  struct Work {
    Task task;
    Call* call = nullptr;
  };

  // Queues work and wakes the loop; any thread.
  void enqueue(Work work);
  // Takes the oldest work; false when there is none.
  bool takeOne(Work& work);
  bool hasQueuedWork() const;
  // Runs the work queued when it is called, one piece at a time: what a
  // piece leaves queued stays where a nested processUntil() finds it.
  void runQueuedWork();
  void waitForWork(int timeout_ms);

  const std::thread::id owner_;
  const int wake_fd_;
  // Guards the queue: filled from any thread, run on the loop's. A ring
  // that grows when full and never shrinks, so that steady traffic (two
  // messages a cycle) allocates nothing.
  std::mutex queue_mutex_;
  std::vector<Work> ring_;
  std::size_t ring_head_ = 0;
  std::size_t ring_size_ = 0;
  std::atomic<std::size_t> queued_{0};  // ring_size_, readable without the lock
  std::map<WatchId, Watch> watches_;    // loop thread only
  WatchId next_watch_id_ = 1;
};

}  // namespace platform
