#pragma once

// The console reporter of a benchmark program that prints ratios of its
// benchmarks' figures at the end. Each figure is the median of the
// repetitions under --benchmark_repetitions (the median row, not the mean
// or the coefficient of variation) and the one run's figure without them,
// so that a ratio compares like with like either way.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

class MedianFigures : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_.insert_or_assign(name, run);
      } else {
        single_.insert_or_assign(name, run);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The benchmark's counter, or nullopt when it did not run or lacks it.
  std::optional<double> counter(const std::string& benchmark, const std::string& name) const {
    const Run* run = figureRun(benchmark);
    if (run == nullptr) return std::nullopt;
    const auto it = run->counters.find(name);
    if (it == run->counters.end()) return std::nullopt;
    return it->second.value;
  }

  // The benchmark's time per iteration in seconds (real time under
  // UseRealTime()), or nullopt when it did not run.
  std::optional<double> secondsPerIteration(const std::string& benchmark) const {
    const Run* run = figureRun(benchmark);
    if (run == nullptr) return std::nullopt;
    return run->GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run->time_unit);
  }

  // Prints "what: ratio" on one line when both figures are there.
  static void printRatio(const char* what, std::optional<double> numerator,
                         std::optional<double> denominator) {
    if (numerator && denominator && *denominator > 0) {
      std::printf("%s: %.2f\n", what, *numerator / *denominator);
    }
  }

 private:
  const Run* figureRun(const std::string& benchmark) const {
    if (const auto it = medians_.find(benchmark); it != medians_.end()) return &it->second;
    if (const auto it = single_.find(benchmark); it != single_.end()) return &it->second;
    return nullptr;
  }

  std::map<std::string, Run> medians_;
  std::map<std::string, Run> single_;
};
