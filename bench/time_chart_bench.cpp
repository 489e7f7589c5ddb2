// The time chart's cost per scan: one sample of each of 64 elements taken
// into the buffers and the request list renewed for the next scan, as the
// main frame does in every WM_SIM_OUTPUT while sampling. Redraws are due
// once per `scale` samples; the benchmark counts them.
#include <benchmark/benchmark.h>

#include <vector>

#include "time_chart/time_chart_model.h"

namespace {

void BM_SampleScan(benchmark::State& state) {
  TimeChartModel model;
  for (std::uint32_t n = 0; n < TimeChartModel::kMaxElements; ++n) model.add(0x40000 | n);
  model.setScale(static_cast<int>(state.range(0)));
  model.setSampling(true);
  std::vector<SampleRecord> storage;
  std::vector<SampleRecord*> list;
  model.rebuildRequestList(list, storage);
  std::uint32_t scan = 0;
  std::int64_t redraws = 0;
  for (auto _ : state) {
    for (SampleRecord& record : storage) record.value = (scan + record.code) & 1;
    redraws += model.takeSamples(list) ? 1 : 0;
    model.rebuildRequestList(list, storage);
    ++scan;
  }
  state.counters["redraws_per_scan"] =
      benchmark::Counter(static_cast<double>(redraws) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SampleScan)->Arg(1)->Arg(5)->Arg(40);

}  // namespace

BENCHMARK_MAIN();
