// What an idle simulation costs the machine: the headless host with an RV30
// in RUN, an empty program and the link listening, on the real 1 ms clock,
// for a stretch of wall time (10 s unless RV_IDLE_SECONDS says otherwise, 1 s
// in a brief run with RV_BENCH_BRIEF=1).
//
// Before the simulation the same stretch is spent in a bare loop of 1 ms
// clock_nanosleep calls: the floor that any 1 ms cycle pays on this machine
// for waking once a millisecond. Both are measured with the scheduler's own
// run time of each thread (/proc/self/task/*/schedstat), so that the ratio
// compares like with like.
//
// Reported: CPU seconds per wall second of the whole simulation and of each
// of its threads (the host loop, the 1 ms clock, the worker), CPU
// microseconds per scan, context switches per scan, the floor and the
// simulation's cost in floors.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "engine_harness.h"
#include "headless_host.h"
#include "platform/poll_event_loop.h"
#include "scoped_registry.h"

namespace {

using Clock = std::chrono::steady_clock;

// A brief run (RV_BENCH_BRIEF=1, as CI runs every benchmark) measures one
// second each: enough to run the benchmark through, not to trust its
// figures.
std::chrono::seconds measuredSpan() {
  const char* text = std::getenv("RV_IDLE_SECONDS");
  const long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  if (seconds > 0) return std::chrono::seconds(seconds);
  const char* brief = std::getenv("RV_BENCH_BRIEF");
  return std::chrono::seconds(brief != nullptr && std::string(brief) == "1" ? 1 : 10);
}

// Run time in seconds of every thread of this process, by thread name. The
// simulation names its threads "rv-clock" and "rv-worker"; the host loop
// runs on the benchmark's own thread.
std::map<std::string, double> threadCpuSeconds() {
  std::map<std::string, double> seconds;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) {
    return seconds;
  }
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    const std::string folder = std::string("/proc/self/task/") + entry->d_name;
    std::string name;
    std::uint64_t run_ns = 0;
    std::ifstream(folder + "/comm") >> name;
    std::ifstream(folder + "/schedstat") >> run_ns;
    seconds[name] += static_cast<double>(run_ns) / 1e9;
  }
  closedir(tasks);
  return seconds;
}

double sum(const std::map<std::string, double>& by_thread) {
  double total = 0;
  for (const auto& [name, cpu] : by_thread) {
    total += cpu;
  }
  return total;
}

// Context switches of the whole process, and of those the ones the
// scheduler forced.
struct Switches {
  std::uint64_t all = 0;
  std::uint64_t forced = 0;

  static Switches now() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<std::uint64_t>(usage.ru_nvcsw + usage.ru_nivcsw),
            static_cast<std::uint64_t>(usage.ru_nivcsw)};
  }
};

// The floor: one thread that sleeps 1 ms at a time, as the worker does once
// per cycle, and does nothing else. CPU seconds per wall second.
double bareMillisecondSleeps() {
  double cpu = 0;
  double wall = 0;
  std::thread sleeper([&] {
    const auto start = Clock::now();
    const auto end = start + measuredSpan();
    timespec cpu_before{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_before);
    const timespec one_ms{0, 1'000'000};
    while (Clock::now() < end) {
      clock_nanosleep(CLOCK_MONOTONIC, 0, &one_ms, nullptr);
    }
    timespec cpu_after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_after);
    wall = std::chrono::duration<double>(Clock::now() - start).count();
    cpu = static_cast<double>(cpu_after.tv_sec - cpu_before.tv_sec) +
          static_cast<double>(cpu_after.tv_nsec - cpu_before.tv_nsec) / 1e9;
  });
  sleeper.join();
  return cpu / wall;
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
  for (auto _ : state) {
    const double floor = bareMillisecondSleeps();

    HeadlessHost host(loop, *query);
    host.setLinkEnabled(true);
    if (!host.open("RV30", "2416QXA")) {
      state.SkipWithError("cannot open RV30 2416QXA");
      return;
    }
    host.requestRun();
    // Into RUN and settled before the measurement starts.
    host.runCycles(200);

    const auto cpu_before = threadCpuSeconds();
    const Switches switches_before = Switches::now();
    const std::uint64_t first_cycle = host.cycles();
    const auto start = Clock::now();
    loop.processUntil([] { return false; }, measuredSpan());
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const Switches switches_after = Switches::now();
    auto cpu = threadCpuSeconds();
    const auto cycles = static_cast<double>(host.cycles() - first_cycle);
    host.close();

    for (auto& [name, seconds] : cpu) {
      const auto before = cpu_before.find(name);
      seconds -= before != cpu_before.end() ? before->second : 0.0;
    }
    const double total = sum(cpu) / wall;
    state.counters["cpu_per_wall"] = total;
    state.counters["clock_thread"] = cpu["rv-clock"] / wall;
    state.counters["worker_thread"] = cpu["rv-worker"] / wall;
    state.counters["host_thread"] = total - (cpu["rv-clock"] + cpu["rv-worker"]) / wall;
    state.counters["cycles_per_s"] = cycles / wall;
    state.counters["cpu_us_per_cycle"] = cycles > 0 ? sum(cpu) * 1e6 / cycles : 0.0;
    state.counters["switches_per_cycle"] =
        static_cast<double>(switches_after.all - switches_before.all) / cycles;
    state.counters["forced_per_cycle"] =
        static_cast<double>(switches_after.forced - switches_before.forced) / cycles;
    state.counters["floor_cpu_per_wall"] = floor;
    state.counters["times_floor"] = total / floor;
  }
}
BENCHMARK(BM_IdleSimulation)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
