// A request that a later start hands over while the first simulator shows a
// dialog: it waits until the user has closed the dialog, because handling
// it can close the project and the views that the dialog belongs to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "core/frame_commands.h"
#include "core/message_service.h"
#include "frame_test_support.h"
#include "instance_server.h"
#include "main_frame.h"
#include "simulator_app.h"
#include "time_chart_view.h"

namespace {

namespace cmd = frame_commands;
using frame_test::waitUntil;
using namespace std::chrono_literals;

class HandoverUnderDialogTest : public testing::Test {
 protected:
  frame_test::ScratchFolder scratch_{"rv-handover"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
};

TEST_F(HandoverUnderDialogTest, NewSimulationWaitsUntilTheOpenDialogCloses) {
  CSimulatorApp app;
  app.setLinkEnabled(false);
  app.setShowWindow(false);
  ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app.mainFrame();

  // Dialogs that belong to the views: the main module's high-speed inputs
  // (the interface view) and the time chart's scale (the chart view).
  for (unsigned command : {unsigned{cmd::kHighSpeedInput}, CTimeChartView::kDisplayScale}) {
    SCOPED_TRACE(command);
    messages_.answers = {MessageAnswer::kNo};  // the old project is not saved
    if (command == CTimeChartView::kDisplayScale) {
      frame.action(cmd::kViewTimeChart)->trigger();
      ASSERT_NE(frame.timeChartChild(), nullptr);
    }
    const std::string before = app.lifecycle()->model();
    const char* next = before == "2416QXA" ? "RV30 1006QXA" : "RV30 2416QXA";
    std::future<std::optional<std::uint32_t>> answer;
    bool waited = false;
    QTimer::singleShot(50, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      answer = std::async(std::launch::async, [&] {
        return handOver(scratch_.path(), instance::Request{instance::kNewSimulation, next}, 5s);
      });
      // Not handled while the dialog is open.
      waitUntil([] { return false; }, 400);
      waited = dialog != nullptr && answer.wait_for(0ms) != std::future_status::ready &&
               app.lifecycle()->model() == before;
      if (auto* modal = qobject_cast<QDialog*>(dialog)) modal->reject();
    });
    if (command == CTimeChartView::kDisplayScale) {
      frame.timeChartView()->action(command)->trigger();
    } else {
      frame.action(command)->trigger();
    }
    EXPECT_TRUE(waited);
    ASSERT_TRUE(waitUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), 0u);
    EXPECT_NE(app.lifecycle()->model(), before);
  }
}

}  // namespace
