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
#include "minimised_children.h"
#include "simulator_app.h"

namespace {

constexpr unsigned kCascade = 57650;
constexpr unsigned kArrangeIcons = 57649;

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

// Arrange icons lines the minimised children up along the bottom of the
// frame's area, from its left edge, one beside the other; a child that is
// not minimised stays where it is.
TEST(WindowMenuTest, ArrangeIconsLinesTheMinimisedChildrenUpAlongTheBottom) {
  frame_test::ScratchFolder folder("rv-window-menu");
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  CSimulatorApp app;
  app.setLinkEnabled(false);
  ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app.mainFrame();
  frame.resize(1000, 700);
  frame.show();
  frame.action(frame_commands::kViewTimeChart)->trigger();
  QMdiSubWindow* picture = frame.interfaceChild();
  QMdiSubWindow* chart = frame.timeChartChild();
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(chart, nullptr);
  frame.action(kCascade)->trigger();
  QCoreApplication::processEvents();
  picture->showMinimized();
  chart->showMinimized();
  QCoreApplication::processEvents();
  // Somewhere the user dragged them.
  picture->move(300, 40);
  chart->move(120, 200);

  frame.action(kArrangeIcons)->trigger();
  QCoreApplication::processEvents();
  const QSize area = frame.mdiArea()->viewport()->size();
  EXPECT_EQ(picture->pos(), QPoint(0, area.height() - picture->height()));
  EXPECT_EQ(chart->pos(), QPoint(picture->width(), area.height() - chart->height()));
  EXPECT_TRUE(picture->isMinimized());
  EXPECT_TRUE(chart->isMinimized());
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(frame.grab().save(RV_SCREENSHOT_DIR "/arranged_icons.png"));

  // A restored child keeps its place; the minimised one goes to the start.
  chart->showNormal();
  QCoreApplication::processEvents();
  const QPoint restored = chart->pos();
  frame.action(kArrangeIcons)->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(chart->pos(), restored);
  EXPECT_EQ(picture->pos(), QPoint(0, area.height() - picture->height()));
}

// A row that is full goes on above the one before.
TEST(WindowMenuTest, IconsThatDoNotFitInOneRowStartAnotherAboveIt) {
  const std::vector<QPoint> at = iconRowPositions(QSize(350, 400), {{160, 30}, {160, 30}, {160, 30}});
  EXPECT_EQ(at, (std::vector<QPoint>{{0, 370}, {160, 370}, {0, 340}}));
}

}  // namespace
