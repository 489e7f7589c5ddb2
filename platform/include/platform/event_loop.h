#pragma once

#include <atomic>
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

  // One call that a thread hands to the loop's thread and waits for, made
  // without allocating: the caller keeps it, usually on its stack, until
  // sendCall() has returned. The engine's worker sends two per cycle.
  class Call {
   public:
    using Function = void (*)(void* context);
    Call(Function function, void* context) : function_(function), context_(context) {}
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Loop thread: runs the function, then releases the caller. The call
    // may be gone as soon as this returns.
    void run();
    // Loop thread: releases the caller without running the function (the
    // loop is being destroyed).
    void drop();

   private:
    friend class EventLoop;
    void release();
    void wait();

    Function function_;
    void* context_;
    // 0 until released; the caller waits on it as a futex.
    std::atomic<std::uint32_t> released_{0};
  };

  // Runs `call` on the loop's thread and waits for it; runs it inline when
  // called on that thread. Like send(), a loop that is destroyed releases
  // the caller without running the call.
  void sendCall(Call& call);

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

 protected:
  // Queues a call from another thread, to be run() (or dropped) on the
  // loop's thread, and wakes the loop; false when this loop cannot, and
  // sendCall() then goes through send(), which allocates.
  virtual bool queueCall(Call& call);
};

}  // namespace platform
