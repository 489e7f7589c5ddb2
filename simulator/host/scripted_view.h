#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "host/simulation_host.h"
#include "platform/event_loop.h"
#include "tarvex/host_records.h"

// The view of a simulation that no window shows: scripts take the place of
// the switches and the picture, calls the place of the menu's run commands,
// and the cycles it has seen are counted. The headless host and the engine
// tests' host derive from it and own the simulation host it drives. All
// calls on the loop's thread.
class ScriptedView : public HostView {
 public:
  // Called in every WM_SIM_INPUT after the pending run request was put in.
  using InputScript = std::function<void(stInputData& in)>;
  // Called in every WM_SIM_OUTPUT after the record was filled.
  using OutputObserver = std::function<void(const stOutputData& out)>;
  // Called in every WM_SIM_OUTPUT after the observer, to set what the engine
  // copies and samples in the next cycles.
  using OutputRequest = std::function<void(stOutputData& out)>;
  // Called in WM_SIM_IOSIZE, at every STOP-to-RUN change.
  using StopToRunHook = std::function<void()>;

  // `host` is the simulation host whose view this is. It may be a member of
  // the deriving class, built after this view, so the constructor only
  // binds the reference and uses nothing of it.
  ScriptedView(platform::EventLoop& loop, SimulationHost& host) : loop_(loop), host_(host) {}
  ScriptedView(const ScriptedView&) = delete;
  ScriptedView& operator=(const ScriptedView&) = delete;

  // Run control as the menu commands: one pending request, handed to the
  // engine in the next cycle with a new sequence number; a later request
  // before that cycle replaces it.
  void requestRun() { host_.control().run(); }
  void requestStop() { host_.control().stop(); }
  void requestHold() { host_.control().debug(); }
  void requestStep(std::uint16_t scans) { host_.control().step(scans); }

  // Runs `task` on the loop's thread at the start of the engine's next
  // cycle, while the worker waits in WM_SIM_INPUT; false on timeout.
  bool atNextInput(std::function<void()> task,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return host_.atNextInput(std::move(task), timeout);
  }

  void setInputScript(InputScript script) { input_script_ = std::move(script); }
  void setOutputObserver(OutputObserver observer) { output_observer_ = std::move(observer); }
  void setOutputRequest(OutputRequest request) { output_request_ = std::move(request); }
  void setStopToRunHook(StopToRunHook hook) { stop_to_run_hook_ = std::move(hook); }

  // Serves the loop until `count` more cycles have ended; false on timeout.
  bool runCycles(std::uint64_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The cycles ended so far (WM_SIM_OUTPUT), with an engine or while one
  // stops.
  std::uint64_t cycles() const { return cycles_; }

  CExecUCode* engine() { return host_.engine(); }
  const stOutputData& output() const { return host_.output(); }
  SimulationHost& host() { return host_; }
  platform::EventLoop& loop() override { return loop_; }

 private:
  // HostView: the scripts run only while there is an engine, as they may
  // refer to it.
  void scanInput(stInputData& in) override;
  void scanOutput(stOutputData& out) override;
  void stoppedToRun() override;

  platform::EventLoop& loop_;
  SimulationHost& host_;
  std::uint64_t cycles_ = 0;
  InputScript input_script_;
  OutputObserver output_observer_;
  OutputRequest output_request_;
  StopToRunHook stop_to_run_hook_;
};
