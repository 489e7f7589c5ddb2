#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/module_rack.h"
#include "host/run_control.h"
#include "platform/event_loop.h"
#include "platform/window.h"
#include "tarvex/host_records.h"

class CExecUCode;
class CSocketClt;
class CSocketSvr;
class IModuleDefSondrik;
struct stPLCFlash;

// What a program that shows a simulation adds to the host's exchange with
// the engine. The desktop's main frame and the headless host implement it;
// every call comes on the loop's thread, inside the engine's message while
// its worker waits.
class HostView {
 public:
  virtual ~HostView() = default;

  // The loop of the user-interface thread, on which the engine's messages
  // are handled.
  virtual platform::EventLoop& loop() = 0;
  // Runs `start` once the program shows the project. The engine's scans and
  // the programming tool's requests are served on the user-interface
  // thread, so a window that is about to paint holds them back until it has
  // painted. By default at once.
  virtual void whenShown(std::function<void()> start) { start(); }

  // WM_SIM_INPUT, after the modules' inputs and the run request are in.
  virtual void scanInput(stInputData& /*in*/) {}
  // WM_SIM_OUTPUT, before the modules take their outputs: what the engine
  // copies and samples in the next scans (stOutputData::copy_y,
  // take_samples and samples).
  virtual void scanOutput(stOutputData& /*out*/) {}
  // WM_SIM_OUTPUT, at its end: the status panes (RunControl::Pane bits)
  // whose text changed.
  virtual void scanEnded(unsigned /*changed_panes*/) {}
  // The run state asked for changed: the programming tool's RUN or STOP, or
  // an engine started again for the same project.
  virtual void runRequested() {}
  // WM_SIM_IOSIZE: the engine went from STOP to RUN.
  virtual void stoppedToRun() {}
  // WM_SIM_DIRTY: the programming tool changed the program.
  virtual void programChanged() {}
};

// One simulated controller's host, without widgets: it owns the engine, the
// programming tool's link, the exchange records, the run control and the
// module rack, and answers the engine's messages on the view's loop. The
// desktop program and the headless host both run their engine through it.
// All calls on the loop's thread.
class SimulationHost {
 public:
  using EngineFactory = std::function<std::unique_ptr<CExecUCode>()>;

  explicit SimulationHost(HostView& view);
  // Stops the engine (its last messages still served).
  ~SimulationHost();
  SimulationHost(const SimulationHost&) = delete;
  SimulationHost& operator=(const SimulationHost&) = delete;

  // Engines with a given clock (tests); the real-time engine by default.
  void setEngineFactory(EngineFactory factory) { engine_factory_ = std::move(factory); }
  // Whether a started engine listens for the programming tool (port
  // "SocketPort", address "ListenAddress").
  void setLinkEnabled(bool enabled) { link_enabled_ = enabled; }

  // Exchange records for at most `inputs` X bytes and `outputs` Y bytes, at
  // that size until the rack has modules. From then on each scan's records
  // hold the points the rack's modules reach (the engine copies no more),
  // within those sizes; they are resized only in the engine's messages and
  // never allocate there.
  void createRecords(std::size_t inputs, std::size_t outputs);
  // Exchange records for the series' X and Y element areas.
  void createRecords(IModuleDefSondrik* query, const std::string& series);
  // The records go, and with them the run request made for them.
  void destroyRecords();
  bool hasRecords() const { return input_ != nullptr; }
  stInputData& input() { return *input_; }
  stOutputData& output() { return *output_; }
  const stOutputData& output() const { return *output_; }

  // Starts an engine on `flash` (records created first): `engine` when
  // given, else one from the factory. A new project's image is written with
  // the defaults, a loaded one's is verified. The link opens and the scans
  // begin when the view shows the project.
  void start(IModuleDefSondrik* query, stPLCFlash& flash, const std::string& series, bool is_new,
             std::unique_ptr<CExecUCode> engine = nullptr);
  // Stops the engine and waits for its worker (its last messages are served
  // meanwhile), then closes the link.
  void stop();
  // Asks the engine started again for the run state that the ended one
  // last reported (0 STOP, 1 RUN, 2 and 3 debug), in place of any request
  // still pending.
  void resume(std::uint8_t run_state);

  CExecUCode* engine() { return engine_.get(); }
  RunControl& control() { return control_; }
  const RunControl& control() const { return control_; }
  ModuleRack& rack() { return rack_; }

  // Serves the loop until the engine's next scan starts and runs `task`
  // there, between two scans (the worker waits for its inputs meanwhile);
  // false, with `task` dropped, when no scan started within `timeout` or
  // there is no engine.
  bool atNextInput(std::function<void()> task, std::chrono::milliseconds timeout);

  // An input interrupt of X0-X7 (nothing without an engine).
  void inputInterrupt(unsigned short input, int level);

  // Where the programming tool connects ("127.0.0.1:62800"), or empty.
  std::string linkEndpoint() const;
  // Why the link does not listen, in words ("address '127.0.0.1' port
  // 62800 could not be opened (Address already in use)"); empty when it
  // listens or is off.
  std::string linkFailure() const;

 private:
  platform::LRESULT onEngineMessage(unsigned msg, platform::WPARAM wparam, platform::LPARAM lparam);
  void onInput();
  void onOutput();
  void fitRecordsToRack();

  HostView& view_;
  EngineFactory engine_factory_;
  bool link_enabled_ = false;
  std::unique_ptr<stInputData> input_;
  std::unique_ptr<stOutputData> output_;
  // The records' sizes at creation: the most they hold.
  std::size_t input_capacity_ = 0;
  std::size_t output_capacity_ = 0;
  RunControl control_;
  ModuleRack rack_;
  // The engine's messages go to a target made for it: dropping it with the
  // engine drops the messages the engine posted before it ended.
  std::unique_ptr<platform::Window> engine_window_;
  std::unique_ptr<CSocketClt> client_;
  std::unique_ptr<CSocketSvr> server_;
  std::unique_ptr<CExecUCode> engine_;
  // A task for the start of the next scan (WM_SIM_INPUT).
  std::function<void()> at_next_input_;
  // Lives from an engine's creation to its stop: a start that the view
  // still holds for an engine already stopped does nothing.
  std::shared_ptr<bool> start_token_;
};
