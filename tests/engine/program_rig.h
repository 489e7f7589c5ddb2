#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_harness.h"

namespace engine_test {

// An engine under the scripted host that runs a compiled program given as
// a block image. A new project starts from the default blocks, which the
// engine writes when it starts, so the program is put into the project
// image between two cycles, as a download would; the pre-run check sees it
// at the next change to RUN.
class ProgramRig {
 public:
  static constexpr std::uint16_t kRunErrorHistory = 20;  // SD20, newest run error

  explicit ProgramRig(const std::string& series = "RV30", const std::string& module = "2416QXA")
      : rig_(series, module) {
    rig_.host().setInputScript([this](stInputData& in) {
      for (std::size_t i = 0; i < inputs_.size() && i < in.x.size(); ++i) in.x[i] = inputs_[i];
    });
  }

  bool opened() const { return rig_.opened(); }
  ScriptedHost& host() { return rig_.host(); }
  CExecUCode& engine() { return rig_.engine(); }
  CPLCElems& elems() { return rig_.engine().elems(); }

  // Writes the block into the compiled-program buffer at the start of the
  // next cycle and lets that cycle end; false when the block does not fit
  // or the engine does not cycle. While in RUN that cycle's scan already
  // runs the new program.
  bool load(const std::vector<std::uint8_t>& block) {
    stPLCFlash& flash = rig_.host().flash();
    if (block.size() > flash.capacity[stPLCFlash::kUCode]) return false;
    return rig_.host().atNextInput([&] {
      std::memcpy(flash.buffer[stPLCFlash::kUCode], block.data(), block.size());
    }) && cycles(1);
  }

  // Asks for RUN and lets the change to RUN and then `scans` more cycles
  // happen.
  bool run(int scans) {
    rig_.host().requestRun();
    return cycles(1 + scans);
  }
  bool cycles(int count) { return rig_.host().runCycles(static_cast<std::uint64_t>(count)); }
  // Runs `task` at the start of the next cycle, while the engine waits for
  // its inputs, and lets that cycle end.
  bool beforeNextCycle(const std::function<void()>& task) {
    return rig_.host().atNextInput(task) && cycles(1);
  }

  // The host's input switch of X`n`, handed over in every cycle from now on.
  void setInput(unsigned n, bool on) {
    if (inputs_.size() <= n) inputs_.resize(n + 1, 0);
    inputs_[n] = on ? 1 : 0;
  }

  // What the host saw of Y`n` in the last cycle.
  int y(unsigned n) {
    const stOutputData& out = rig_.host().output();
    return n < out.y.size() ? out.y[n] : -1;
  }
  EngineState state() { return rig_.engine().env().state(); }
  // The manual clock: advance() lets milliseconds pass at once, best inside
  // beforeNextCycle(), while the worker waits.
  platform::ManualTickSource& ticks() { return rig_.ticks(); }
  // Stops the clock: the cycles no longer let time pass.
  void freezeClock() { rig_.freezeClock(); }
  std::uint16_t runError() { return elems().Get_SD(kRunErrorHistory); }

 private:
  ManualClockRig rig_;
  std::vector<std::uint8_t> inputs_;
};

}  // namespace engine_test
