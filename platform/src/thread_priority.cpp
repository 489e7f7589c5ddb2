/*
 * Raises the calling thread's scheduling priority as far as a PriorityRequest asks and the system
 * allows, and reports what it got. raiseThreadPriority tries real-time FIFO scheduling when one is
 * asked for, retrying at the RLIMIT_RTPRIO ceiling, and otherwise lowers the nice value, retrying
 * at the RLIMIT_NICE floor. Every system call goes through a ThreadScheduler, so any
 * implementation can stand in for the static SystemScheduler that systemScheduler returns.
 */
#include "platform/thread_priority.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

constexpr int kHighestRealTime = 99;
constexpr int kLowestNice = -20;
constexpr int kHighestNice = 19;

// Only a negative nice value counts as raised; 0 and above are reported as Normal but keep their
// level.
ThreadPriority atNice(int nice) {
  return {nice < 0 ? ThreadPriority::Kind::Nice : ThreadPriority::Kind::Normal, nice};
}

ThreadPriority raiseToRealTime(int priority, ThreadScheduler& scheduler) {
  if (scheduler.setRealTime(priority)) {
    return {ThreadPriority::Kind::RealTime, priority};
  }
  // A user may be granted a lower real-time priority than the one asked
  // for; any real-time priority still comes before every normal thread.
  const int ceiling = scheduler.realTimeCeiling();
  // Retried only below the request: asking 80 with a limit of 50 retries at 50. A ceiling of 0,
  // whether granted or from an unreadable limit, skips the retry.
  if (ceiling > 0 && ceiling < priority && scheduler.setRealTime(ceiling)) {
    return {ThreadPriority::Kind::RealTime, ceiling};
  }
  return {};
}

ThreadPriority lowerNice(int wanted, ThreadScheduler& scheduler) {
  const int current = scheduler.nice();
  // A lower nice value is a higher priority, so a thread already at or below the wanted value is
  // never made worse.
  if (current <= wanted) {
    return atNice(current);
  }
  if (scheduler.setNice(wanted)) {
    return atNice(wanted);
  }
  const int floor = scheduler.niceFloor();
  // The floor is used only if it still beats the current value: wanting -10 from 0 with a floor of
  // -5 sets -5.
  if (floor > wanted && floor < current && scheduler.setNice(floor)) {
    return atNice(floor);
  }
  return atNice(current);
}

}  // namespace

std::string ThreadPriority::describe() const {
  switch (kind) {
    case Kind::RealTime:
      return "real-time " + std::to_string(level);
    case Kind::Nice:
      return "nice " + std::to_string(level);
    case Kind::Normal:
      break;
  }
  return "normal priority";
}

bool PriorityRequest::metBy(const ThreadPriority& got) const {
  // A real-time request is met only by real-time scheduling. A nice request is also met by
  // real-time, or by any level at or below the wanted one.
  if (real_time > 0) {
    return got.kind == ThreadPriority::Kind::RealTime;
  }
  return got.kind == ThreadPriority::Kind::RealTime || got.level <= nice;
}

std::string PriorityRequest::describe() const {
  return real_time > 0 ? ThreadPriority{ThreadPriority::Kind::RealTime, real_time}.describe()
                       : ThreadPriority{ThreadPriority::Kind::Nice, nice}.describe();
}

ThreadPriority raiseThreadPriority(const PriorityRequest& request, ThreadScheduler& scheduler) {
  if (request.real_time > 0) {
    if (const ThreadPriority real_time = raiseToRealTime(request.real_time, scheduler);
        real_time.kind == ThreadPriority::Kind::RealTime) {
      return real_time;
    }
  }
  return lowerNice(request.nice, scheduler);
}

ThreadScheduler& systemScheduler() {
  static SystemScheduler scheduler;
  return scheduler;
}

bool SystemScheduler::setRealTime(int priority) {
  const sched_param param{priority};
  // With the flag a child forked by this thread starts in the normal class.
  return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

// On Linux the nice value belongs to the thread: 0 names the calling one.
bool SystemScheduler::setNice(int nice) { return setpriority(PRIO_PROCESS, 0, nice) == 0; }

int SystemScheduler::nice() const {
  // getpriority can legitimately return -1, so errno, cleared first, is the only sign of failure;
  // failure reads as 0.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  return errno == 0 ? nice : 0;
}

int SystemScheduler::realTimeCeiling() const {
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) {
    return 0;
  }
  return limit.rlim_cur == RLIM_INFINITY
             ? kHighestRealTime
             : static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kHighestRealTime));
}

// RLIMIT_NICE n allows nice values down to 20 - n.
int niceFloorOfLimit(std::uint64_t limit) {
  // A limit of 40 or more allows -20; a limit of 25 gives -5, and a limit of 0 gives 20, clamped
  // to 19.
  if (limit == RLIM_INFINITY || limit >= 40) {
    return kLowestNice;
  }
  return std::min(20 - static_cast<int>(limit), kHighestNice);
}

int SystemScheduler::niceFloor() const {
  rlimit limit{};
  if (getrlimit(RLIMIT_NICE, &limit) != 0) {
    // 19 can never be below the current value, so lowerNice skips the fallback.
    return kHighestNice;
  }
  return niceFloorOfLimit(limit.rlim_cur);
}

}  // namespace platform
