/*
 * Tests of how Window delivers messages through a PollEventLoop. SendMessage from a worker thread
 * waits until the handler has run on the loop thread and returns its result. SendMessage on the
 * loop thread calls the handler directly. PostMessage queues the call for a later pass of the loop
 * and drops it if the window is gone by then. Each wait goes through processUntil, bounded by
 * kPatience.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/poll_event_loop.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kTestMessage = 0x0400 + 7;
constexpr auto kPatience = 5s;

TEST(WindowTest, SendMessageFromAWorkerReturnsTheHandlersResult) {
  std::jthread worker;  // joined after the loop is gone, which releases a stuck sender
  PollEventLoop loop;
  bool handled_on_loop_thread = false;
  Window window(loop, [&](unsigned msg, WPARAM wparam, LPARAM lparam) -> LRESULT {
    handled_on_loop_thread = loop.isLoopThread();
    // With wparam 12 and lparam -3 this gives 12 * 1000 - 3 = 11997; the -1 shows a wrong message
    // arriving.
    return msg == kTestMessage ? static_cast<LRESULT>(wparam) * 1000 + lparam : -1;
  });
  std::atomic<LRESULT> result{0};
  worker = std::jthread([&] {
    result = window.SendMessage(kTestMessage, 12, -3);
    loop.wakeUp();  // so that processUntil looks at the result again
  });
  // A result of 0 means "not yet", which works only because 11997 is nonzero.
  ASSERT_TRUE(loop.processUntil([&] { return result.load() != 0; }, kPatience));
  EXPECT_EQ(result.load(), 11997);
  EXPECT_TRUE(handled_on_loop_thread);
}

TEST(WindowTest, SendMessageOnTheLoopThreadRunsInline) {
  PollEventLoop loop;
  Window window(loop, [](unsigned, WPARAM wparam, LPARAM) { return static_cast<LRESULT>(wparam); });
  EXPECT_EQ(window.SendMessage(kTestMessage, 5), 5);
}

TEST(WindowTest, PostMessageIsHandledLaterOnTheLoopThread) {
  PollEventLoop loop;
  unsigned handled = 0;
  Window window(loop, [&](unsigned msg, WPARAM, LPARAM) -> LRESULT {
    handled = msg;
    return 0;
  });
  window.PostMessage(kTestMessage);
  // Nothing has run yet because PostMessage only queues the call.
  EXPECT_EQ(handled, 0u);
  EXPECT_TRUE(loop.processUntil([&] { return handled != 0; }, kPatience));
  EXPECT_EQ(handled, kTestMessage);
}

TEST(WindowTest, MessagePostedToAWindowDestroyedSinceIsDropped) {
  PollEventLoop loop;
  int handled = 0;
  auto window = std::make_unique<Window>(loop, [&](unsigned, WPARAM, LPARAM) -> LRESULT {
    ++handled;
    return 0;
  });
  window->PostMessage(kTestMessage);
  // The window is destroyed while its message is still queued.
  window.reset();
  // Tasks run in the order posted, so the marker runs after the message.
  bool marker = false;
  loop.post([&] { marker = true; });
  ASSERT_TRUE(loop.processUntil([&] { return marker; }, kPatience));
  EXPECT_EQ(handled, 0);
}

}  // namespace
}  // namespace platform
