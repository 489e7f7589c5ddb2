#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace platform {

// The message loop of one thread: the user-interface thread in the desktop
// program, the main thread in the headless host and the tests. Other threads
// hand it work with post() and send(); sockets are watched through it, so
// their notifications run on the thread that created them.
class EventLoop {
 public:
  using Task = std::function<void()>;
  using WatchId = std::uint64_t;
  static constexpr std::chrono::milliseconds kForever{-1};

  virtual ~EventLoop() = default;

  // Queues a task to run on the loop's thread; callable from any thread.
  virtual void post(Task task) = 0;

  // Runs a task on the loop's thread and waits for it; runs it inline when
  // called on that thread. When the loop discards the task without running
  // it (the loop is destroyed), the caller is released all the same.
  void send(Task task);

  // Wakes the loop so that a processUntil() waiting on it tests its
  // condition again.
  void wakeUp();

  // True on the thread that runs the loop.
  virtual bool isLoopThread() const = 0;

  // Loop thread only: runs posted and sent tasks and socket notifications
  // until done() is true (tested before every wait and after every batch of
  // work) or the timeout has passed. Returns done()'s last answer.
  virtual bool processUntil(const std::function<bool()>& done,
                            std::chrono::milliseconds timeout = kForever) = 0;

  // Loop thread only: calls onReadable on the loop's thread whenever the
  // descriptor is readable, which includes a pending accept, end of file and
  // a hang-up. The watch starts enabled.
  virtual WatchId watchReadable(int fd, std::function<void()> onReadable) = 0;
  // Loop thread only: pauses or resumes a watch without removing it.
  virtual void setWatchEnabled(WatchId id, bool enabled) = 0;
  // Loop thread only: removes a watch; its callback is not called again.
  virtual void unwatch(WatchId id) = 0;
};

}  // namespace platform
