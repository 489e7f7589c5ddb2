// A project saved to a slow disk: the file is written and flushed off the
// thread that serves the engine and the window, so the controller keeps
// scanning and the window keeps up while the disk takes its time; the
// project commands given meanwhile (New, Open, Close, the window's close
// box) wait for the save and then run once each, in their order, and a
// failed save still tells the user why. The disk's delay is placed by the
// test: every flush waits until the test lets it through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_runner.h"
#include "frame_test_support.h"
#include "main_frame.h"
#include "message_service.h"
#include "platform/registry.h"
#include "settings/settings.h"
#include "simulator_app.h"
#include "slow_disk.h"
#include "tarvex/online_commands.h"
#include "test_frame.h"
#include "texts/frame_commands.h"
#include "tool_client.h"

namespace {

namespace cmd = frame_commands;
using frame_test::waitUntil;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

std::vector<char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SaveBesideEngineTest : public testing::Test {
 protected:
  SaveBesideEngineTest() {
    // The New dialog is recorded and cancelled.
    previous_runner_ = installDialogRunner([this](QDialog&) {
      ran_.push_back("new");
      return int(QDialog::Rejected);
    });
  }
  ~SaveBesideEngineTest() override { installDialogRunner(previous_runner_); }

  // Starts a new simulation, saves it at path_ with the disk let through,
  // and runs it; the disk holds its flushes again from then on.
  // With `link`, the simulation listens for the programming tool on a free
  // port.
  void startSavedAndRunning(bool link = false) {
    disk_.letThrough();
    platform::Registry registry;
    ASSERT_TRUE(registry.createKey(settings::kLinkKey));
    ASSERT_TRUE(registry.setDword(settings::kSocketPort.key, settings::kSocketPort.name, 0));
    app_ = std::make_unique<CSimulatorApp>();
    app_->setLinkEnabled(link);
    app_->setPrompt(&prompt_);
    ASSERT_TRUE(app_->InitInstance({"?rv30", "2416qxa"}));
    prompt_.answers = {path_};
    ASSERT_TRUE(lifecycle().saveProject());
    lifecycle().finishSettingsWrites();
    disk_.hold();
    frame().onCommand(cmd::kRun);
    ASSERT_TRUE(waitUntil([&] { return frame().pane(1)->text() == "正常运行"; }));
  }

  // The run state as the programming tool reads it over the link, served
  // by the loop while the test waits; nullopt when no answer came.
  std::optional<std::uint8_t> runStateOverTheLink() {
    const std::string endpoint = lifecycle().linkEndpoint();
    const auto port =
        static_cast<std::uint16_t>(std::stoul(endpoint.substr(endpoint.rfind(':') + 1)));
    link_test::ToolClient tool(port);
    if (!tool.connected()) return std::nullopt;
    std::future<link_test::Answer> answer =
        std::async(std::launch::async, [&] { return tool.request(CMD_READ_RUN); });
    waitUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    const link_test::Answer read = answer.get();
    if (read.code != CMD_READ_RUN || read.data.size() != 1) return std::nullopt;
    return read.data[0];
  }

  // From inside the save started by `save`: waits until its flush waits on
  // the disk, runs `meanwhile`, then lets the disk through (failing with
  // `error`). Returns once `save` has returned.
  void duringHeldSave(const std::function<void()>& save, const std::function<void()>& meanwhile,
                      int error = 0) {
    bool probed = false;
    // Looks from the event loop until the flush waits: first the save
    // serves the loop while it waits for a scan's end to take the project.
    std::function<void()> probe = [&] {
      if (disk_.waiting() == 0) {
        QTimer::singleShot(1, &frame(), probe);
        return;
      }
      meanwhile();
      disk_.letThrough(error);
      probed = true;
    };
    QTimer::singleShot(0, &frame(), probe);
    save();
    EXPECT_TRUE(probed) << "the save ended before its flush was let through";
  }

  // The scan count the status bar shows.
  long scanCount() { return frame().pane(3)->text().toLong(); }

  CMainFrame& frame() { return *app_->mainFrame(); }
  ProjectLifecycle& lifecycle() { return *app_->lifecycle(); }

  // Made before the program and ended after it: the program writes through it.
  test_support::SlowDisk disk_;
  frame_test::ScratchFolder scratch_{"rv-slow-disk"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  const std::string path_ = scratch_.file("plant.smp");
  qt_free_test::ScriptedPrompt prompt_;
  std::vector<std::string> ran_;
  DialogRunner previous_runner_;
  std::unique_ptr<CSimulatorApp> app_;
};

// While the flush waits, the engine goes on scanning in RUN with short
// scans, the status bar follows and the programming tool is answered; New, Open and Close given
// meanwhile wait for the save and then run in that order, once each (New's dialog and Open's were
// cancelled, so Close ends the project, saving it again).
TEST_F(SaveBesideEngineTest, TheControllerRunsOnWhileTheDiskIsSlowAndCommandsWaitTheirTurn) {
  ASSERT_NO_FATAL_FAILURE(startSavedAndRunning(true));
  duringHeldSave([&] { frame().onCommand(cmd::kSave); },
                 [&] {
                   EXPECT_EQ(runStateOverTheLink(), std::optional<std::uint8_t>(1))
                       << "the programming tool got no answer while the disk was slow";
                   const long before = scanCount();
                   EXPECT_TRUE(waitUntil([&] { return scanCount() > before + 100; }))
                       << "the controller stood still while the disk was slow";
                   EXPECT_EQ(frame().pane(1)->text(), "正常运行");
                   EXPECT_LT(frame().pane(2)->text().chopped(2).toInt(), 100)
                       << "a scan waited for the disk: " << frame().pane(2)->text().toStdString();
                   for (unsigned command : {cmd::kNew, cmd::kOpen, cmd::kClose}) {
                     frame().onCommand(command);
                   }
                   EXPECT_THAT(ran_, IsEmpty()) << "a command ran inside the save";
                   EXPECT_THAT(prompt_.asked, ElementsAre("save"));
                   EXPECT_TRUE(lifecycle().isProjectOpen());
                 });
  ASSERT_TRUE(waitUntil([&] { return !lifecycle().isProjectOpen(); }, 10000))
      << "the held Close never came";
  EXPECT_THAT(ran_, ElementsAre("new"));
  EXPECT_THAT(prompt_.asked, ElementsAre("save", "open"));
  EXPECT_THAT(messages_.ids(), IsEmpty());
  EXPECT_EQ(disk_.patienceRanOut(), 0);
}

// The save fails on the disk after the window's close box was clicked: the
// user reads 61453 with the reason, the file keeps its bytes and no
// temporary file is left; then the close runs, its own save fails too
// (61498) and "close without saving" ends the program.
TEST_F(SaveBesideEngineTest, AFailedSlowSaveIsReportedAndTheCloseWaitsForIt) {
  ASSERT_NO_FATAL_FAILURE(startSavedAndRunning());
  const std::vector<char> before = bytesOf(path_);
  messages_.answers = {MessageAnswer::kOk, MessageAnswer::kNo};
  duringHeldSave([&] { frame().onCommand(cmd::kSave); },
                 [&] {
                   EXPECT_FALSE(frame().close()) << "the window closed inside the save";
                   EXPECT_TRUE(frame().isVisible());
                 },
                 EIO);
  ASSERT_TRUE(waitUntil([&] { return !frame().isVisible(); }, 10000))
      << "the close given during the save never came";
  ASSERT_THAT(messages_.ids(), ElementsAre(61453u, 61498u));
  EXPECT_THAT(messages_.shown[0].text, HasSubstr(path_));
  EXPECT_THAT(messages_.shown[0].text, HasSubstr("\n"));
  EXPECT_FALSE(lifecycle().isProjectOpen());
  EXPECT_EQ(bytesOf(path_), before);
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
        << "a temporary file is left: " << entry.path();
  }
}

// The program started on a project: its window is made and the project
// runs while the recent-file list is still waiting for the disk.
TEST_F(SaveBesideEngineTest, TheFirstWindowDoesNotWaitForSettingsWrites) {
  {
    disk_.letThrough();
    CSimulatorApp maker;
    maker.setLinkEnabled(false);
    frame_test::PathPrompt prompt(path_);
    ASSERT_NO_FATAL_FAILURE(frame_test::saveNewProjectAndClose(maker, prompt));
  }
  // A project the recent-file list does not hold yet.
  const std::string other = scratch_.file("other.smp");
  std::filesystem::copy_file(path_, other);
  disk_.hold();
  const int held_before = disk_.held();
  app_ = std::make_unique<CSimulatorApp>();
  app_->setLinkEnabled(false);
  app_->setShowWindow(false);
  ASSERT_TRUE(app_->InitInstance({QString::fromStdString(other)}));
  EXPECT_TRUE(lifecycle().isProjectOpen());
  EXPECT_TRUE(waitUntil([&] { return frame().pane(1)->text() == "停止"; }));
  EXPECT_TRUE(waitUntil([&] { return disk_.held() > held_before; }))
      << "the recent-file list was not written";
  EXPECT_EQ(disk_.patienceRanOut(), 0);
  disk_.letThrough();
  lifecycle().finishSettingsWrites();
}

}  // namespace
