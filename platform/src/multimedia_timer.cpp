#include "platform/multimedia_timer.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <utility>

namespace platform {
namespace {

using Nanoseconds = std::chrono::nanoseconds;

Nanoseconds monotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + Nanoseconds(now.tv_nsec);
}

// The timer whose ticks the current thread delivers, if any.
thread_local const MultimediaTimer* ticking_timer = nullptr;

// Sleeps until the absolute deadline; returns early only on a signal, after
// which the caller looks at the clock again.
void sleepUntil(Nanoseconds deadline) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline);
  const timespec until{static_cast<time_t>(seconds.count()),
                       static_cast<long>((deadline - seconds).count())};
  ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

}  // namespace

MultimediaTimer::~MultimediaTimer() { stop(); }

bool MultimediaTimer::start(unsigned period_ms, Callback tick) {
  if (thread_.joinable() || period_ms == 0 || !tick) {
    return false;
  }
  stopping_.store(false, std::memory_order_relaxed);
  try {
    thread_ = std::thread(&MultimediaTimer::run, this, period_ms, std::move(tick));
  } catch (const std::system_error&) {
    return false;
  }
  running_.store(true);
  return true;
}

void MultimediaTimer::stop() {
  stopping_.store(true, std::memory_order_relaxed);
  // Whoever waits for a tick falls back to sleeping on its own.
  running_.store(false);
  announceWake();
  // A tick that stops its own timer cannot wait for itself; its thread ends
  // after the tick returns and is joined by the next stop() or the destructor.
  if (ticking_timer != this && thread_.joinable()) {
    thread_.join();
  }
}

void MultimediaTimer::run(unsigned period_ms, Callback tick) {
  // The default 50 us slack of a normal thread would be added to every
  // 1 ms wake-up; failing to lower it only makes the ticks coarser.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  pthread_setname_np(pthread_self(), "rv-clock");
  ticking_timer = this;

  const Nanoseconds period = std::chrono::milliseconds(period_ms);
  Nanoseconds next = monotonicNow() + period;
  while (!stopping_.load(std::memory_order_relaxed)) {
    sleepUntil(next);
    const Nanoseconds now = monotonicNow();
    if (now < next) {
      continue;
    }
    // The clock follows elapsed time: every deadline that has passed gets a
    // tick of its own, but a thread that was held up for long catches up on
    // the newest kMaxBehind deadlines only.
    std::uint64_t due = static_cast<std::uint64_t>((now - next) / period) + 1;
    if (due > kMaxBehind) {
      const std::uint64_t skipped = due - kMaxBehind;
      dropped_.fetch_add(skipped, std::memory_order_relaxed);
      next += period * static_cast<std::int64_t>(skipped);
      due = kMaxBehind;
    }
    for (; due > 0 && !stopping_.load(std::memory_order_relaxed); --due) {
      if (monotonicNow() - next >= period) {
        late_.fetch_add(1, std::memory_order_relaxed);
      }
      tick();
      next += period;
    }
    announceWake();
  }
}

// Sequentially consistent on both sides: either the waiter's count is seen
// here and the waiter woken, or the waiter's futex sees the new count and
// does not sleep.
void MultimediaTimer::announceWake() {
  wakes_.fetch_add(1);
  if (waiters_.load() != 0) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakes_), FUTEX_WAKE_PRIVATE, INT32_MAX,
              nullptr, nullptr, 0);
  }
}

bool MultimediaTimer::waitForNextTick(unsigned limit_ms) {
  const std::uint32_t seen = wakes_.load();
  if (!running_.load()) {
    return false;
  }
  waiters_.fetch_add(1);
  const Nanoseconds deadline = monotonicNow() + std::chrono::milliseconds(limit_ms);
  bool woke = false;
  for (;;) {
    if (wakes_.load() != seen) {
      woke = running_.load();
      break;
    }
    const Nanoseconds left = deadline - monotonicNow();
    if (left <= Nanoseconds::zero()) {
      break;
    }
    // A relative timeout of a second or more must carry whole seconds: the
    // kernel refuses nanoseconds beyond 999,999,999, and the loop would spin.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec wait{static_cast<time_t>(whole.count()),
                        static_cast<long>((left - whole).count())};
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&wakes_), FUTEX_WAIT_PRIVATE, seen, &wait,
              nullptr, 0);
  }
  waiters_.fetch_sub(1);
  return woke;
}

bool ManualTickSource::start(unsigned period_ms, Callback tick) {
  if (running() || period_ms == 0 || !tick) {
    return false;
  }
  tick_ = std::move(tick);
  running_.store(true, std::memory_order_release);
  return true;
}

void ManualTickSource::stop() { running_.store(false, std::memory_order_release); }

void ManualTickSource::advance(unsigned ticks) {
  for (unsigned i = 0; i < ticks && running(); ++i) {
    tick_();
  }
}

void TickSleeper::sleepMs(unsigned ms) {
  for (unsigned slept = 0; slept < ms; ++slept) {
    if (!timer_.waitForNextTick(kSilentLimitMs)) {
      RealSleeper().sleepMs(ms - slept);
      return;
    }
  }
}

void RealSleeper::sleepMs(unsigned ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

NonSleepingSleeper::NonSleepingSleeper(std::function<void(unsigned ms)> on_sleep)
    : on_sleep_(std::move(on_sleep)) {}

void NonSleepingSleeper::sleepMs(unsigned ms) {
  if (on_sleep_) {
    on_sleep_(ms);
  }
}

}  // namespace platform
