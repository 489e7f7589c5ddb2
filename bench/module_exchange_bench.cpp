// The controller picture's share of a scan: the main frame copies every
// module's switches into the input record and the output record into every
// module, and each picture whose lamps changed asks for a repaint. Measured
// for the largest controller: an RV50 40/40 with 16 extension modules
// (8 in / 8 out each), with its windows shown and without windows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "extend_module.h"
#include "host/simulator_services.h"
#include "main_module.h"
#include "module_picture.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/dynamic_library.h"

namespace {

constexpr int kExtensionModules = 16;

class BenchServices : public SimulatorServices {
 public:
  IModuleDefSondrik* GetSondrik() override { return query; }
  std::string GetSeries() override { return "RV50"; }
  IModuleDefSondrik* query = nullptr;
};

struct Controller {
  std::unique_ptr<CMainModule> main;
  std::vector<std::unique_ptr<CExtendModule>> extensions;
  stInputData in;
  stOutputData out;

  explicit Controller(QWidget* view) {
    main = std::make_unique<CMainModule>("RV50", "4040QXA");
    main->Load();
    int x = 10;
    if (view != nullptr) {
      main->Create(view, x, 50, 0);
      x += main->totalWidth() + 3;
    }
    int in_offset = (main->state().inputCount() + 7) / 8 * 8;
    int out_offset = (main->state().outputCount() + 7) / 8 * 8;
    for (int i = 0; i < kExtensionModules; ++i) {
      auto module = std::make_unique<CExtendModule>("RV50", "0808QXA");
      module->Load();
      module->state().in_offset = in_offset;
      module->state().out_offset = out_offset;
      in_offset += module->state().inputCount();
      out_offset += module->state().outputCount();
      if (view != nullptr) {
        module->Create(view, x, 50, i + 1);
        x += module->totalWidth() + 3;
      }
      extensions.push_back(std::move(module));
    }
    in.x.assign(static_cast<std::size_t>(in_offset), 0);
    out.y.assign(static_cast<std::size_t>(out_offset), 0);
    out.indicator = 1;
  }

  // One scan's exchange; every module's outputs change, so every picture
  // asks for a repaint.
  void scan(std::uint32_t n) {
    main->CopyInputs(&in, 1);
    for (auto& module : extensions) module->CopyInputs(&in);
    out.y[n % 40] ^= 1;
    for (std::size_t m = 0; m < extensions.size(); ++m) out.y[40 + 8 * m + n % 8] ^= 1;
    main->CopyOutputs(&out);
    for (auto& module : extensions) module->CopyOutputs(&out);
  }
};

BenchServices& services() {
  static BenchServices s = [] {
    BenchServices made;
    const std::string path = platform::programDirectory() + "/libSkelda.so";
    made.query = CSondrikCreater().CreateModuleDefSondrik(path.c_str());
    return made;
  }();
  return s;
}

void BM_ScanExchangeWithPictures(benchmark::State& state) {
  ScopedSimulatorServices scoped(services());
  QWidget view;
  view.resize(4400, 400);
  view.show();
  Controller controller(&view);
  QCoreApplication::processEvents();
  const int paints_before = controller.main->picture()->paintCount();
  std::uint32_t n = 0;
  for (auto _ : state) {
    controller.scan(n++);
    benchmark::DoNotOptimize(controller.in.x.data());
  }
  // However many scans ran, each picture was painted once.
  QCoreApplication::processEvents();
  state.counters["main_paints"] = controller.main->picture()->paintCount() - paints_before;
}
BENCHMARK(BM_ScanExchangeWithPictures);

void BM_ScanExchangeWithoutWindows(benchmark::State& state) {
  ScopedSimulatorServices scoped(services());
  Controller controller(nullptr);
  std::uint32_t n = 0;
  for (auto _ : state) {
    controller.scan(n++);
    benchmark::DoNotOptimize(controller.in.x.data());
  }
}
BENCHMARK(BM_ScanExchangeWithoutWindows);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
