#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "host/main_module_state.h"
#include "host/scripted_view.h"
#include "host/simulation_host.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/event_loop.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/plc_flash.h"

namespace engine_test {

// One engine under the simulation host, as a program that shows the
// simulation runs it: a project image of its own, the main module alone in
// the rack (its points all off, so the records hold its points), and
// scripts in place of the switches and the picture (ScriptedView). All
// calls on the loop's thread.
class ScriptedHost : public ScriptedView {
 public:
  ScriptedHost(platform::EventLoop& loop, IModuleDefSondrik& query)
      : ScriptedView(loop, host_), query_(query) {}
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

  stPLCFlash& flash() { return image_.flash(); }

 private:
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

  IModuleDefSondrik& query_;
  PlcFlashStorage image_;
  std::unique_ptr<MainModuleState> main_module_;
  // Ends first: its engine runs on the image and the module above.
  SimulationHost host_{*this};
};

}  // namespace engine_test
