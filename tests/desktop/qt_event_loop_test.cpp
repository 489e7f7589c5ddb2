/*
 * Runs the shared event-loop contract test suite against QtEventLoop.
 */
#include "qt_event_loop.h"

#include "platform/event_loop_contract.h"

namespace event_loop_contract {

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, EventLoopContract, QtEventLoop);

}  // namespace event_loop_contract
