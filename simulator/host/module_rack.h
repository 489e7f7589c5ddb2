#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/extend_module_state.h"
#include "host/main_module_state.h"
#include "tarvex/host_records.h"

// The controller's modules as the engine sees them: the main module and the
// row of extension modules, each with its place in the input and output
// images. It copies their points into and out of the exchange records once
// a scan and answers the engine's I/O sizes. The modules belong to whoever
// shows them; the rack only borrows their states.
class ModuleRack {
 public:
  // Called for a module whose shown points changed in copyOutputs(): 0 for
  // the main module, 1 for the first extension module, and so on.
  using OutputsChanged = std::function<void(std::size_t slot)>;

  // The modules from now on (the main one may be null), placed one after
  // the other: the main module first, each extension module after the
  // previous one, the extensions starting at the main module's counts
  // rounded up to whole bytes of eight points.
  void setModules(MainModuleState* main, std::vector<ExtendModuleState*> extensions);
  void clear() { setModules(nullptr, {}); }
  bool empty() const { return main_ == nullptr && extensions_.empty(); }
  void setOutputsChanged(OutputsChanged changed) { outputs_changed_ = std::move(changed); }

  // WM_SIM_INPUT: every scan starts from an image with all points off, so
  // that a point that no module holds any more (a module removed or
  // exchanged for a smaller one) reads off, as on the controller, instead
  // of keeping the state its switch last had. `last_scan_ms` is the
  // previous scan's time (the high-speed inputs' pulses). Without modules
  // the record is left as it is.
  void copyInputs(stInputData& in, std::uint32_t last_scan_ms) const;
  // WM_SIM_OUTPUT, while the engine copies the outputs.
  void copyOutputs(const stOutputData& out);
  // WM_SIM_IOSIZE: input count * 256 + output count of the main module and
  // of all extension modules together, each cut to 16 bits.
  std::uint32_t mainIoSize() const;
  std::uint32_t extensionIoSize() const;
  // How far into the input and output images the modules reach: the end of
  // the module placed last (0 without modules). The exchange records need
  // no more points than these.
  std::size_t inputPoints() const { return input_points_; }
  std::size_t outputPoints() const { return output_points_; }

 private:
  void assignIoOffsets();
  void measureImages();

  MainModuleState* main_ = nullptr;
  std::vector<ExtendModuleState*> extensions_;
  std::size_t input_points_ = 0;
  std::size_t output_points_ = 0;
  OutputsChanged outputs_changed_;
};
