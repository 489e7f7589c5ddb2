// Simulator: the desktop simulator of the RV controllers.
//
//   Simulator                    starts with no project
//   Simulator ?RV30 2416QXA      starts a new simulation of that series and main module
//   Simulator PATH.smp           opens a saved project

#include <QApplication>

#include "comm/message_box.h"
#include "main_frame.h"
#include "platform/thread_priority.h"
#include "qt_message_service.h"
#include "simulator_app.h"
#include "tarvex/exec_ucode.h"

int main(int argc, char** argv) {
  // The engine's worker waits on this thread's loop every scan; where the
  // system grants it, the loop runs at the worker's priority.
  platform::raiseThreadPriority(CExecUCode::kHostLoopPriority, platform::systemScheduler());
  QApplication application(argc, argv);
  QApplication::setApplicationName("Simulator");
  QtMessageService messages;
  ScopedMessageService scoped(messages);
  // The link's own failures (a port that cannot be opened) in a box too.
  SetCommMessageBox([](const std::string& text) {
    MessageService::instance().show(0, MessageButtons::kOk, text);
  });
  CSimulatorApp app;
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (!app.InitInstance(arguments)) return 0;
  messages.setParent(app.mainFrame());
  const int code = QApplication::exec();
  app.ExitInstance();
  SetCommMessageBox({});
  return code;
}
