/*
 * Places the main module and the extension modules in the engine's input and output images, and
 * moves their points through the exchange records each scan. setModules() first gives every module
 * its offsets and then measures how far the images reach. copyInputs() clears the input image
 * before each module writes its own part. copyOutputs() lets each module take its part and reports
 * by slot the modules whose outputs changed.
 */
#include "module_rack.h"

#include <algorithm>

namespace {

// Input count * 256 + output count, cut to 16 bits.
std::uint32_t ioSize(int inputs, int outputs) {
  // Example: 24 inputs and 16 outputs give 24 * 256 + 16 = 6160; a sum past 65535 loses its high
  // bits.
  return (static_cast<std::uint32_t>(inputs) * 256 + static_cast<std::uint32_t>(outputs)) & 0xFFFF;
}

// Example: 14 points round to 16, 16 stay 16, and 0 stays 0.
int roundUpToEight(int count) { return (count + 7) / 8 * 8; }

}  // namespace

void ModuleRack::setModules(MainModuleState* main, std::vector<ExtendModuleState*> extensions) {
  main_ = main;
  extensions_ = std::move(extensions);
  // Measuring reads the offsets just assigned, so it must come second.
  assignIoOffsets();
  measureImages();
}

void ModuleRack::assignIoOffsets() {
  // Without a main module the extensions keep whatever offsets they had before.
  if (main_ == nullptr) return;
  main_->in_offset = 0;
  main_->out_offset = 0;
  // Only the main module's counts are rounded; the extensions follow one another directly. With 14
  // main inputs and extensions of 8 and 4 inputs, the offsets are 16 and 24.
  int in_offset = roundUpToEight(main_->inputCount());
  int out_offset = roundUpToEight(main_->outputCount());
  for (ExtendModuleState* state : extensions_) {
    state->in_offset = in_offset;
    state->out_offset = out_offset;
    in_offset += state->inputCount();
    out_offset += state->outputCount();
  }
}

void ModuleRack::measureImages() {
  input_points_ = 0;
  output_points_ = 0;
  // Each image reaches the largest offset plus count among the modules: offsets 16 and 24 with 8
  // and 4 inputs reach 28.
  const auto reach = [this](const PlcModuleState& state) {
    // A module not placed (offset below 0) copies nothing.
    if (state.in_offset >= 0) {
      input_points_ =
          std::max(input_points_, static_cast<std::size_t>(state.in_offset + state.inputCount()));
    }
    if (state.out_offset >= 0) {
      output_points_ = std::max(output_points_,
                                static_cast<std::size_t>(state.out_offset + state.outputCount()));
    }
  };
  if (main_ != nullptr) reach(*main_);
  for (const ExtendModuleState* state : extensions_) reach(*state);
}

void ModuleRack::copyInputs(stInputData& in, std::uint32_t last_scan_ms) const {
  if (empty()) return;
  std::fill(in.x.begin(), in.x.end(), std::uint8_t{0});
  // Only the main module gets the previous scan time; the extensions copy from their states alone.
  if (main_ != nullptr) main_->CopyInputs(in, last_scan_ms);
  for (const ExtendModuleState* state : extensions_) state->CopyInputs(in);
}

void ModuleRack::copyOutputs(const stOutputData& out) {
  // Slot 0 is the main module and slot i + 1 is extensions_[i]; nothing is reported when no
  // callback is set.
  if (main_ != nullptr && main_->CopyOutputs(out) && outputs_changed_) outputs_changed_(0);
  for (std::size_t i = 0; i < extensions_.size(); ++i) {
    if (extensions_[i]->CopyOutputs(out) && outputs_changed_) outputs_changed_(i + 1);
  }
}

std::uint32_t ModuleRack::mainIoSize() const {
  return main_ != nullptr ? ioSize(main_->inputCount(), main_->outputCount()) : 0;
}

std::uint32_t ModuleRack::extensionIoSize() const {
  int inputs = 0;
  int outputs = 0;
  // The counts are summed before the 16-bit cut. Two extensions of 8 inputs and 8 outputs give 16
  // * 256 + 16 = 4112.
  for (const ExtendModuleState* state : extensions_) {
    inputs += state->inputCount();
    outputs += state->outputCount();
  }
  return ioSize(inputs, outputs);
}
