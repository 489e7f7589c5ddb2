// A later start whose request the running simulator has taken waits for the
// answer as long as the running one holds or handles it, however long its
// user takes over a question there; it gives up (61500) only when no running
// simulator takes the request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <future>
#include <string>

#include "frame_test_support.h"
#include "instance_server.h"
#include "message_service.h"
#include "simulator_app.h"
#include "start_up/instance_handover.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// Message boxes that stay open for a while, as a user reads them: the
// program's event loop runs meanwhile, as under a real box.
class SlowBoxes : public RecordingMessageService {
 public:
  MessageAnswer show(unsigned id, MessageButtons buttons, const std::string& text) override {
    const MessageAnswer answer = RecordingMessageService::show(id, buttons, text);
    QEventLoop reading;
    QTimer::singleShot(open_ms, &reading, &QEventLoop::quit);
    reading.exec();
    return answer;
  }
  int open_ms = 1500;
};

TEST(LaterStartTest, ARequestTakenByTheRunningSimulatorIsWaitedForBeyondThePatience) {
  frame_test::ScratchFolder scratch("rv-later-start");
  SlowBoxes boxes;
  ScopedMessageService scoped(boxes);
  CSimulatorApp first;
  first.setLinkEnabled(false);
  first.setShowWindow(false);
  ASSERT_TRUE(first.InitInstance({"?rv30", "2416qxa"}));

  // The later start names another project: the running one first asks
  // whether to save its never-saved project (61452), and its user keeps the
  // question open three times the later start's patience.
  const std::string missing = scratch.file("gone.smp");
  auto later = std::async(std::launch::async, [&] {
    return handOver(scratch.path(), instance::Request{instance::kOpenProject, missing}, 500ms);
  });
  ASSERT_TRUE(frame_test::waitUntil(
      [&] { return later.wait_for(0ms) == std::future_status::ready; }, 10000));
  const HandOverResult result = later.get();
  EXPECT_EQ(result.outcome, HandOverResult::Outcome::kAnswered);
  EXPECT_THAT(boxes.ids(), ElementsAre(61452u));
}

// Held while the running simulator is busy (a project closing) for longer
// than the patience: carried out when it is done, and answered.
TEST(LaterStartTest, ARequestHeldWhileTheRunningSimulatorIsBusyIsCarriedOutAndAnswered) {
  frame_test::ScratchFolder scratch("rv-later-start");
  std::vector<std::string> handled;
  bool busy = true;
  InstanceServer first(
      [&](const instance::Request& request) {
        handled.push_back(request.text);
        return 0u;
      },
      nullptr, [&] { return busy; });
  ASSERT_EQ(first.start(scratch.path()), InstanceServer::Start::kFirst);
  auto later = std::async(std::launch::async, [&] {
    return handOver(scratch.path(), instance::Request{instance::kOpenProject, "/x.smp"}, 500ms);
  });
  QElapsedTimer held;
  held.start();
  while (held.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(later.wait_for(0ms), std::future_status::timeout) << "the later start gave up";
  EXPECT_TRUE(handled.empty());
  busy = false;
  ASSERT_TRUE(frame_test::waitUntil(
      [&] { return later.wait_for(0ms) == std::future_status::ready; }, 5000));
  EXPECT_EQ(later.get().outcome, HandOverResult::Outcome::kAnswered);
  EXPECT_THAT(handled, ElementsAre("/x.smp"));
}

}  // namespace
