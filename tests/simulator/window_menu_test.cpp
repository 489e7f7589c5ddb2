// The Window menu's arrangements of the two views inside the main frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <filesystem>
#include <string>

#include "core/frame_commands.h"
#include "core/message_service.h"
#include "frame_test_support.h"
#include "main_frame.h"
#include "simulator_app.h"

namespace {

constexpr unsigned kCascade = 57650;

// Cascade overlaps the picture and the chart, each at a usable size inside
// the frame's area (Qt alone would shrink both to a title bar).
TEST(WindowMenuTest, CascadeLeavesEachChildAtAUsableSize) {
  frame_test::ScratchFolder folder("rv-window-menu");
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  CSimulatorApp app;
  app.setLinkEnabled(false);
  ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app.mainFrame();
  frame.resize(1000, 700);
  frame.action(frame_commands::kViewTimeChart)->trigger();
  ASSERT_NE(frame.interfaceChild(), nullptr);
  ASSERT_NE(frame.timeChartChild(), nullptr);
  QCoreApplication::processEvents();

  frame.action(kCascade)->trigger();
  QCoreApplication::processEvents();
  const QRect area(QPoint(0, 0), frame.mdiArea()->viewport()->size());
  for (QMdiSubWindow* child : {frame.interfaceChild(), frame.timeChartChild()}) {
    EXPECT_FALSE(child->isMaximized());
    EXPECT_GE(child->width(), CMainFrame::kCascadedChildMinimum.width());
    EXPECT_GE(child->height(), CMainFrame::kCascadedChildMinimum.height());
    EXPECT_TRUE(area.contains(child->geometry()))
        << child->geometry().x() << "," << child->geometry().y();
  }
  // Stepped, so that each title bar shows.
  EXPECT_NE(frame.interfaceChild()->pos(), frame.timeChartChild()->pos());
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(frame.grab().save(RV_SCREENSHOT_DIR "/cascaded_views.png"));
}

}  // namespace
