// The priorities of the engine's two threads: each thread asks for its own
// once, as it starts, and a refusal leaves the controller running as it
// would with the priority granted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "fake_scheduler.h"

namespace engine_test::engine_priority_test {
namespace {

using Kind = platform::ThreadPriority::Kind;
using Requests = std::vector<std::string>;

struct PriorityCase {
  const char* name;
  FakeScheduler::Answer answer;
  Requests requests;
  platform::ThreadPriority clock;
  platform::ThreadPriority worker;
};

class EnginePriority : public ::testing::TestWithParam<PriorityCase> {};

// The clock's thread asks for real time and, refused, for the lowest nice
// value; the worker only ever for the lowest nice value. Either way the
// real clock ticks, the controller enters RUN and scans, and no error is
// recorded.
TEST_P(EnginePriority, EachThreadAsksOnceAndTheControllerRunsEitherWay) {
  const PriorityCase& c = GetParam();
  FakeScheduler scheduler(c.answer);
  QueryPtr query = LoadLayoutQuery();
  ASSERT_TRUE(query);
  platform::PollEventLoop loop;
  ScriptedHost host(loop, *query);
  ASSERT_TRUE(host.open("RV30", "2416QXA", std::make_unique<CExecUCode>(scheduler)));
  CExecUCode& engine = *host.engine();

  EXPECT_EQ(scheduler.requests(), c.requests);
  EXPECT_EQ(engine.ClockPriority(), c.clock) << engine.ClockPriority().describe();
  EXPECT_EQ(engine.WorkerPriority(), c.worker) << engine.WorkerPriority().describe();

  EXPECT_TRUE(engine.TimerStarted());
  host.requestRun();
  ASSERT_TRUE(host.runCycles(3));
  ASSERT_EQ(engine.env().state(), EngineState::Run);
  const std::uint32_t ms_before = engine.env().ms_counter.load();
  ASSERT_TRUE(host.runCycles(20));
  EXPECT_GT(engine.env().ms_counter.load(), ms_before);
  EXPECT_EQ(host.output().indicator, 1);
  EXPECT_GE(host.output().scan_count, 20u);
  EXPECT_EQ(host.output().err, 0);
  EXPECT_EQ(engine.elems().Get_SD(20), 0);
  host.close();
  // Asked once each, not again per scan.
  EXPECT_EQ(scheduler.requests(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(Answers, EnginePriority,
                         ::testing::Values(PriorityCase{"Granted",
                                                        FakeScheduler::Answer::Grant,
                                                        {"rv-clock real-time 10",
                                                         "rv-worker nice -20"},
                                                        {Kind::RealTime, 10},
                                                        {Kind::Nice, -20}},
                                           PriorityCase{"Refused",
                                                        FakeScheduler::Answer::Refuse,
                                                        {"rv-clock real-time 10",
                                                         "rv-clock nice -20", "rv-worker nice -20"},
                                                        {Kind::Normal, 0},
                                                        {Kind::Normal, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine_test::engine_priority_test
