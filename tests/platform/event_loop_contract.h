#pragma once

// What every EventLoop must do, as typed tests: a suite instantiates them
// for its loop with
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, EventLoopContract, TheLoop);
// Each test builds its loop itself, after its worker threads, so that a
// failure that leaves a sender waiting still ends: destroying the loop
// releases the sender before the worker is joined.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/event_loop.h"

namespace event_loop_contract {

using namespace std::chrono_literals;

// Long enough for a loaded machine; a passing test never waits this long.
inline constexpr std::chrono::milliseconds kPatience = 5s;
// How long a test watches for something that must not happen.
inline constexpr std::chrono::milliseconds kQuietSpell = 50ms;

// Forwards to the loop under test and reports each task once it has been
// queued, so that a test can act while a sent task is surely pending.
class QueueWatcher final : public platform::EventLoop {
 public:
  explicit QueueWatcher(platform::EventLoop& inner) : inner_(inner) {}

  void post(Task task) override {
    inner_.post(std::move(task));
    std::lock_guard lock(mutex_);
    ++posted_;
    posted_cv_.notify_all();
  }
  bool isLoopThread() const override { return inner_.isLoopThread(); }
  bool processUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) override {
    return inner_.processUntil(done, timeout);
  }
  WatchId watchReadable(int fd, std::function<void()> onReadable) override {
    return inner_.watchReadable(fd, std::move(onReadable));
  }
  void setWatchEnabled(WatchId id, bool enabled) override { inner_.setWatchEnabled(id, enabled); }
  void unwatch(WatchId id) override { inner_.unwatch(id); }

  bool waitForPosts(int count) {
    std::unique_lock lock(mutex_);
    return posted_cv_.wait_for(lock, kPatience, [&] { return posted_ >= count; });
  }

 private:
  platform::EventLoop& inner_;
  std::mutex mutex_;
  std::condition_variable posted_cv_;
  int posted_ = 0;
};

// Both ends of a pipe, closed at the end of the test.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int readEnd() const { return fds_[0]; }
  void writeByte() const { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }
  void drain() const {
    char buffer[16];
    while (::read(fds_[0], buffer, sizeof buffer) > 0) {
    }
  }

 private:
  int fds_[2] = {-1, -1};
};

template <typename Loop>
class EventLoopContract : public ::testing::Test {};

// The loop under test, reporting each call once it has been queued, so that
// a test can act while a sent call is surely pending.
template <typename Loop>
class CallWatcher final : public Loop {
 public:
  bool waitForCalls(int count) {
    std::unique_lock lock(mutex_);
    return queued_changed_.wait_for(lock, kPatience, [&] { return queued_ >= count; });
  }

 protected:
  bool queueCall(platform::EventLoop::Call& call) override {
    const bool queued = Loop::queueCall(call);
    // Notified under the lock: a test that sees the count may destroy this
    // loop at once, and must not find the notification still running.
    std::lock_guard lock(mutex_);
    ++queued_;
    queued_changed_.notify_all();
    return queued;
  }

 private:
  std::mutex mutex_;
  std::condition_variable queued_changed_;
  int queued_ = 0;
};

TYPED_TEST_SUITE_P(EventLoopContract);

TYPED_TEST_P(EventLoopContract, PostFromAnotherThreadRunsOnTheLoopThread) {
  std::jthread worker;
  TypeParam loop;
  std::atomic<bool> ran{false};
  bool ran_on_loop_thread = false;
  QueueWatcher watcher(loop);
  worker = std::jthread([&] {
    watcher.post([&] {
      ran_on_loop_thread = loop.isLoopThread();
      ran = true;
    });
  });
  // post() has returned, and the loop has not been asked to process yet.
  ASSERT_TRUE(watcher.waitForPosts(1));
  EXPECT_FALSE(ran.load());  // posting never runs the task on the spot
  ASSERT_TRUE(loop.processUntil([&] { return ran.load(); }, kPatience));
  worker.join();
  EXPECT_TRUE(ran_on_loop_thread);
}

TYPED_TEST_P(EventLoopContract, SendFromAnotherThreadReturnsAfterTheTaskRan) {
  std::jthread worker;
  TypeParam loop;
  int value = 0;  // written on the loop thread, read by the worker: no atomics needed
  int seen_by_worker = -1;
  std::atomic<bool> worker_done{false};
  worker = std::jthread([&] {
    EXPECT_FALSE(loop.isLoopThread());
    loop.send([&] { value = loop.isLoopThread() ? 42 : 7; });
    seen_by_worker = value;
    worker_done = true;
    loop.wakeUp();  // so that processUntil looks at worker_done again
  });
  ASSERT_TRUE(loop.processUntil([&] { return worker_done.load(); }, kPatience));
  worker.join();
  EXPECT_EQ(seen_by_worker, 42);
}

TYPED_TEST_P(EventLoopContract, SendOnTheLoopThreadRunsInline) {
  TypeParam loop;
  EXPECT_TRUE(loop.isLoopThread());
  bool ran = false;
  loop.send([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TYPED_TEST_P(EventLoopContract, ProcessUntilAnswersAtOnceWhenDone) {
  TypeParam loop;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop.processUntil([] { return true; }, kPatience));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TYPED_TEST_P(EventLoopContract, ProcessUntilTimesOutWithFalse) {
  TypeParam loop;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(loop.processUntil([] { return false; }, kQuietSpell));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, kQuietSpell);
  EXPECT_LT(waited, kPatience);
}

TYPED_TEST_P(EventLoopContract, ProcessUntilRunsTasksPostedBeforeIt) {
  TypeParam loop;
  int ran = 0;
  loop.post([&] { ++ran; });
  loop.post([&] { ++ran; });
  EXPECT_TRUE(loop.processUntil([&] { return ran == 2; }, kPatience));
}

TYPED_TEST_P(EventLoopContract, WatchedPipeCallsBackWhileEnabled) {
  TypeParam loop;
  Pipe pipe;
  int calls = 0;
  const auto id = loop.watchReadable(pipe.readEnd(), [&] {
    EXPECT_TRUE(loop.isLoopThread());
    pipe.drain();
    ++calls;
  });

  pipe.writeByte();
  EXPECT_TRUE(loop.processUntil([&] { return calls == 1; }, kPatience));

  loop.setWatchEnabled(id, false);
  pipe.writeByte();
  EXPECT_FALSE(loop.processUntil([&] { return calls > 1; }, kQuietSpell));

  loop.setWatchEnabled(id, true);
  EXPECT_TRUE(loop.processUntil([&] { return calls == 2; }, kPatience));

  loop.unwatch(id);
  pipe.writeByte();
  EXPECT_FALSE(loop.processUntil([&] { return calls > 2; }, kQuietSpell));
}

TYPED_TEST_P(EventLoopContract, WatchMayRemoveItselfFromItsCallback) {
  TypeParam loop;
  Pipe pipe;
  int calls = 0;
  platform::EventLoop::WatchId id = 0;
  // Not drained: a watch that stayed would be called again at once.
  id = loop.watchReadable(pipe.readEnd(), [&] {
    ++calls;
    loop.unwatch(id);
  });
  pipe.writeByte();
  EXPECT_TRUE(loop.processUntil([&] { return calls == 1; }, kPatience));
  EXPECT_FALSE(loop.processUntil([&] { return calls > 1; }, kQuietSpell));
}

TYPED_TEST_P(EventLoopContract, DestroyingTheLoopReleasesAWaitingSender) {
  std::jthread worker;
  auto loop = std::make_unique<TypeParam>();
  QueueWatcher watcher(*loop);
  std::atomic<bool> task_ran{false};
  std::promise<void> returned;
  worker = std::jthread([&] {
    watcher.send([&] { task_ran = true; });
    returned.set_value();
  });
  ASSERT_TRUE(watcher.waitForPosts(1));
  loop.reset();
  if (returned.get_future().wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "the sender still waits after its loop was destroyed";
    std::abort();  // joining the worker would hang
  }
  EXPECT_FALSE(task_ran.load());
}

// The engine's worker hands its messages over as calls; a call may wait in a
// nested loop for a call queued behind it (a test waiting for the engine's
// next message from inside a message handler does so).
TYPED_TEST_P(EventLoopContract, ACallWaitingInANestedLoopSeesTheCallQueuedBehindIt) {
  std::jthread first;
  std::jthread second;
  CallWatcher<TypeParam> loop;
  std::atomic<bool> second_ran{false};
  std::atomic<bool> nested_saw_it{false};
  std::atomic<int> calls_done{0};
  struct Context {
    CallWatcher<TypeParam>* loop;
    std::atomic<bool>* second_ran;
    std::atomic<bool>* nested_saw_it;
  } context{&loop, &second_ran, &nested_saw_it};
  first = std::jthread([&] {
    platform::EventLoop::Call call(
        [](void* c) {
          auto* ctx = static_cast<Context*>(c);
          ctx->nested_saw_it->store(
              ctx->loop->processUntil([ctx] { return ctx->second_ran->load(); }, kPatience));
        },
        &context);
    loop.sendCall(call);
    ++calls_done;
    loop.wakeUp();
  });
  ASSERT_TRUE(loop.waitForCalls(1));
  second = std::jthread([&] {
    platform::EventLoop::Call call(
        [](void* c) { static_cast<Context*>(c)->second_ran->store(true); }, &context);
    loop.sendCall(call);
    ++calls_done;
    loop.wakeUp();
  });
  ASSERT_TRUE(loop.waitForCalls(2));
  ASSERT_TRUE(loop.processUntil([&] { return calls_done.load() == 2; }, 2 * kPatience));
  first.join();
  second.join();
  EXPECT_TRUE(nested_saw_it.load());
}

TYPED_TEST_P(EventLoopContract, DestroyingTheLoopReleasesAWaitingCaller) {
  std::jthread worker;
  auto loop = std::make_unique<CallWatcher<TypeParam>>();
  CallWatcher<TypeParam>* const target = loop.get();  // the worker never reads `loop`
  std::atomic<bool> ran{false};
  std::promise<void> returned;
  worker = std::jthread([&ran, &returned, target] {
    platform::EventLoop::Call call([](void* r) { static_cast<std::atomic<bool>*>(r)->store(true); },
                                   &ran);
    target->sendCall(call);
    returned.set_value();
  });
  ASSERT_TRUE(target->waitForCalls(1));
  loop.reset();
  if (returned.get_future().wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << "the caller still waits after its loop was destroyed";
    std::abort();  // joining the worker would hang
  }
  EXPECT_FALSE(ran.load());
}

REGISTER_TYPED_TEST_SUITE_P(EventLoopContract, PostFromAnotherThreadRunsOnTheLoopThread,
                            SendFromAnotherThreadReturnsAfterTheTaskRan,
                            SendOnTheLoopThreadRunsInline, ProcessUntilAnswersAtOnceWhenDone,
                            ProcessUntilTimesOutWithFalse, ProcessUntilRunsTasksPostedBeforeIt,
                            WatchedPipeCallsBackWhileEnabled, WatchMayRemoveItselfFromItsCallback,
                            DestroyingTheLoopReleasesAWaitingSender,
                            ACallWaitingInANestedLoopSeesTheCallQueuedBehindIt,
                            DestroyingTheLoopReleasesAWaitingCaller);

}  // namespace event_loop_contract
