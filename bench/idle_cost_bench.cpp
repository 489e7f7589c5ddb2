// What an idle simulation costs the machine: the headless host with an RV30
// in RUN, an empty program and the link listening, on the real 1 ms clock,
// for a stretch of wall time (10 s unless RV_IDLE_SECONDS says otherwise).
// Reported: CPU seconds per wall second of the whole process (host loop,
// worker and timer threads) and context switches per scan, beside the same
// figures for a bare loop of 1 ms clock_nanosleep calls, the floor any
// 1 ms cycle pays on this machine.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "engine_harness.h"
#include "headless_host.h"
#include "platform/poll_event_loop.h"
#include "scoped_registry.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::seconds measuredSpan() {
  const char* text = std::getenv("RV_IDLE_SECONDS");
  const long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 10);
}

// CPU time and context switches of the whole process, or of the calling
// thread alone.
struct Usage {
  double cpu_seconds = 0;
  std::uint64_t switches = 0;
  std::uint64_t involuntary = 0;  // of the switches, those the scheduler forced

  static Usage now(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime),
            static_cast<std::uint64_t>(usage.ru_nvcsw + usage.ru_nivcsw),
            static_cast<std::uint64_t>(usage.ru_nivcsw)};
  }
};

void report(benchmark::State& state, const Usage& before, const Usage& after, double wall,
            std::uint64_t cycles) {
  const double cpu = after.cpu_seconds - before.cpu_seconds;
  const double switches = static_cast<double>(after.switches - before.switches);
  state.counters["cpu_per_wall"] = cpu / wall;
  state.counters["switches_per_s"] = switches / wall;
  state.counters["cycles_per_s"] = static_cast<double>(cycles) / wall;
  state.counters["switches_per_cycle"] = cycles != 0 ? switches / static_cast<double>(cycles) : 0;
  state.counters["forced_per_cycle"] =
      cycles != 0 ? static_cast<double>(after.involuntary - before.involuntary) /
                        static_cast<double>(cycles)
                  : 0;
}

void BM_IdleSimulation(benchmark::State& state) {
  ScopedRegistry registry;
  registry.setPort(0);
  platform::PollEventLoop loop;
  engine_test::QueryPtr query = engine_test::LoadLayoutQuery();
  if (!query) {
    state.SkipWithError("cannot load the layout library");
    return;
  }
  HeadlessHost host(loop, *query);
  host.setLinkEnabled(true);
  if (!host.open("RV30", "2416QXA")) {
    state.SkipWithError("cannot open RV30 2416QXA");
    return;
  }
  host.requestRun();
  // Into RUN and settled before the measurement starts.
  host.runCycles(200);
  for (auto _ : state) {
    const Usage before = Usage::now(RUSAGE_SELF);
    const std::uint64_t first_cycle = host.cycles();
    const auto start = Clock::now();
    loop.processUntil([] { return false; }, measuredSpan());
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const Usage after = Usage::now(RUSAGE_SELF);
    report(state, before, after, wall, host.cycles() - first_cycle);
  }
  host.close();
}
BENCHMARK(BM_IdleSimulation)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The floor: one thread that sleeps 1 ms at a time, as the worker does once
// per cycle, and does nothing else.
void BM_BareMillisecondSleeps(benchmark::State& state) {
  for (auto _ : state) {
    std::uint64_t wakes = 0;
    Usage before;
    Usage after;
    double wall = 0;
    std::thread sleeper([&] {
      before = Usage::now(RUSAGE_THREAD);
      const auto start = Clock::now();
      const auto end = start + measuredSpan();
      const timespec one_ms{0, 1'000'000};
      while (Clock::now() < end) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &one_ms, nullptr);
        ++wakes;
      }
      wall = std::chrono::duration<double>(Clock::now() - start).count();
      after = Usage::now(RUSAGE_THREAD);
    });
    sleeper.join();
    report(state, before, after, wall, wakes);
  }
}
BENCHMARK(BM_BareMillisecondSleeps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
