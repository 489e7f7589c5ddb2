#include "power_budget.h"

#include <cstdlib>

namespace power_budget {
namespace {

// One segment: the capacities that feed it and the load behind it so far.
// Sums are 64-bit so that no figure from the document can overflow them.
struct Segment {
  std::array<std::int64_t, kQuantities> capacity{};
  std::array<std::int64_t, kQuantities> used{};
};

Segment segment_fed_by_main(const Supply& main) {
  Segment segment;
  segment.capacity = {main.gnd5v, main.gnd24v, main.com24v, main.power};
  return segment;
}

Segment segment_fed_by_power_module(const Supply& module) {
  Segment segment;
  segment.capacity = {std::llabs(module.gnd5v), std::llabs(module.gnd24v),
                      std::llabs(module.com24v), 0};
  return segment;
}

}  // namespace

Verdicts compute(const Supply& main, std::span<const std::optional<Supply>> rows) {
  std::array<bool, kQuantities> exceeded{};
  Segment segment = segment_fed_by_main(main);

  for (const std::optional<Supply>& row : rows) {
    if (!row) continue;
    if (row->gnd5v < 0) {
      segment = segment_fed_by_power_module(*row);
      continue;
    }
    const std::array<std::int64_t, kQuantities> load = {
        row->gnd5v, row->gnd24v, row->com24v, power_of(row->gnd5v, row->gnd24v)};
    for (std::size_t q = 0; q < kQuantities; ++q) {
      segment.used[q] += load[q];
      if (segment.capacity[q] != 0 && segment.used[q] > segment.capacity[q]) exceeded[q] = true;
    }
  }

  Verdicts verdicts{};
  for (std::size_t q = 0; q < kQuantities; ++q) {
    verdicts[q] = exceeded[q] ? Verdict::kExceeded : Verdict::kWithin;
  }
  return verdicts;
}

}  // namespace power_budget
