#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <algorithm>

#include "child_window_title.h"
#include "dialog_runner.h"
#include "extend_module.h"
#include "host/project_modules.h"
#include "main_module.h"
#include "minimised_children.h"
#include "module_picture.h"
#include "module_select_dialog.h"
#include "mondrel/module_def_sondrik.h"
#include "new_sim_dialog.h"
#include "platform/registry.h"
#include "project_file_dialog.h"
#include "settings/settings.h"
#include "start_up/command_line.h"
#include "tarvex/engine_messages.h"
#include "texts/frame_commands.h"
#include "texts/show_message.h"
#include "texts/string_table.h"
#include "time_chart_view.h"

namespace {

namespace cmd = frame_commands;

// Window-menu commands, which the frame handles itself.
constexpr unsigned kCascade = 57650;
constexpr unsigned kTile = 57651;
constexpr unsigned kArrangeIcons = 57649;
constexpr unsigned kCloseView = 57602;
constexpr unsigned kRecentCount = 4;

// The commands that open, save or end a project: each waits for the one
// before it (see HeldCommands).
bool isProjectCommand(unsigned id) {
  switch (id) {
    case cmd::kNew:
    case cmd::kOpen:
    case cmd::kClose:
    case cmd::kSave:
    case cmd::kExit:
      return true;
    default:
      return id >= cmd::kRecentFirst && id < cmd::kRecentFirst + kRecentCount;
  }
}

constexpr int kPaneWidths[3] = {70, 50, 100};
// The longest a project's start waits for the window's paint.
constexpr int kHeldStartPatienceMs = 1000;
// The status panes change at most this often; scans come every millisecond.
constexpr int kPaneRefreshMs = 40;

QString utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The tool-bar pictures, drawn here: 16 x 16, plain shapes.
QIcon toolIcon(unsigned id) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  switch (id) {
    case cmd::kNew:
      p.setBrush(Qt::white);
      p.drawPolygon(QPolygon({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}));
      break;
    case cmd::kOpen:
      p.setBrush(QColor(240, 200, 80));
      p.drawRect(1, 4, 14, 10);
      break;
    case cmd::kSave:
      p.setBrush(QColor(70, 100, 170));
      p.drawRect(1, 1, 14, 14);
      p.setBrush(Qt::white);
      p.drawRect(4, 2, 8, 5);
      break;
    case cmd::kViewInterface:
      p.setBrush(kInterfaceGrey);
      p.drawRect(1, 3, 14, 10);
      p.setBrush(QColor(128, 255, 0));
      p.drawEllipse(3, 6, 3, 3);
      p.drawEllipse(8, 6, 3, 3);
      break;
    case cmd::kViewTimeChart:
      p.setPen(QPen(QColor(0, 120, 0), 2));
      p.drawPolyline(QPolygon({{1, 12}, {5, 12}, {5, 4}, {10, 4}, {10, 12}, {15, 12}}));
      break;
    case cmd::kAbout:
      p.setBrush(QColor(70, 100, 170));
      p.drawEllipse(1, 1, 14, 14);
      p.setPen(Qt::white);
      p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, "?");
      break;
    case cmd::kRun:
      p.setBrush(QColor(0, 170, 0));
      p.drawPolygon(QPolygon({{3, 2}, {14, 8}, {3, 14}}));
      break;
    case cmd::kStop:
      p.setBrush(QColor(200, 0, 0));
      p.drawRect(3, 3, 10, 10);
      break;
    case cmd::kDebug:
      p.setBrush(QColor(230, 180, 0));
      p.drawEllipse(3, 3, 10, 10);
      break;
    case cmd::kContinue:
      p.setBrush(QColor(0, 170, 0));
      p.drawPolygon(QPolygon({{2, 2}, {10, 8}, {2, 14}}));
      p.drawRect(11, 2, 3, 12);
      break;
    default:
      break;
  }
  return QIcon(pixmap);
}

}  // namespace

CMainFrame::CMainFrame(QtEventLoop& loop, platform::Registry& profile, QWidget* parent)
    : QMainWindow(parent), loop_(loop), profile_(profile) {
  setObjectName("128");
  mdi_ = new QMdiArea(this);
  mdi_->setBackground(QColor(128, 128, 128));
  setCentralWidget(mdi_);
  createMenus();
  createToolBars();
  createStatusBar();
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
    updateActions();
    updateTitle();
    updateChartMenus();
  });
  held_commands_ = std::make_unique<HeldCommands>(
      this,
      [this] {
        return (lifecycle_ && lifecycle_->busy()) || QApplication::activeModalWidget() != nullptr;
      },
      [this](unsigned id) { runProjectCommand(id); });
  held_start_patience_ = new QTimer(this);
  held_start_patience_->setSingleShot(true);
  held_start_patience_->setInterval(kHeldStartPatienceMs);
  connect(held_start_patience_, &QTimer::timeout, this, [this] { releaseHeldStarts(); });
  restoreLayout();
  updateTitle();
  updateActions();
}

CMainFrame::~CMainFrame() {
  // The lifecycle, and with it the rack, has ended before the frame.
  releaseModules();
  // Qt deletes the child windows (closed ones waiting for their deletion
  // too) after this part of the frame is gone: they must no longer call
  // back into it.
  for (QMdiSubWindow* child : mdi_->findChildren<QMdiSubWindow*>()) {
    child->removeEventFilter(this);
    child->disconnect(this);
  }
}

void CMainFrame::setLifecycle(ProjectLifecycle* lifecycle) {
  lifecycle_ = lifecycle;
  // A module whose lamps changed repaints its picture.
  lifecycle_->host().rack().setOutputsChanged([this](std::size_t slot) {
    if (slot == 0) {
      if (main_module_) main_module_->requestRepaint();
    } else if (slot <= extensions_.size()) {
      extensions_[slot - 1]->requestRepaint();
    }
  });
  projectChanged();
}

IModuleDefSondrik* CMainFrame::query() const { return lifecycle_ ? lifecycle_->query() : nullptr; }

QAction* CMainFrame::action(unsigned id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

QAction* CMainFrame::makeAction(unsigned id) {
  const cmd::Command* command = cmd::find(id);
  QString text = command ? utf8(command->text) : QString();
  text = text.section('\t', 0, 0);
  auto* action = new QAction(text, this);
  action->setObjectName(QString::number(id));
  if (command && !command->key.empty()) {
    action->setShortcut(QKeySequence(utf8(command->key)));
  }
  action->setIcon(toolIcon(id));
  connect(action, &QAction::triggered, this, [this, id] { onCommand(id); });
  actions_[id] = action;
  return action;
}

void CMainFrame::createMenus() {
  QMenu* file = menuBar()->addMenu(QString::fromUtf8("文件(&F)"));
  for (unsigned id : {cmd::kNew, cmd::kOpen, cmd::kClose, cmd::kSave})
    file->addAction(makeAction(id));
  file->addSeparator();
  // The recent files stand in the File menu itself, numbered; while there
  // are none, their placeholder stands there, disabled.
  recent_placeholder_ = file->addAction(QString::fromUtf8("最近文件"));
  recent_placeholder_->setEnabled(false);
  for (unsigned i = 0; i < kRecentCount; ++i) {
    const unsigned id = cmd::kRecentFirst + i;
    auto* recent = new QAction(this);
    recent->setObjectName(QString::number(id));
    connect(recent, &QAction::triggered, this, [this, id] { onCommand(id); });
    actions_[id] = recent;
    file->addAction(recent);
  }
  file->addSeparator();
  file->addAction(makeAction(cmd::kExit));

  QMenu* view = menuBar()->addMenu(QString::fromUtf8("查看(&V)"));
  view->addAction(makeAction(cmd::kViewInterface));
  view->addAction(makeAction(cmd::kViewTimeChart));
  QMenu* bars = view->addMenu(QString::fromUtf8("工具栏(&T)"));
  bars->addAction(makeAction(cmd::kStandardBar));
  bars->addAction(makeAction(cmd::kControlBar));
  view->addAction(makeAction(cmd::kStatusBar));
  for (unsigned id : {cmd::kStandardBar, cmd::kControlBar, cmd::kStatusBar}) {
    action(id)->setCheckable(true);
    action(id)->setChecked(true);
    action(id)->setIcon(QIcon());
  }

  QMenu* simulation = menuBar()->addMenu(QString::fromUtf8("仿真(&S)"));
  for (unsigned id : {cmd::kRun, cmd::kStop, cmd::kDebug, cmd::kContinue}) {
    simulation->addAction(makeAction(id));
  }

  // The time chart's commands, shown while its window is the active one.
  chart_menu_ = menuBar()->addMenu(QString::fromUtf8("操作(&O)"));
  chart_menu_->setObjectName("181");
  chart_menu_->menuAction()->setVisible(false);
  settings_menu_ = menuBar()->addMenu(QString::fromUtf8("设置(&T)"));
  settings_menu_->addAction(makeAction(cmd::kHighSpeedInput));
  window_menu_ = menuBar()->addMenu(QString::fromUtf8("窗口(&W)"));
  const std::pair<unsigned, const char*> window_commands[] = {{kCascade, "层叠(&C)"},
                                                              {kTile, "平铺(&T)"},
                                                              {kArrangeIcons, "排列图标(&A)"},
                                                              {kCloseView, "关闭(&X)"}};
  for (const auto& [id, text] : window_commands) {
    auto* window_action = new QAction(QString::fromUtf8(text), this);
    window_action->setObjectName(QString::number(id));
    connect(window_action, &QAction::triggered, this, [this, id = id] { onCommand(id); });
    actions_[id] = window_action;
    window_menu_->addAction(window_action);
  }

  QMenu* help = menuBar()->addMenu(QString::fromUtf8("帮助(&H)"));
  help->addAction(makeAction(cmd::kAbout));
}

void CMainFrame::updateChartMenus() {
  CTimeChartView* chart = timeChartView();
  const bool active = chart != nullptr && mdi_->currentSubWindow() == children_[1];
  chart_menu_->clear();
  if (chart_scale_action_ != nullptr) settings_menu_->removeAction(chart_scale_action_);
  chart_scale_action_ = nullptr;
  chart_menu_->menuAction()->setVisible(active);
  // The settings menu is the active view's: the picture's high-speed inputs
  // or the time chart's display scale.
  action(cmd::kHighSpeedInput)->setVisible(!active);
  if (!active) return;
  for (unsigned id :
       {CTimeChartView::kSampling, CTimeChartView::kAddElement, CTimeChartView::kInsertElement,
        CTimeChartView::kDeleteElement, CTimeChartView::kDeleteAll}) {
    chart_menu_->addAction(chart->action(id));
  }
  chart_scale_action_ = chart->action(CTimeChartView::kDisplayScale);
  settings_menu_->addAction(chart_scale_action_);
}

void CMainFrame::createToolBars() {
  standard_bar_ = new QToolBar(QString::fromUtf8("标准工具栏"), this);
  standard_bar_->setObjectName("59392");
  for (unsigned id : {cmd::kNew, cmd::kOpen, cmd::kSave}) standard_bar_->addAction(action(id));
  standard_bar_->addSeparator();
  standard_bar_->addAction(action(cmd::kViewInterface));
  standard_bar_->addAction(action(cmd::kViewTimeChart));
  standard_bar_->addSeparator();
  standard_bar_->addAction(action(cmd::kAbout));

  control_bar_ = new QToolBar(QString::fromUtf8("控制工具栏"), this);
  control_bar_->setObjectName("32853");
  for (unsigned id : {cmd::kRun, cmd::kStop, cmd::kDebug}) control_bar_->addAction(action(id));
  cycle_box_ = new QLineEdit(control_bar_);
  cycle_box_->setObjectName(QString::number(cmd::kCycleCount));
  cycle_box_->setMaxLength(5);
  cycle_box_->setFixedWidth(50);
  cycle_box_->installEventFilter(this);
  QAction* box_action = control_bar_->addWidget(cycle_box_);
  box_action->setObjectName("32855-box");
  control_bar_->addAction(action(cmd::kContinue));

  // The control bar sits left of the standard bar on the same row.
  addToolBar(Qt::TopToolBarArea, control_bar_);
  addToolBar(Qt::TopToolBarArea, standard_bar_);
  connect(action(cmd::kStandardBar), &QAction::toggled, standard_bar_, &QToolBar::setVisible);
  connect(action(cmd::kControlBar), &QAction::toggled, control_bar_, &QToolBar::setVisible);
  connect(standard_bar_, &QToolBar::visibilityChanged, action(cmd::kStandardBar),
          &QAction::setChecked);
  connect(control_bar_, &QToolBar::visibilityChanged, action(cmd::kControlBar),
          &QAction::setChecked);
}

void CMainFrame::createStatusBar() {
  statusBar()->setObjectName("59393");
  statusBar()->setSizeGripEnabled(false);
  const unsigned ids[3] = {61459, 61460, 61466};
  for (int i = 0; i < 3; ++i) {
    panes_[i] = new QLabel(this);
    panes_[i]->setObjectName(QString::number(ids[i]));
    panes_[i]->setMinimumWidth(kPaneWidths[i]);
    statusBar()->addPermanentWidget(panes_[i]);
  }
  connect(action(cmd::kStatusBar), &QAction::toggled, statusBar(), &QStatusBar::setVisible);
  pane_timer_ = new QTimer(this);
  pane_timer_->setInterval(kPaneRefreshMs);
  connect(pane_timer_, &QTimer::timeout, this, [this] { showPanes(); });
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && !held_starts_.empty()) {
    QTimer::singleShot(0, this, [this] { update(); });
  }
  if (watched == cycle_box_ && event->type() == QEvent::KeyPress) {
    // Only digits can be typed; editing and moving keys still work.
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (printable && !(key->modifiers() & Qt::ControlModifier) &&
        !(text.size() == 1 && text.at(0).isDigit())) {
      return true;
    }
  }
  if (event->type() == QEvent::Close) {
    for (int kind = 0; kind < 2; ++kind) {
      if (watched != children_[kind]) continue;
      // Nothing refuses a child's close: the view is gone from now on, even
      // before Qt deletes the window. The module pictures lose their
      // windows with it; the module objects stay.
      children_[kind] = nullptr;
      if (kind == 0) destroyModuleWindows();
      if (!closing_views_) {
        // A user's click on a child's close box ends the whole project,
        // after the child has gone.
        QTimer::singleShot(0, this, [this] { childCloseRequested(); });
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::whenShown(std::function<void()> start) {
  const bool paints = isVisible() ? !isMinimized() : show_expected_;
  if (!paints) {
    start();
    return;
  }
  held_starts_.push_back(std::move(start));
  update();  // a paint is due whatever the window shows
  held_start_patience_->start();
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  show_expected_ = false;
  // The first paint of a shown window comes with its exposure, not with an
  // update request; the request asked for here follows it.
  if (QWindow* window = windowHandle()) window->installEventFilter(this);
}

bool CMainFrame::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  // Painted and on the screen: what was held starts, from the event loop.
  if (event->type() == QEvent::UpdateRequest && !held_starts_.empty() &&
      windowHandle() != nullptr && windowHandle()->isExposed()) {
    QTimer::singleShot(0, this, [this] { releaseHeldStarts(); });
  }
  return handled;
}

void CMainFrame::releaseHeldStarts() {
  held_start_patience_->stop();
  std::vector<std::function<void()>> starts;
  starts.swap(held_starts_);
  for (const std::function<void()>& start : starts) start();
}

void CMainFrame::onCommand(unsigned id) {
  if (isProjectCommand(id)) {
    held_commands_->give(id);
    return;
  }
  const bool open = lifecycle_ && lifecycle_->isProjectOpen();
  if (cmd::find(id) && !cmd::enabled(id, open, runStateShown())) return;
  switch (id) {
    case cmd::kViewInterface:
      onViewChild(0);
      break;
    case cmd::kViewTimeChart:
      onViewChild(1);
      break;
    case cmd::kRun:
      control().run();
      showRunStateChange();
      break;
    case cmd::kStop:
      control().stop();
      showRunStateChange();
      break;
    case cmd::kDebug:
      control().debug();
      showRunStateChange();
      break;
    case cmd::kContinue:
      onSimContinue();
      break;
    case cmd::kHighSpeedInput:
      if (main_module_) main_module_->EditHighSpeedInputs();
      break;
    case cmd::kAbout: {
      CAboutDlg about(this);
      about.exec();
      break;
    }
    case kCascade:
      cascadeViews();
      break;
    case kTile:
      mdi_->tileSubWindows();
      break;
    case kArrangeIcons:
      arrangeMinimisedChildren(*mdi_);
      break;
    case kCloseView:
      if (QMdiSubWindow* child = mdi_->currentSubWindow()) {
        closing_views_ = true;
        child->close();
        closing_views_ = false;
      }
      break;
    default:
      break;
  }
}

void CMainFrame::runProjectCommand(unsigned id) {
  // Enabled or not as the state is when it runs, which for a held command
  // is after the ones before it.
  const bool open = lifecycle_ && lifecycle_->isProjectOpen();
  if (cmd::find(id) && !cmd::enabled(id, open, runStateShown())) return;
  switch (id) {
    case cmd::kNew:
      onSimNew();
      break;
    case cmd::kOpen:
      if (lifecycle_) lifecycle_->openProject({});
      break;
    case cmd::kClose:
      onSimClose();
      break;
    case cmd::kSave:
      if (lifecycle_) lifecycle_->saveProject();
      break;
    case cmd::kExit:
      close();
      break;
    default:
      if (!lifecycle_) return;
      lifecycle_->onRecentFile(id);
      // An entry that failed to open has left the list.
      updateRecentFiles();
      break;
  }
}

bool CMainFrame::projectCommandsBusy() const {
  return (lifecycle_ && lifecycle_->busy()) || held_commands_->running() != 0 ||
         !held_commands_->empty();
}

void CMainFrame::cascadeViews() {
  mdi_->cascadeSubWindows();
  // Qt sizes each child from its view's size hint, which for the picture
  // and the chart is hardly more than a title bar. Each child gets the room
  // the cascade leaves: the one placed furthest in reaches the area's far
  // corner, and none is smaller than a view can be used at.
  const QList<QMdiSubWindow*> children = mdi_->subWindowList();
  QPoint furthest(0, 0);
  for (const QMdiSubWindow* child : children) {
    furthest.setX(std::max(furthest.x(), child->x()));
    furthest.setY(std::max(furthest.y(), child->y()));
  }
  const QSize room = mdi_->viewport()->size() - QSize(furthest.x(), furthest.y());
  for (QMdiSubWindow* child : children) child->resize(room.expandedTo(kCascadedChildMinimum));
}

void CMainFrame::onSimNew() {
  // No dialog while another project command still runs: it would be refused.
  if (!lifecycle_ || lifecycle_->busy()) return;
  CNewSimDlg dialog(query(), this);
  if (runDialog(dialog) != QDialog::Accepted) return;
  lifecycle_->newSimulation(dialog.series(), dialog.module());
}

void CMainFrame::onSimClose() {
  if (!lifecycle_) return;
  bool save = false;
  if (!lifecycle_->querySaveProject(save)) return;
  lifecycle_->closeProject(save);
}

void CMainFrame::childCloseRequested() { onCommand(cmd::kClose); }

void CMainFrame::onSimContinue() {
  if (control().continueWith(cycle_box_->text().toStdString())) {
    showRunStateChange();
    return;
  }
  cycle_box_->setFocus();
  cycle_box_->selectAll();
  showMessage(strings::kCycleCountRange, MessageButtons::kOk);
}

void CMainFrame::showRunStateChange() {
  if (runStateShown() != actions_run_state_) updateActions();
}

void CMainFrame::onViewChild(int kind) {
  if (QMdiSubWindow* child = children_[kind]) {
    mdi_->setActiveSubWindow(child);
    if (child->isMinimized()) child->showMaximized();
    return;
  }
  if (lifecycle_ && lifecycle_->isProjectOpen()) openView(kind);
}

bool CMainFrame::openView(int kind) {
  if (kind != 0 && kind != 1) return false;
  QWidget* view = nullptr;
  CInterfaceView* interface_view = nullptr;
  if (kind == 0) {
    interface_view = new CInterfaceView(*this);
    view = interface_view;
  } else {
    view = new CTimeChartView(chart_);
  }
  auto* child = mdi_->addSubWindow(view);
  child->setAttribute(Qt::WA_DeleteOnClose);
  const unsigned view_command = kind == 0 ? cmd::kViewInterface : cmd::kViewTimeChart;
  ChildWindowTitle::keep(*child, QString::fromStdString(cmd::name(view_command)));
  child->installEventFilter(this);
  children_[kind] = child;
  connect(child, &QObject::destroyed, this, [this, kind] { onChildDestroyed(kind); });
  if (interface_view != nullptr) interface_view->OnInitialUpdate();
  child->showMaximized();
  updateActions();
  updateTitle();
  updateChartMenus();
  return true;
}

CTimeChartView* CMainFrame::timeChartView() const {
  QMdiSubWindow* child = children_[1];
  return child != nullptr ? dynamic_cast<CTimeChartView*>(child->widget()) : nullptr;
}

CInterfaceView* CMainFrame::interfaceView() const {
  QMdiSubWindow* child = children_[0];
  return child != nullptr ? dynamic_cast<CInterfaceView*>(child->widget()) : nullptr;
}

void CMainFrame::onChildDestroyed(int kind) {
  if (kind == 1) updateChartMenus();
  // The module pictures lose their windows with the interface view; the
  // module objects stay. (The pointer to the child clears itself.)
  updateActions();
  updateTitle();
}

void CMainFrame::closeAllViews() {
  destroyModuleWindows();
  closing_views_ = true;
  mdi_->closeAllSubWindows();
  closing_views_ = false;
  children_[0] = nullptr;
  children_[1] = nullptr;
}

void CMainFrame::scanOutput(stOutputData& out) {
  QMdiSubWindow* interface_child = children_[0];
  out.copy_y = interface_child != nullptr && !interface_child->isMinimized();
  // One scan's samples to the time chart, then the records for the next
  // scan; neither allocates while the monitored codes stay the same.
  CTimeChartView* chart = timeChartView();
  if (out.samples_taken) {
    out.samples_taken = false;
    if (chart != nullptr) chart->TakeSamples(out.samples);
  }
  chart_.rebuildRequestList(out.samples, sample_storage_);
  out.take_samples = chart != nullptr && chart_.sampling();
}

void CMainFrame::scanEnded(unsigned changed_panes) {
  // The panes follow at the screen's pace (showPanes), not every scan.
  changed_panes_ |= changed_panes;
  showRunStateChange();
}

void CMainFrame::programChanged() {
  if (lifecycle_) lifecycle_->setProjectDirty(true);
}

void CMainFrame::buildModules(SimProject& project, const std::vector<std::uint32_t>& codes) {
  if (query() != nullptr) {
    const std::vector<std::string>& names = project.extensionNames();
    ProjectModules modules = loadProjectModules(*query(), project.series(), project.model(), names);
    main_module_ = std::make_unique<CMainModule>(std::move(*modules.main));
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
      std::unique_ptr<ExtendModuleState>& state = modules.extensions[slot];
      // A module the definitions do not describe keeps its place in the
      // row, without picture or points.
      extensions_.push_back(std::make_unique<CExtendModule>(
          state ? std::move(*state) : ExtendModuleState(project.series(), names[slot])));
    }
    placeModules();
  }
  chart_.setCodes(codes);
}

void CMainFrame::placeModules() {
  std::vector<ExtendModuleState*> row;
  for (const auto& module : extensions_) row.push_back(&module->core());
  lifecycle_->host().rack().setModules(main_module_ ? &main_module_->core() : nullptr,
                                       std::move(row));
}

void CMainFrame::destroyModuleWindows() {
  if (main_module_) main_module_->DestroyWindows();
  for (const auto& module : extensions_) module->DestroyWindows();
}

void CMainFrame::destroyModules() {
  if (lifecycle_) lifecycle_->host().rack().clear();
  releaseModules();
}

void CMainFrame::releaseModules() {
  destroyModuleWindows();
  main_module_.reset();
  extensions_.clear();
  chart_.removeAll();
}

std::string CMainFrame::series() const { return lifecycle_ ? lifecycle_->series() : ""; }

void CMainFrame::CopyModuleList(CMainModule*& main, std::vector<CExtendModule*>& list) const {
  main = main_module_.get();
  list.clear();
  for (const auto& module : extensions_) list.push_back(module.get());
}

void CMainFrame::ReplaceModules(CMainModule* main, const std::vector<CExtendModule*>& list,
                                unsigned flags) {
  if ((flags & kReplaceMain) != 0 && main != main_module_.get()) {
    main_module_.reset(main);
    if (lifecycle_) lifecycle_->setModel(main->state().name);
  }
  if ((flags & kReplaceExtensions) != 0) {
    std::vector<std::unique_ptr<CExtendModule>> row;
    std::vector<std::string> names;
    for (CExtendModule* module : list) {
      auto owned = std::find_if(extensions_.begin(), extensions_.end(),
                                [module](const auto& held) { return held.get() == module; });
      if (owned != extensions_.end()) {
        row.push_back(std::move(*owned));
      } else {
        row.emplace_back(module);
      }
      names.push_back(module->state().name);
    }
    // What is left over is no longer in the row.
    extensions_ = std::move(row);
    if (lifecycle_) lifecycle_->setExtensionNames(names);
  }
  if (lifecycle_) placeModules();
}

void CMainFrame::showPanes() {
  for (unsigned i = 0; i < 3; ++i) {
    const auto pane_id = static_cast<RunControl::Pane>(1u << i);
    if (changed_panes_ & pane_id) panes_[i]->setText(utf8(control().paneText(pane_id)));
  }
  changed_panes_ = 0;
}

void CMainFrame::projectChanged() {
  if (!lifecycle_ || !lifecycle_->isProjectOpen()) {
    // The host dropped the request made for the project that ended.
    changed_panes_ = 0;
    pane_timer_->stop();
    for (QLabel* label : panes_) label->clear();
  } else if (!pane_timer_->isActive()) {
    pane_timer_->start();
  }
  updateRecentFiles();
  updateTitle();
  updateActions();
}

void CMainFrame::updateRecentFiles() {
  if (!lifecycle_) return;
  const std::vector<std::string>& paths = lifecycle_->recentFiles().paths();
  for (unsigned i = 0; i < kRecentCount; ++i) {
    QAction* recent = actions_[cmd::kRecentFirst + i];
    recent->setVisible(i < paths.size());
    if (i < paths.size()) {
      recent->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(paths[i])));
    }
  }
  recent_placeholder_->setVisible(paths.empty());
}

void CMainFrame::updateActions() {
  const bool open = lifecycle_ && lifecycle_->isProjectOpen();
  const std::uint8_t state = runStateShown();
  actions_run_state_ = state;
  for (const cmd::Command& command : cmd::all()) {
    if (QAction* a = action(command.id)) a->setEnabled(cmd::enabled(command.id, open, state));
  }
  cycle_box_->setEnabled(cmd::enabled(cmd::kCycleCount, open, state));
  // The settings and window menus belong to the views.
  QMdiSubWindow* current = mdi_->currentSubWindow();
  settings_menu_->menuAction()->setVisible(current != nullptr);
  window_menu_->menuAction()->setVisible(current != nullptr);
}

void CMainFrame::updateTitle() {
  QString title = QString::fromUtf8(kTitle);
  if (lifecycle_ && !lifecycle_->projectPath().empty()) {
    title += " - [" + QString::fromStdString(lifecycle_->projectPath()) + "]";
  }
  // A maximised child makes Qt add its own title: set ours again.
  setWindowTitle(title);
}

std::uint32_t CMainFrame::onCopyData(const instance::Request& request) {
  if (!lifecycle_) return 0;
  switch (request.code) {
    case instance::kOpenProject:
      lifecycle_->openProject(request.text);
      break;
    case instance::kNewSimulation: {
      const std::optional<NewSimulationNames> names = splitNewSimulation(request.text);
      if (!names) {
        showMessage(strings::kCreateProjectFailed, MessageButtons::kOk);
        return instance::kRefused;
      }
      lifecycle_->newSimulation(names->series, names->module);
      break;
    }
    default:
      break;
  }
  return 0;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Asked to close (the window's close box) while a project command runs
  // or waits, a save among them: the window closes as Exit does, after them.
  if (held_commands_->running() != cmd::kExit && projectCommandsBusy()) {
    event->ignore();
    held_commands_->hold(cmd::kExit);
    return;
  }
  if (lifecycle_) {
    bool save = false;
    if (!lifecycle_->querySaveProject(save) || !lifecycle_->closeProject(save)) {
      event->ignore();
      return;
    }
  }
  saveLayout();
  event->accept();
}

void CMainFrame::saveLayout() {
  const QByteArray geometry = saveGeometry();
  const QByteArray state = saveState();
  if (!profile_.createKey(settings::kLayoutKey)) return;
  settings::write(profile_, settings::kLayoutGeometry, {geometry.begin(), geometry.end()});
  settings::write(profile_, settings::kLayoutState, {state.begin(), state.end()});
}

void CMainFrame::restoreLayout() {
  // Empty (absent), the window keeps its first layout, as Qt does with an
  // empty one.
  if (const settings::Bytes geometry = settings::read(profile_, settings::kLayoutGeometry);
      !geometry.empty()) {
    restoreGeometry(QByteArray(reinterpret_cast<const char*>(geometry.data()),
                               static_cast<qsizetype>(geometry.size())));
  }
  if (const settings::Bytes state = settings::read(profile_, settings::kLayoutState);
      !state.empty()) {
    restoreState(QByteArray(reinterpret_cast<const char*>(state.data()),
                            static_cast<qsizetype>(state.size())));
  }
  // A bar hidden before the window is first shown reports no change.
  action(cmd::kStandardBar)->setChecked(!standard_bar_->isHidden());
  action(cmd::kControlBar)->setChecked(!control_bar_->isHidden());
}

std::unique_ptr<QFileDialog> FileDialogPrompt::dialog(bool open) const {
  return std::make_unique<ProjectFileDialog>(parent_, open);
}

FileDialogPrompt::~FileDialogPrompt() {
  for (const QPointer<QFileDialog>& kept : dialogs_) delete kept.data();
}

bool FileDialogPrompt::promptProjectPath(bool open, std::string& path) {
  QPointer<QFileDialog>& chooser = dialogs_[open ? 0 : 1];
  if (chooser == nullptr) chooser = dialog(open).release();
  // Each choice starts with no name, in the folder of the last one.
  chooser->selectFile(QString());
  // The dialog itself refuses a read-only file to save over.
  if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty()) return false;
  path = QFileInfo(chooser->selectedFiles().front()).absoluteFilePath().toStdString();
  return true;
}
