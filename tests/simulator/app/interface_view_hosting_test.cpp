// The interface view as the main frame hosts it: a module change through
// the real, modal module-choice dialog while the engine scans (the engine's
// messages are served inside the dialog's loop with the old modules, and the
// new ones take over when it closes), and the view closed and opened again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "dialog_runner.h"
#include "extend_module.h"
#include "frame_test_support.h"
#include "interface_view.h"
#include "main_frame.h"
#include "main_module.h"
#include "message_service.h"
#include "module_select_dialog.h"
#include "simulator_app.h"
#include "texts/frame_commands.h"

namespace {

namespace cmd = frame_commands;
using frame_test::waitUntil;

TEST(InterfaceViewHostingTest, TheEngineIsServedWhileTheChoiceIsOpen) {
  frame_test::ScratchFolder scratch("rv-change");
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  frame_test::PathPrompt prompt(scratch.file("change.smp"));
  // QDialog::exec, not a test's runner.
  const DialogRunner previous = installDialogRunner({});
  std::unique_ptr<CSimulatorApp> app;
  CMainFrame& frame = frame_test::startStopped(app, prompt, "rv30", "2416qxa");
  CMainModule* old_main = frame.mainModule();

  bool served = false;
  bool dialog_seen = false;
  QTimer::singleShot(50, [&] {
    auto* dialog = dynamic_cast<CModuleSelectDlg*>(QApplication::activeModalWidget());
    dialog_seen = dialog != nullptr;
    // X3 of the old module reaches the engine's input record while the
    // dialog's own loop runs.
    old_main->state().inputs[3] = 1;
    served = waitUntil([&] { return frame.inputData().x[3] == 1; });
    if (dialog == nullptr) return;
    QComboBox* list = dialog->moduleList();
    list->setCurrentIndex(list->findText("3624QXA"));
    dialog->onOk();
  });
  old_main->OnDoubleClick();
  ASSERT_TRUE(waitUntil([&] { return app->lifecycle()->model() == "3624QXA"; }));
  EXPECT_TRUE(dialog_seen);
  EXPECT_TRUE(served);
  ASSERT_NE(frame.mainModule(), old_main);

  // The new module's X43 (input 35) is in the engine's next input record.
  QAbstractButton* x43 = frame.interfaceView()->canvas()->findChild<QAbstractButton*>("65035");
  ASSERT_NE(x43, nullptr);
  x43->click();
  EXPECT_TRUE(waitUntil([&] { return frame_test::inputByte(frame, 35) == 1; }));
  EXPECT_TRUE(messages.ids().empty());
  installDialogRunner(previous);
}

TEST(InterfaceViewHostingTest, AViewOpenedAgainRebuildsTheRowAndTheFlashTimer) {
  frame_test::ScratchFolder scratch("rv-reopen");
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  frame_test::PathPrompt prompt(scratch.file("reopen.smp"));
  const char* answer = "0808QXB";
  const DialogRunner previous = installDialogRunner([&](QDialog& dialog) {
    auto* choice = dynamic_cast<CModuleSelectDlg*>(&dialog);
    if (choice == nullptr) return int(QDialog::Rejected);
    return frame_test::answerModuleChoice(*choice, answer);
  });
  std::unique_ptr<CSimulatorApp> app;
  CMainFrame& frame = frame_test::startStopped(app, prompt, "rv30", "2416qxa");
  CInterfaceView* view = frame.interfaceView();
  ASSERT_NE(view, nullptr);
  // X0 as an active high-speed input, and one extension module.
  frame.mainModule()->SetHighSpeedInputs({true, false, false, false, false, false});
  view->canvas()->findChild<QAbstractButton*>("65000")->click();
  ASSERT_TRUE(view->flashTimerActive());
  answer = "0808QXA";
  frame.extensionModules()[0]->OnDoubleClick();
  ASSERT_TRUE(waitUntil([&] { return frame.extensionModules().size() == 2; }));
  const QSize canvas_size = view->canvas()->size();

  // The Window menu's close: only the view goes; the modules keep their state.
  frame.mdiArea()->setActiveSubWindow(frame.interfaceChild());
  frame.onCommand(57602);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  ASSERT_EQ(frame.interfaceView(), nullptr);
  ASSERT_TRUE(app->lifecycle()->isProjectOpen());
  EXPECT_EQ(frame.mainModule()->picture(), nullptr);
  EXPECT_EQ(frame.extensionModules()[0]->picture(), nullptr);

  frame.onCommand(cmd::kViewInterface);
  view = frame.interfaceView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->flashTimerActive());
  EXPECT_EQ(view->canvas()->size(), canvas_size);
  ASSERT_NE(frame.extensionModules()[0]->picture(), nullptr);
  EXPECT_EQ(frame.extensionModules()[0]->picture()->x(), view->extensionX(0));
  EXPECT_EQ(frame.extensionModules()[1]->picture()->x(), view->extensionX(1));
  EXPECT_NE(view->canvas()->findChild<QAbstractButton*>("65256"), nullptr);  // 0808QXA's X0
  // A change in the view opened again.
  answer = "0808QXB";
  frame.extensionModules()[1]->OnDoubleClick();
  ASSERT_TRUE(waitUntil([&] { return frame.extensionModules().size() == 3; }));
  EXPECT_EQ(app->lifecycle()->extensionNames(),
            (std::vector<std::string>{"0808QXA", "0808QXB", ""}));
  EXPECT_TRUE(messages.ids().empty());
  installDialogRunner(previous);
}

}  // namespace
