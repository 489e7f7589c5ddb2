// The time chart driven from the keyboard, its scroll bars and its dialogs:
// the delete questions, which label keeps the focus (the one the Delete key
// acts on) when rows scroll or the window changes size, and the time bar
// after a recording at a display scale.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog_runner.h"
#include "message_service.h"
#include "scale_dialog.h"
#include "texts/string_table.h"
#include "time_chart/time_chart_geometry.h"
#include "time_chart_view.h"

namespace {

using testing::ElementsAre;

constexpr std::uint32_t kM = 0x40000;

// Relays M0 .. M`count - 1`, in row order.
TimeChartModel relays(std::uint32_t count) {
  TimeChartModel model;
  for (std::uint32_t n = 0; n < count; ++n) model.add(kM | n);
  return model;
}

// A window of 495 x 370 shows six of its ten rows.
class TimeChartLabelsTest : public testing::Test {
 protected:
  TimeChartLabelsTest() {
    view_.resize(495, 370);
    view_.show();
    view_.activateWindow();
  }

  void SetUp() override { ASSERT_TRUE(QTest::qWaitForWindowActive(&view_)); }

  // The row of the label with the focus, -1 when no label has it.
  int focusedRow() const {
    const std::vector<CElemLabelEdit*>& labels = view_.labels();
    for (std::size_t row = 0; row < labels.size(); ++row) {
      if (labels[row]->hasFocus()) return static_cast<int>(row);
    }
    return -1;
  }

  void focusRow(int row) {
    view_.labels()[static_cast<std::size_t>(row)]->setFocus();
    ASSERT_EQ(focusedRow(), row);
  }

  // Counts the dialogs opened; the scale dialog is answered with `scale_`,
  // every other one cancelled.
  DialogRunner previous_runner_ = installDialogRunner([this](QDialog& dialog) {
    ++dialogs_run_;
    auto* scale = dynamic_cast<CScaleDlg*>(&dialog);
    if (scale == nullptr) return int(QDialog::Rejected);
    scale->edit()->setText(QString::number(scale_));
    scale->onOk();
    return dialog.result();
  });
  ~TimeChartLabelsTest() override { installDialogRunner(previous_runner_); }

  int dialogs_run_ = 0;
  int scale_ = 1;
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  TimeChartModel model_ = relays(10);
  CTimeChartView view_{model_};
};

// The window was sized and shown before it became active; the first label
// has kept the focus that opening the chart gave it.
TEST_F(TimeChartLabelsTest, OpensWithTheFocusOnTheFirstLabel) { EXPECT_EQ(focusedRow(), 0); }

// The codes outlive the chart's window; a window opened again starts like
// the first one: scale 1, not sampling, nothing recorded.
TEST_F(TimeChartLabelsTest, AChartOpenedAgainStartsAtScaleOneWithoutSamples) {
  scale_ = 5;
  view_.action(CTimeChartView::kDisplayScale)->trigger();
  view_.action(CTimeChartView::kSampling)->trigger();
  std::vector<SampleRecord> records{{kM | 0, 1}};
  std::vector<SampleRecord*> scan{&records[0]};
  for (int i = 0; i < 12; ++i) view_.TakeSamples(scan);
  ASSERT_EQ(model_.scale(), 5);

  CTimeChartView reopened(model_);
  EXPECT_EQ(model_.scale(), 1);
  EXPECT_FALSE(model_.sampling());
  EXPECT_EQ(model_.sampleCount(), 0u);
  EXPECT_EQ(model_.buffer(kM | 0)->at(SampleBuffer::kLength - 1), SampleBuffer::kNoSample);
  EXPECT_EQ(reopened.labels().size(), 10u);
}

TEST_F(TimeChartLabelsTest, DeleteAsksWithTheLabelInTheQuestion) {
  struct Case {
    int row;
    const char* question;
  };
  for (const Case& c : {Case{0, "M0：确认删除该元件？"}, Case{3, "M3：确认删除该元件？"}}) {
    messages_.shown.clear();
    messages_.answers = {MessageAnswer::kNo};
    focusRow(c.row);
    QTest::keyClick(view_.labels()[static_cast<std::size_t>(c.row)], Qt::Key_Delete);
    ASSERT_EQ(messages_.shown.size(), 1u) << c.row;
    EXPECT_EQ(messages_.shown[0].id, strings::kConfirmDeleteElement);
    EXPECT_EQ(messages_.shown[0].text, c.question);
    EXPECT_EQ(messages_.shown[0].buttons, MessageButtons::kYesNo);
    EXPECT_EQ(model_.size(), 10u);  // No keeps it
  }

  // Ctrl+Delete on a label asks once for all of them.
  messages_.shown.clear();
  messages_.answers = {MessageAnswer::kYes};
  QTest::keyClick(view_.labels()[3], Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_THAT(messages_.ids(), ElementsAre(strings::kConfirmDeleteAll));
  EXPECT_EQ(model_.size(), 0u);
  EXPECT_TRUE(view_.labels().empty());
}

// Scrolling the rows keeps the focus on its label while that stays in the
// page; a label scrolled out hands the focus to the new top row when the
// rows moved down, and to the last row shown when they moved up.
TEST_F(TimeChartLabelsTest, FocusFollowsRowScrolling) {
  struct Case {
    int top;
    int focused;
    QAbstractSlider::SliderAction action;
    int new_top;
    int new_focused;
  };
  using A = QAbstractSlider;
  const Case cases[] = {
      {0, 0, A::SliderSingleStepAdd, 1, 1}, {0, 2, A::SliderSingleStepAdd, 1, 2},
      {0, 0, A::SliderPageStepAdd, 4, 4},   {4, 9, A::SliderSingleStepSub, 3, 8},
      {4, 5, A::SliderSingleStepSub, 3, 5}, {4, 9, A::SliderPageStepSub, 0, 5},
      {4, 4, A::SliderPageStepSub, 0, 4},
  };
  for (const Case& c : cases) {
    view_.rowBar()->setValue(c.top);
    ASSERT_EQ(view_.topRow(), c.top);
    focusRow(c.focused);
    view_.rowBar()->triggerAction(c.action);
    EXPECT_EQ(view_.topRow(), c.new_top) << c.top << " " << c.focused << " " << c.action;
    EXPECT_EQ(focusedRow(), c.new_focused) << c.top << " " << c.focused << " " << c.action;
  }
}

// A new size keeps the focus on its label while that is still shown; a
// label that no longer fits hands the focus to the last row shown.
TEST_F(TimeChartLabelsTest, FocusStaysWithItsLabelWhenTheWindowChangesSize) {
  struct Case {
    int height;  // six rows at 370, four at 282, eight at 458
    int focused;
    int new_focused;
  };
  for (const Case& c :
       {Case{458, 2, 2}, Case{370, 5, 5}, Case{282, 1, 1}, Case{370, 3, 3}, Case{282, 5, 3}}) {
    view_.resize(495, 370);
    view_.rowBar()->setValue(0);
    focusRow(c.focused);
    view_.resize(495, c.height);
    EXPECT_EQ(focusedRow(), c.new_focused) << c.height << " " << c.focused;
    EXPECT_TRUE(view_.labels()[static_cast<std::size_t>(focusedRow())]->isVisible());
  }
}

TEST_F(TimeChartLabelsTest, InsertAndDeleteWithoutAFocusedLabelDoNothing) {
  focusRow(2);
  view_.labels()[2]->clearFocus();
  ASSERT_EQ(focusedRow(), -1);
  view_.action(CTimeChartView::kInsertElement)->trigger();
  view_.action(CTimeChartView::kDeleteElement)->trigger();
  EXPECT_EQ(dialogs_run_, 0);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(model_.size(), 10u);
}

// The plot is ten cells wide. When sampling stops the time bar covers
// (samples - 1) / scale cells and stands at the newest; a new scale while
// stopped renews it from the recording.
TEST_F(TimeChartLabelsTest, TimeBarCoversTheRecordingAtTheScale) {
  struct Case {
    int recorded_at;
    int samples;
    int shown_at;
    int maximum;  // the bar's last position: (samples - 1) / scale - 10 + 1
  };
  for (const Case& c :
       {Case{1, 100, 1, 90}, Case{5, 100, 5, 10}, Case{1, 100, 5, 10}, Case{5, 4100, 5, 790},
        Case{40, 4000, 40, 90}, Case{1, 10, 1, 0}, Case{5, 1, 5, 0}}) {
    scale_ = c.recorded_at;
    view_.action(CTimeChartView::kDisplayScale)->trigger();
    ASSERT_EQ(view_.model().scale(), c.recorded_at);
    view_.action(CTimeChartView::kSampling)->trigger();
    std::vector<SampleRecord> records{{kM | 0, 1}};
    std::vector<SampleRecord*> scan{&records[0]};
    for (int i = 0; i < c.samples; ++i) view_.TakeSamples(scan);
    view_.action(CTimeChartView::kSampling)->trigger();
    scale_ = c.shown_at;
    view_.action(CTimeChartView::kDisplayScale)->trigger();
    const std::string what = std::to_string(c.recorded_at) + " " + std::to_string(c.samples) + " " +
                             std::to_string(c.shown_at);
    EXPECT_EQ(view_.timeBar()->maximum(), c.maximum) << what;
    EXPECT_EQ(view_.timeBar()->value(), c.maximum) << what;
    EXPECT_EQ(view_.timeOffset(), 0) << what;  // the newest at the right
  }
}

// The axis font is the condensed face, inside the glyph widths that the
// axis' geometry keeps labels apart by.
TEST(TimeChartAxisTest, TheAxisFontStaysInsideTheGeometrysBounds) {
  const QFont font = CTimeChartView::axisFont();
  // Without the narrow face Qt falls back to a wider one (fonts-dejavu-extra).
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans Condensed"));
  const time_chart::AxisGlyphs bounds;
  const time_chart::AxisGlyphs measured = CTimeChartView::axisGlyphs(font);
  EXPECT_LE(measured.digit, bounds.digit);
  EXPECT_LE(measured.minus, bounds.minus);
  const QFontMetricsF metrics(font);
  for (int value : {0, -5, -40, -1080, -3960, -4000}) {
    EXPECT_LE(metrics.horizontalAdvance(QString::number(value)), time_chart::axis_text_width(value))
        << value;
  }
}

// Four-digit times at scale 40, scrolled back to the oldest samples: the
// labels stand apart; a screenshot shows them.
TEST(TimeChartAxisTest, FourDigitTimesAtScale40StandApart) {
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  TimeChartModel model = relays(4);
  CTimeChartView view(model);
  view.resize(900, 300);
  view.show();
  view.action(CTimeChartView::kSampling)->trigger();
  std::vector<SampleRecord> records(4);
  for (std::uint32_t scan = 0; scan < SampleBuffer::kLength; ++scan) {
    std::vector<SampleRecord*> list;
    for (std::uint32_t n = 0; n < records.size(); ++n) {
      records[n] = {kM | n, (scan / (40u << n)) & 1u};
      list.push_back(&records[n]);
    }
    view.TakeSamples(list);
  }
  view.action(CTimeChartView::kSampling)->trigger();
  const DialogRunner previous = installDialogRunner([](QDialog& dialog) {
    auto* scale = dynamic_cast<CScaleDlg*>(&dialog);
    if (scale == nullptr) return int(QDialog::Rejected);
    scale->edit()->setText("40");
    scale->onOk();
    return dialog.result();
  });
  view.action(CTimeChartView::kDisplayScale)->trigger();
  installDialogRunner(previous);
  ASSERT_EQ(model.scale(), 40);
  view.timeBar()->setValue(0);  // the oldest samples
  QCoreApplication::processEvents();

  const std::vector<time_chart::AxisLabel> labels =
      time_chart::axis_labels(view.plot()->width(), view.timeOffset(), model.scale(),
                              CTimeChartView::axisGlyphs(view.axisFont()));
  ASSERT_GE(labels.size(), 10u);
  EXPECT_LE(labels.front().value, -1000);
  EXPECT_LE(labels.back().value, -3900);
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(view.grab().save(RV_SCREENSHOT_DIR "/time_chart_axis_scale40.png"));
}

}  // namespace
