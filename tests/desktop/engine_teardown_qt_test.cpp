#include <gtest/gtest.h>

#include "engine_teardown_check.h"
#include "qt_event_loop.h"

namespace engine_test {
namespace {

// The desktop program deletes its engine on the Qt user-interface thread.
TEST(EngineTeardownQt, DeletingAnEngineBlockedInSendMessageDoesNotDeadlock) {
  QtEventLoop loop;
  ExpectEngineEndsWhileBlockedInSendMessage(loop);
}

}  // namespace
}  // namespace engine_test
