#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarvex/host_records.h"

// What every module of the controller picture keeps whether or not it has
// windows: its series and type name, its point states and its place in the
// engine's input and output images.
class PlcModuleState {
 public:
  PlcModuleState(std::string series, std::string name)
      : series(std::move(series)), name(std::move(name)) {}

  // Sizes the point arrays and clears every point.
  void SetPointCounts(int input_count, int output_count);
  int inputCount() const { return static_cast<int>(inputs.size()); }
  int outputCount() const { return static_cast<int>(outputs.size()); }

  // The module's inputs into the input image, as far as the image reaches.
  void copyInputsTo(stInputData& in) const;
  // The module's outputs from the output image, as far as it reaches; true
  // when an output changed.
  bool copyOutputsFrom(const stOutputData& out);

  // "RV50-2416QXA": the series before any "_V2", a hyphen and the type name.
  std::string label() const;

  std::string series;
  std::string name;
  std::vector<std::uint8_t> inputs;   // 0 off, 1 on
  std::vector<std::uint8_t> outputs;  // 0 off, else on
  int in_offset = 0;                  // first byte in stInputData::x
  int out_offset = 0;                 // first byte in stOutputData::y
};
