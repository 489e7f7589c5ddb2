#pragma once

#include <cstdint>
#include <string>

namespace platform {

// How a thread stands with the scheduler after it asked for more than the
// normal priority.
struct ThreadPriority {
  enum class Kind {
    Normal,    // nothing was granted: the thread runs as it was created
    Nice,      // a nice value below the normal 0 (`level`)
    RealTime,  // the first-in first-out real-time class at `level`
  };
  Kind kind = Kind::Normal;
  int level = 0;

  bool operator==(const ThreadPriority&) const = default;
  // "real-time 10", "nice -20" or "normal priority".
  std::string describe() const;
};

// What a thread asks for: the real-time class at `real_time` (0: never real
// time), and where that is refused or not asked for, the lowest nice value
// the system grants down to `nice`.
struct PriorityRequest {
  int real_time = 0;
  int nice = 0;

  // True when `got` is all that was asked for.
  bool metBy(const ThreadPriority& got) const;
  // "real-time 10" or "nice -20".
  std::string describe() const;
};

// The scheduler's calls on the calling thread. The engine's tests put in
// one that refuses or records.
class ThreadScheduler {
 public:
  virtual ~ThreadScheduler() = default;
  // Puts the calling thread in the first-in first-out real-time class at
  // `priority`; false when the system refuses.
  virtual bool setRealTime(int priority) = 0;
  // Sets the calling thread's nice value; false when the system refuses.
  virtual bool setNice(int nice) = 0;
  virtual int nice() const = 0;
  // The highest real-time priority and the lowest nice value that the
  // process limits (RLIMIT_RTPRIO, RLIMIT_NICE) grant without privilege.
  virtual int realTimeCeiling() const = 0;
  virtual int niceFloor() const = 0;
};

// The system's own scheduler (sched_setscheduler, setpriority, getrlimit).
// A real-time thread is put back to the normal class in a child process
// that it forks.
class SystemScheduler final : public ThreadScheduler {
 public:
  bool setRealTime(int priority) override;
  bool setNice(int nice) override;
  int nice() const override;
  int realTimeCeiling() const override;
  int niceFloor() const override;
};

// The lowest nice value that an RLIMIT_NICE of `limit` grants a thread
// without privilege (RLIM_INFINITY for no limit).
int niceFloorOfLimit(std::uint64_t limit);

// The one system scheduler of the process.
ThreadScheduler& systemScheduler();

// Raises the calling thread as far as `request` and the system allow: the
// real-time class (at the requested priority, or at the process limit when
// that is lower), else the lowest nice value granted. A thread whose every
// step is refused is left exactly as it was.
ThreadPriority raiseThreadPriority(const PriorityRequest& request, ThreadScheduler& scheduler);

}  // namespace platform
