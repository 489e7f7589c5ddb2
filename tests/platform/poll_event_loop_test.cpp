/*
 * Runs the shared event-loop contract suite against PollEventLoop.
 */
#include "platform/poll_event_loop.h"

#include "event_loop_contract.h"

namespace event_loop_contract {

// "Poll" prefixes these tests' names in the test output.
INSTANTIATE_TYPED_TEST_SUITE_P(Poll, EventLoopContract, platform::PollEventLoop);

}  // namespace event_loop_contract
