// The single-instance hand-over between two simulators, both ends in this
// process: the later start's end runs on its own thread, as it would in its
// own process, while this thread serves the first simulator's event loop.
#include "instance_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class InstanceServerTest : public testing::Test {
 protected:
  InstanceServerTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rv-instance-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  ~InstanceServerTest() override { std::filesystem::remove_all(folder_); }

  using Answer = std::future<HandOverResult>;

  // The later start's hand-over, on a thread of its own; `begun` is set as
  // it begins.
  Answer startHandOver(std::optional<instance::Request> request,
                       std::chrono::milliseconds patience = 3s,
                       std::atomic<bool>* begun = nullptr) {
    return std::async(std::launch::async, [this, request, patience, begun] {
      if (begun) *begun = true;
      return handOver(folder_, request, patience);
    });
  }

  // Serves this thread's events until the hand-over on the other thread ends.
  static HandOverResult served(Answer answer) {
    while (answer.wait_for(1ms) != std::future_status::ready) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return answer.get();
  }

  HandOverResult handOverResult(std::optional<instance::Request> request,
                                std::chrono::milliseconds patience = 3s) {
    return served(startHandOver(std::move(request), patience));
  }

  // The answer of a hand-over, or nullopt when it got none.
  static std::optional<std::uint32_t> answerOf(const HandOverResult& result) {
    if (result.outcome != HandOverResult::Outcome::kAnswered) return std::nullopt;
    return result.answer;
  }
  std::optional<std::uint32_t> handOverServed(std::optional<instance::Request> request,
                                              std::chrono::milliseconds patience = 3s) {
    return answerOf(handOverResult(std::move(request), patience));
  }

  std::string folder_;
  std::vector<instance::Request> handled_;
  int activated_ = 0;
  bool busy_ = false;
  InstanceServer first_{[this](const instance::Request& request) {
                          handled_.push_back(request);
                          return request.code == instance::kNewSimulation &&
                                         request.text.find(' ') == std::string::npos
                                     ? instance::kRefused
                                     : 0u;
                        },
                        [this] { ++activated_; }, [this] { return busy_; }};
};

TEST_F(InstanceServerTest, SecondStartHandsItsRequestToTheFirst) {
  ASSERT_EQ(first_.start(folder_), InstanceServer::Start::kFirst);
  InstanceServer second(nullptr, nullptr);
  EXPECT_EQ(second.start(folder_), InstanceServer::Start::kOtherRunning);

  EXPECT_EQ(handOverServed(instance::Request{instance::kNewSimulation, "RV30 2416QXA"}), 0u);
  EXPECT_EQ(handOverServed(instance::Request{instance::kNewSimulation, "RV30?2416QXA"}),
            instance::kRefused);
  EXPECT_EQ(handOverServed(instance::Request{instance::kOpenProject, "/home/u/Plant.smp"}), 0u);
  EXPECT_EQ(handOverServed(std::nullopt), 0u);  // no arguments: only to the front
  QCoreApplication::processEvents();
  ASSERT_EQ(handled_.size(), 3u);
  EXPECT_EQ(handled_[0].text, "RV30 2416QXA");
  EXPECT_EQ(handled_[2].code, instance::kOpenProject);
  EXPECT_EQ(handled_[2].text, "/home/u/Plant.smp");
  EXPECT_EQ(activated_, 4);

  // Only this user may enter the socket's folder, and the socket is the user's.
  struct stat info {};
  ASSERT_EQ(::stat(instance::socketPath(folder_).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(InstanceServerTest, HandOverWaitsForAFirstSimulatorStillStarting) {
  std::atomic<bool> begun{false};
  Answer answer =
      startHandOver(instance::Request{instance::kNewSimulation, "RV30 2416QXA"}, 3s, &begun);
  // The first simulator starts listening 300 ms after the second one began
  // to reach it; the second one must still be trying then.
  while (!begun) std::this_thread::yield();
  QElapsedTimer starting;
  starting.start();
  while (starting.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_EQ(answer.wait_for(0ms), std::future_status::timeout)
      << "the hand-over ended before the first simulator listened";
  ASSERT_EQ(first_.start(folder_), InstanceServer::Start::kFirst);

  EXPECT_EQ(answerOf(served(std::move(answer))), 0u);
  ASSERT_EQ(handled_.size(), 1u);
  EXPECT_EQ(handled_[0].text, "RV30 2416QXA");
}

TEST_F(InstanceServerTest, NobodyListeningEndsTheHandOverAfterItsPatience) {
  EXPECT_EQ(handOverServed(instance::Request{instance::kOpenProject, "/x.smp"}, 300ms),
            std::nullopt);
}

TEST_F(InstanceServerTest, ALaterStartGivesUpOnAFirstThatDoesNotAnswerAndItsRequestIsDropped) {
  ASSERT_EQ(first_.start(folder_), InstanceServer::Start::kFirst);
  // The first does not serve its loop (it hangs): it never takes the
  // request, and the later start gives up after its patience.
  const HandOverResult result =
      startHandOver(instance::Request{instance::kOpenProject, "/x.smp"}, 300ms).get();
  EXPECT_EQ(result.outcome, HandOverResult::Outcome::kBusy);
  // Its user was told; the request, read once the first serves again, is
  // not carried out behind their back.
  QElapsedTimer served;
  served.start();
  while (served.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(handled_.empty());
  // The next one is handled as usual.
  EXPECT_EQ(handOverServed(instance::Request{instance::kOpenProject, "/y.smp"}), 0u);
  ASSERT_EQ(handled_.size(), 1u);
  EXPECT_EQ(handled_[0].text, "/y.smp");
}

TEST_F(InstanceServerTest, AFirstThatCannotListenLetsTheLockGo) {
  // A socket path longer than a local socket's name can be.
  const std::string deep = folder_ + "/" + std::string(120, 'd');
  ASSERT_TRUE(std::filesystem::create_directory(deep));
  EXPECT_EQ(first_.start(deep), InstanceServer::Start::kFailed);
  instance::Lock later;
  EXPECT_TRUE(later.tryAcquire(deep));
}

}  // namespace
