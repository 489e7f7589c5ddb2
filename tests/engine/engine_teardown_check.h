#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_harness.h"
#include "platform/event_loop.h"

namespace engine_test {

// Runs an engine in RUN on `loop` (the user-interface thread's loop), lets
// its worker block in the SendMessage of its next cycle, then deletes the
// engine from the loop's thread: the deletion must serve the pending message
// and end the worker instead of waiting for it for ever.
inline void ExpectEngineEndsWhileBlockedInSendMessage(platform::EventLoop& loop) {
  QueryPtr query = LoadLayoutQuery();
  ASSERT_TRUE(query);
  ScriptedHost host(loop, *query);
  ASSERT_TRUE(host.open("RV30", "1410QXA"));  // real timer, real Sleep(1)
  host.requestRun();
  ASSERT_TRUE(host.runCycles(20, std::chrono::seconds(10)));
  // The worker is now waiting in WM_SIM_INPUT, which nobody serves.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const auto start = std::chrono::steady_clock::now();
  host.close();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(host.engine(), nullptr);
  EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace engine_test
