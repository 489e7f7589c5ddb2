/*
 * Counts a cycle at every output message, but runs the scripts only while the host has an engine.
 * runCycles() serves the loop until the count reaches a target fixed at the call.
 */
#include "scripted_view.h"

bool ScriptedView::runCycles(std::uint64_t count, std::chrono::milliseconds timeout) {
  const std::uint64_t target = cycles_ + count;
  return loop_.processUntil([&] { return cycles_ >= target; }, timeout);
}

void ScriptedView::scanInput(stInputData& in) {
  if (input_script_ && host_.engine() != nullptr) {
    input_script_(in);
  }
}

void ScriptedView::scanOutput(stOutputData& out) {
  ++cycles_;
  if (host_.engine() == nullptr) {
    return;
  }
  if (output_observer_) {
    output_observer_(out);
  }
  if (output_request_) {
    output_request_(out);
  }
}

void ScriptedView::stoppedToRun() {
  if (stop_to_run_hook_ && host_.engine() != nullptr) {
    stop_to_run_hook_();
  }
}
