#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "comm/socket_clt.h"
#include "comm/socket_svr.h"
#include "platform/event_loop.h"
#include "platform/window.h"
#include "tarvex/engine_messages.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/host_records.h"
#include "tarvex/plc_flash.h"

class IModuleDefSondrik;

// Plays the main frame for one engine: owns the project image and the
// exchange records, answers the engine's messages on its event loop and
// turns run requests into the engine's host commands. All calls on the
// loop's thread.
class HeadlessHost {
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

  HeadlessHost(platform::EventLoop& loop, IModuleDefSondrik& query);
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // With the link on, open() also listens for the programming tool, as the
  // desktop program does while a project is open (port "SocketPort",
  // address "ListenAddress"); off by default.
  void setLinkEnabled(bool enabled) { link_enabled_ = enabled; }

  // Creates a new project image of the series and main module and starts
  // the engine on it (a real-time engine when none is given). False, with
  // error(), when the series or module is unknown.
  bool open(const std::string& series, const std::string& module,
            std::unique_ptr<CExecUCode> engine = nullptr);
  // Opens a project saved before: starts the engine on a copy of `image`,
  // as a project file brings it back, so the engine verifies the blocks
  // instead of writing the defaults. `image` may be this host's own, closed
  // first so that it holds the retained values of the engine that ended.
  bool reopen(const std::string& series, const std::string& module, const stPLCFlash& image,
              std::unique_ptr<CExecUCode> engine = nullptr);
  // Stops the engine, waits for its worker and closes the link.
  void close();
  // Where the link listens ("127.0.0.1:62800"), or empty when it does not.
  std::string linkEndpoint() const;
  // Why the link does not listen, in words ("127.0.0.1:62800 could not be
  // opened (Address already in use)"); empty when it listens or is off.
  std::string linkFailure() const;
  const std::string& error() const { return error_; }

  // Run control as the menu commands: one pending request, handed to the
  // engine in the next cycle with a new sequence number; a later request
  // before that cycle replaces it.
  void requestRun() { request(RunCommand::Run); }
  void requestStop() { request(RunCommand::Stop); }
  void requestHold() { request(RunCommand::Hold); }
  void requestStep(std::uint16_t scans) { request(RunCommand::Step, scans); }

  void setInputScript(InputScript script) { input_script_ = std::move(script); }
  void setOutputObserver(OutputObserver observer) { output_observer_ = std::move(observer); }
  void setOutputRequest(OutputRequest request) { output_request_ = std::move(request); }
  void setStopToRunHook(StopToRunHook hook) { stop_to_run_hook_ = std::move(hook); }

  // Serves the loop until `count` more cycles have ended; false on timeout.
  bool runCycles(std::uint64_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Runs `task` on the loop's thread at the start of the engine's next
  // cycle, while the worker waits in WM_SIM_INPUT; false on timeout.
  bool atNextInput(std::function<void()> task,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));

  std::uint64_t cycles() const { return cycles_; }
  bool dirty() const { return dirty_; }
  CExecUCode* engine() { return engine_.get(); }
  const stOutputData& output() const { return output_; }
  stPLCFlash& flash() { return image_.flash(); }
  platform::EventLoop& loop() { return loop_; }

 private:
  platform::LRESULT onMessage(unsigned msg, platform::WPARAM wparam, platform::LPARAM lparam);
  void onInput();
  void onOutput();
  void request(RunCommand command, std::uint16_t scans = 0);
  // Sizes the exchange records for the main module; false, with error(), when
  // the series or module is unknown.
  bool takeModule(const std::string& series, const std::string& module);
  void startEngine(const std::string& series, std::unique_ptr<CExecUCode> engine, bool new_project);

  platform::EventLoop& loop_;
  IModuleDefSondrik& query_;
  platform::Window window_;
  PlcFlashStorage image_;
  stInputData input_;
  stOutputData output_;
  bool link_enabled_ = false;
  std::unique_ptr<CSocketClt> client_;
  std::unique_ptr<CSocketSvr> server_;
  std::unique_ptr<CExecUCode> engine_;
  std::uint32_t main_io_size_ = 0;  // inputs * 256 + outputs
  std::optional<RunCommand> pending_;
  std::uint16_t pending_steps_ = 0;
  std::int32_t seq_ = 0;
  std::uint64_t cycles_ = 0;
  bool dirty_ = false;
  std::string error_;
  std::function<void()> next_input_task_;
  InputScript input_script_;
  OutputObserver output_observer_;
  OutputRequest output_request_;
  StopToRunHook stop_to_run_hook_;
};
