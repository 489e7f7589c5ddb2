#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The hand-over between the 1 ms tick and the worker for the four 1 ms
// timers T252-T255.
//
// Both threads act on these timers: the tick advances them every
// millisecond while the worker may be executing their instructions, and an
// instruction may reset a timer at any moment. If the tick wrote the
// timer's value and contact itself, a tick that read the value just before
// a reset would write the old value plus one just after it, undoing the
// reset; and every contact and value read of the program would race with
// the tick. So the tick writes nothing but one word per timer: a running
// mark, set only by the worker, and the count of ticks seen while it was
// set. Value, contact and control table stay with the worker, which brings
// the counted ticks in (the rule of one tick, applied that many times)
// before every change it makes to the timer, at the start of every scan and
// in every task pass.
//
// Why a reset is never undone: the tick counts with a compare-and-swap that
// also checks the running mark, so no tick is counted for a timer whose
// mark is clear. A worker change first takes the count (leaving the mark),
// then applies those ticks to the timer as it was, then makes its change,
// then hands the mark back: still running, the ticks counted meanwhile stay
// for the next look, as they came after the change; stopped, the word is
// cleared and they are dropped, as they came after the stop. Every tick
// thus acts on exactly one state of the timer, before or after the change,
// never on a state the change has already replaced.
class MsTimerTicks {
 public:
  static constexpr unsigned kTimers = 4;

  // Timer thread: one tick for every running timer.
  void tick() {
    for (std::atomic<std::uint32_t>& word : words_) {
      std::uint32_t w = word.load(std::memory_order_relaxed);
      // A full count stays full instead of carrying into the mark; the
      // worker takes the count long before.
      while ((w & kRunning) != 0 && (w & kCount) != kCount &&
             !word.compare_exchange_weak(w, w + 1, std::memory_order_relaxed)) {
      }
    }
  }

  // Worker: the ticks counted for timer k since the last take; the running
  // mark stays as it is.
  std::uint32_t take(unsigned k) {
    return words_[k].fetch_and(kRunning, std::memory_order_relaxed) & kCount;
  }

  // Worker: after a change, whether the tick is to count for timer k.
  void hand_back(unsigned k, bool running) {
    if (running) {
      words_[k].fetch_or(kRunning, std::memory_order_relaxed);
    } else {
      words_[k].store(0, std::memory_order_relaxed);
    }
  }

 private:
  static constexpr std::uint32_t kRunning = 1u << 31;
  static constexpr std::uint32_t kCount = kRunning - 1;

  std::array<std::atomic<std::uint32_t>, kTimers> words_{};
};
