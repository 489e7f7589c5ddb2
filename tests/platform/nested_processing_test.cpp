// A task or a sent call may wait in a nested processUntil() for work that
// was queued behind it: the headless host does so when a test waits for the
// engine's next WM_SIM_INPUT from inside a task it sent to the host's loop.
// The nested loop must see that work, whether or not the outer loop had
// already picked it up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/poll_event_loop.h"
#include "platform/window.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kPatience = 5s;
// Long enough that the worker's message is queued behind the task.
constexpr std::chrono::milliseconds kQueueingTime = 50ms;

TEST(NestedProcessing, ATaskWaitingForAMessageQueuedBehindItIsServed) {
  platform::PollEventLoop loop;
  std::atomic<bool> handled{false};
  platform::Window window(loop, [&](unsigned, platform::WPARAM, platform::LPARAM) {
    handled = true;
    return platform::LRESULT{0};
  });
  bool nested_saw_it = false;
  loop.post([&] { nested_saw_it = loop.processUntil([&] { return handled.load(); }, kPatience); });
  std::thread worker([&] { window.SendMessage(1); });
  std::this_thread::sleep_for(kQueueingTime);
  EXPECT_TRUE(loop.processUntil([&] { return handled.load(); }, kPatience));
  worker.join();
  EXPECT_TRUE(nested_saw_it);
}

TEST(NestedProcessing, ATaskWaitingForATaskSentBehindItIsServed) {
  platform::PollEventLoop loop;
  std::atomic<bool> ran{false};
  bool nested_saw_it = false;
  loop.post([&] { nested_saw_it = loop.processUntil([&] { return ran.load(); }, kPatience); });
  std::thread worker([&] { loop.send([&] { ran = true; }); });
  std::this_thread::sleep_for(kQueueingTime);
  EXPECT_TRUE(loop.processUntil([&] { return ran.load(); }, kPatience));
  worker.join();
  EXPECT_TRUE(nested_saw_it);
}

}  // namespace
