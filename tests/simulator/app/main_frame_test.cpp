// The desktop program driven as a user drives it, offscreen: start-up with
// its command-line forms, run control through the menus, saving, closing and
// opening again, and a second start handing its request to the first.
#include "main_frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "extend_module.h"
#include "frame_test_support.h"
#include "instance_server.h"
#include "main_module.h"
#include "message_service.h"
#include "platform/registry.h"
#include "project/project_file.h"
#include "settings/settings.h"
#include "simulator_app.h"
#include "start_up/command_line.h"
#include "tarvex/engine_messages.h"
#include "texts/frame_commands.h"

namespace {

namespace cmd = frame_commands;
using testing::ElementsAre;
using testing::IsEmpty;

using frame_test::waitUntil;

class Prompt : public ProjectPathPrompt {
 public:
  bool promptProjectPath(bool, std::string& path) override {
    if (answers.empty()) return false;
    path = answers.front();
    answers.erase(answers.begin());
    return !path.empty();
  }
  std::vector<std::string> answers;
};

// Each test has its own registry, instance folder and files; the program's
// language is simplified Chinese unless the test says otherwise.
class MainFrameTest : public testing::Test {
 protected:
  std::string file(const std::string& name) const { return scratch_.file(name); }

  std::unique_ptr<CSimulatorApp> makeApp() {
    auto app = std::make_unique<CSimulatorApp>();
    app->setLinkEnabled(false);
    app->setPrompt(&prompt_);
    return app;
  }

  frame_test::ScratchFolder scratch_{"rv-frame"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  Prompt prompt_;
};

std::string paneText(CMainFrame& frame, unsigned index) {
  return frame.pane(index)->text().toStdString();
}

bool waitForState(CMainFrame& frame, const char* text) {
  return waitUntil([&] { return paneText(frame, 1) == text; });
}

// Serves the Qt loop until the frame has handled the output of a scan later
// than the last one it had handled when called. (The scan-count pane will
// not do: it shows the figures at the screen's pace, so its next change may
// still be a scan handled before the call.)
bool waitForNextScan(CMainFrame& frame) {
  const auto taken = [&] {
    return std::string(frame.runControl().paneText(RunControl::kScanCountPane));
  };
  const std::string before = taken();
  return waitUntil([&] { return taken() != before; });
}

TEST_F(MainFrameTest, CommandLineForms) {
  struct Case {
    QStringList arguments;
    bool runs;
    bool project;
    std::vector<unsigned> messages;
  };
  const Case cases[] = {
      {{}, true, false, {}},
      {{"?rv30", "2416qxa"}, true, true, {}},
      {{"??", " rv30 2416qxa"}, true, true, {}},
      {{"rv30?2416qxa"}, false, false, {61451}},
      {{"?RV30"}, false, false, {61451}},
      {{"?RV30", "9999"}, false, false, {61451}},
      {{QString::fromStdString(file("missing.smp"))}, false, false, {61454}},
      {{"-p", QString::fromStdString(file("missing.smp"))}, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    messages_.shown.clear();
    auto app = makeApp();
    app->setShowWindow(false);
    EXPECT_EQ(app->InitInstance(c.arguments), c.runs);
    EXPECT_EQ(messages_.ids(), c.messages);
    ASSERT_TRUE(!c.runs || app->lifecycle());
    if (c.runs) {
      EXPECT_EQ(app->lifecycle()->isProjectOpen(), c.project);
    }
    if (c.project) {
      EXPECT_EQ(app->lifecycle()->series(), "RV30");
      EXPECT_EQ(app->lifecycle()->model(), "2416QXA");
    }
  }
}

TEST_F(MainFrameTest, LanguageOtherThanChineseIsRefused) {
  platform::Registry registry;
  ASSERT_TRUE(registry.createKey(settings::kSimulatorSettingsKey));
  ASSERT_TRUE(
      registry.setDword(settings::kSimulatorLanguage.key, settings::kSimulatorLanguage.name, 1033));
  auto app = makeApp();
  EXPECT_FALSE(app->InitInstance({"?rv30", "2416qxa"}));
  EXPECT_THAT(messages_.ids(), ElementsAre(61476u));
  EXPECT_EQ(app->mainFrame(), nullptr);
}

TEST_F(MainFrameTest, RunStopDebugAndContinueThroughTheMenus) {
  auto app = makeApp();
  ASSERT_TRUE(app->InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app->mainFrame();
  EXPECT_EQ(frame.windowTitle(), "PLC仿真");
  ASSERT_TRUE(waitForState(frame, "停止"));

  frame.action(cmd::kRun)->trigger();
  ASSERT_TRUE(waitForState(frame, "正常运行"));
  EXPECT_FALSE(frame.action(cmd::kDebug)->isEnabled());
  frame.action(cmd::kStop)->trigger();
  ASSERT_TRUE(waitForState(frame, "停止"));
  frame.action(cmd::kDebug)->trigger();
  ASSERT_TRUE(waitForState(frame, "调试暂停"));
  ASSERT_TRUE(frame.action(cmd::kContinue)->isEnabled());
  ASSERT_TRUE(frame.cycleBox()->isEnabled());

  for (const char* refused : {"", "0", "65536"}) {
    messages_.shown.clear();
    frame.cycleBox()->setText(refused);
    frame.action(cmd::kContinue)->trigger();
    EXPECT_THAT(messages_.ids(), ElementsAre(61464u)) << refused;
    EXPECT_EQ(frame.cycleBox()->selectedText(), frame.cycleBox()->text());
  }
  const unsigned before = std::stoul(paneText(frame, 3));
  frame.cycleBox()->setText("25");
  frame.action(cmd::kContinue)->trigger();
  EXPECT_EQ(frame.runControl().runStateShown(), 3);
  ASSERT_TRUE(waitUntil([&] { return std::stoul(paneText(frame, 3)) == before + 25; }));
  ASSERT_TRUE(waitForState(frame, "调试暂停"));
  EXPECT_THAT(paneText(frame, 2), testing::EndsWith("ms"));
}

TEST_F(MainFrameTest, CommandsPerState) {
  auto app = makeApp();
  ASSERT_TRUE(app->InitInstance({}));
  CMainFrame& frame = *app->mainFrame();
  const unsigned ids[] = {cmd::kNew,  cmd::kOpen, cmd::kClose, cmd::kSave,     cmd::kViewInterface,
                          cmd::kRun,  cmd::kStop, cmd::kDebug, cmd::kContinue, cmd::kHighSpeedInput,
                          cmd::kAbout};
  const auto expectState = [&](bool open, std::uint8_t state, const char* name) {
    for (unsigned id : ids) {
      EXPECT_EQ(frame.action(id)->isEnabled(), cmd::enabled(id, open, state)) << id << " " << name;
    }
    EXPECT_EQ(frame.cycleBox()->isEnabled(), open && state == 2) << name;
  };
  expectState(false, 0, "no project");
  EXPECT_FALSE(frame.action(cmd::kRun)->isEnabled());
  ASSERT_TRUE(app->lifecycle()->newSimulation("RV30", "2416QXA"));
  ASSERT_TRUE(waitForState(frame, "停止"));
  expectState(true, 0, "STOP");
  frame.action(cmd::kRun)->trigger();
  ASSERT_TRUE(waitForState(frame, "正常运行"));
  expectState(true, 1, "RUN");
  frame.action(cmd::kDebug)->setEnabled(true);  // as a stale tool-bar click would find it
  frame.onCommand(cmd::kStop);
  frame.onCommand(cmd::kDebug);
  ASSERT_TRUE(waitForState(frame, "调试暂停"));
  expectState(true, 2, "debug hold");

  const std::pair<unsigned, const char*> keys[] = {
      {cmd::kNew, "Ctrl+N"}, {cmd::kOpen, "Ctrl+O"}, {cmd::kSave, "Ctrl+S"}, {cmd::kRun, "F5"},
      {cmd::kStop, "F6"},    {cmd::kDebug, "F9"},    {cmd::kContinue, "F11"}};
  for (const auto& [id, key] : keys) {
    EXPECT_EQ(frame.action(id)->shortcut().toString().toStdString(), key);
  }
  EXPECT_EQ(frame.action(cmd::kRun)->text(), "运行(&R)");
  // Only digits can be typed into the cycle count, at most five.
  frame.cycleBox()->clear();
  QTest::keyClicks(frame.cycleBox(), "12ab-3 4567");
  EXPECT_EQ(frame.cycleBox()->text(), "12345");
}

TEST_F(MainFrameTest, SaveCloseAndOpenAgainKeepEverything) {
  auto app = makeApp();
  ASSERT_TRUE(app->InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app->mainFrame();
  ProjectLifecycle& lifecycle = *app->lifecycle();
  frame.action(cmd::kRun)->trigger();
  ASSERT_TRUE(waitForState(frame, "正常运行"));

  // Saved while running: the blocks are taken between two scans.
  const std::string path = file("plant.smp");
  prompt_.answers = {path};
  frame.action(cmd::kSave)->trigger();
  EXPECT_THAT(messages_.ids(), IsEmpty());
  EXPECT_EQ(frame.windowTitle().toStdString(), "PLC仿真 - [" + path + "]");
  project_file::ProjectData saved;
  ASSERT_TRUE(project_file::load(path, app->GetSondrik(), saved));
  EXPECT_EQ(saved.series, "RV30");
  EXPECT_THAT(saved.extensions, ElementsAre(""));

  frame.action(cmd::kClose)->trigger();  // has a path: saved without asking
  EXPECT_THAT(messages_.ids(), IsEmpty());
  EXPECT_FALSE(lifecycle.isProjectOpen());
  EXPECT_EQ(frame.windowTitle(), "PLC仿真");
  EXPECT_EQ(paneText(frame, 1), "");
  project_file::ProjectData at_close;
  ASSERT_TRUE(project_file::load(path, app->GetSondrik(), at_close));

  ASSERT_TRUE(lifecycle.openProject(path));
  EXPECT_EQ(frame.windowTitle().toStdString(), "PLC仿真 - [" + path + "]");
  ASSERT_TRUE(waitForState(frame, "停止"));
  project_file::ProjectData reopened;
  frame.action(cmd::kSave)->trigger();
  ASSERT_TRUE(project_file::load(path, app->GetSondrik(), reopened));
  for (std::size_t i = 0; i + 1 < reopened.blocks.size(); ++i) {
    EXPECT_TRUE(reopened.blocks[i] == at_close.blocks[i]) << "block " << i;
  }
  EXPECT_EQ(reopened.extensions, at_close.extensions);
  EXPECT_EQ(reopened.codes, at_close.codes);
  EXPECT_EQ(frame.outputData().err, 0);  // every stored block verified
}

TEST_F(MainFrameTest, ClosingAsksForANeverSavedProjectAndCancelKeepsIt) {
  auto app = makeApp();
  ASSERT_TRUE(app->InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app->mainFrame();
  // Yes, then Cancel in the file dialog: nothing is lost.
  messages_.answers = {MessageAnswer::kYes};
  EXPECT_FALSE(frame.close());
  EXPECT_TRUE(app->lifecycle()->isProjectOpen());
  EXPECT_TRUE(frame.isVisible());
  EXPECT_THAT(messages_.ids(), ElementsAre(61452u));

  // The interface view's close box ends the project after the question.
  messages_.shown.clear();
  messages_.answers = {MessageAnswer::kNo};
  ASSERT_NE(frame.interfaceChild(), nullptr);
  frame.interfaceChild()->close();
  ASSERT_TRUE(waitUntil([&] { return !app->lifecycle()->isProjectOpen(); }));
  EXPECT_THAT(messages_.ids(), ElementsAre(61452u));

  // The window menu's close closes only the view.
  ASSERT_TRUE(app->lifecycle()->newSimulation("RV30", "2416QXA"));
  frame.onCommand(57602);
  QCoreApplication::processEvents();
  EXPECT_TRUE(app->lifecycle()->isProjectOpen());
  EXPECT_EQ(frame.interfaceChild(), nullptr);
  frame.action(cmd::kViewInterface)->trigger();
  EXPECT_NE(frame.interfaceChild(), nullptr);
}

TEST_F(MainFrameTest, SecondStartHandsItsCommandLineToTheFirst) {
  auto first = makeApp();
  ASSERT_TRUE(first->InitInstance({}));
  const CommandLine line = CommandLine::parse({"?rv30", "2416qxa"});
  auto answer = std::async(std::launch::async, [&] {
    return handOver(scratch_.path(),
                    instance::Request{instance::kNewSimulation, line.new_simulation},
                    std::chrono::seconds(5));
  });
  ASSERT_TRUE(waitUntil(
      [&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(answer.get().answer, 0u);
  EXPECT_EQ(first->lifecycle()->series(), "RV30");
  EXPECT_EQ(first->lifecycle()->model(), "2416QXA");

  // Without both names the first shows 61451, answers 1 and goes on.
  auto refused = std::async(std::launch::async, [&] {
    return handOver(scratch_.path(), instance::Request{instance::kNewSimulation, "RV30"},
                    std::chrono::seconds(5));
  });
  ASSERT_TRUE(waitUntil(
      [&] { return refused.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
  EXPECT_EQ(refused.get().answer, 1u);
  EXPECT_THAT(messages_.ids(), ElementsAre(61451u));
  EXPECT_TRUE(first->lifecycle()->isProjectOpen());

  // A second new simulation closes the running project first (answered No),
  // from inside the hand-over, while its engine scans.
  first->mainFrame()->action(cmd::kRun)->trigger();
  ASSERT_TRUE(waitForState(*first->mainFrame(), "正常运行"));
  messages_.answers = {MessageAnswer::kNo};
  auto replaced = std::async(std::launch::async, [&] {
    return handOver(scratch_.path(), instance::Request{instance::kNewSimulation, "RV30 1006QXA"},
                    std::chrono::seconds(5));
  });
  ASSERT_TRUE(waitUntil([&] {
    return replaced.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
  }));
  EXPECT_EQ(replaced.get().answer, 0u);
  EXPECT_EQ(first->lifecycle()->model(), "1006QXA");

  // A later start finds the first one running.
  auto second = makeApp();
  EXPECT_TRUE(std::async(std::launch::async, [&] {
                return handOver(scratch_.path(), std::nullopt, std::chrono::seconds(5)).outcome ==
                       HandOverResult::Outcome::kAnswered;
              }).get());
}

TEST_F(MainFrameTest, ALaterStartThatGetsNoAnswerSaysWhyItEnds) {
  // The first simulator does not serve while the later start waits here, as
  // when its user has a question still to answer.
  auto first = makeApp();
  first->setShowWindow(false);
  ASSERT_TRUE(first->InitInstance({"?rv30", "2416qxa"}));
  auto later = makeApp();
  later->setHandOverPatience(std::chrono::milliseconds(300));
  EXPECT_FALSE(later->InitInstance({"?rv30", "1006qxa"}));
  EXPECT_THAT(messages_.ids(), ElementsAre(61500u));
  later.reset();
  // The request, read once the first serves again, is dropped: its later
  // start has told its user and gone.
  waitUntil([] { return false; }, 300);
  EXPECT_EQ(first->lifecycle()->model(), "2416QXA");
  first.reset();

  // A lock held by a simulator that does not listen: no hand-over, and the
  // later start says so.
  instance::Lock held;
  ASSERT_TRUE(held.tryAcquire(scratch_.path()));
  messages_.shown.clear();
  auto another = makeApp();
  another->setHandOverPatience(std::chrono::milliseconds(300));
  EXPECT_FALSE(another->InitInstance({}));
  EXPECT_THAT(messages_.ids(), ElementsAre(61501u));
}

// A later start with the program's own patience, as every real start has:
// it says so after 5 s of silence from a first simulator that does not
// answer, neither at once nor much later. The upper bound leaves room for a
// loaded machine; the lower one is the program's own clock.
TEST_F(MainFrameTest, ALaterStartWaitsFiveSecondsForAnAnswerByDefault) {
  auto first = makeApp();
  first->setShowWindow(false);
  ASSERT_TRUE(first->InitInstance({"?rv30", "2416qxa"}));
  auto later = makeApp();
  QElapsedTimer waited;
  waited.start();
  EXPECT_FALSE(later->InitInstance({"?rv30", "1006qxa"}));
  const qint64 elapsed_ms = waited.elapsed();
  EXPECT_THAT(messages_.ids(), ElementsAre(61500u));
  EXPECT_GE(elapsed_ms, 5000);
  EXPECT_LT(elapsed_ms, 9000);
  later.reset();
  waitUntil([] { return false; }, 300);
  EXPECT_EQ(first->lifecycle()->model(), "2416QXA");
}

TEST_F(MainFrameTest, SaveDialogRefusesAReadOnlyFileAndSaysWhy) {
  // Read-only for everyone, root included, whom the system would let
  // write: no write permission at all, or none for its owner.
  for (const mode_t mode : {0444, 0464, 0046}) {
    SCOPED_TRACE(mode);
    const std::string read_only = scratch_.file("read-only-" + std::to_string(mode) + ".smp");
    std::ofstream(read_only) << "project";
    ASSERT_EQ(::chmod(read_only.c_str(), mode), 0);
    messages_.shown.clear();
    // The user picks the read-only file, is told at once why it is refused
    // (never asked whether to replace it), and cancels the dialog, which
    // stayed open for another choice.
    int dialogs = 0;
    int replace_questions = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* confirm = qobject_cast<QMessageBox*>(modal)) {
        ++replace_questions;
        confirm->button(QMessageBox::Yes)->click();
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        if (++dialogs == 1) {
          // Typed into the name box, as a user does: selectFile() leaves the
          // box alone while it has the keyboard focus, which the dialog has
          // once an earlier window of the process has been active.
          auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
          ASSERT_NE(name, nullptr);
          name->setText(QString::fromStdString(read_only));
          // As its Save button, from the loop: a question it asks runs a
          // loop of its own, which this timer has to answer too.
          QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else {
          dialog->reject();
        }
      }
    });
    answer.start(20);
    FileDialogPrompt prompt(nullptr);
    std::string path;
    EXPECT_FALSE(prompt.promptProjectPath(false, path));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(replace_questions, 0);
    EXPECT_THAT(messages_.ids(), ElementsAre(61499u));
    EXPECT_EQ(messages_.shown.at(0).text,
              "文件：" + read_only + "是只读的，不能覆盖，请另选一个文件");
  }
}

// A name that no file has yet is what saving a new project mostly takes:
// the save dialog accepts it at its Save button, typed with or without the
// suffix, without a message.
TEST_F(MainFrameTest, SaveDialogAcceptsANewName) {
  struct Case {
    const char* typed;
    const char* chosen;
  };
  for (const Case& c : {Case{"fresh.smp", "fresh.smp"}, Case{"fresh", "fresh.smp"}}) {
    SCOPED_TRACE(c.typed);
    ASSERT_FALSE(std::filesystem::exists(file(c.chosen)));
    const std::unique_ptr<QFileDialog> dialog = FileDialogPrompt(nullptr).dialog(false);
    dialog->setDirectory(QString::fromStdString(scratch_.path()));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->clear();
    QTest::keyClicks(name, c.typed);
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->selectedFiles(), QStringList{QString::fromStdString(file(c.chosen))});
    EXPECT_THAT(messages_.ids(), IsEmpty());
  }
}

TEST_F(MainFrameTest, ScreenshotOfANewRv30SimulationInRun) {
  auto app = makeApp();
  ASSERT_TRUE(app->InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app->mainFrame();
  frame.resize(900, 600);
  frame.action(cmd::kRun)->trigger();
  ASSERT_TRUE(waitForState(frame, "正常运行"));
  ASSERT_TRUE(waitUntil([&] { return paneText(frame, 3) != "0"; }));
  const std::string shot = std::string(RV_SCREENSHOT_DIR) + "/main_frame_rv30_run.png";
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(frame.grab().save(QString::fromStdString(shot)));
}

}  // namespace

namespace {

TEST_F(MainFrameTest, EngineKeepsScanningUnderAModalDialogAndAMinimisedViewStopsTheLamps) {
  auto app = makeApp();
  ASSERT_TRUE(app->InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app->mainFrame();
  frame.action(cmd::kRun)->trigger();
  ASSERT_TRUE(waitForState(frame, "正常运行"));

  // The new-simulation dialog is modal; the engine's messages are still
  // served in its loop, so the scan count goes on.
  bool served = false;
  // (A real timer: the check runs in the dialog's own loop.)
  QTimer::singleShot(50, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    served = dialog != nullptr && waitForNextScan(frame);
    if (auto* modal = qobject_cast<QDialog*>(dialog)) modal->reject();
  });
  frame.action(cmd::kNew)->trigger();
  EXPECT_TRUE(served);
  EXPECT_EQ(app->lifecycle()->model(), "2416QXA");

  ASSERT_NE(frame.interfaceChild(), nullptr);
  EXPECT_TRUE(frame.outputData().copy_y);
  frame.interfaceChild()->showMinimized();
  ASSERT_TRUE(waitForNextScan(frame));
  EXPECT_FALSE(frame.outputData().copy_y);
  frame.action(cmd::kViewInterface)->trigger();  // restores it
  ASSERT_TRUE(waitForNextScan(frame));
  EXPECT_TRUE(frame.outputData().copy_y);
}

TEST_F(MainFrameTest, WindowLayoutIsKeptUnderBcgSettings) {
  {
    auto app = makeApp();
    ASSERT_TRUE(app->InitInstance({}));
    app->mainFrame()->resize(640, 480);
    app->mainFrame()->action(cmd::kControlBar)->trigger();  // hide the control tool bar
    ASSERT_TRUE(app->mainFrame()->close());
  }
  platform::Registry registry;
  std::vector<std::uint8_t> state;
  EXPECT_TRUE(
      registry.queryBinary(settings::kLayoutState.key, settings::kLayoutState.name, &state));
  EXPECT_FALSE(state.empty());
  auto app = makeApp();
  ASSERT_TRUE(app->InitInstance({}));
  EXPECT_EQ(app->mainFrame()->size(), QSize(640, 480));
  EXPECT_FALSE(app->mainFrame()->action(cmd::kControlBar)->isChecked());
}

}  // namespace

namespace {

TEST_F(MainFrameTest, IoSizesOfTheMainModuleGoToTheEngine) {
  auto app = makeApp();
  ASSERT_TRUE(app->InitInstance({"?rv50", "3232qxa"}));
  CMainFrame& frame = *app->mainFrame();
  // What the host answers the engine's WM_SIM_IOSIZE with.
  const ModuleRack& rack = app->lifecycle()->host().rack();
  const std::uint32_t main_size = rack.mainIoSize();
  const std::uint32_t extension_size = rack.extensionIoSize();
  EXPECT_EQ(main_size, 32u * 256 + 32);
  EXPECT_EQ(extension_size, 0u);  // one free slot
  EXPECT_EQ(frame.inputData().x.size(), 256u);
  EXPECT_EQ(frame.outputData().y.size(), 256u);
}

}  // namespace

namespace {

TEST_F(MainFrameTest, ControllerPictureSwitchReachesTheEngine) {
  auto app = makeApp();
  ASSERT_TRUE(app->InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app->mainFrame();
  ASSERT_NE(frame.mainModule(), nullptr);
  ASSERT_EQ(frame.extensionModules().size(), 1u);  // the free slot
  EXPECT_EQ(frame.extensionModules()[0]->state().in_offset, 24);
  QAbstractButton* x0 = frame.interfaceChild()->findChild<QAbstractButton*>("65000");
  ASSERT_NE(x0, nullptr);
  x0->click();
  ASSERT_TRUE(waitUntil([&] { return frame.inputData().x[0] == 1; }));
  // Closing the view takes the module windows; the modules stay.
  frame.onCommand(57602);
  EXPECT_EQ(frame.mainModule()->view(), nullptr);
  frame.action(cmd::kViewInterface)->trigger();
  EXPECT_NE(frame.interfaceChild()->findChild<QAbstractButton*>("65000"), nullptr);
}

}  // namespace
