#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "platform/thread_priority.h"

namespace platform {

// A periodic tick delivered on a thread other than the caller's.
class TickSource {
 public:
  using Callback = std::function<void()>;
  virtual ~TickSource() = default;
  // Starts delivering tick() every period_ms milliseconds; false when the
  // source cannot be started (or already runs).
  virtual bool start(unsigned period_ms, Callback tick) = 0;
  // Stops the ticks; when it returns no tick runs any more.
  virtual void stop() = 0;
  // How the thread that delivers the ticks stands with the scheduler; a
  // source without a thread of its own leaves its caller's as it is.
  virtual ThreadPriority threadPriority() const { return {}; }
};

// The real 1 ms clock: a thread that sleeps to absolute CLOCK_MONOTONIC
// deadlines, so that the number of ticks follows elapsed time rather than
// the number of wake-ups. A tick that is late is still delivered, each as a
// callback of its own, as long as the thread is at most kMaxBehind ticks
// behind; older ones are dropped and counted.
class MultimediaTimer final : public TickSource {
 public:
  static constexpr std::uint64_t kMaxBehind = 100;

  // The thread runs at the priority of the thread that starts it, and
  // threadPriority() answers normal.
  MultimediaTimer() = default;
  // The thread first asks `scheduler` (borrowed; it must outlive the
  // timer) for `request`, and keeps what it gets even when that is nothing.
  MultimediaTimer(const PriorityRequest& request, ThreadScheduler& scheduler);
  ~MultimediaTimer() override;
  MultimediaTimer(const MultimediaTimer&) = delete;
  MultimediaTimer& operator=(const MultimediaTimer&) = delete;

  // Returns once the thread has asked for its priority.
  bool start(unsigned period_ms, Callback tick) override;
  void stop() override;
  // What the thread got; normal until start() has returned.
  ThreadPriority threadPriority() const override { return priority_; }

  // Ticks delivered after their deadline had passed by a whole period.
  std::uint64_t lateTicks() const { return late_.load(std::memory_order_relaxed); }
  // Ticks dropped because the thread fell more than kMaxBehind behind.
  std::uint64_t droppedTicks() const { return dropped_.load(std::memory_order_relaxed); }

  // Any other thread: waits until the timer's thread has next woken and
  // delivered its ticks, at most `limit_ms`; false at once when the timer
  // does not run, and false on the limit.
  bool waitForNextTick(unsigned limit_ms);

 private:
  void run(unsigned period_ms, Callback tick, std::promise<ThreadPriority> granted);
  // Tells the threads in waitForNextTick() that the timer's thread woke.
  void announceWake();

  std::optional<PriorityRequest> request_;
  ThreadScheduler* scheduler_ = nullptr;
  ThreadPriority priority_;  // written by start()
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> late_{0};
  std::atomic<std::uint64_t> dropped_{0};
  // Counts the wakes of the timer's thread; a futex word for the waiters.
  std::atomic<std::uint32_t> wakes_{0};
  std::atomic<std::uint32_t> waiters_{0};
};

// A clock for tests: ticks happen only when advance() is called, on the
// calling thread, one callback per tick.
class ManualTickSource final : public TickSource {
 public:
  bool start(unsigned period_ms, Callback tick) override;
  void stop() override;
  // Delivers `ticks` ticks now when started; does nothing otherwise.
  void advance(unsigned ticks);
  bool running() const { return running_.load(std::memory_order_acquire); }

 private:
  Callback tick_;
  std::atomic<bool> running_{false};
};

// The pause of the engine's worker between two passes of its loop.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleepMs(unsigned ms) = 0;
};

// Sleeps for real.
class RealSleeper final : public Sleeper {
 public:
  void sleepMs(unsigned ms) override;
};

// Does not sleep; calls an optional hook with the time asked for, through
// which a test lets its manual clock run.
class NonSleepingSleeper final : public Sleeper {
 public:
  explicit NonSleepingSleeper(std::function<void(unsigned ms)> on_sleep = {});
  void sleepMs(unsigned ms) override;

 private:
  std::function<void(unsigned ms)> on_sleep_;
};

// Sleeps by whole ticks of a running MultimediaTimer instead of on a timer
// of its own: a thread that pauses once per millisecond then wakes with the
// clock's thread, and the machine serves one timed wake-up per millisecond
// rather than two. Falls back to a real sleep when the timer does not run
// or stays silent for kSilentLimitMs (a stopped or stuck clock, or one that
// a busy machine lets start or wake that late: the sleep then lasts longer
// than asked and may end before the clock's next tick).
class TickSleeper final : public Sleeper {
 public:
  static constexpr unsigned kSilentLimitMs = 20;

  explicit TickSleeper(MultimediaTimer& timer) : timer_(timer) {}
  void sleepMs(unsigned ms) override;

 private:
  MultimediaTimer& timer_;
};

}  // namespace platform
