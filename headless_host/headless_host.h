#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/extend_module_state.h"
#include "host/main_module_state.h"
#include "host/scripted_view.h"
#include "host/simulation_host.h"
#include "platform/event_loop.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/plc_flash.h"

class IModuleDefSondrik;

// One simulated controller without the desktop program: the simulation host
// with a project image of its own, the rack of modules the desktop program
// builds for the same project (loadProjectModules: main module and extension
// modules, their points all off), and scripts in place of the switches and
// the picture (ScriptedView). All calls on the loop's thread.
class HeadlessHost : public ScriptedView {
 public:
  HeadlessHost(platform::EventLoop& loop, IModuleDefSondrik& query);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // With the link on, open() also listens for the programming tool, as the
  // desktop program does while a project is open (port "SocketPort",
  // address "ListenAddress"); off by default.
  void setLinkEnabled(bool enabled) { host_.setLinkEnabled(enabled); }

  // Creates a new project image of the series and main module and starts
  // the engine on it (a real-time engine when none is given). False, with
  // error(), when the series or module is unknown.
  bool open(const std::string& series, const std::string& module,
            std::unique_ptr<CExecUCode> engine = nullptr);
  // Opens a project saved before: starts the engine on a copy of `image`,
  // as a project file brings it back, so the engine verifies the blocks
  // instead of writing the defaults. `image` may be this host's own, closed
  // first so that it holds the retained values of the engine that ended.
  // `extensions` are the project's extension slots, left to right (an empty
  // name is a free slot). A module that the definitions do not describe as
  // one of the series' is simulated as the desktop program simulates it:
  // message 61449 (the desktop cannot picture it), then the simulation runs
  // without its points; missingModules() says which. False, with error(),
  // when the series is unknown.
  bool reopen(const std::string& series, const std::string& module,
              const std::vector<std::string>& extensions, const stPLCFlash& image,
              std::unique_ptr<CExecUCode> engine = nullptr);
  // Stops the engine, waits for its worker and closes the link.
  void close();
  // Where the link listens ("127.0.0.1:62800"), or empty when it does not.
  std::string linkEndpoint() const { return host_.linkEndpoint(); }
  // Why the link does not listen, in words ("address '127.0.0.1' port
  // 62800 could not be opened (Address already in use)"); empty when it
  // listens or is off.
  std::string linkFailure() const { return host_.linkFailure(); }
  const std::string& error() const { return error_; }
  // The modules of the open project that the definitions do not describe,
  // one line each ("extension slot 2 holds ..."), saying that the
  // simulation runs without them; empty when every module is simulated.
  const std::vector<std::string>& missingModules() const { return missing_; }

  bool dirty() const { return dirty_; }
  stPLCFlash& flash() { return image_.flash(); }
  const MainModuleState* mainModule() const { return main_module_.get(); }
  // The extension modules in the rack, left to right (free slots included,
  // the slots of missingModules() left out).
  const std::vector<std::unique_ptr<ExtendModuleState>>& extensionModules() const {
    return extensions_;
  }

 private:
  // HostView: the programming tool changed the program.
  void programChanged() override { dirty_ = true; }

  // Puts the main module and the extension modules into the rack, tells of
  // those missing, and sizes the exchange records.
  void takeModules(const std::string& series, const std::string& module,
                   const std::vector<std::string>& extensions);
  // Message 61449 and a line in missingModules().
  void reportMissing(std::string line);
  void startEngine(const std::string& series, std::unique_ptr<CExecUCode> engine, bool new_project);

  IModuleDefSondrik& query_;
  PlcFlashStorage image_;
  // The modules in the rack: their points stay off, the scripts set the
  // inputs.
  std::unique_ptr<MainModuleState> main_module_;
  std::vector<std::unique_ptr<ExtendModuleState>> extensions_;
  bool dirty_ = false;
  std::string error_;
  std::vector<std::string> missing_;
  // Ends first: its engine runs on the image and the module above.
  SimulationHost host_{*this};
};
