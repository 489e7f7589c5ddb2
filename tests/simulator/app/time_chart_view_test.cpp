// The time chart's window: its scroll limits, the element commands with
// their questions, the engine's samples of a running program shown scan by
// scan, and the main frame handing each scan's samples over.
#include "time_chart_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "add_element_dialog.h"
#include "dialog_runner.h"
#include "frame_test_support.h"
#include "main_frame.h"
#include "main_module.h"
#include "message_service.h"
#include "module_test_support.h"
#include "paint_pacer.h"
#include "program_rig.h"
#include "project/project_file.h"
#include "simulator_app.h"
#include "texts/frame_commands.h"
#include "time_chart/time_chart_geometry.h"
#include "ucode_builder.h"

namespace time_chart_view_test {
namespace {

using namespace engine_test;
using testing::ElementsAre;

constexpr std::uint32_t kX0 = 0x10000;
constexpr std::uint32_t kY0 = 0x20000;
constexpr std::uint32_t kT210 = 0x100000 | 210;
constexpr std::uint32_t kM = 0x40000;

using frame_test::waitUntil;
using frame_test::PathPrompt;


class TimeChartViewTest : public testing::Test {
 protected:
  TimeChartViewTest() {
    // The element dialog answers with the next of `elements_` ("M5"); none
    // left cancels.
    previous_runner_ = installDialogRunner([this](QDialog& dialog) {
      ++dialogs_run_;
      auto* element = dynamic_cast<CAddElementDlg*>(&dialog);
      if (element == nullptr || elements_.empty()) return int(QDialog::Rejected);
      const std::string answer = elements_.front();
      elements_.erase(elements_.begin());
      const std::size_t digits = answer.find_first_of("0123456789");
      element->nameBox()->setCurrentText(QString::fromStdString(answer.substr(0, digits)));
      element->addressBox()->setText(QString::fromStdString(answer.substr(digits)));
      element->onOk();
      return dialog.result();
    });
  }
  ~TimeChartViewTest() override { installDialogRunner(previous_runner_); }

  void add(CTimeChartView& view, const std::string& element) {
    elements_.push_back(element);
    view.action(CTimeChartView::kAddElement)->trigger();
  }

  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  DialogRunner previous_runner_;
  std::vector<std::string> elements_;
  int dialogs_run_ = 0;
};

// The element dialog's ranges come from the series of an RV30 project.
struct Rv30Services {
  Rv30Services() {
    services.query = picture_test::shippedQuery();
    services.series = "RV30";
  }
  picture_test::TestServices services;
  ScopedSimulatorServices scoped{services};
};

// One scan's samples as the engine hands them over.
struct Scan {
  std::vector<SampleRecord> records;
  std::vector<SampleRecord*> list() {
    std::vector<SampleRecord*> pointers;
    for (SampleRecord& record : records) pointers.push_back(&record);
    return pointers;
  }
};

TEST_F(TimeChartViewTest, ScrollLimitsOfA495By370View) {
  Rv30Services services;
  TimeChartModel model;
  for (std::uint16_t n = 0; n < 10; ++n) model.add(kM | n);
  CTimeChartView view(model);
  view.resize(495, 370);
  view.show();
  EXPECT_EQ(view.plot()->size(), QSize(380, 300));
  EXPECT_EQ(view.rowBar()->pageStep(), 6);
  EXPECT_EQ(view.rowBar()->maximum(), 4);  // 10 labels, 6 a page
  EXPECT_EQ(std::count_if(view.labels().begin(), view.labels().end(),
                          [](QWidget* label) { return label->isVisible(); }),
            6);
  EXPECT_EQ(view.labels()[0]->geometry(), QRect(10, 57, 60, 21));
  EXPECT_EQ(view.labels()[1]->geometry(), QRect(10, 101, 60, 21));

  view.action(CTimeChartView::kSampling)->trigger();
  EXPECT_FALSE(view.timeBar()->isEnabled());
  Scan scan{{{kM, 1}}};
  for (int i = 0; i < 100; ++i) view.TakeSamples(scan.list());
  view.action(CTimeChartView::kSampling)->trigger();
  EXPECT_TRUE(view.timeBar()->isEnabled());
  EXPECT_EQ(view.timeBar()->pageStep(), 10);
  EXPECT_EQ(view.timeBar()->maximum(), 99 - 10 + 1);
  EXPECT_EQ(view.timeBar()->value(), view.timeBar()->maximum());  // the newest at the right
  EXPECT_EQ(view.timeOffset(), 0);
  view.timeBar()->setValue(0);
  EXPECT_EQ(view.timeOffset(), 90);
  view.rowBar()->setValue(4);
  EXPECT_TRUE(view.labels()[9]->isVisible());
  EXPECT_FALSE(view.labels()[3]->isVisible());
}

TEST_F(TimeChartViewTest, ElementCommandsAndTheirQuestions) {
  Rv30Services services;
  TimeChartModel model;
  CTimeChartView view(model);
  view.resize(495, 370);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  add(view, "X0");
  add(view, "Y0");
  EXPECT_THAT(model.codes(), ElementsAre(kX0, kY0));
  EXPECT_EQ(view.labels()[0]->text(), "X0");
  add(view, "X0");  // already monitored
  EXPECT_THAT(messages_.ids(), ElementsAre(61470u));
  EXPECT_EQ(model.size(), 2u);

  // Insert goes before the label with the focus.
  view.labels()[1]->setFocus();
  elements_.push_back("M7");
  view.action(CTimeChartView::kInsertElement)->trigger();
  EXPECT_THAT(model.codes(), ElementsAre(kX0, kM | 7, kY0));
  EXPECT_EQ(view.labels()[1]->text(), "M7");

  // The keys: F2 opens the element dialog (cancelled here), Del asks with
  // the label's text, and No keeps the element.
  dialogs_run_ = 0;
  QTest::keyClick(view.labels()[0], Qt::Key_F2);
  EXPECT_EQ(dialogs_run_, 1);
  messages_.shown.clear();
  view.labels()[0]->setFocus();
  messages_.answers = {MessageAnswer::kNo, MessageAnswer::kYes};
  QTest::keyClick(view.labels()[0], Qt::Key_Delete);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].id, 61471u);
  EXPECT_EQ(messages_.shown[0].text, "X0：确认删除该元件？");
  EXPECT_EQ(messages_.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(model.size(), 3u);
  view.action(CTimeChartView::kDeleteElement)->trigger();
  EXPECT_THAT(model.codes(), ElementsAre(kM | 7, kY0));
  EXPECT_EQ(view.labels().size(), 2u);

  // Up to 64; the 65th is refused before any dialog opens.
  for (int n = 0; model.size() < 64; ++n) add(view, "M" + std::to_string(100 + n));
  EXPECT_EQ(view.labels().size(), 64u);
  messages_.shown.clear();
  dialogs_run_ = 0;
  add(view, "M999");
  view.action(CTimeChartView::kInsertElement)->trigger();
  EXPECT_THAT(messages_.ids(), ElementsAre(61469u, 61469u));
  EXPECT_EQ(dialogs_run_, 0);
  elements_.clear();

  // Delete all asks once; No keeps everything.
  messages_.shown.clear();
  messages_.answers = {MessageAnswer::kNo, MessageAnswer::kYes};
  view.action(CTimeChartView::kDeleteAll)->trigger();
  EXPECT_EQ(model.size(), 64u);
  view.action(CTimeChartView::kDeleteAll)->trigger();
  EXPECT_THAT(messages_.ids(), ElementsAre(61472u, 61472u));
  EXPECT_EQ(model.size(), 0u);
  EXPECT_TRUE(view.labels().empty());
}

// A blinking program (two 10 ms timers, Y0 on for 20 scans and off for 20)
// and an input switched on for a while, recorded scan by scan. The chart
// holds what the engine held at the end of each scan, repaints once per
// `scale` samples, and a screenshot shows it.
TEST_F(TimeChartViewTest, BlinkingProgramRecordedScanByScan) {
  // The engine reads the sample records until it ends with the rig.
  std::vector<SampleRecord> storage{{kX0, 0}, {kY0, 0}, {kT210, 0}};
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(UcodeBuilder()
                           .LDI(Area::T, 211)
                           .timer(opcode::TON, 210, K(2))
                           .LD(Area::T, 210)
                           .timer(opcode::TON, 211, K(2))
                           .LD(Area::T, 210)
                           .OUT(Area::Y, 0)
                           .FEND()
                           .block()));
  // The engine's values of X0, Y0 and T210 after each scan.
  std::vector<std::array<std::uint8_t, 3>> engine_values;
  rig.host().setOutputObserver([&](const stOutputData& out) {
    if (!out.samples_taken) return;
    std::array<std::uint8_t, 3> values{};
    for (std::size_t k = 0; k < 3; ++k)
      values[k] = static_cast<std::uint8_t>(out.samples[k]->value);
    engine_values.push_back(values);
    CPLCElems& elems = rig.elems();
    EXPECT_EQ(out.samples[1]->value, elems.Get_Y(0));
    EXPECT_EQ(out.samples[2]->value, elems.Get_T(210));
  });
  rig.host().setOutputRequest([&](stOutputData& out) {
    out.take_samples = true;
    out.samples.clear();
    for (SampleRecord& record : storage) out.samples.push_back(&record);
  });
  ASSERT_TRUE(rig.run(100));
  rig.setInput(0, true);
  ASSERT_TRUE(rig.cycles(150));
  rig.setInput(0, false);
  ASSERT_TRUE(rig.cycles(100));
  rig.host().setOutputObserver(nullptr);
  rig.host().setOutputRequest(nullptr);
  ASSERT_GE(engine_values.size(), 300u);

  Rv30Services services;
  TimeChartModel model;
  CTimeChartView view(model);
  view.resize(900, 260);
  view.show();
  add(view, "X0");
  add(view, "Y0");
  add(view, "T210");
  ASSERT_EQ(model.size(), 3u);
  view.action(CTimeChartView::kSampling)->trigger();
  ASSERT_TRUE(model.setScale(5));
  std::vector<SampleRecord> records{{kX0, 0}, {kY0, 0}, {kT210, 0}};
  for (const auto& values : engine_values) {
    for (std::size_t i = 0; i < 3; ++i) records[i].value = values[i];
    Scan scan{records};
    view.TakeSamples(scan.list());
  }
  EXPECT_EQ(view.redraws(), engine_values.size() / 5);
  int y_changes = 0;
  for (std::size_t i = 0; i < engine_values.size(); ++i) {
    const int index = SampleBuffer::kLength - static_cast<int>(engine_values.size() - i);
    for (std::size_t k = 0; k < 3; ++k) {
      ASSERT_EQ(model.buffer(model.codes()[k])->at(index), engine_values[i][k]) << i << " " << k;
    }
    if (i > 0 && engine_values[i][1] != engine_values[i - 1][1]) ++y_changes;
  }
  EXPECT_GT(y_changes, 10);  // it blinked

  view.action(CTimeChartView::kSampling)->trigger();
  QCoreApplication::processEvents();
  const std::string shot = std::string(RV_SCREENSHOT_DIR) + "/time_chart_blinking.png";
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(view.grab().save(QString::fromStdString(shot)));
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// At scale 1 with 64 elements the chart is due for a redraw every scan.
// Every scan's samples are taken, but with the loop served between scans
// as the engine's messages are, the plot is painted at most once per
// pacing interval: painting never holds up the engine.
TEST_F(TimeChartViewTest, SamplingAtScaleOneIsPaintedAtMostOncePerInterval) {
  Rv30Services services;
  TimeChartModel model;
  for (std::uint16_t n = 0; n < 64; ++n) model.add(kM | n);
  CTimeChartView view(model);
  view.resize(900, 600);
  view.show();
  QCoreApplication::processEvents();
  const PaintCounter counter(view.plot());
  view.action(CTimeChartView::kSampling)->trigger();
  Scan scan;
  for (std::uint32_t code : model.codes()) scan.records.push_back({code, 0});
  const std::vector<SampleRecord*> list = scan.list();
  constexpr int kStretchMs = 300;
  QElapsedTimer stretch;
  stretch.start();
  unsigned scans = 0;
  for (; stretch.elapsed() < kStretchMs; ++scans) {
    for (SampleRecord& record : scan.records) record.value = (scans + record.code) & 1;
    view.TakeSamples(list);
    QCoreApplication::processEvents();
  }
  const qint64 elapsed = stretch.elapsed();
  EXPECT_EQ(view.redraws(), scans);
  EXPECT_EQ(model.sampleCount(), std::min(scans, static_cast<unsigned>(SampleBuffer::kLength)));
  EXPECT_EQ(model.buffer(kM | 1)->at(SampleBuffer::kLength - 1), (scans - 1 + (kM | 1)) & 1);
  const int interval = static_cast<int>(PaintPacer::kMinInterval.count());
  EXPECT_LE(counter.paints, elapsed / interval + 2) << scans << " scans";
  EXPECT_GE(counter.paints, 3);
}

// The main frame sets take_samples while the chart samples, hands each
// scan's records to the chart and keeps the codes for the project.
TEST_F(TimeChartViewTest, MainFrameHandsTheEngineSamplesToTheChart) {
  std::string pattern = (std::filesystem::temp_directory_path() / "rv-chart-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data());
  ::setenv("RV_REGISTRY", (folder + "/registry.ini").c_str(), 1);
  ::setenv("RV_INSTANCE_DIR", folder.c_str(), 1);
  ::setenv("LANG", "zh_CN.UTF-8", 1);
  {
    PathPrompt prompt(folder + "/chart.smp");
    CSimulatorApp app;
    app.setPrompt(&prompt);
    app.setLinkEnabled(false);
    app.setShowWindow(false);
    ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
    CMainFrame& frame = *app.mainFrame();
    frame.action(frame_commands::kViewTimeChart)->trigger();
    CTimeChartView* view = frame.timeChartView();
    ASSERT_NE(view, nullptr);
    // Its menu "操作" with the element commands while it is the active window.
    frame.mdiArea()->setActiveSubWindow(frame.timeChartChild());
    auto* menu = frame.findChild<QMenu*>("181");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->menuAction()->isVisible());
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions()[0], view->action(CTimeChartView::kSampling));
    frame.mdiArea()->setActiveSubWindow(frame.interfaceChild());
    EXPECT_FALSE(menu->menuAction()->isVisible());
    add(*view, "X0");
    add(*view, "Y0");
    EXPECT_THAT(frame.monitoredCodes(), ElementsAre(kX0, kY0));
    frame.action(frame_commands::kSave)->trigger();
    project_file::ProjectData saved;  // the codes go into the project file
    ASSERT_TRUE(project_file::load(folder + "/chart.smp", app.GetSondrik(), saved));
    EXPECT_THAT(saved.codes, ElementsAre(kX0, kY0));
    EXPECT_FALSE(frame.outputData().take_samples);
    view->action(CTimeChartView::kSampling)->trigger();
    ASSERT_TRUE(waitUntil([&] { return view->model().sampleCount() > 5; }));
    EXPECT_TRUE(frame.outputData().take_samples);
    frame.mainModule()->OnCommand(65000);  // X0 on (the engine reads it in STOP too)
    ASSERT_TRUE(
        waitUntil([&] { return view->model().buffer(kX0)->at(SampleBuffer::kLength - 1) == 1; }));
    view->action(CTimeChartView::kSampling)->trigger();
    EXPECT_TRUE(waitUntil([&] { return !frame.outputData().take_samples; }));
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace time_chart_view_test
