// The Window menu's arrangements of the two views inside the main frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <filesystem>
#include <string>

#include "frame_test_support.h"
#include "main_frame.h"
#include "message_service.h"
#include "minimised_children.h"
#include "simulator_app.h"
#include "texts/frame_commands.h"

namespace {

constexpr unsigned kCascade = 57650;
constexpr unsigned kTile = 57651;
constexpr unsigned kArrangeIcons = 57649;

// Cascade overlaps the picture and the chart, each at a usable size inside
// the frame's area (Qt alone would shrink both to a title bar).
// A new RV30 simulation with both views open, in a frame of 1000 x 700.
class WindowMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    app_.setLinkEnabled(false);
    app_.setPrompt(&prompt_);
    ASSERT_TRUE(app_.InitInstance({"?rv30", "2416qxa"}));
    app_.mainFrame()->resize(1000, 700);
    app_.mainFrame()->action(frame_commands::kViewTimeChart)->trigger();
    // The status panes show their first texts at their first refresh, and
    // the status bar then grows by a pixel (the texts' script comes from a
    // taller font), making the frame's area a pixel lower: the views are
    // arranged in the area the frame settles at.
    const QLabel* state_pane = app_.mainFrame()->findChild<QLabel*>("61459");
    ASSERT_NE(state_pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state_pane->text().isEmpty(); }, 5000));
    QCoreApplication::processEvents();  // the status bar's new height laid out
  }

  frame_test::ScratchFolder folder_{"rv-window-menu"};
  // Where a save puts the project.
  frame_test::PathPrompt prompt_{folder_.file("views.smp")};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  CSimulatorApp app_;
};

TEST_F(WindowMenuTest, CascadeLeavesEachChildAtAUsableSize) {
  CMainFrame& frame = *app_.mainFrame();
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
TEST_F(WindowMenuTest, ArrangeIconsLinesTheMinimisedChildrenUpAlongTheBottom) {
  CMainFrame& frame = *app_.mainFrame();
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

// Each view carries its title ("仿真图", "时序图") in every arrangement:
// tiled, cascaded, minimised and lined up, restored. A maximised view
// shows no title bar, and the main window's title stays the project's
// (Qt would add the view's title behind it). Screenshots of the tiled and
// the minimised views.
TEST_F(WindowMenuTest, EachViewCarriesItsTitleInEveryArrangement) {
  CMainFrame& frame = *app_.mainFrame();
  ASSERT_TRUE(app_.lifecycle()->saveProject());
  const std::string path = folder_.file("views.smp");
  const std::string main_title = "PLC仿真 - [" + path + "]";
  QMdiSubWindow* picture = frame.interfaceChild();
  QMdiSubWindow* chart = frame.timeChartChild();
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(chart, nullptr);
  const std::pair<QMdiSubWindow*, std::string> views[] = {{picture, "仿真图"}, {chart, "时序图"}};
  auto expectTitles = [&](const char* arrangement) {
    SCOPED_TRACE(arrangement);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.windowTitle().toStdString(), main_title);
    for (const auto& [child, title] : views) {
      if (!child->isMaximized()) {
        EXPECT_EQ(child->windowTitle().toStdString(), title);
      }
    }
  };
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);

  ASSERT_TRUE(chart->isMaximized());  // as the views open
  expectTitles("maximised");
  frame.action(kTile)->trigger();
  for (const auto& [child, title] : views) EXPECT_FALSE(child->isMaximized());
  expectTitles("tiled");
  EXPECT_TRUE(frame.grab().save(RV_SCREENSHOT_DIR "/tiled_views.png"));
  frame.action(kCascade)->trigger();
  expectTitles("cascaded");
  picture->showMinimized();
  chart->showMinimized();
  frame.action(kArrangeIcons)->trigger();
  expectTitles("minimised and lined up");
  EXPECT_TRUE(frame.grab().save(RV_SCREENSHOT_DIR "/minimised_views.png"));
  chart->showMaximized();
  expectTitles("one maximised, one minimised");
  chart->showNormal();
  expectTitles("restored");
  // The View menu brings the minimised picture back maximised.
  frame.action(frame_commands::kViewInterface)->trigger();
  EXPECT_TRUE(picture->isMaximized());
  expectTitles("brought back");
  frame.action(kTile)->trigger();
  expectTitles("tiled again");
}

// A row that is full goes on above the one before.
TEST(IconRowTest, IconsThatDoNotFitInOneRowStartAnotherAboveIt) {
  const std::vector<QPoint> at = iconRowPositions(QSize(350, 400), {{160, 30}, {160, 30}, {160, 30}});
  EXPECT_EQ(at, (std::vector<QPoint>{{0, 370}, {160, 370}, {0, 340}}));
}

}  // namespace
