#pragma once

#include <vector>

#include "program_rig.h"

namespace engine_test {

// What the host does at the start of a phase besides setting the inputs.
enum class Command { kNone, kRun, kStop, kHold, kStep1 };

// One phase of a program's run: the host switches the listed inputs (of
// X0-X7) on and the others off, gives its command, and lets `cycles` cycles
// pass. On the manual clock a cycle without constant scan is one
// millisecond, and in RUN one scan.
inline bool RunPhase(ProgramRig& rig, const std::vector<unsigned>& x_on, Command command,
                     int cycles) {
  constexpr unsigned kInputs = 8;
  for (unsigned n = 0; n < kInputs; ++n) rig.setInput(n, false);
  for (unsigned n : x_on) rig.setInput(n, true);
  switch (command) {
    case Command::kNone:
      break;
    case Command::kRun:
      rig.host().requestRun();
      break;
    case Command::kStop:
      rig.host().requestStop();
      break;
    case Command::kHold:
      rig.host().requestHold();
      break;
    case Command::kStep1:
      rig.host().requestStep(1);
      break;
  }
  return rig.cycles(cycles);
}

// Loads the program and turns the controller to RUN with the listed inputs
// on; returns after the STOP-to-RUN cycle, so that the next cycle runs the
// first scan.
inline bool StartProgram(ProgramRig& rig, const std::vector<std::uint8_t>& block,
                         const std::vector<unsigned>& x_on) {
  return rig.opened() && rig.load(block) && RunPhase(rig, x_on, Command::kRun, 1) &&
         rig.state() == EngineState::Run;
}

}  // namespace engine_test
