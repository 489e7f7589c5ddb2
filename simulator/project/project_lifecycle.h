#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/simulation_host.h"
#include "project/recent_files.h"
#include "project/settings_writer.h"
#include "project/sim_project.h"

class CExecUCode;
class IModuleDefSondrik;

namespace platform {
class Registry;
}

// What the project lifecycle needs from the main frame besides the
// exchange with the engine (HostView): the module objects and the views. The
// Qt main frame implements it; tests implement it over a PollEventLoop.
class ProjectFrame : public HostView {
 public:
  // Builds the module objects of `project` and takes `codes` as the
  // monitored element codes.
  virtual void buildModules(SimProject& project, const std::vector<std::uint32_t>& codes) = 0;
  virtual void destroyModules() = 0;
  // The time chart's element codes, saved with the project.
  virtual std::vector<std::uint32_t> monitoredCodes() const = 0;

  // Opens the interface view (0) or the time chart (1); false when it fails.
  virtual bool openView(int kind) = 0;
  // Closes every view (the module pictures lose their windows).
  virtual void closeAllViews() = 0;
  // A project was opened, saved or closed: title, commands, status panes.
  virtual void projectChanged() = 0;
};

// Asks the user for a project path (an open or a save dialog).
class ProjectPathPrompt {
 public:
  virtual ~ProjectPathPrompt() = default;
  // False when the user cancels.
  virtual bool promptProjectPath(bool open, std::string& path) = 0;
};

// The simulator's project: new, open, load, save and close in their fixed
// order, the simulation host (engine, link, exchange) of the open project,
// the project path and the recent-file list. All calls on the user-interface
// thread.
//
// Some of these operations serve the event loop while they wait (for the
// engine's worker to end, for a scan boundary, for the user's answer, for
// the disk while a project file is written), so a click, a key or a later
// start's hand-over can arrive in the middle of one. While one runs, busy() is true and every other
// operation here is refused: it answers false (onRecentFile: true) and changes nothing.
class ProjectLifecycle {
 public:
  using EngineFactory = std::function<std::unique_ptr<CExecUCode>()>;

  // Borrows all four; `query` may be null (start-up did not get that far).
  ProjectLifecycle(IModuleDefSondrik* query, ProjectFrame& frame, ProjectPathPrompt& prompt,
                   platform::Registry& profile);
  ~ProjectLifecycle();
  ProjectLifecycle(const ProjectLifecycle&) = delete;
  ProjectLifecycle& operator=(const ProjectLifecycle&) = delete;

  // Engines with a given clock (tests); the real-time engine by default.
  void setEngineFactory(EngineFactory factory) { host_.setEngineFactory(std::move(factory)); }
  // Whether an open project listens for the programming tool (on by default).
  void setLinkEnabled(bool enabled) { host_.setLinkEnabled(enabled); }

  bool newSimulation(const std::string& series, const std::string& module);
  // An empty path asks with the open dialog; the open project's own path
  // (spelled in any way, see normalProjectPath) does nothing.
  bool openProject(const std::string& path);
  bool loadProject(const std::string& path);
  // Saves to the project path, asking for one when the project has none.
  // The project's bytes are taken between two scans; the file is written
  // beside the event loop, so that the engine and the window go on.
  bool saveProject();
  // Whether the open project is to be saved before it ends: without a path
  // the user is asked (61452); false when they cancel.
  bool querySaveProject(bool& save);
  // Ends the project: the engine (its last messages still served), the
  // link, the save when asked for, the project, the views, the modules.
  // A never-saved project asks for its path first; cancelling that keeps it
  // open and running. When the save fails, the user is told why and chooses:
  // save elsewhere (the save dialog), close without saving, or cancel, which
  // keeps the project open with its engine started again in the run state
  // it had. False when the project stays open: nothing unsaved is dropped
  // unless the user said so.
  bool closeProject(bool save);
  // A recent-file entry (commands 57616 to 57619).
  bool onRecentFile(unsigned command);

  // True while one of the operations above runs (see the class comment).
  bool busy() const { return busy_; }
  bool isProjectOpen() const { return project_ != nullptr; }
  std::string series() const;
  std::string model() const;
  const std::string& projectPath() const { return path_; }
  SimProject* project() { return project_.get(); }
  CExecUCode* engine() { return host_.engine(); }
  SimulationHost& host() { return host_; }
  const SimulationHost& host() const { return host_; }
  IModuleDefSondrik* query() { return query_; }
  RecentFiles& recentFiles() { return recent_; }
  // Returns once the recent-file lists handed to the settings file so far
  // are written (they are written off this thread, see SettingsWriter).
  void finishSettingsWrites() { settings_writer_.finish(); }

  void setProjectDirty(bool dirty);
  void setModel(const std::string& model);
  void setExtensionNames(const std::vector<std::string>& names);
  std::vector<std::string> extensionNames() const;

  // A main-module switch of X0-X7 changed: the engine's input interrupt
  // (nothing without an engine).
  void inputInterrupt(unsigned short input, int level) { host_.inputInterrupt(input, level); }

  // Where the programming tool connects ("127.0.0.1:62800"), or empty.
  std::string linkEndpoint() const { return host_.linkEndpoint(); }

  // See SimulationHost::atNextInput.
  bool atNextInput(std::function<void()> task, std::chrono::milliseconds timeout) {
    return host_.atNextInput(std::move(task), timeout);
  }

  // How long a save waits for the engine's next scan boundary.
  static constexpr std::chrono::milliseconds kScanWait{2000};

 private:
  // The operations above, once they run (busy_ set).
  bool newNow(const std::string& series, const std::string& module);
  bool loadNow(const std::string& path);
  // loadNow's work once the open project has ended; may throw
  // std::bad_alloc.
  bool startLoaded(const std::string& path);
  bool querySaveNow(bool& save);
  bool closeNow(bool save);
  // Asks whether to save the open project and closes it; false when it stays.
  bool endOpenProject();
  // The save at close, after the engine has ended: false when the user
  // cancelled the close.
  bool saveBeforeClose(std::string path);

  void startEngine(bool is_new);
  // The file contents of the open project; taken between two scans while
  // the engine runs, so that no block is read while the worker writes it.
  // 0, ETIMEDOUT when the engine gave no scan boundary in time, or ENOMEM
  // when the copy did not fit in memory.
  int takeFileData(project_file::ProjectData& data);
  // 0, or why the project could not be saved at `path` (no messages).
  int saveTo(const std::string& path);
  // saveTo's work, which may throw std::bad_alloc.
  int saveNow(const std::string& path);
  // Writes `data` to `path` on a thread of its own, serving the event loop
  // meanwhile; 0 or why it failed.
  int writeAway(const std::string& path, const project_file::ProjectData& data);
  // Hands the recent-file list as it is now to the settings writer.
  void saveRecentFiles();
  void discardProject();

  IModuleDefSondrik* query_;
  ProjectFrame& frame_;
  ProjectPathPrompt& prompt_;
  platform::Registry& profile_;
  RecentFiles recent_;

  bool busy_ = false;
  std::unique_ptr<SimProject> project_;
  std::string path_;
  // Ends before the project whose image its engine runs on.
  SimulationHost host_;
  // Ends first, having written what it was given.
  SettingsWriter settings_writer_;
};
