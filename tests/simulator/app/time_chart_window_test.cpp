// The time chart as a child window of the main frame: opened again after
// its view was closed, it shows the monitored elements and its first label
// has the focus, so the element keys act on the first row.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "add_element_dialog.h"
#include "dialog_runner.h"
#include "frame_test_support.h"
#include "main_frame.h"
#include "message_service.h"
#include "simulator_app.h"
#include "texts/frame_commands.h"
#include "time_chart_view.h"

namespace {

constexpr unsigned kCloseView = 57602;  // the Window menu's close command

// Starts `app` on a new RV30 simulation without the link, its window
// active so that keys reach it.
bool startActive(CSimulatorApp& app) {
  app.setLinkEnabled(false);
  if (!app.InitInstance({"?rv30", "2416qxa"})) return false;
  app.mainFrame()->activateWindow();
  return QTest::qWaitForWindowActive(app.mainFrame());
}

TEST(TimeChartWindowTest, OpenedAgainItsFirstLabelHasTheFocus) {
  frame_test::ScratchFolder folder("rv-chart-window");
  RecordingMessageService messages;
  ScopedMessageService scoped_messages(messages);
  // The element dialog answers with M0, M1, ... in turn.
  int next_relay = 0;
  const DialogRunner previous = installDialogRunner([&](QDialog& dialog) {
    auto* element = dynamic_cast<CAddElementDlg*>(&dialog);
    if (element == nullptr) return int(QDialog::Rejected);
    element->nameBox()->setEditText("M");
    element->addressBox()->setText(QString::number(next_relay++));
    element->onOk();
    return dialog.result();
  });
  {
    frame_test::PathPrompt prompt(folder.file("chart.smp"));
    CSimulatorApp app;
    app.setPrompt(&prompt);
    ASSERT_TRUE(startActive(app));
    CMainFrame& frame = *app.mainFrame();

    frame.action(frame_commands::kViewTimeChart)->trigger();
    ASSERT_NE(frame.timeChartView(), nullptr);
    for (int n = 0; n < 12; ++n) {
      frame.timeChartView()->action(CTimeChartView::kAddElement)->trigger();
    }
    ASSERT_EQ(frame.monitoredCodes().size(), 12u);
    frame.onCommand(kCloseView);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frame.timeChartView(), nullptr);

    frame.action(frame_commands::kViewTimeChart)->trigger();
    CTimeChartView* view = frame.timeChartView();
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->labels().size(), 12u);
    EXPECT_EQ(QApplication::focusWidget(), view->labels()[0]);
    EXPECT_EQ(view->topRow(), 0);

    // The keys reach the chart inside the frame: Del asks about the first
    // row, F4 starts sampling.
    messages.answers = {MessageAnswer::kNo};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "M0：确认删除该元件？");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    EXPECT_TRUE(view->model().sampling());
  }
  installDialogRunner(previous);
}

// F2 (add) and F4 (sampling) belong to the whole chart window: they work
// while it is the main frame's active child with no label to take them, in
// the empty chart of a new project, after the last element was deleted and
// after a click on the plot.
TEST(TimeChartWindowTest, AddAndSamplingKeysNeedNoLabel) {
  frame_test::ScratchFolder folder("rv-chart-keys");
  RecordingMessageService messages;
  ScopedMessageService scoped_messages(messages);
  int add_dialogs = 0;
  bool accept_m0 = false;  // the element dialog answers M0 once asked to
  const DialogRunner previous = installDialogRunner([&](QDialog& dialog) {
    auto* element = dynamic_cast<CAddElementDlg*>(&dialog);
    if (element == nullptr) return int(QDialog::Rejected);
    ++add_dialogs;
    if (!std::exchange(accept_m0, false)) return int(QDialog::Rejected);
    element->nameBox()->setEditText("M");
    element->addressBox()->setText("0");
    element->onOk();
    return dialog.result();
  });
  {
    CSimulatorApp app;
    ASSERT_TRUE(startActive(app));
    CMainFrame& frame = *app.mainFrame();
    frame.action(frame_commands::kViewTimeChart)->trigger();
    CTimeChartView* view = frame.timeChartView();
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->labels().empty());
    // Keys go where a user's would: to the focus widget, else the window.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus != nullptr ? focus : &frame, static_cast<Qt::Key>(key), modifiers);
    };

    press(Qt::Key_F2);
    EXPECT_EQ(add_dialogs, 1);
    press(Qt::Key_F4);
    EXPECT_TRUE(view->model().sampling());
    press(Qt::Key_F4);
    EXPECT_FALSE(view->model().sampling());

    // One element added with F2 and deleted again with Ctrl+Del.
    accept_m0 = true;
    press(Qt::Key_F2);
    ASSERT_EQ(view->labels().size(), 1u);
    messages.answers = {MessageAnswer::kYes};
    press(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(view->labels().empty());
    press(Qt::Key_F2);
    EXPECT_EQ(add_dialogs, 3);
    press(Qt::Key_F4);
    EXPECT_TRUE(view->model().sampling());

    QTest::mouseClick(view->plot(), Qt::LeftButton);
    press(Qt::Key_F4);
    EXPECT_FALSE(view->model().sampling());
    press(Qt::Key_F2);
    EXPECT_EQ(add_dialogs, 4);
    // Insert and Delete act on a focused label and so do nothing here.
    press(Qt::Key_F3);
    EXPECT_EQ(add_dialogs, 4);
  }
  installDialogRunner(previous);
}

}  // namespace
