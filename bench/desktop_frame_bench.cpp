// The desktop program's share of a scan, offscreen, in one run:
//   IdleScanHeadless   one idle RUN scan (no program) under the headless host;
//   IdleScanQtFrame    the same under the Qt main frame with the interface
//                      view open, through the project lifecycle;
//   RoundTripPoll      a bare SendMessage round trip from a worker thread to
//                      a PollEventLoop;
//   RoundTripQt        the same to the Qt event loop.
// Both engines run on a manual clock, so nothing sleeps; each iteration
// waits for 100 scans, so that the loop is entered once per 100 scans as a
// running program's event loop would be. At the end the ratio of the Qt
// frame's scan rate to the headless rate is printed, from the medians under
// --benchmark_repetitions. Every scan sends two host messages (WM_SIM_INPUT
// and WM_SIM_OUTPUT), so 2 x a round trip over the time of a scan is their
// share of an idle scan, under either loop.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

#include "engine_harness.h"
#include "host/simulator_services.h"
#include "host_round_trip.h"
#include "main_frame.h"
#include "median_figures.h"
#include "message_service.h"
#include "platform/multimedia_timer.h"
#include "platform/registry.h"
#include "project/project_lifecycle.h"
#include "qt_event_loop.h"

namespace {

constexpr int kScansPerIteration = 100;

void BM_IdleScanHeadless(benchmark::State& state) {
  engine_test::ManualClockRig rig;
  if (!rig.opened()) {
    state.SkipWithError("cannot open RV30 2416QXA");
    return;
  }
  rig.host().requestRun();
  rig.host().runCycles(10);
  for (auto _ : state) rig.host().runCycles(kScansPerIteration);
  state.SetItemsProcessed(state.iterations() * kScansPerIteration);
  state.counters["scans_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kScansPerIteration), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleScanHeadless)->UseRealTime();

// The query object for the module pictures, as the application gives it.
class QueryServices : public SimulatorServices {
 public:
  explicit QueryServices(IModuleDefSondrik* query) : query_(query) {}
  IModuleDefSondrik* GetSondrik() override { return query_; }

 private:
  IModuleDefSondrik* query_;
};

class NoPrompt : public ProjectPathPrompt {
 public:
  bool promptProjectPath(bool, std::string&) override { return false; }
};

void BM_IdleScanQtFrame(benchmark::State& state) {
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  engine_test::QueryPtr query = engine_test::LoadLayoutQuery();
  QueryServices services(query.get());
  ScopedSimulatorServices scoped_services(services);
  QtEventLoop loop;
  platform::Registry profile;
  CMainFrame frame(loop, profile);
  NoPrompt prompt;
  ProjectLifecycle lifecycle(query.get(), frame, prompt, profile);
  lifecycle.setLinkEnabled(false);
  platform::ManualTickSource* ticks = nullptr;
  platform::NonSleepingSleeper sleeper([&](unsigned ms) { ticks->advance(ms); });
  lifecycle.setEngineFactory([&] {
    auto source = std::make_unique<platform::ManualTickSource>();
    ticks = source.get();
    return std::make_unique<CExecUCode>(std::move(source), sleeper);
  });
  frame.setLifecycle(&lifecycle);
  frame.resize(900, 600);
  frame.show();
  if (!lifecycle.newSimulation("RV30", "2416QXA") || frame.interfaceChild() == nullptr) {
    state.SkipWithError("cannot open RV30 2416QXA");
    return;
  }
  frame.onCommand(32851);  // Run
  const auto scans = [&] { return frame.outputData().scan_count; };
  loop.processUntil([&] { return scans() >= 10; });
  std::uint32_t target = scans();
  for (auto _ : state) {
    target += kScansPerIteration;
    loop.processUntil([&] { return scans() >= target; });
  }
  state.SetItemsProcessed(state.iterations() * kScansPerIteration);
  state.counters["scans_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kScansPerIteration), benchmark::Counter::kIsRate);
  lifecycle.closeProject(false);
}
BENCHMARK(BM_IdleScanQtFrame)->UseRealTime();

void BM_RoundTripPoll(benchmark::State& state) { HostRoundTrip<platform::PollEventLoop>(state); }
BENCHMARK(BM_RoundTripPoll)->UseRealTime();
void BM_RoundTripQt(benchmark::State& state) { HostRoundTrip<QtEventLoop>(state); }
BENCHMARK(BM_RoundTripQt)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Never the user's own settings.
  ::setenv("RV_REGISTRY", "/tmp/rv-desktop-frame-bench-registry.ini", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  MedianFigures figures;
  benchmark::RunSpecifiedBenchmarks(&figures);
  MedianFigures::printRatio("Idle RUN scans per second, Qt frame / headless host (medians)",
                            figures.counter("BM_IdleScanQtFrame", "scans_per_s"),
                            figures.counter("BM_IdleScanHeadless", "scans_per_s"));
  benchmark::Shutdown();
  return 0;
}
