#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

namespace platform {
namespace {

using Kind = ThreadPriority::Kind;

// The kernel's rules for one thread, as far as raising goes: a privileged
// thread gets anything; an unprivileged one gets a real-time priority up to
// its RLIMIT_RTPRIO and a nice value down to its RLIMIT_NICE floor.
class ModelScheduler final : public ThreadScheduler {
 public:
  bool privileged = false;
  int ceiling = 0;
  int floor = 19;
  int current_nice = 0;
  int real_time = 0;  // 0: the normal class

  bool setRealTime(int priority) override {
    if (!privileged && priority > ceiling) return false;
    real_time = priority;
    return true;
  }
  bool setNice(int nice) override {
    if (!privileged && nice < floor && nice < current_nice) return false;
    current_nice = nice;
    return true;
  }
  int nice() const override { return current_nice; }
  int realTimeCeiling() const override { return ceiling; }
  int niceFloor() const override { return floor; }
};

struct RaiseCase {
  const char* name;
  PriorityRequest request;
  bool privileged;
  int ceiling;
  int floor;
  int nice_before;
  ThreadPriority expected;
};

class RaiseThreadPriority : public ::testing::TestWithParam<RaiseCase> {};

// What the thread gets is what the model scheduler was left with, and the
// answer says so: real-time where granted (at the user's ceiling when that
// is lower), else the lowest nice value granted, else nothing changes.
TEST_P(RaiseThreadPriority, GetsTheMostTheSystemGrants) {
  const RaiseCase& c = GetParam();
  ModelScheduler scheduler;
  scheduler.privileged = c.privileged;
  scheduler.ceiling = c.ceiling;
  scheduler.floor = c.floor;
  scheduler.current_nice = c.nice_before;

  const ThreadPriority got = raiseThreadPriority(c.request, scheduler);

  EXPECT_EQ(got, c.expected) << got.describe();
  if (got.kind == Kind::RealTime) {
    EXPECT_EQ(scheduler.real_time, got.level);
    EXPECT_EQ(scheduler.current_nice, c.nice_before);
  } else {
    EXPECT_EQ(scheduler.real_time, 0);
    EXPECT_EQ(scheduler.current_nice, got.level);
  }
}

constexpr PriorityRequest kClock{10, -20};
constexpr PriorityRequest kNiceOnly{0, -20};

INSTANTIATE_TEST_SUITE_P(
    Cases, RaiseThreadPriority,
    ::testing::Values(
        RaiseCase{"PrivilegedRealTime", kClock, true, 0, 19, 0, {Kind::RealTime, 10}},
        RaiseCase{"RtprioAboveTheRequest", kClock, false, 50, 19, 0, {Kind::RealTime, 10}},
        RaiseCase{"RtprioBelowTheRequest", kClock, false, 5, 19, 0, {Kind::RealTime, 5}},
        RaiseCase{"NoRtprioButNice", kClock, false, 0, -20, 0, {Kind::Nice, -20}},
        RaiseCase{"SomeNice", kClock, false, 0, -10, 0, {Kind::Nice, -10}},
        RaiseCase{"NothingGranted", kClock, false, 0, 19, 0, {Kind::Normal, 0}},
        RaiseCase{"StartedNiceAlready", kNiceOnly, false, 0, 19, -20, {Kind::Nice, -20}},
        RaiseCase{"StartedNiceNotAsNiceAsGranted", kNiceOnly, false, 0, -5, 5, {Kind::Nice, -5}},
        RaiseCase{
            "StartedLowAndLoweredAsFarAsAllowed", kNiceOnly, false, 0, 5, 10, {Kind::Normal, 5}},
        RaiseCase{"NiceOnlyNeverRealTime", kNiceOnly, true, 99, -20, 0, {Kind::Nice, -20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PriorityRequestTest, IsMetOnlyByAllItAskedFor) {
  EXPECT_TRUE(kClock.metBy({Kind::RealTime, 10}));
  EXPECT_TRUE(kClock.metBy({Kind::RealTime, 5}));
  EXPECT_FALSE(kClock.metBy({Kind::Nice, -20}));
  EXPECT_TRUE(kNiceOnly.metBy({Kind::Nice, -20}));
  EXPECT_FALSE(kNiceOnly.metBy({Kind::Nice, -10}));
  EXPECT_FALSE(kNiceOnly.metBy({}));
  EXPECT_EQ(kClock.describe(), "real-time 10");
  EXPECT_EQ(kNiceOnly.describe(), "nice -20");
  EXPECT_EQ(ThreadPriority{}.describe(), "normal priority");
}

// How the calling thread stands with the kernel.
ThreadPriority kernelView() {
  const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
  if (policy == SCHED_FIFO) {
    sched_param param{};
    sched_getparam(0, &param);
    return {Kind::RealTime, param.sched_priority};
  }
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  return {nice < 0 ? Kind::Nice : Kind::Normal, nice};
}

// Whether the kernel puts a new thread of this process in the first-in
// first-out class at `priority`, or at nice value `nice`, when asked
// directly: what the system scheduler must get where it asks.
bool kernelGrantsRealTime(int priority) {
  bool granted = false;
  std::thread([&] {
    const sched_param param{priority};
    granted = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
  }).join();
  return granted;
}
bool kernelGrantsNice(int nice) {
  bool granted = false;
  std::thread([&] { granted = setpriority(PRIO_PROCESS, 0, nice) == 0; }).join();
  return granted;
}

// Whatever this process may do, the answer of the system scheduler is what
// the kernel says of the thread afterwards, and where the kernel grants what
// was asked for, that is what the thread got: the first-in first-out class
// at the requested priority (put back to normal in a forked child), or the
// requested nice value. The thread is a new one, so the test's own thread
// keeps its priority.
TEST(SystemSchedulerTest, TheAnswerIsWhatTheKernelSays) {
  for (const PriorityRequest& request : {kClock, kNiceOnly}) {
    ThreadPriority got;
    ThreadPriority seen;
    int policy = 0;
    std::thread([&] {
      got = raiseThreadPriority(request, systemScheduler());
      seen = kernelView();
      policy = sched_getscheduler(0);
    }).join();
    EXPECT_EQ(got, seen) << request.describe() << ": " << got.describe() << " against "
                         << seen.describe();
    if (request.real_time > 0 && kernelGrantsRealTime(request.real_time)) {
      EXPECT_EQ(got, (ThreadPriority{Kind::RealTime, request.real_time})) << got.describe();
      EXPECT_EQ(policy, SCHED_FIFO | SCHED_RESET_ON_FORK);
    } else if (kernelGrantsNice(request.nice)) {
      EXPECT_EQ(got, (ThreadPriority{Kind::Nice, request.nice})) << got.describe();
      EXPECT_EQ(policy, SCHED_OTHER);
    }
  }
}

// Takes CAP_SYS_NICE from the calling process, where it had it.
bool dropNicePrivilege() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
  data[CAP_SYS_NICE / 32].permitted &= ~(1u << (CAP_SYS_NICE % 32));
  return syscall(SYS_capset, &header, data) == 0;
}

// Takes CAP_SYS_NICE from the calling process (where it had it) and sets
// both process limits to nothing, as for a user without the privilege.
bool dropPriorityPrivilege() {
  const rlimit none{0, 0};
  return dropNicePrivilege() && setrlimit(RLIMIT_RTPRIO, &none) == 0 &&
         setrlimit(RLIMIT_NICE, &none) == 0;
}

// In a child process without the privilege every request is refused, and
// the thread is left in the normal class at the nice value it had.
TEST(SystemSchedulerTest, WithoutThePrivilegeNothingChanges) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!dropPriorityPrivilege()) _exit(2);
    const ThreadPriority before = kernelView();
    const ThreadPriority got = raiseThreadPriority(kClock, systemScheduler());
    const ThreadPriority after = kernelView();
    _exit(got.kind == Kind::Normal && got == before && after == before ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the privilege could not be dropped";
}

// The kernel lets RLIMIT_NICE n lower a nice value down to 20 - n (so
// 1 to 20 grant nothing below the normal 0, 21 to 39 grant -1 to -19, and
// 40 or no limit the lowest, -20).
TEST(SystemSchedulerTest, TheNiceFloorIsTwentyLessTheLimit) {
  const std::pair<std::uint64_t, int> cases[] = {
      {0, 19}, {1, 19}, {20, 0}, {21, -1}, {25, -5}, {39, -19}, {40, -20}, {RLIM_INFINITY, -20}};
  for (const auto& [limit, floor] : cases) {
    EXPECT_EQ(niceFloorOfLimit(limit), floor) << "RLIMIT_NICE " << limit;
  }
}

// A user without the privilege whose RLIMIT_NICE is n may lower a thread's
// nice value down to 20 - n, and the thread gets exactly that: with 21 to
// 39 a nice value below 0, with 1 to 20 nothing below the normal 0. Each
// limit is tried in a child process of its own; where this user may not
// set the limit (its hard limit is lower) the case is skipped.
TEST(SystemSchedulerTest, ANiceLimitGrantsDownToTwentyLessTheLimit) {
  for (const int limit : {1, 20, 21, 25, 39}) {
    const int floor = 20 - limit;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit nice_limit{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      const rlimit none{0, 0};
      if (setrlimit(RLIMIT_NICE, &nice_limit) != 0) _exit(3);
      if (!dropNicePrivilege() || setrlimit(RLIMIT_RTPRIO, &none) != 0) _exit(2);
      if (systemScheduler().niceFloor() != floor) _exit(4);
      const ThreadPriority got = raiseThreadPriority(kClock, systemScheduler());
      const ThreadPriority expected =
          floor < 0 ? ThreadPriority{Kind::Nice, floor} : ThreadPriority{Kind::Normal, 0};
      _exit(got == expected && kernelView() == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) {
      GTEST_SKIP() << "this user may not set RLIMIT_NICE to " << limit;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "RLIMIT_NICE " << limit << " (1: not granted nice " << floor
        << ", 2: the privilege could not be dropped, 4: floor read wrong)";
  }
}

}  // namespace
}  // namespace platform
