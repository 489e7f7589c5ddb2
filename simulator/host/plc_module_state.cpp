/*
 * Keeps one module's point arrays and copies them into and out of its stretch of the engine's
 * images. Each copy is clipped at the image's end, and a module whose offset is negative or past
 * the image copies nothing.
 */
#include "host/plc_module_state.h"

#include <algorithm>

void PlcModuleState::SetPointCounts(int input_count, int output_count) {
  // A negative count gives an empty array.
  inputs.assign(static_cast<std::size_t>(std::max(0, input_count)), 0);
  outputs.assign(static_cast<std::size_t>(std::max(0, output_count)), 0);
}

void PlcModuleState::copyInputsTo(stInputData& in) const {
  if (in_offset < 0) return;
  const std::size_t first = static_cast<std::size_t>(in_offset);
  if (first >= in.x.size()) return;
  const std::size_t n = std::min(inputs.size(), in.x.size() - first);
  std::copy_n(inputs.begin(), n, in.x.begin() + static_cast<std::ptrdiff_t>(first));
}

bool PlcModuleState::copyOutputsFrom(const stOutputData& out) {
  if (out_offset < 0) return false;
  const std::size_t first = static_cast<std::size_t>(out_offset);
  if (first >= out.y.size()) return false;
  const std::size_t n = std::min(outputs.size(), out.y.size() - first);
  const auto source = out.y.begin() + static_cast<std::ptrdiff_t>(first);
  // The outputs are compared before they are copied, so an unchanged scan returns false and its
  // slot is not reported.
  if (std::equal(source, source + static_cast<std::ptrdiff_t>(n), outputs.begin())) return false;
  std::copy_n(source, n, outputs.begin());
  return true;
}

std::string PlcModuleState::label() const {
  // Without "_V2", find gives npos and substr keeps the whole series.
  const std::size_t cut = series.find("_V2");
  return series.substr(0, cut) + "-" + name;
}
