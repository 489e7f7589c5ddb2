#include "platform/multimedia_timer.h"

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::int64_t elapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

TEST(MultimediaTimerTest, TicksFollowElapsedTimeAndStopEndsThem) {
  MultimediaTimer timer;
  std::atomic<std::int64_t> ticks{0};
  const auto start = Clock::now();
  ASSERT_TRUE(timer.start(1, [&] { ticks.fetch_add(1, std::memory_order_relaxed); }));
  std::this_thread::sleep_for(300ms);
  const std::int64_t before_stop = elapsedMs(start);
  timer.stop();
  const std::int64_t after_stop = elapsedMs(start);

  // One tick per elapsed millisecond; a busy machine delays ticks but the
  // timer catches up, so only the last few before stop() may be missing.
  const std::int64_t counted = ticks.load() + static_cast<std::int64_t>(timer.droppedTicks());
  EXPECT_LE(counted, after_stop);
  EXPECT_GE(counted, before_stop * 7 / 10);

  const std::int64_t at_stop = ticks.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks.load(), at_stop);
}

TEST(MultimediaTimerTest, AHeldUpThreadDeliversLateTicksAndDropsTheOldest) {
  MultimediaTimer timer;
  constexpr auto kHold = 130ms;  // longer than kMaxBehind periods of 1 ms
  constexpr std::int64_t kCatchUp = MultimediaTimer::kMaxBehind;
  std::atomic<std::int64_t> ticks{0};
  ASSERT_TRUE(timer.start(1, [&] {
    if (ticks.fetch_add(1) == 0) {
      std::this_thread::sleep_for(kHold);
    }
  }));
  const auto start = Clock::now();
  while (ticks.load() <= kCatchUp && Clock::now() - start < 5s) {
    std::this_thread::sleep_for(5ms);
  }
  timer.stop();

  ASSERT_GT(ticks.load(), kCatchUp);
  // When the first tick returns at least 129 deadlines have passed: the
  // newest 100 are delivered, nearly all of them a period or more late.
  EXPECT_GE(timer.droppedTicks(), 29u);
  EXPECT_GE(timer.lateTicks(), 90u);
}

TEST(MultimediaTimerTest, StartsOnlyWhenStoppedAndWithAUsablePeriod) {
  MultimediaTimer timer;
  EXPECT_FALSE(timer.start(0, [] {}));
  EXPECT_FALSE(timer.start(1, {}));
  ASSERT_TRUE(timer.start(1, [] {}));
  EXPECT_FALSE(timer.start(1, [] {}));
  timer.stop();
  EXPECT_TRUE(timer.start(1, [] {}));
  timer.stop();
  timer.stop();  // a second stop is harmless
}

TEST(MultimediaTimerTest, ATickMayStopItsOwnTimer) {
  MultimediaTimer timer;
  std::atomic<int> ticks{0};
  ASSERT_TRUE(timer.start(1, [&] {
    timer.stop();
    ++ticks;
  }));
  const auto start = Clock::now();
  while (ticks.load() == 0 && Clock::now() - start < 5s) {
    std::this_thread::sleep_for(1ms);
  }
  timer.stop();
  EXPECT_EQ(ticks.load(), 1);
}

TEST(ManualTickSourceTest, TicksOnlyWhileStartedOnTheCallersThread) {
  ManualTickSource source;
  std::vector<std::thread::id> ticks;
  const auto record = [&] { ticks.push_back(std::this_thread::get_id()); };

  source.advance(3);
  EXPECT_TRUE(ticks.empty());

  ASSERT_TRUE(source.start(1, record));
  EXPECT_TRUE(source.running());
  EXPECT_FALSE(source.start(1, record));
  source.advance(5);
  EXPECT_EQ(ticks, std::vector<std::thread::id>(5, std::this_thread::get_id()));

  source.stop();
  EXPECT_FALSE(source.running());
  source.advance(2);
  EXPECT_EQ(ticks.size(), 5u);
}

TEST(ManualTickSourceTest, ATickThatStopsTheSourceEndsTheAdvance) {
  ManualTickSource source;
  int ticks = 0;
  ASSERT_TRUE(source.start(1, [&] {
    if (++ticks == 2) {
      source.stop();
    }
  }));
  source.advance(10);
  EXPECT_EQ(ticks, 2);
}

TEST(SleeperTest, NonSleepingSleeperReportsTheTimeAskedFor) {
  std::vector<unsigned> asked;
  NonSleepingSleeper sleeper([&](unsigned ms) { asked.push_back(ms); });
  sleeper.sleepMs(1);
  sleeper.sleepMs(1000);
  EXPECT_EQ(asked, (std::vector<unsigned>{1, 1000}));
  NonSleepingSleeper{}.sleepMs(1000);  // no hook: returns at once
}

TEST(SleeperTest, RealSleeperSleepsAtLeastTheTimeAskedFor) {
  RealSleeper sleeper;
  const auto start = Clock::now();
  sleeper.sleepMs(2);
  EXPECT_GE(Clock::now() - start, 2ms);
}

// Each slept millisecond ends after a wake of the timer's thread, whose
// ticks have then been delivered.
TEST(SleeperTest, TickSleeperWakesAfterTheTimersTicks) {
  MultimediaTimer timer;
  std::atomic<std::int64_t> ticks{0};
  ASSERT_TRUE(timer.start(1, [&] { ticks.fetch_add(1); }));
  TickSleeper sleeper(timer);
  for (int round = 0; round < 20; ++round) {
    const std::int64_t before = ticks.load();
    sleeper.sleepMs(3);
    EXPECT_GE(ticks.load(), before + 3) << "round " << round;
  }
  timer.stop();
}

// Without a running timer the sleeper sleeps for real, never hanging.
TEST(SleeperTest, TickSleeperSleepsOnItsOwnWhenTheTimerStops) {
  MultimediaTimer timer;
  TickSleeper sleeper(timer);
  auto start = Clock::now();
  sleeper.sleepMs(3);  // never started
  EXPECT_GE(Clock::now() - start, 3ms);

  ASSERT_TRUE(timer.start(1, [] {}));
  timer.stop();
  start = Clock::now();
  sleeper.sleepMs(3);
  EXPECT_GE(Clock::now() - start, 3ms);
}

// The state of a thread of this process as the kernel shows it: 'S' while
// it sleeps in a system call.
char threadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : '?';
}

// A thread waiting for the next tick of a timer whose thread is held up in
// a tick is let go when the timer stops, long before its limit, and told
// that no tick came.
TEST(MultimediaTimerTest, StoppingTheTimerReleasesAThreadWaitingForItsTick) {
  constexpr unsigned kLimitMs = 10'000;
  MultimediaTimer timer;
  // The first tick holds the timer's thread until it is let go, at the
  // latest when the test ends, so that the timer can always be joined.
  struct HeldTick {
    std::mutex mutex;
    std::condition_variable changed;
    bool ticking = false;
    bool released = false;
    void release() {
      {
        std::lock_guard lock(mutex);
        released = true;
      }
      changed.notify_all();
    }
    ~HeldTick() { release(); }
  } held;
  ASSERT_TRUE(timer.start(1, [&] {
    std::unique_lock lock(held.mutex);
    held.ticking = true;
    held.changed.notify_all();
    held.changed.wait(lock, [&] { return held.released; });
  }));
  {
    std::unique_lock lock(held.mutex);
    ASSERT_TRUE(held.changed.wait_for(lock, 5s, [&] { return held.ticking; }));
  }

  std::atomic<pid_t> waiter_tid{0};
  std::atomic<bool> woke{true};
  Clock::time_point returned;
  std::thread waiter([&] {
    waiter_tid = ::gettid();
    woke = timer.waitForNextTick(kLimitMs);
    returned = Clock::now();
  });
  // Stopping before the waiter sleeps would show nothing: it would then
  // return at once because the timer no longer runs.
  const auto asleep_by = Clock::now() + 5s;
  while ((waiter_tid == 0 || threadState(waiter_tid) != 'S') && Clock::now() < asleep_by) {
    std::this_thread::yield();
  }
  EXPECT_EQ(threadState(waiter_tid), 'S') << "the waiter never went to sleep";

  const auto stopped = Clock::now();
  // stop() joins the timer's thread, which waits for the tick to be let go.
  std::thread stopper([&] { timer.stop(); });
  waiter.join();
  held.release();
  stopper.join();

  EXPECT_FALSE(woke.load());
  EXPECT_LT(returned - stopped, std::chrono::milliseconds(kLimitMs / 2));
}

}  // namespace
}  // namespace platform
