// The whole desktop program as an engineer uses it: the programming tool
// downloads a program over loopback TCP into a new simulation and switches
// it to RUN, the user clicks an input switch on the controller picture, and
// the output lamp, the tool's monitor and the time chart all follow; then
// the window is closed while the engine runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "add_element_dialog.h"
#include "dialog_runner.h"
#include "frame_test_support.h"
#include "main_frame.h"
#include "main_module.h"
#include "message_service.h"
#include "platform/multimedia_timer.h"
#include "platform/registry.h"
#include "settings/settings.h"
#include "simulator_app.h"
#include "tarvex/online_commands.h"
#include "texts/frame_commands.h"
#include "time_chart_view.h"
#include "tool_client.h"
#include "ucode_builder.h"

namespace {

using namespace engine_test;
using frame_test::waitUntil;
using link_test::Answer;
using link_test::Bytes;
using link_test::ToolClient;

constexpr std::uint32_t kX0 = 0x10000;
constexpr std::uint32_t kY0 = 0x20000;
constexpr int kPatienceMs = 20000;

// The monitor's single bit items: kind 1 (bit), area, element number.
constexpr std::uint8_t kAreaX = 1;
constexpr std::uint8_t kAreaY = 2;
Bytes bitItem(std::uint8_t area, std::uint16_t n) {
  return {0x01, area, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

// The port of "127.0.0.1:40123", 0 when there is none.
std::uint16_t portOf(const std::string& endpoint) {
  const std::size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::strtoul(endpoint.c_str() + colon + 1, nullptr, 10));
}

// The first sample at which `buffer` goes from 0 to 1, or nullopt.
std::optional<int> risingEdge(const SampleBuffer& buffer) {
  for (int i = 1; i < SampleBuffer::kLength; ++i) {
    if (buffer.at(i - 1) == 0 && buffer.at(i) == 1) return i;
  }
  return std::nullopt;
}

class DesktopEndToEndTest : public testing::Test {
 protected:
  DesktopEndToEndTest() {
    // A free port for the programming tool's link.
    platform::Registry registry;
    registry.createKey(settings::kLinkKey);
    registry.setDword(settings::kSocketPort.key, settings::kSocketPort.name, 0);
    // The time chart's element dialog answers with the next of `elements_`.
    previous_runner_ = installDialogRunner([this](QDialog& dialog) {
      auto* element = dynamic_cast<CAddElementDlg*>(&dialog);
      if (element == nullptr || elements_.empty()) return int(QDialog::Rejected);
      const std::string answer = elements_.front();
      elements_.erase(elements_.begin());
      element->nameBox()->setCurrentText(QString::fromStdString(answer.substr(0, 1)));
      element->addressBox()->setText(QString::fromStdString(answer.substr(1)));
      element->onOk();
      return dialog.result();
    });
  }
  ~DesktopEndToEndTest() override { installDialogRunner(previous_runner_); }

  // One exchange of the programming tool, made on a thread of its own: the
  // link's socket notifications and the engine's messages need this
  // thread's Qt loop, which is served meanwhile. The tool gives up after its
  // own patience, so the wait always ends.
  Answer exchange(const std::function<Answer()>& request) {
    std::future<Answer> answer = std::async(std::launch::async, request);
    waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              kPatienceMs);
    return answer.get();
  }

  // X0 and Y0 as the tool's monitor reads them; nullopt when the read failed.
  std::optional<std::pair<unsigned, unsigned>> monitorX0Y0(ToolClient& tool) {
    const Answer answer = exchange([&] { return tool.readPackets(CMD_READ_MONITOR); });
    // Count, then per bit item its 4-byte header and 1 value byte.
    if (answer.code != CMD_END_TRANSFER || answer.data.size() != 11 || answer.data[0] != 2) {
      return std::nullopt;
    }
    return std::make_pair(unsigned{answer.data[5]}, unsigned{answer.data[10]});
  }

  frame_test::ScratchFolder scratch_{"rv-e2e"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  DialogRunner previous_runner_;
  std::vector<std::string> elements_;
};

TEST_F(DesktopEndToEndTest, DownloadedProgramFollowsTheSwitchOnThePictureTheLinkAndTheChart) {
  auto app = std::make_unique<CSimulatorApp>();
  ASSERT_TRUE(app->InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app->mainFrame();
  // The link opens once the window has painted the new simulation.
  waitUntil([&] { return !app->lifecycle()->linkEndpoint().empty(); }, kPatienceMs);
  const std::uint16_t port = portOf(app->lifecycle()->linkEndpoint());
  ASSERT_NE(port, 0) << "the simulation does not listen";
  ToolClient tool(port);
  ASSERT_TRUE(tool.connected());

  // X0 starts the 100 ms timer T0 with 3 counts; T0 drives Y0.
  const Bytes program = UcodeBuilder()
                            .LD(Area::X, 0)
                            .timer(opcode::TON, 0, K(3))
                            .LD(Area::T, 0)
                            .OUT(Area::Y, 0)
                            .FEND()
                            .block();
  ASSERT_TRUE(exchange([&] { return tool.download(CMD_DOWNLOAD_UCODE, program); }).accepted());
  const Bytes monitor_list = [] {
    Bytes list{0, 0, 2};
    for (const Bytes& item : {bitItem(kAreaX, 0), bitItem(kAreaY, 0)})
      list.insert(list.end(), item.begin(), item.end());
    return list;
  }();
  ASSERT_TRUE(exchange([&] { return tool.sendPackets(CMD_SET_MONITOR, monitor_list); }).accepted());
  ASSERT_TRUE(exchange([&] { return tool.request(CMD_RUN); }).accepted());
  ASSERT_TRUE(
      waitUntil([&] { return frame.pane(1)->text().toStdString() == "正常运行"; }, kPatienceMs));
  const Answer run_state = exchange([&] { return tool.request(CMD_READ_RUN); });
  EXPECT_EQ(run_state.code, CMD_READ_RUN);
  EXPECT_EQ(run_state.data, Bytes{1});
  EXPECT_EQ(monitorX0Y0(tool), std::make_pair(0u, 0u));

  // The time chart records X0 and Y0, added through its own command.
  frame.action(frame_commands::kViewTimeChart)->trigger();
  CTimeChartView* chart = frame.timeChartView();
  ASSERT_NE(chart, nullptr);
  elements_ = {"X0", "Y0"};
  chart->action(CTimeChartView::kAddElement)->trigger();
  chart->action(CTimeChartView::kAddElement)->trigger();
  ASSERT_EQ(chart->model().codes(), (std::vector<std::uint32_t>{kX0, kY0}));
  chart->action(CTimeChartView::kSampling)->trigger();
  ASSERT_TRUE(waitUntil([&] { return chart->model().sampleCount() > 20; }, kPatienceMs));

  // The user clicks switch X0 on the controller picture, where the Y0 lamp
  // is still dark.
  CMainModule& module = *frame.mainModule();
  const ModuleRect y0_lamp = module.core().outputLamps(module.lampRect()).at(0).lamp;
  const auto lampColour = [&] {
    const QImage image = module.picture()->grab().toImage();
    return image.pixelColor((y0_lamp.left + y0_lamp.right) / 2, (y0_lamp.top + y0_lamp.bottom) / 2);
  };
  EXPECT_EQ(lampColour(), QColor::fromRgb(MainModuleState::kIoLampOff));
  auto* x0 = frame.interfaceChild()->findChild<QAbstractButton*>("65000");
  ASSERT_NE(x0, nullptr);
  ASSERT_TRUE(x0->isVisible());
  QElapsedTimer since_click;
  since_click.start();
  QTest::mouseClick(x0, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return module.core().outputs.at(0) != 0; }, kPatienceMs));
  // T0 counted at least two of its 100 ms ticks before Y0 came on: 200 ms
  // of the controller's clock. That clock may lag the wall clock by up to
  // kMaxBehind ticks while the machine is busy and then catch up, so the
  // wall time since the click can be that much shorter.
  EXPECT_GE(since_click.elapsed(),
            200 - static_cast<qint64>(platform::MultimediaTimer::kMaxBehind));
  EXPECT_EQ(module.core().inputs.at(0), 1);

  // The Y0 lamp is lit in the picture.
  EXPECT_TRUE(waitUntil([&] { return lampColour() == QColor::fromRgb(MainModuleState::kLampOn); },
                        kPatienceMs))
      << lampColour().name().toStdString();

  // The tool's monitor reads X0 and Y0 on.
  EXPECT_EQ(monitorX0Y0(tool), std::make_pair(1u, 1u));

  // The chart holds both edges: Y0 rose after X0, and both stayed on.
  const unsigned samples_at_y0 = chart->model().sampleCount();
  ASSERT_TRUE(
      waitUntil([&] { return chart->model().sampleCount() > samples_at_y0 + 5; }, kPatienceMs));
  chart->action(CTimeChartView::kSampling)->trigger();
  const SampleBuffer& x0_samples = *chart->model().buffer(kX0);
  const SampleBuffer& y0_samples = *chart->model().buffer(kY0);
  const std::optional<int> x0_rise = risingEdge(x0_samples);
  const std::optional<int> y0_rise = risingEdge(y0_samples);
  ASSERT_TRUE(x0_rise && y0_rise);
  EXPECT_GT(*y0_rise, *x0_rise + 1);
  for (int i = *x0_rise; i < SampleBuffer::kLength; ++i) {
    ASSERT_EQ(x0_samples.at(i), 1) << i;
    ASSERT_EQ(y0_samples.at(i), i < *y0_rise ? 0 : 1) << i;
  }

  // Both windows side by side for the screenshot.
  frame.resize(1400, 700);
  frame.mdiArea()->tileSubWindows();
  chart->timeBar()->setValue(chart->timeBar()->maximum());  // the newest samples, Y0's edge
  QCoreApplication::processEvents();
  const std::string shot = std::string(RV_SCREENSHOT_DIR) + "/desktop_end_to_end.png";
  std::filesystem::create_directories(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(frame.grab().save(QString::fromStdString(shot)));

  // Closed with the engine running and the tool connected; the never-saved
  // project is not saved.
  messages_.answers = {MessageAnswer::kNo};
  EXPECT_TRUE(frame.close());
  EXPECT_FALSE(app->lifecycle()->isProjectOpen());
  EXPECT_EQ(app->lifecycle()->engine(), nullptr);
  EXPECT_EQ(messages_.ids(), std::vector<unsigned>{61452u});
  app.reset();
}

}  // namespace
