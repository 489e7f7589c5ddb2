// One idle cycle of the engine (no program, RUN) under the headless host on
// a manual clock, so that nothing sleeps; and a bare SendMessage round trip
// from a worker thread to the host loop. Every cycle sends two messages
// (WM_SIM_INPUT and WM_SIM_OUTPUT), so 2 x round trip / cycle is the share
// of the host messages in a cycle.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "engine_harness.h"
#include "platform/poll_event_loop.h"
#include "platform/window.h"

namespace {

void BM_IdleCycle(benchmark::State& state) {
  engine_test::ManualClockRig rig;
  if (!rig.opened()) {
    state.SkipWithError("cannot open RV30 2416QXA");
    return;
  }
  rig.host().requestRun();
  rig.host().runCycles(10);
  for (auto _ : state) {
    rig.host().runCycles(1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleCycle)->UseRealTime();

void BM_HostMessageRoundTrip(benchmark::State& state) {
  platform::PollEventLoop loop;
  std::uint64_t handled = 0;
  platform::Window window(loop, [&](unsigned, platform::WPARAM, platform::LPARAM) {
    ++handled;
    return platform::LRESULT{0};
  });
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      window.SendMessage(WM_USER);
    }
    finished = true;
    loop.wakeUp();
  });
  std::uint64_t target = 0;
  for (auto _ : state) {
    ++target;
    loop.processUntil([&] { return handled >= target; });
  }
  stop = true;
  loop.processUntil([&] { return finished.load(); });
  worker.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostMessageRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
