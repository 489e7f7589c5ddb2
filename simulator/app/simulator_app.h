#pragma once

#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "host/simulator_services.h"
#include "platform/registry.h"
#include "project/project_lifecycle.h"
#include "qt_event_loop.h"

class CMainFrame;
class FileDialogPrompt;
class IModuleDefSondrik;
class InstanceServer;
class QtTranslations;

// The simulator application: start-up (language, single instance, the query
// object, the main frame, the command line), the project through its
// ProjectLifecycle, and the end. Lives on the user-interface thread, after
// the QApplication.
class CSimulatorApp : public SimulatorServices {
 public:
  // How long a later start keeps trying to reach a first one that is still
  // starting, and then waits for its answer.
  static constexpr std::chrono::milliseconds kHandOverPatience{5000};

  CSimulatorApp();
  ~CSimulatorApp();
  CSimulatorApp(const CSimulatorApp&) = delete;
  CSimulatorApp& operator=(const CSimulatorApp&) = delete;

  // Tests: projects without the programming tool's link, file dialogs
  // answered by `prompt`, the main window left hidden, a shorter wait for
  // a running simulator.
  void setLinkEnabled(bool enabled) { link_enabled_ = enabled; }
  void setPrompt(ProjectPathPrompt* prompt) { prompt_override_ = prompt; }
  void setShowWindow(bool show) { show_window_ = show; }
  void setHandOverPatience(std::chrono::milliseconds patience) { patience_ = patience; }

  // Start-up with the arguments after the program name. False when the
  // process is to end at once (its messages have been shown).
  bool InitInstance(const QStringList& arguments);
  // Closes what is left; the main window's close has ended the project.
  void ExitInstance();

  bool CheckLanguage() const;
  // True when another simulator runs: the request went to it (or, when it
  // could not be reached or did not answer in time, this one's user is told
  // so), and this one ends.
  bool ActivateRunningInstance(const QStringList& arguments);
  bool CreateSondrik();
  void ReleaseSondrik();

  // SimulatorServices: what the module pictures take from the application.
  IModuleDefSondrik* GetSondrik() override { return query_; }
  std::string GetSeries() override;
  bool HasEngine() override;
  void Input_Intr(unsigned short input, int level) override;

  CMainFrame* mainFrame() const { return frame_.get(); }
  ProjectLifecycle* lifecycle() const { return lifecycle_.get(); }

 private:
  QtEventLoop loop_;
  platform::Registry profile_;
  bool link_enabled_ = true;
  bool show_window_ = true;
  std::chrono::milliseconds patience_ = kHandOverPatience;
  ProjectPathPrompt* prompt_override_ = nullptr;
  SimulatorServices* previous_services_ = nullptr;
  bool services_installed_ = false;
  IModuleDefSondrik* query_ = nullptr;
  // Qt's own texts in the interface's language, from the language check on.
  std::unique_ptr<QtTranslations> translations_;
  std::unique_ptr<InstanceServer> instance_server_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<FileDialogPrompt> file_prompt_;
  std::unique_ptr<ProjectLifecycle> lifecycle_;
};
