/*
 * Starts and stops the simulator application. InitInstance runs these steps in order: the language
 * check, Chinese translations, hand-over to an already running instance, installing this object as
 * the simulator services, loading the module-definition library, building the frame, prompt and
 * lifecycle, and opening the command line's project. ExitInstance tears all of this down, the
 * project first, and the destructor runs it too.
 */
#include "simulator_app.h"

#include <QApplication>

#include <cstdio>

#include "application_icon.h"
#include "instance_server.h"
#include "main_frame.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/dynamic_library.h"
#include "platform/system_language.h"
#include "qt_translations.h"
#include "start_up/command_line.h"
#include "start_up/instance_handover.h"
#include "start_up/language_check.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace {

std::vector<std::string> toStrings(const QStringList& list) {
  std::vector<std::string> result;
  for (const QString& item : list) result.push_back(item.toStdString());
  return result;
}

}  // namespace

CSimulatorApp::CSimulatorApp() = default;

CSimulatorApp::~CSimulatorApp() { ExitInstance(); }

bool CSimulatorApp::InitInstance(const QStringList& arguments) {
  if (!CheckLanguage()) {
    showMessage(strings::kLanguageRefused);
    return false;
  }
  // The interface is simplified Chinese, Qt's buttons and file dialogs too.
  translations_ = std::make_unique<QtTranslations>(platform::kLanguageChinese);
  // A true answer means another instance took the request, so this start ends without a window.
  if (ActivateRunningInstance(arguments)) return false;
  // Keeps the services that were installed before, for ExitInstance to put back. The flag makes
  // ExitInstance restore them only if this line ran, and only once.
  previous_services_ = SimulatorServices::install(this);
  services_installed_ = true;
  if (!CreateSondrik()) {
    showMessage(strings::kInitFailed);
    return false;
  }
  // The main window and the views' child windows all show the program's
  // icon.
  QApplication::setWindowIcon(applicationIcon());
  frame_ = std::make_unique<CMainFrame>(loop_, profile_);
  file_prompt_ = std::make_unique<FileDialogPrompt>(frame_.get());
  ProjectPathPrompt& prompt = prompt_override_ ? *prompt_override_ : *file_prompt_;
  lifecycle_ = std::make_unique<ProjectLifecycle>(query_, *frame_, prompt, profile_);
  lifecycle_->setLinkEnabled(link_enabled_);
  // Set before any project is loaded, because the frame's accessors reach the host through
  // lifecycle_.
  frame_->setLifecycle(lifecycle_.get());

  // The window is shown once the project is built; the project's engine
  // and link start after its first paint.
  if (show_window_) frame_->expectShow();
  const CommandLine line = CommandLine::parse(toStrings(arguments));
  if (line.kind == CommandLine::Kind::kNewSimulation) {
    const std::optional<NewSimulationNames> names = splitNewSimulation(line.new_simulation);
    if (!names) {
      showMessage(strings::kCreateProjectFailed);
      return false;
    }
    // A failed build or load ends the start; the destructor's ExitInstance then tears down what
    // was made.
    if (!lifecycle_->newSimulation(names->series, names->module)) return false;
  } else if (line.kind == CommandLine::Kind::kOpenFile) {
    if (!lifecycle_->loadProject(line.path)) return false;
  }
  if (show_window_) frame_->show();
  return true;
}

bool CSimulatorApp::CheckLanguage() const {
  return language::startAllowed(profile_, platform::systemDefaultLanguage());
}

bool CSimulatorApp::ActivateRunningInstance(const QStringList& arguments) {
  std::string error;
  const std::optional<std::string> folder = instance::folder(&error);
  if (!folder) {
    // Without a private folder there is no hand-over; this one runs alone.
    std::fprintf(stderr, "Simulator: no single-instance check: %s\n", error.c_str());
    return false;
  }
  // Sets up the server's three callbacks. A handed-over request goes to the frame (answering 0
  // before the frame exists), an activation restores and raises the window, and the busy query
  // lets later starts wait while project commands run.
  instance_server_ = std::make_unique<InstanceServer>(
      [this](const instance::Request& request) {
        return frame_ ? frame_->onCopyData(request) : 0u;
      },
      [this] {
        if (!frame_) return;
        if (frame_->isMinimized()) frame_->showNormal();
        frame_->raise();
        frame_->activateWindow();
      },
      [this] { return frame_ && frame_->projectCommandsBusy(); });
  switch (instance_server_->start(*folder)) {
    // This is the first instance, so the server stays and listens for later starts.
    case InstanceServer::Start::kFirst:
      return false;
    case InstanceServer::Start::kFailed:
      // The lock went with it: a later start runs on its own.
      std::fprintf(stderr, "Simulator: cannot listen for later starts in %s\n", folder->c_str());
      instance_server_.reset();
      return false;
    case InstanceServer::Start::kOtherRunning:
      break;
  }
  // Another instance is running: this one sends its command line's request, or none for a plain
  // start.
  instance_server_.reset();
  const CommandLine line = CommandLine::parse(toStrings(arguments));
  std::optional<instance::Request> request;
  if (line.kind == CommandLine::Kind::kNewSimulation) {
    request = instance::Request{instance::kNewSimulation, line.new_simulation};
  } else if (line.kind == CommandLine::Kind::kOpenFile) {
    request = instance::Request{instance::kOpenProject, line.path};
  }
  switch (handOver(*folder, request, patience_).outcome) {
    case HandOverResult::Outcome::kAnswered:
      break;
    case HandOverResult::Outcome::kBusy:
      showMessage(strings::kRunningSimulatorBusy);
      break;
    case HandOverResult::Outcome::kUnreachable:
      showMessage(strings::kRunningSimulatorUnreachable);
      break;
  }
  // Returns true for every outcome: even when the running instance is busy or unreachable, this
  // start does not go on alone.
  return true;
}

bool CSimulatorApp::CreateSondrik() {
  // The library is loaded from the program's own directory; a null query fails the start.
  const std::string path = platform::programDirectory() + "/libSkelda.so";
  query_ = CSondrikCreater().CreateModuleDefSondrik(path.c_str());
  return query_ != nullptr;
}

void CSimulatorApp::ReleaseSondrik() {
  if (query_ != nullptr) query_->Release();
  query_ = nullptr;
}

void CSimulatorApp::ExitInstance() {
  // Closes any open project before the lifecycle, frame and server go, and releases the module
  // query only after the lifecycle and frame that were given it.
  if (lifecycle_) lifecycle_->closeProject(false);
  lifecycle_.reset();
  file_prompt_.reset();
  frame_.reset();
  instance_server_.reset();
  ReleaseSondrik();
  translations_.reset();
  if (services_installed_) {
    SimulatorServices::install(previous_services_);
    services_installed_ = false;
  }
}

std::string CSimulatorApp::GetSeries() { return lifecycle_ ? lifecycle_->series() : std::string(); }

bool CSimulatorApp::HasEngine() { return lifecycle_ && lifecycle_->engine() != nullptr; }

void CSimulatorApp::Input_Intr(unsigned short input, int level) {
  if (lifecycle_) lifecycle_->inputInterrupt(input, level);
}
