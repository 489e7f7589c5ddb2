// A module change through the real, modal module-choice dialog while the
// engine scans: the engine's messages are served inside the dialog's loop
// with the old modules, and the new ones take over when it closes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <memory>

#include "core/message_service.h"
#include "dialog_runner.h"
#include "interface_view.h"
#include "main_frame.h"
#include "main_module.h"
#include "module_select_dialog.h"
#include "simulator_app.h"

#include "frame_test_support.h"

namespace {

using frame_test::waitUntil;

TEST(ModuleChangeUnderEngineTest, TheEngineIsServedWhileTheChoiceIsOpen) {
  frame_test::ScratchFolder scratch("rv-change");
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  frame_test::PathPrompt prompt(scratch.file("change.smp"));
  // QDialog::exec, not a test's runner.
  const DialogRunner previous = installDialogRunner({});
  auto app = std::make_unique<CSimulatorApp>();
  app->setLinkEnabled(false);
  app->setPrompt(&prompt);
  app->setShowWindow(false);
  ASSERT_TRUE(app->InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app->mainFrame();
  ASSERT_TRUE(waitUntil([&] { return frame.pane(1)->text() == "停止"; }));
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
  EXPECT_TRUE(waitUntil([&] { return frame.inputData().x[35] == 1; }));
  EXPECT_TRUE(messages.ids().empty());
  installDialogRunner(previous);
}

}  // namespace
