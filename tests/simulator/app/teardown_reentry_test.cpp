// Commands that reach the desktop program while it tears a project down:
// closing a project deletes its engine, and the wait for the engine's worker
// to end its scan serves the event loop, so a click on Close or New and a
// later start's hand-over are handled right there. They must neither run
// inside the teardown (freeing the message target, the sockets and the
// records that the old worker still uses) nor be lost: Close, New and Open
// and the hand-over wait until the teardown is over (Close then finds no
// project left to close).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLocalSocket>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialog_runner.h"
#include "frame_test_support.h"
#include "long_scan_project.h"
#include "main_frame.h"
#include "message_service.h"
#include "new_sim_dialog.h"
#include "platform/registry.h"
#include "settings/settings.h"
#include "simulator_app.h"
#include "start_up/instance_handover.h"
#include "texts/frame_commands.h"

namespace {

namespace cmd = frame_commands;
using frame_test::waitUntil;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kRounds = 50;

// The New dialog answered as a user would: RV30 with the 1006QXA.
int answerNew(QDialog& dialog) {
  auto* choice = dynamic_cast<CNewSimDlg*>(&dialog);
  if (choice == nullptr) return QDialog::Rejected;
  for (auto [list, name] :
       {std::pair{choice->seriesList(), "RV30"}, std::pair{choice->moduleList(), "1006QXA"}}) {
    const int index = list->findText(name);
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  choice->onOk();
  return choice->result();
}

class TeardownReentryTest : public testing::Test {
 protected:
  TeardownReentryTest() {
    // Each project listens for the programming tool on a free port, so its
    // sockets are torn down too.
    platform::Registry registry;
    registry.createKey(settings::kLinkKey);
    registry.setDword(settings::kSocketPort.key, settings::kSocketPort.name, 0);
    installDialogRunner(answerNew);
  }
  ~TeardownReentryTest() override { installDialogRunner({}); }

  // A saved project whose program takes long scans, at path_; the app is
  // started with it closed.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(frame_test::saveNewProjectAndClose(app_, prompt_));
    qt_free_test::putLongScanProgram(path_, app_.GetSondrik());
  }

  // Opens the project and lets it run until its worker is inside a long
  // scan: a close from here waits for that scan to end.
  void loadAndRunIntoALongScan() {
    ASSERT_TRUE(lifecycle().loadProject(path_));
    frame().onCommand(cmd::kRun);
    ASSERT_TRUE(waitUntil([&] { return frame().pane(1)->text() == "正常运行"; }));
    ASSERT_TRUE(lifecycle().atNextInput([] {}, std::chrono::seconds(10)));
  }

  CMainFrame& frame() { return *app_.mainFrame(); }
  ProjectLifecycle& lifecycle() { return *app_.lifecycle(); }

  frame_test::ScratchFolder scratch_{"rv-reentry"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  const std::string path_ = scratch_.file("long.smp");
  frame_test::PathPrompt prompt_{path_};
  CSimulatorApp app_;
};

TEST_F(TeardownReentryTest, CloseNewAndHandOverDuringATeardownAreRefusedOrWait) {
  CMainFrame& frame = this->frame();
  ProjectLifecycle& lifecycle = this->lifecycle();
  const QString instance_socket = QString::fromStdString(instance::socketPath(scratch_.path()));
  const std::vector<std::uint8_t> request =
      instance::encodeRequest({instance::kNewSimulation, "RV30 1006QXA"});

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // From here the worker is inside a long scan: it cannot end before the
    // close's wait has served its outputs.
    ASSERT_NO_FATAL_FAILURE(loadAndRunIntoALongScan());
    ASSERT_FALSE(lifecycle.linkEndpoint().empty());

    // A later start's request, connected and written now, read inside the
    // close; a click on Close and one on New, handled inside it too.
    QLocalSocket later;
    later.connectToServer(instance_socket);
    ASSERT_TRUE(later.waitForConnected(5000));
    later.write(reinterpret_cast<const char*>(request.data()), static_cast<qint64>(request.size()));
    ASSERT_TRUE(later.waitForBytesWritten(5000));
    std::vector<bool> during_teardown;
    for (unsigned command : {cmd::kClose, cmd::kNew}) {
      QTimer::singleShot(0, &frame, [&, command] {
        during_teardown.push_back(lifecycle.busy());
        frame.onCommand(command);
      });
    }
    frame.onCommand(cmd::kClose);
    EXPECT_EQ(during_teardown, (std::vector<bool>{true, true}));

    // The hand-over and the held New, each run once the teardown was over
    // (in either order), started the new simulation they asked for; the
    // second asked first whether to save the never-saved first one (No).
    // The click on Close, run after the teardown, found nothing to close.
    messages_.answers = {MessageAnswer::kNo};
    ASSERT_TRUE(waitUntil([&] { return later.bytesAvailable() >= 4; }));
    const QByteArray answer = later.readAll();
    EXPECT_EQ(instance::decodeAnswer({answer.begin(), answer.end()}), 0u);
    ASSERT_TRUE(waitUntil([&] { return !messages_.shown.empty() && !lifecycle.busy(); }));
    EXPECT_EQ(lifecycle.model(), "1006QXA");
    EXPECT_EQ(lifecycle.projectPath(), "");
    EXPECT_THAT(messages_.ids(), ElementsAre(61452u));
    messages_.shown.clear();
    ASSERT_TRUE(lifecycle.closeProject(false));
  }
}

// New pressed while a project closes (its engine inside a long scan) is
// held and run when the close is over: the new-simulation dialog opens then
// and its simulation starts. Open likewise opens its dialog then.
TEST_F(TeardownReentryTest, NewAndOpenPressedDuringACloseRunWhenTheCloseIsOver) {
  CMainFrame& frame = this->frame();
  ProjectLifecycle& lifecycle = this->lifecycle();

  for (unsigned command : {cmd::kNew, cmd::kOpen}) {
    SCOPED_TRACE(command);
    ASSERT_NO_FATAL_FAILURE(loadAndRunIntoALongScan());
    bool during_close = false;
    QTimer::singleShot(0, &frame, [&, command] {
      during_close = lifecycle.busy();
      frame.onCommand(command);
    });
    frame.onCommand(cmd::kClose);
    EXPECT_TRUE(during_close);
    EXPECT_FALSE(lifecycle.isProjectOpen());
    if (command == cmd::kNew) {
      ASSERT_TRUE(waitUntil([&] { return lifecycle.isProjectOpen(); }, 5000)) << "New was lost";
      EXPECT_EQ(lifecycle.model(), "1006QXA");
      ASSERT_TRUE(lifecycle.closeProject(false));
    } else {
      // The open dialog (the test's prompt) gives the saved project again.
      ASSERT_TRUE(waitUntil([&] { return lifecycle.isProjectOpen(); }, 5000)) << "Open was lost";
      EXPECT_EQ(lifecycle.projectPath(), path_);
      ASSERT_TRUE(lifecycle.closeProject(false));
    }
  }
  EXPECT_THAT(messages_.ids(), IsEmpty());
}

// Where a command arrives during a close, placed by the test.
enum class Arrival {
  kDuringTheWait,  // while the close waits for the engine's long scan
  kAtTheEnd,       // as the close takes the project's views down, its last step
  kJustAfter,      // from the event loop, as soon as the close has returned
};

// Calls `act` on every close event the watched object gets.
class OnClose : public QObject {
 public:
  explicit OnClose(std::function<void()> act) : act_(std::move(act)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) act_();
    return false;
  }

 private:
  std::function<void()> act_;
};

// New and Open pressed at each point of a close (in that order): whatever
// the point, each runs once, New first. New's simulation is never saved, so
// Open asks whether to save it (No) and then opens the saved project; had
// Open run first, New would have replaced it without a question.
TEST_F(TeardownReentryTest, NewThenOpenAroundTheEndOfACloseRunOnceEachInThatOrder) {
  CMainFrame& frame = this->frame();
  ProjectLifecycle& lifecycle = this->lifecycle();
  int new_dialogs = 0;
  installDialogRunner([&](QDialog& dialog) {
    ++new_dialogs;
    return answerNew(dialog);
  });
  const std::pair<Arrival, Arrival> cases[] = {
      {Arrival::kDuringTheWait, Arrival::kAtTheEnd},
      {Arrival::kDuringTheWait, Arrival::kJustAfter},
      {Arrival::kAtTheEnd, Arrival::kJustAfter},
      {Arrival::kJustAfter, Arrival::kJustAfter},
  };
  for (const auto& [new_arrives, open_arrives] : cases) {
    SCOPED_TRACE(testing::Message()
                 << "New " << int(new_arrives) << ", Open " << int(open_arrives));
    ASSERT_NO_FATAL_FAILURE(loadAndRunIntoALongScan());
    new_dialogs = 0;
    prompt_.asked = 0;
    messages_.shown.clear();
    messages_.answers = {MessageAnswer::kNo};

    std::vector<unsigned> at_the_end;
    std::vector<unsigned> just_after;
    for (const auto& [command, arrival] :
         {std::pair{cmd::kNew, new_arrives}, std::pair{cmd::kOpen, open_arrives}}) {
      if (arrival == Arrival::kDuringTheWait) {
        QTimer::singleShot(0, &frame, [&frame, command = command] { frame.onCommand(command); });
      } else {
        (arrival == Arrival::kAtTheEnd ? at_the_end : just_after).push_back(command);
      }
    }
    OnClose end_of_close([&] {
      for (unsigned command : at_the_end) frame.onCommand(command);
      for (unsigned command : just_after) {
        QTimer::singleShot(0, &frame, [&frame, command] { frame.onCommand(command); });
      }
      at_the_end.clear();
      just_after.clear();
    });
    frame.interfaceChild()->installEventFilter(&end_of_close);
    frame.onCommand(cmd::kClose);
    EXPECT_FALSE(lifecycle.isProjectOpen());

    ASSERT_TRUE(waitUntil([&] { return prompt_.asked > 0 && !lifecycle.busy(); }, 10000))
        << "Open was lost";
    EXPECT_TRUE(lifecycle.isProjectOpen());
    EXPECT_EQ(lifecycle.projectPath(), path_);
    EXPECT_EQ(new_dialogs, 1);
    EXPECT_THAT(messages_.ids(), ElementsAre(61452u)) << "Open ran before New";
    // Nothing comes again.
    EXPECT_FALSE(waitUntil([&] { return new_dialogs > 1 || prompt_.asked > 1; }, 300));
    ASSERT_TRUE(lifecycle.closeProject(false));
  }
  installDialogRunner(answerNew);
}

}  // namespace
