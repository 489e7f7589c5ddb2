#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/event_loop.h"

class QObject;
class QSocketNotifier;
class QThread;

// The EventLoop of the desktop program's user-interface thread, over the Qt
// event loop: tasks are queued invocations on a QObject of that thread and
// descriptors are watched with QSocketNotifier. The thread that constructs
// it is the loop's thread; it must have a Qt event dispatcher (the thread of
// the QApplication, or a QThread).
class QtEventLoop : public platform::EventLoop {
 public:
  QtEventLoop();
  // Tasks posted but not yet run are dropped; senders waiting on them are
  // released.
  ~QtEventLoop() override;
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

  void post(Task task) override;
  bool isLoopThread() const override;
  bool processUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = kForever) override;
  WatchId watchReadable(int fd, std::function<void()> onReadable) override;
  void setWatchEnabled(WatchId id, bool enabled) override;
  void unwatch(WatchId id) override;

 protected:
  // Calls are queued in a ring and announced through an eventfd watched by a
  // QSocketNotifier, so the engine's two calls per cycle allocate nothing
  // (a queued invocation allocates its event).
  bool queueCall(Call& call) override;

 private:
  void runQueuedCalls();

  QThread* const thread_;
  // Receives the queued tasks; destroying it discards those not yet run.
  std::unique_ptr<QObject> context_;
  std::map<WatchId, std::unique_ptr<QSocketNotifier>> watches_;  // loop thread only
  WatchId next_watch_id_ = 1;

  std::mutex calls_mutex_;          // any sending thread and the loop thread
  std::vector<Call*> calls_;        // a ring; grows only when full
  std::size_t calls_head_ = 0;
  std::size_t calls_size_ = 0;
  int calls_fd_ = -1;               // eventfd: readable while calls are queued
  std::unique_ptr<QSocketNotifier> calls_notifier_;
};
