#include "power_budget.h"

#include <cstdlib>

namespace power_budget {
namespace {

// One segment: the capacities that feed it and the load behind it so far.
// Sums are 64-bit so that no figure from the document can overflow them.
struct Segment {
  bool known = false;
  std::array<std::int64_t, kQuantities> capacity{};
  std::array<std::int64_t, kQuantities> used{};
};

Segment segment_fed_by(const std::optional<Supply>& supply) {
  Segment segment;
  if (!supply) return segment;
  segment.known = true;
  segment.capacity = {supply->gnd5v, supply->gnd24v, supply->com24v, supply->power};
  return segment;
}

Segment segment_fed_by_power_module(const Supply& module) {
  Segment segment;
  segment.known = true;
  segment.capacity = {std::llabs(module.gnd5v), std::llabs(module.gnd24v),
                      std::llabs(module.com24v), 0};
  return segment;
}

}  // namespace

Verdicts compute(const std::optional<Supply>& main, std::span<const std::optional<Supply>> rows) {
  std::array<bool, kQuantities> exceeded{};
  std::array<bool, kQuantities> unknown{};
  Segment segment = segment_fed_by(main);
  if (!segment.known) unknown.fill(true);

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
      if (segment.known && segment.capacity[q] != 0 && segment.used[q] > segment.capacity[q]) {
        exceeded[q] = true;
      }
    }
  }

  Verdicts verdicts{};
  for (std::size_t q = 0; q < kQuantities; ++q) {
    verdicts[q] = exceeded[q]  ? Verdict::kExceeded
                  : unknown[q] ? Verdict::kUnknown
                               : Verdict::kWithin;
  }
  return verdicts;
}

}  // namespace power_budget
