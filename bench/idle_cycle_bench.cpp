// One idle cycle of the engine (no program, RUN) under the headless host on
// a manual clock, so that nothing sleeps; and a bare SendMessage round trip
// from a worker thread to the host loop. Every cycle sends two messages
// (WM_SIM_INPUT and WM_SIM_OUTPUT), so 2 x round trip / cycle is the share
// of the host messages in a cycle.
#include <benchmark/benchmark.h>

#include "engine_harness.h"
#include "host_round_trip.h"
#include "platform/poll_event_loop.h"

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
  HostRoundTrip<platform::PollEventLoop>(state);
}
BENCHMARK(BM_HostMessageRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
