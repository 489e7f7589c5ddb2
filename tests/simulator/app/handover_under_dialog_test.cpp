// A request that a later start hands over while the first simulator shows a
// dialog or a context menu: it waits until the user has closed it, because
// handling it can close the project and the views that the dialog or menu
// belongs to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "frame_test_support.h"
#include "instance_server.h"
#include "main_frame.h"
#include "message_service.h"
#include "project/project_file.h"
#include "simulator_app.h"
#include "texts/frame_commands.h"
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

TEST_F(HandoverUnderDialogTest, NewSimulationWaitsUntilTheViewsDialogOrMenuCloses) {
  // A saved project whose time chart shows X0, so that the chart has a label.
  const std::string path = scratch_.file("chart.smp");
  frame_test::PathPrompt prompt(path);
  CSimulatorApp app;
  app.setLinkEnabled(false);
  ASSERT_NO_FATAL_FAILURE(frame_test::saveNewProjectAndClose(app, prompt));
  CMainFrame& frame = *app.mainFrame();
  ProjectLifecycle& lifecycle = *app.lifecycle();
  project_file::ProjectData data;
  ASSERT_TRUE(project_file::load(path, app.GetSondrik(), data));
  data.codes = {0x10000};
  ASSERT_TRUE(project_file::save(path, data));

  struct Case {
    const char* what;
    std::function<void()> open;  // returns when the dialog or menu has closed
  };
  const Case cases[] = {
      {"high-speed inputs (interface view)",
       [&] { frame.action(cmd::kHighSpeedInput)->trigger(); }},
      {"display scale (time chart)",
       [&] {
         frame.action(cmd::kViewTimeChart)->trigger();
         frame.timeChartView()->action(CTimeChartView::kDisplayScale)->trigger();
       }},
      {"element label's context menu (time chart)",
       [&] {
         frame.action(cmd::kViewTimeChart)->trigger();
         ASSERT_FALSE(frame.timeChartView()->labels().empty());
         QWidget* label = frame.timeChartView()->labels().front();
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                 label->mapToGlobal(QPoint(2, 2)));
         QApplication::sendEvent(label, &event);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(lifecycle.loadProject(path));
    messages_.answers.clear();
    std::future<HandOverResult> answer;
    bool waited = false;
    QTimer::singleShot(50, [&] {
      QWidget* open = QApplication::activeModalWidget();
      if (open == nullptr) open = QApplication::activePopupWidget();
      answer = std::async(std::launch::async, [&] {
        return handOver(scratch_.path(),
                        instance::Request{instance::kNewSimulation, "RV30 1006QXA"}, 5s);
      });
      // Not handled while the dialog or menu is open.
      waitUntil([] { return false; }, 400);
      waited = open != nullptr && answer.wait_for(0ms) != std::future_status::ready &&
               lifecycle.model() == "2416QXA";
      if (auto* dialog = qobject_cast<QDialog*>(open)) dialog->reject();
      if (auto* menu = qobject_cast<QMenu*>(open)) menu->close();
    });
    c.open();
    EXPECT_TRUE(waited);
    ASSERT_TRUE(waitUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }));
    const HandOverResult result = answer.get();
    EXPECT_EQ(result.outcome, HandOverResult::Outcome::kAnswered);
    EXPECT_EQ(result.answer, 0u);
    // The saved project was saved on its way out, and the new one runs.
    EXPECT_EQ(lifecycle.model(), "1006QXA");
    EXPECT_EQ(lifecycle.projectPath(), "");
    ASSERT_TRUE(lifecycle.closeProject(false));
  }
  EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
