// A task or a sent call may wait in a nested processUntil() for work that
// was queued behind it: the headless host does so when a test waits for the
// engine's next WM_SIM_INPUT from inside a task it sent to the host's loop.
// The nested loop must see that work, whether or not the outer loop had
// already picked it up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "event_loop_contract.h"
#include "platform/poll_event_loop.h"
#include "platform/window.h"

namespace {

using event_loop_contract::CallWatcher;
using event_loop_contract::kPatience;
using event_loop_contract::QueueWatcher;

TEST(NestedProcessing, ATaskWaitingForAMessageQueuedBehindItIsServed) {
  CallWatcher<platform::PollEventLoop> loop;
  std::atomic<bool> handled{false};
  platform::Window window(loop, [&](unsigned, platform::WPARAM, platform::LPARAM) {
    handled = true;
    return platform::LRESULT{0};
  });
  bool nested_saw_it = false;
  loop.post([&] { nested_saw_it = loop.processUntil([&] { return handled.load(); }, kPatience); });
  std::thread worker([&] { window.SendMessage(1); });
  EXPECT_TRUE(loop.waitForCalls(1));  // the message is queued behind the task
  EXPECT_TRUE(loop.processUntil([&] { return handled.load(); }, kPatience));
  worker.join();
  EXPECT_TRUE(nested_saw_it);
}

TEST(NestedProcessing, ATaskWaitingForATaskSentBehindItIsServed) {
  platform::PollEventLoop loop;
  std::atomic<bool> ran{false};
  bool nested_saw_it = false;
  loop.post([&] { nested_saw_it = loop.processUntil([&] { return ran.load(); }, kPatience); });
  QueueWatcher watcher(loop);
  std::thread worker([&] { watcher.send([&] { ran = true; }); });
  EXPECT_TRUE(watcher.waitForPosts(1));  // the task is queued behind the first
  EXPECT_TRUE(loop.processUntil([&] { return ran.load(); }, kPatience));
  worker.join();
  EXPECT_TRUE(nested_saw_it);
}

}  // namespace
