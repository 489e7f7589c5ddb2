#pragma once

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "held_commands.h"
#include "host/run_control.h"
#include "interface_view.h"
#include "project/project_lifecycle.h"
#include "qt_event_loop.h"
#include "start_up/instance_handover.h"
#include "time_chart/time_chart_model.h"

class CExtendModule;
class CMainModule;
class CTimeChartView;
class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

namespace platform {
class Registry;
}

// The simulator's main window: menus, the standard and control tool bars,
// the status bar with its three panes, and the views of the open project in
// an MDI area. The project's life is a ProjectLifecycle that this frame
// serves as its ProjectFrame; the engine, its link and the per-scan exchange
// are the lifecycle's SimulationHost, which this frame shows (HostView).
class CMainFrame : public QMainWindow, public ProjectFrame, public InterfaceViewFrame {
 public:
  static constexpr char kTitle[] = "PLC仿真";
  // The smallest child window the Window menu's cascade leaves.
  static constexpr QSize kCascadedChildMinimum{320, 240};

  CMainFrame(QtEventLoop& loop, platform::Registry& profile, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The project side, set once after both exist.
  void setLifecycle(ProjectLifecycle* lifecycle);
  IModuleDefSondrik* query() const override;

  // The menu and tool-bar commands, by id.
  QAction* action(unsigned id) const;
  // Runs a command as its menu item would; a project command given while
  // another runs or waits is held (see HeldCommands).
  void onCommand(unsigned id);
  // Whether a project operation runs or project commands wait: a later
  // start's hand-over waits for them.
  bool projectCommandsBusy() const;
  // A request handed over by a later start; answers 1 when a new
  // simulation lacks a name (after 61451), else 0.
  std::uint32_t onCopyData(const instance::Request& request);

  QLineEdit* cycleBox() const { return cycle_box_; }
  QLabel* pane(unsigned index) const { return panes_[index - 1]; }
  QMdiArea* mdiArea() const { return mdi_; }
  QMdiSubWindow* interfaceChild() const { return children_[0]; }
  QMdiSubWindow* timeChartChild() const { return children_[1]; }
  const RunControl& runControl() const { return control(); }
  // The open project's exchange records (the host's).
  stInputData& inputData() { return lifecycle_->host().input(); }
  stOutputData& outputData() { return lifecycle_->host().output(); }
  CMainModule* mainModule() const { return main_module_.get(); }
  const std::vector<std::unique_ptr<CExtendModule>>& extensionModules() const {
    return extensions_;
  }

  void updateActions();
  void updateTitle();

  // ProjectFrame.
  void buildModules(SimProject& project, const std::vector<std::uint32_t>& codes) override;
  void destroyModules() override;
  std::vector<std::uint32_t> monitoredCodes() const override { return chart_.codes(); }
  bool openView(int kind) override;
  void closeAllViews() override;
  void projectChanged() override;

  // HostView.
  platform::EventLoop& loop() override { return loop_; }
  // Held until the window has painted, while it is shown or about to be;
  // at once while it stays hidden or is minimised.
  void whenShown(std::function<void()> start) override;
  void scanOutput(stOutputData& out) override;
  void scanEnded(unsigned changed_panes) override;
  void runRequested() override { showRunStateChange(); }
  void programChanged() override;
  // Start-up: the window is shown once the command line's project is
  // built, so that project's start waits for the first paint.
  void expectShow() { show_expected_ = true; }

  // InterfaceViewFrame.
  std::uint8_t runStateShown() const override { return lifecycle_ ? control().runStateShown() : 0; }
  std::string series() const override;
  void CopyModuleList(CMainModule*& main, std::vector<CExtendModule*>& list) const override;
  void ReplaceModules(CMainModule* main, const std::vector<CExtendModule*>& list,
                      unsigned flags) override;
  // The interface view while its child window is open.
  CInterfaceView* interfaceView() const;
  // The time chart while its child window is open.
  CTimeChartView* timeChartView() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void createMenus();
  void createToolBars();
  void createStatusBar();
  QAction* makeAction(unsigned id);
  // The Window menu's cascade, with every child at a usable size.
  void cascadeViews();
  // A project command, in its turn.
  void runProjectCommand(unsigned id);
  void onSimNew();
  void onSimClose();
  void onSimContinue();
  void onViewChild(int kind);
  void onChildDestroyed(int kind);
  void childCloseRequested();
  void showRunStateChange();
  // The File menu's recent files as the list holds them.
  void updateRecentFiles();
  // Puts the changed pane texts on the status bar.
  void showPanes();
  // The open project's run control (the host's); only with a lifecycle.
  RunControl& control() const { return lifecycle_->host().control(); }
  // The modules in the host's rack, in their order.
  void placeModules();
  void destroyModuleWindows();
  // The module objects go, the rack aside.
  void releaseModules();
  // Menu 181: the time chart's commands while its window is active.
  void updateChartMenus();
  void saveLayout();
  void restoreLayout();
  // Runs the held starts (from the event loop).
  void releaseHeldStarts();

  QtEventLoop& loop_;
  platform::Registry& profile_;
  ProjectLifecycle* lifecycle_ = nullptr;
  QMdiArea* mdi_;
  std::map<unsigned, QAction*> actions_;
  QMenu* settings_menu_ = nullptr;
  QMenu* chart_menu_ = nullptr;
  QPointer<QAction> chart_scale_action_;  // the time chart's, while in the settings menu
  QMenu* window_menu_ = nullptr;
  QAction* recent_placeholder_ = nullptr;  // "最近文件", while the list is empty
  QToolBar* standard_bar_ = nullptr;
  QToolBar* control_bar_ = nullptr;
  QLineEdit* cycle_box_ = nullptr;
  QLabel* panes_[3] = {};
  // The interface view's and the time chart's child windows, while open.
  QPointer<QMdiSubWindow> children_[2];
  // Set while the program closes views itself, so that only a user's click
  // on a close box ends the project.
  bool closing_views_ = false;
  // Project starts waiting for the window's paint (see whenShown), and how
  // long they wait at most when no paint comes.
  std::vector<std::function<void()>> held_starts_;
  QTimer* held_start_patience_ = nullptr;
  // The project commands, each in its turn.
  std::unique_ptr<HeldCommands> held_commands_;
  bool show_expected_ = false;

  unsigned changed_panes_ = 0;  // RunControl::Pane bits not yet shown
  QTimer* pane_timer_ = nullptr;
  std::uint8_t actions_run_state_ = 0xFF;  // run state the commands were last enabled for
  // The time chart's monitored codes and samples (the codes outlive its
  // window and go into the project), and the engine's sample records.
  TimeChartModel chart_;
  std::vector<SampleRecord> sample_storage_;
  // The controller picture's module objects; they outlive their windows.
  std::unique_ptr<CMainModule> main_module_;
  std::vector<std::unique_ptr<CExtendModule>> extensions_;
};

// The project file dialogs over QFileDialog.
class FileDialogPrompt : public ProjectPathPrompt {
 public:
  explicit FileDialogPrompt(QWidget* parent) : parent_(parent) {}
  ~FileDialogPrompt() override;
  FileDialogPrompt(const FileDialogPrompt&) = delete;
  FileDialogPrompt& operator=(const FileDialogPrompt&) = delete;

  bool promptProjectPath(bool open, std::string& path) override;
  // A new open or save dialog as `promptProjectPath` runs it, not yet shown.
  std::unique_ptr<QFileDialog> dialog(bool open) const;

 private:
  QWidget* parent_;
  // The open and the save dialog, each made at its first use and kept until
  // the program ends: Qt writes a file dialog's settings to disk as the
  // dialog is destroyed, and the thread that would wait for that disk
  // serves the running engine.
  QPointer<QFileDialog> dialogs_[2];
};
