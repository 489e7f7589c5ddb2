// How steady the scan time stays on a busy machine: the headless host with
// an RV30 in RUN, an empty program and the real 1 ms clock, beside one busy
// loop per processor, for 30 s (RV_SCAN_SECONDS says otherwise; half a
// second when RV_BENCH_BRIEF is set, as CI runs every benchmark once).
//
// Run twice: with the clock's thread, the worker and the host's loop at
// the priority they are created with (a scheduler that refuses everything,
// as a system without the privilege does), and with the priorities the
// engine and a host's main thread ask the system for. Reported for each: the median, 99th percentile and maximum
// of the scan times the engine measured (SD30, in ms), the same of the
// host's time from one cycle's end to the next (in us), the same of the
// lateness of a bare thread's 1 ms wake-ups (the floor, measured first for
// a third of the time), what each thread was granted, and the machine's
// load average when the run began.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "fake_scheduler.h"
#include "headless_host.h"
#include "platform/poll_event_loop.h"
#include "platform/thread_priority.h"

namespace {

using Clock = std::chrono::steady_clock;

bool brief() { return std::getenv("RV_BENCH_BRIEF") != nullptr; }

std::chrono::milliseconds measuredSpan() {
  if (brief()) {
    return std::chrono::milliseconds(500);
  }
  const char* text = std::getenv("RV_SCAN_SECONDS");
  const long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 30);
}

std::string loadAverage() {
  std::string one_minute;
  std::ifstream("/proc/loadavg") >> one_minute;
  return one_minute;
}

// One thread per processor that never sleeps, at the priority of the
// thread that starts them.
class BusyLoops {
 public:
  explicit BusyLoops(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        std::uint64_t spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
          benchmark::DoNotOptimize(++spins);
        }
      });
    }
  }
  ~BusyLoops() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }
  unsigned count() const { return static_cast<unsigned>(threads_.size()); }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// The floor: a bare thread at the clock's priority (as far as `scheduler`
// grants it) that sleeps to 1 ms deadlines beside the same busy loops and
// does nothing else. How late it wakes, in us, is the least that any
// thread of the simulation can expect on this machine; a scan waits for
// several such wake-ups.
std::vector<std::int64_t> lateWakeUps(std::chrono::milliseconds span,
                                      platform::ThreadScheduler& scheduler) {
  std::vector<std::int64_t> late;
  late.reserve(static_cast<std::size_t>(span.count()) + 1);
  std::thread([&] {
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    platform::raiseThreadPriority(CExecUCode::kClockPriority, scheduler);
    const auto end = Clock::now() + span;
    auto deadline = Clock::now();
    while (deadline < end) {
      deadline += std::chrono::milliseconds(1);
      const auto since_epoch = deadline.time_since_epoch();
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
      const timespec until{static_cast<time_t>(seconds.count()),
                           static_cast<long>((since_epoch - seconds).count())};
      ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
      const auto woke = Clock::now();
      late.push_back(
          std::chrono::duration_cast<std::chrono::microseconds>(woke - deadline).count());
      // A thread held up starts again from now, as the clock does once it
      // has caught up.
      deadline = std::max(deadline, woke - std::chrono::milliseconds(1));
    }
  }).join();
  return late;
}

// Median, 99th percentile and maximum, as counters named after `what`.
template <typename T>
void reportSpread(benchmark::State& state, const std::string& what, std::vector<T> values) {
  if (values.empty()) {
    return;
  }
  std::sort(values.begin(), values.end());
  const auto at = [&](double share) {
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return static_cast<double>(values[std::clamp<std::size_t>(rank, 1, values.size()) - 1]);
  };
  state.counters[what + "_p50"] = at(0.5);
  state.counters[what + "_p99"] = at(0.99);
  state.counters[what + "_max"] = static_cast<double>(values.back());
}

// Arg 0: the threads as they are created; 1: the priorities the engine asks
// the system for, and the host's loop as a program's main thread asks.
void BM_EmptyScanBesideBusyLoops(benchmark::State& state) {
  const bool raised = state.range(0) == 1;
  engine_test::QueryPtr query = engine_test::LoadLayoutQuery();
  if (!query) {
    state.SkipWithError("cannot load the layout library");
    return;
  }
  FakeScheduler refusing(FakeScheduler::Answer::Refuse);
  platform::ThreadScheduler& scheduler = raised ? platform::systemScheduler() : refusing;
  for (auto _ : state) {
    const std::string load = loadAverage();
    BusyLoops busy(std::thread::hardware_concurrency());
    reportSpread(state, "floor_us", lateWakeUps(measuredSpan() / 3, scheduler));

    // This thread serves the host's loop, as a program's main thread does.
    const platform::ThreadPriority loop_priority =
        platform::raiseThreadPriority(CExecUCode::kHostLoopPriority, scheduler);
    platform::PollEventLoop loop;
    HeadlessHost host(loop, *query);
    if (!host.open("RV30", "2416QXA", std::make_unique<CExecUCode>(scheduler))) {
      state.SkipWithError("cannot open RV30 2416QXA");
      return;
    }
    const CExecUCode& engine = *host.engine();
    host.requestRun();
    // Into RUN and settled beside the busy loops before measuring.
    host.runCycles(brief() ? 20 : 200);
    std::vector<std::uint32_t> scan_ms;
    std::vector<std::int64_t> cycle_us;
    scan_ms.reserve(64 * 1024);
    cycle_us.reserve(64 * 1024);
    auto last_end = Clock::now();
    host.setOutputObserver([&](const stOutputData& out) {
      const auto now = Clock::now();
      scan_ms.push_back(out.scan_ms);
      cycle_us.push_back(
          std::chrono::duration_cast<std::chrono::microseconds>(now - last_end).count());
      last_end = now;
    });
    last_end = Clock::now();
    loop.processUntil([] { return false; }, measuredSpan());
    host.setOutputObserver(nullptr);
    const platform::ThreadPriority clock = engine.ClockPriority();
    const platform::ThreadPriority worker = engine.WorkerPriority();
    host.close();

    reportSpread(state, "scan_ms", scan_ms);
    reportSpread(state, "cycle_us", cycle_us);
    state.counters["scans"] = static_cast<double>(scan_ms.size());
    state.counters["busy_loops"] = busy.count();
    // Back to normal for the next run (a refusal left it there anyway).
    scheduler.setNice(0);
    state.SetLabel("clock " + clock.describe() + ", worker " + worker.describe() + ", loop " +
                   loop_priority.describe() + ", load " + load);
  }
}
BENCHMARK(BM_EmptyScanBesideBusyLoops)
    ->ArgName("raised")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
