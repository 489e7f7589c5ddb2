/*
 * Checks that destroying an engine blocked in a message send to its host finishes rather than
 * deadlocking, on a poll event loop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_teardown_check.h"
#include "platform/poll_event_loop.h"

namespace engine_test::engine_teardown_test {
namespace {

TEST(EngineTeardown, DeletingAnEngineBlockedInSendMessageDoesNotDeadlock) {
  platform::PollEventLoop loop;
  ExpectEngineEndsWhileBlockedInSendMessage(loop);
}

}  // namespace
}  // namespace engine_test::engine_teardown_test
