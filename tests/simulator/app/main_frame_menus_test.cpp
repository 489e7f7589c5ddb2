// The main frame's menus driven offscreen: the high-speed input command of
// the controller picture's settings menu, which menus the views bring, the
// recent-file list after an entry failed to open, and closing a view from
// the Window menu or with its close box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <memory>
#include <string>

#include "dialog_runner.h"
#include "frame_test_support.h"
#include "high_speed_input_dialog.h"
#include "main_frame.h"
#include "main_module.h"
#include "message_service.h"
#include "platform/registry.h"
#include "project/recent_files.h"
#include "simulator_app.h"
#include "texts/frame_commands.h"

namespace {

namespace cmd = frame_commands;
using frame_test::waitUntil;
using testing::ElementsAre;

class MainFrameMenusTest : public testing::Test {
 protected:
  ~MainFrameMenusTest() override { installDialogRunner({}); }

  std::unique_ptr<CSimulatorApp> start(const QStringList& arguments) {
    auto app = std::make_unique<CSimulatorApp>();
    app->setLinkEnabled(false);
    app->setShowWindow(false);
    EXPECT_TRUE(app->InitInstance(arguments));
    return app;
  }

  static bool waitForState(CMainFrame& frame, const char* text) {
    return waitUntil([&] { return frame.pane(1)->text().toStdString() == text; });
  }

  frame_test::ScratchFolder scratch_{"rv-menus"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
};

TEST_F(MainFrameMenusTest, HighSpeedInputCommandRunsTheMainModulesDialog) {
  auto app = start({"?rv30", "2416qxa"});
  CMainFrame& frame = *app->mainFrame();
  ASSERT_TRUE(waitForState(frame, "停止"));
  int dialogs = 0;
  installDialogRunner([&](QDialog& dialog) {
    ++dialogs;
    auto* hs = dynamic_cast<CHighSpeedInputDlg*>(&dialog);
    if (hs == nullptr) return int(QDialog::Rejected);
    hs->checkBox(0)->setChecked(true);
    return int(QDialog::Accepted);
  });
  frame.action(cmd::kHighSpeedInput)->trigger();
  EXPECT_EQ(dialogs, 1);
  ASSERT_NE(frame.mainModule(), nullptr);
  EXPECT_TRUE(frame.mainModule()->core().hs_enabled[0]);

  // X0 switched on at 20 kHz counts pulses into the engine's input record
  // once the program runs (a RUN scan has a scan time).
  auto* speed = frame.interfaceChild()->findChild<QSlider*>("64100");
  ASSERT_NE(speed, nullptr);
  EXPECT_TRUE(speed->isVisibleTo(frame.interfaceChild()));
  speed->setValue(20);
  auto* x0 = frame.interfaceChild()->findChild<QAbstractButton*>("65000");
  ASSERT_NE(x0, nullptr);
  x0->click();
  frame.action(cmd::kRun)->trigger();
  ASSERT_TRUE(waitForState(frame, "正常运行"));
  ASSERT_TRUE(waitUntil([&] { return frame.inputData().pulses[0] > 0; }));
  EXPECT_EQ(frame.inputData().pulses[0] % 20, 0);

  // While the program runs the command is disabled and opens nothing.
  frame.onCommand(cmd::kHighSpeedInput);
  EXPECT_EQ(dialogs, 1);
}

TEST_F(MainFrameMenusTest, SettingsMenuHoldsWhatTheActiveViewOffers) {
  auto app = start({"?rv30", "2416qxa"});
  CMainFrame& frame = *app->mainFrame();
  QAction* high_speed = frame.action(cmd::kHighSpeedInput);
  EXPECT_TRUE(high_speed->isVisible());

  // The time chart's menus replace the picture's: no high-speed inputs there.
  frame.action(cmd::kViewTimeChart)->trigger();
  ASSERT_NE(frame.timeChartChild(), nullptr);
  ASSERT_EQ(frame.mdiArea()->currentSubWindow(), frame.timeChartChild());
  EXPECT_FALSE(high_speed->isVisible());

  frame.action(cmd::kViewInterface)->trigger();
  ASSERT_EQ(frame.mdiArea()->currentSubWindow(), frame.interfaceChild());
  EXPECT_TRUE(high_speed->isVisible());
}

TEST_F(MainFrameMenusTest, RecentFileMenuFollowsTheListAfterAFailedEntry) {
  const std::string gone = scratch_.file("gone.smp");
  const std::string kept = scratch_.file("kept.smp");
  {
    // Two entries, the first one's file gone.
    platform::Registry registry;
    RecentFiles recent;
    recent.add(kept);
    recent.add(gone);
    ASSERT_TRUE(recent.save(registry));
  }
  auto app = start({});
  CMainFrame& frame = *app->mainFrame();
  const auto entry = [&](unsigned index) {
    QAction* recent = frame.action(cmd::kRecentFirst + index);
    return recent->isVisible() ? recent->text().toStdString() : std::string("(hidden)");
  };
  ASSERT_EQ(entry(0), "&1 " + gone);
  ASSERT_EQ(entry(1), "&2 " + kept);
  // The entries stand in the File menu itself, numbered, in place of the
  // placeholder "最近文件".
  QMenu* file = frame.menuBar()->actions().front()->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->actions().contains(frame.action(cmd::kRecentFirst)));
  const auto placeholder = [&]() -> QAction* {
    for (QAction* item : file->actions()) {
      if (item->text() == QString::fromUtf8("最近文件")) return item;
    }
    return nullptr;
  };
  ASSERT_NE(placeholder(), nullptr);
  EXPECT_FALSE(placeholder()->isVisible());

  frame.action(cmd::kRecentFirst)->trigger();
  EXPECT_THAT(messages_.ids(), ElementsAre(61454u));
  EXPECT_FALSE(app->lifecycle()->isProjectOpen());
  // The menu shows the list as it now is: what it offers first is what the
  // first entry opens.
  EXPECT_EQ(entry(0), "&1 " + kept);
  EXPECT_EQ(entry(1), "(hidden)");

  // No entry left: the placeholder stands there, disabled.
  frame.action(cmd::kRecentFirst)->trigger();
  EXPECT_EQ(entry(0), "(hidden)");
  EXPECT_TRUE(placeholder()->isVisible());
  EXPECT_FALSE(placeholder()->isEnabled());
}

TEST_F(MainFrameMenusTest, EitherViewsCloseBoxEndsTheProjectTheWindowMenuOnlyTheView) {
  auto app = start({});
  CMainFrame& frame = *app->mainFrame();
  ProjectLifecycle& lifecycle = *app->lifecycle();
  const auto child = [&](int kind) {
    return kind == 0 ? frame.interfaceChild() : frame.timeChartChild();
  };
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    // The Window menu's close: only that view goes.
    ASSERT_TRUE(lifecycle.newSimulation("RV30", "2416QXA"));
    frame.action(kind == 0 ? cmd::kViewInterface : cmd::kViewTimeChart)->trigger();
    ASSERT_NE(child(kind), nullptr);
    ASSERT_EQ(frame.mdiArea()->currentSubWindow(), child(kind));
    frame.onCommand(57602);
    QCoreApplication::processEvents();
    EXPECT_EQ(child(kind), nullptr);
    EXPECT_TRUE(lifecycle.isProjectOpen());

    // Its close box: the whole project, after the question for a project
    // that was never saved (Cancel keeps it, without that view).
    frame.action(kind == 0 ? cmd::kViewInterface : cmd::kViewTimeChart)->trigger();
    messages_.shown.clear();
    messages_.answers = {MessageAnswer::kCancel};
    child(kind)->close();
    ASSERT_TRUE(waitUntil([&] { return !messages_.shown.empty(); }));
    EXPECT_THAT(messages_.ids(), ElementsAre(61452u));
    EXPECT_TRUE(lifecycle.isProjectOpen());
    EXPECT_EQ(child(kind), nullptr);

    frame.action(kind == 0 ? cmd::kViewInterface : cmd::kViewTimeChart)->trigger();
    messages_.shown.clear();
    messages_.answers = {MessageAnswer::kNo};
    child(kind)->close();
    ASSERT_TRUE(waitUntil([&] { return !lifecycle.isProjectOpen(); }));
    EXPECT_THAT(messages_.ids(), ElementsAre(61452u));
    EXPECT_EQ(frame.interfaceChild(), nullptr);
    EXPECT_EQ(frame.timeChartChild(), nullptr);
  }
}

}  // namespace
