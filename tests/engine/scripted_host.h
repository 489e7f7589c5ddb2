#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/main_module_state.h"
#include "host/simulation_host.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/event_loop.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/host_records.h"
#include "tarvex/plc_flash.h"

namespace engine_test {

// One engine under the simulation host, as a program that shows the
// simulation runs it: a project image of its own, the main module alone in
// the rack (its points all off, so the records hold its points), and
// scripts in place of the switches and the picture. All calls on the
// loop's thread.
class ScriptedHost : private HostView {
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

  ScriptedHost(platform::EventLoop& loop, IModuleDefSondrik& query) : loop_(loop), query_(query) {}
  ~ScriptedHost() override { close(); }
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  // Starts `engine` (a real-time engine when none is given) on a new
  // project of the series and main module; false when either is unknown.
  bool open(const std::string& series, const std::string& module,
            std::unique_ptr<CExecUCode> engine = nullptr) {
    close();
    if (!takeMainModule(series, module) || !image_.allocate(query_, series)) return false;
    host_.start(&query_, image_.flash(), series, true, std::move(engine));
    return true;
  }
  // Starts the engine on a copy of `image`, a project saved before (another
  // host's), which it verifies instead of writing the defaults.
  bool reopen(const std::string& series, const std::string& module, const stPLCFlash& image,
              std::unique_ptr<CExecUCode> engine = nullptr) {
    close();
    if (!takeMainModule(series, module)) return false;
    std::array<std::uint32_t, stPLCFlash::kBufferCount> sizes{};
    for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
      sizes[i] = image.buffer[i] != nullptr ? image.capacity[i] : 0;
    }
    image_.allocate(sizes);
    for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
      if (sizes[i] != 0) std::copy_n(image.buffer[i], sizes[i], image_.flash().buffer[i]);
    }
    host_.start(&query_, image_.flash(), series, false, std::move(engine));
    return true;
  }
  // Stops the engine and waits for its worker; the scripts no longer run
  // meanwhile, as they may refer to the engine.
  void close() { host_.stop(); }

  // Run control as the menu commands.
  void requestRun() { host_.control().run(); }
  void requestStop() { host_.control().stop(); }
  void requestHold() { host_.control().debug(); }
  void requestStep(std::uint16_t scans) { host_.control().step(scans); }

  void setInputScript(InputScript script) { input_script_ = std::move(script); }
  void setOutputObserver(OutputObserver observer) { output_observer_ = std::move(observer); }
  void setOutputRequest(OutputRequest request) { output_request_ = std::move(request); }
  void setStopToRunHook(StopToRunHook hook) { stop_to_run_hook_ = std::move(hook); }

  // Serves the loop until `count` more cycles have ended; false on timeout.
  bool runCycles(std::uint64_t count,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const std::uint64_t target = cycles_ + count;
    return loop_.processUntil([&] { return cycles_ >= target; }, timeout);
  }
  // Runs `task` on the loop's thread at the start of the engine's next
  // cycle, while the worker waits in WM_SIM_INPUT; false on timeout.
  bool atNextInput(std::function<void()> task,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return host_.atNextInput(std::move(task), timeout);
  }

  CExecUCode* engine() { return host_.engine(); }
  const stOutputData& output() const { return host_.output(); }
  stPLCFlash& flash() { return image_.flash(); }
  SimulationHost& host() { return host_; }

 private:
  // HostView: the scripts run only while there is an engine.
  platform::EventLoop& loop() override { return loop_; }
  void scanInput(stInputData& in) override {
    if (input_script_ && host_.engine() != nullptr) input_script_(in);
  }
  void scanOutput(stOutputData& out) override {
    ++cycles_;
    if (host_.engine() == nullptr) return;
    if (output_observer_) output_observer_(out);
    if (output_request_) output_request_(out);
  }
  void stoppedToRun() override {
    if (stop_to_run_hook_ && host_.engine() != nullptr) stop_to_run_hook_();
  }

  // Puts the main module alone into the rack and sizes the records for the
  // series; false when the series or module is unknown.
  bool takeMainModule(const std::string& series, const std::string& module) {
    host_.rack().clear();
    int inputs = 0;
    int outputs = 0;
    if (!query_.GetModuleIOPoints(series, module, true, &inputs, &outputs)) return false;
    main_module_ = std::make_unique<MainModuleState>(series, module);
    main_module_->SetPointCounts(inputs, outputs);
    host_.rack().setModules(main_module_.get(), {});
    host_.createRecords(&query_, series);
    return true;
  }

  platform::EventLoop& loop_;
  IModuleDefSondrik& query_;
  PlcFlashStorage image_;
  std::unique_ptr<MainModuleState> main_module_;
  std::uint64_t cycles_ = 0;
  InputScript input_script_;
  OutputObserver output_observer_;
  OutputRequest output_request_;
  StopToRunHook stop_to_run_hook_;
  // Ends first: its engine runs on the image and the module above.
  SimulationHost host_{*this};
};

}  // namespace engine_test
