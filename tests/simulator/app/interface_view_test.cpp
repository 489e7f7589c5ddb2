// The interface view driven as a user drives it: double-clicks on the
// module pictures answered through the module-choice dialog, with the row
// of extension modules, the switch ids, the exchange offsets and the
// project's names checked after each change.
#include "interface_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialog_runner.h"
#include "extend_module.h"
#include "frame_test_support.h"
#include "main_frame.h"
#include "main_module.h"
#include "message_service.h"
#include "module_picture.h"
#include "module_select_dialog.h"
#include "project/project_file.h"
#include "simulator_app.h"
#include "texts/frame_commands.h"

namespace {

namespace cmd = frame_commands;
using testing::ElementsAre;
using testing::ElementsAreArray;

using frame_test::waitUntil;
using frame_test::PathPrompt;


// Fixture for tests that drive the real main frame: each test starts a stopped simulator whose
// project prompt points at row.smp in a scratch folder, and every module-choice dialog is answered
// from answer_ instead of waiting for a user.
class InterfaceViewTest : public testing::Test {
 protected:
  InterfaceViewTest() {
    // The module-choice dialog answers with `answer_`: a module name, or
    // empty for "无"; a null answer cancels.
    previous_runner_ = installDialogRunner([this](QDialog& dialog) {
      // Counted before any check, so cancelled answers and other dialog kinds count too; the
      // running and debugging test relies on this count staying at zero.
      ++dialogs_run_;
      auto* choice = dynamic_cast<CModuleSelectDlg*>(&dialog);
      if (choice == nullptr || answer_ == nullptr) return int(QDialog::Rejected);
      return frame_test::answerModuleChoice(*choice, answer_);
    });
  }
  // The previous runner goes back first and app_ is reset only after, so anything the app opens
  // while it shuts down no longer reaches this fixture's answer_.
  ~InterfaceViewTest() override {
    installDialogRunner(previous_runner_);
    app_.reset();
  }

  CMainFrame& start(const char* series, const char* model) {
    // The prompt is rebuilt for each start and kept as a member so it outlives this call; its file
    // is the one the save step later reads back.
    prompt_ = PathPrompt(scratch_.file("row.smp"));
    return frame_test::startStopped(app_, prompt_, series, model);
  }

  // Double-clicks `module` and lets the queued change run.
  void doubleClick(CMainFrame& frame, CPlcModule* module, const char* answer) {
    answer_ = answer;
    module->OnDoubleClick();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    static_cast<void>(frame);
  }
  // The position indexes the frame's current row, so after a removal the same position names the
  // module that shifted left; at() throws on a position past the end.
  void doubleClickSlot(CMainFrame& frame, std::size_t position, const char* answer) {
    doubleClick(frame, frame.extensionModules().at(position).get(), answer);
  }

  // Names in row order; a free slot reads as an empty string.
  static std::vector<std::string> rowNames(const CMainFrame& frame) {
    std::vector<std::string> names;
    for (const auto& module : frame.extensionModules()) names.push_back(module->state().name);
    return names;
  }

  // Every module stands 3 px right of its neighbour, and its picture where
  // the view's row says.
  static void expectRowLaidOut(CMainFrame& frame) {
    CInterfaceView* view = frame.interfaceView();
    ASSERT_NE(view, nullptr);
    // The first extension module starts after the main module and one 3 px gap; each later one
    // starts 3 px after the previous one's right edge.
    int x = CInterfaceView::kFirstModuleX + frame.mainModule()->totalWidth() + 3;
    int right = 0;
    for (std::size_t i = 0; i < frame.extensionModules().size(); ++i) {
      CExtendModule* module = frame.extensionModules()[i].get();
      // The view must hold the very objects the frame owns, in the same order, not copies.
      EXPECT_EQ(view->extensionModules().at(i), module);
      ASSERT_NE(module->picture(), nullptr) << i;
      EXPECT_EQ(module->picture()->x(), x) << i;
      right = x + module->totalWidth();
      x = right + 3;
    }
    // The scroll range: every module with its 3 px gap, plus 15 (not
    // counting the 10 px left of the main module).
    EXPECT_EQ(view->canvas()->width(), right - 10 + 3 + 15);
  }

  frame_test::ScratchFolder scratch_{"rv-view"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  PathPrompt prompt_{""};
  std::unique_ptr<CSimulatorApp> app_;
  DialogRunner previous_runner_;
  const char* answer_ = nullptr;
  int dialogs_run_ = 0;
};

TEST_F(InterfaceViewTest, ExtensionRowKeepsItsShapeOnRv30) {
  CMainFrame& frame = start("rv30", "2416qxa");
  const std::string kFree;
  EXPECT_THAT(rowNames(frame), ElementsAre(kFree));  // a new project: one free slot
  expectRowLaidOut(frame);

  struct Step {
    std::size_t position;
    const char* answer;
    std::vector<std::string> row;
    bool modifies;
  };
  // A new rv30 project holds one free slot; four filled slots leave none, and a removal brings the
  // free slot back at the end.
  const Step steps[] = {
      {0, "0808QXA", {"0808QXA", kFree}, true},
      {1, "0808QXB", {"0808QXA", "0808QXB", kFree}, true},
      {2, "0800QX", {"0808QXA", "0808QXB", "0800QX", kFree}, true},
      {3,
       "0808QXA",
       {"0808QXA", "0808QXB", "0800QX", "0808QXA"},
       true},                                                   // the maximum: no free slot
      {1, "", {"0808QXA", "0800QX", "0808QXA", kFree}, true},   // the rest shift left, a free slot
      {3, "", {"0808QXA", "0800QX", "0808QXA", kFree}, false},  // "无" on the free slot
      {0, "0808qxa", {"0808QXA", "0800QX", "0808QXA", kFree}, false},  // the same name
      {0, nullptr, {"0808QXA", "0800QX", "0808QXA", kFree}, false},    // cancelled
      {1, "0808QXB", {"0808QXA", "0808QXB", "0808QXA", kFree}, true},  // replaced in place
      {0, "", {"0808QXB", "0808QXA", kFree}, true},
      {0, "", {"0808QXA", kFree}, true},
      {0, "", {kFree}, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.position) + " " + (step.answer ? step.answer : "(cancel)"));
    // Cleared before each step so modified() reports only what that step did: true for a real
    // change, false for "无" on the free slot, a same-name answer or a cancel.
    app_->lifecycle()->setProjectDirty(false);
    doubleClickSlot(frame, step.position, step.answer);
    EXPECT_EQ(rowNames(frame), step.row);
    // The lifecycle's list must match the frame's row after every step, so the project data
    // follows what the view shows.
    EXPECT_EQ(app_->lifecycle()->extensionNames(), step.row);
    EXPECT_EQ(app_->lifecycle()->project()->modified(), step.modifies);
    expectRowLaidOut(frame);
  }
  EXPECT_THAT(messages_.ids(), testing::IsEmpty());

  // The row goes into the project file.
  doubleClickSlot(frame, 0, "0808QXB");
  frame.action(cmd::kSave)->trigger();
  project_file::ProjectData saved;
  ASSERT_TRUE(project_file::load(scratch_.file("row.smp"), app_->GetSondrik(), saved));
  EXPECT_THAT(saved.extensions, ElementsAre("0808QXB", kFree));
}

TEST_F(InterfaceViewTest, SwitchIdsAndExchangeOffsetsMoveWithTheModulesOnRv50) {
  CMainFrame& frame = start("rv50", "2012qxa");
  EXPECT_EQ(rowNames(frame), std::vector<std::string>{""});
  doubleClickSlot(frame, 0, "0808QXA");
  doubleClickSlot(frame, 1, "0808QXB");
  ASSERT_EQ(rowNames(frame), (std::vector<std::string>{"0808QXA", "0808QXB", ""}));
  const auto offsets = [&] {
    std::vector<std::pair<int, int>> all;
    for (const auto& module : frame.extensionModules()) {
      all.emplace_back(module->state().in_offset, module->state().out_offset);
    }
    return all;
  };
  // Each slot's input and output offsets start 8 past the previous slot's, and the trailing free
  // slot gets offsets as well.
  EXPECT_THAT(offsets(), ElementsAre(std::pair(24, 16), std::pair(32, 24), std::pair(40, 32)));
  QWidget* canvas = frame.interfaceView()->canvas();
  CExtendModule* second = frame.extensionModules()[1].get();
  // The second module's first switch: 65240 + 16 x 2.
  EXPECT_NE(canvas->findChild<QAbstractButton*>("65272"), nullptr);

  // Removing the first module moves the second into its place, ids and all.
  doubleClickSlot(frame, 0, "");
  ASSERT_EQ(frame.extensionModules()[0].get(), second);
  EXPECT_THAT(offsets(), ElementsAre(std::pair(24, 16), std::pair(32, 24)));
  EXPECT_EQ(canvas->findChild<QAbstractButton*>("65272"), nullptr);
  // The moved module's first switch now carries 65240 + 16 x 1, the id of the first position.
  QAbstractButton* first_switch = canvas->findChild<QAbstractButton*>("65256");
  ASSERT_NE(first_switch, nullptr);
  first_switch->click();
  EXPECT_EQ(second->state().inputs[0], 1);
  // in_offset 24 is where the module's first input lands in the engine's input record, so the
  // click must show up at x[24].
  ASSERT_TRUE(waitUntil([&] { return frame.inputData().x[24] == 1; }));
}

TEST_F(InterfaceViewTest, AWiderMainModuleMovesTheRowAndTheScrollRange) {
  CMainFrame& frame = start("rv30", "1006qxa");
  doubleClickSlot(frame, 0, "0808QXA");
  doubleClickSlot(frame, 1, "0808QXB");
  CInterfaceView* view = frame.interfaceView();
  const int narrow_width = view->canvas()->width();
  const int narrow_main = frame.mainModule()->totalWidth();
  CMainModule* old_main = frame.mainModule();

  doubleClick(frame, old_main, "3624QXA");
  ASSERT_NE(frame.mainModule(), nullptr);
  EXPECT_EQ(frame.mainModule()->state().name, "3624QXA");
  EXPECT_EQ(app_->lifecycle()->model(), "3624QXA");
  const int growth = frame.mainModule()->totalWidth() - narrow_main;
  EXPECT_GT(growth, 0);
  // Only the main module grew, so the scroll range grows by exactly that many pixels.
  EXPECT_EQ(view->canvas()->width(), narrow_width + growth);
  expectRowLaidOut(frame);
  // The extension offsets are recomputed from the new main module, not kept from the narrower one.
  EXPECT_EQ(frame.extensionModules()[0]->state().in_offset, 40);
  EXPECT_EQ(frame.extensionModules()[0]->state().out_offset, 24);
  EXPECT_NE(view->canvas()->findChild<QAbstractButton*>("65035"), nullptr);  // X43
  // The same name in other letters changes nothing.
  app_->lifecycle()->setProjectDirty(false);
  CMainModule* current = frame.mainModule();
  doubleClick(frame, current, "3624qxa");
  EXPECT_EQ(frame.mainModule(), current);
  EXPECT_FALSE(app_->lifecycle()->project()->modified());
}

TEST_F(InterfaceViewTest, ADoubleClickWhileRunningOrDebuggingDoesNothing) {
  CMainFrame& frame = start("rv30", "2416qxa");
  // The pane shows the state the engine reported, not only the request.
  const auto waitForPane = [&](const char* text) {
    return waitUntil([&] { return frame.pane(1)->text() == text; });
  };
  const std::pair<unsigned, const char*> states[] = {{cmd::kRun, "正常运行"},
                                                     {cmd::kDebug, "调试暂停"}};
  for (const auto& [command, pane] : states) {
    // Each pass starts from the stopped state, then waits for the pane to show what the engine
    // reported before trying the double-clicks.
    frame.action(cmd::kStop)->trigger();
    ASSERT_TRUE(waitForPane("停止"));
    frame.action(command)->trigger();
    ASSERT_TRUE(waitForPane(pane)) << command;
    dialogs_run_ = 0;
    CMainModule* main = frame.mainModule();
    doubleClick(frame, main, "3624QXA");
    doubleClickSlot(frame, 0, "0808QXA");
    // No dialog ran at all, so both double-clicks were dropped before asking the user anything.
    EXPECT_EQ(dialogs_run_, 0) << command;
    EXPECT_EQ(frame.mainModule(), main);
    EXPECT_EQ(rowNames(frame), std::vector<std::string>{""});
  }
}

TEST_F(InterfaceViewTest, ADoubleClickOnAModuleThatWentMeanwhileDoesNothing) {
  CMainFrame& frame = start("rv30", "2416qxa");
  doubleClickSlot(frame, 0, "0808QXA");
  CExtendModule* first = frame.extensionModules()[0].get();
  // An empty answer means "无", so the first queued double-click removes the module the second one
  // still refers to.
  answer_ = "";
  first->OnDoubleClick();  // queued
  first->OnDoubleClick();  // queued again: the first removes the module
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // Both queued double-clicks open the dialog; the second finds its module gone and applies
  // nothing, so the row holds only the free slot.
  EXPECT_EQ(dialogs_run_, 2);  // the second found the module gone
  EXPECT_EQ(rowNames(frame), std::vector<std::string>{""});
}

TEST_F(InterfaceViewTest, FlashTimerFollowsTheHighSpeedInputs) {
  CMainFrame& frame = start("rv30", "2416qxa");
  CInterfaceView* view = frame.interfaceView();
  EXPECT_FALSE(view->flashTimerActive());
  // Only X0 is marked high-speed; the timer runs only while that input is switched on, so each
  // click on its switch toggles it.
  frame.mainModule()->SetHighSpeedInputs({true, false, false, false, false, false});
  QAbstractButton* x0 = view->canvas()->findChild<QAbstractButton*>("65000");
  ASSERT_NE(x0, nullptr);
  x0->click();
  EXPECT_TRUE(view->flashTimerActive());
  x0->click();
  EXPECT_FALSE(view->flashTimerActive());
  x0->click();
  EXPECT_TRUE(view->flashTimerActive());
  // A new main module starts without high-speed inputs.
  doubleClick(frame, frame.mainModule(), "3624QXA");
  EXPECT_FALSE(view->flashTimerActive());
}

TEST_F(InterfaceViewTest, ScreenshotWithThreeExtensionModules) {
  CMainFrame& frame = start("rv50", "2012qxa");
  // A fixed frame size keeps the saved picture the same from run to run.
  frame.resize(1560, 520);
  frame.show();
  doubleClickSlot(frame, 0, "0808QXA");
  doubleClickSlot(frame, 1, "1600QX");
  doubleClickSlot(frame, 2, "0016QXA");
  // Three filled slots plus the trailing free one.
  ASSERT_EQ(frame.extensionModules().size(), 4u);
  QCoreApplication::processEvents();
  const std::string shot = std::string(RV_SCREENSHOT_DIR) + "/interface_view_three_extensions.png";
  // The folder named by the build-time RV_SCREENSHOT_DIR is created first, because saving the
  // image does not create missing folders.
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(frame.grab().save(QString::fromStdString(shot)));
}

}  // namespace
