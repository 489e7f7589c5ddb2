#include "lock_wait.h"

#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/safe_replace.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiter wakes to judge the holder. It also bounds how long a
// wake-up that came just before the wait began leaves the wait unjudged.
constexpr std::chrono::milliseconds kWakeUpPeriod{50};
// Where no wake-up can be had, the waiter tries again and again instead:
// soon at first, later no more often than this.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{50};

// The signal that wakes a waiter: a real-time one, sent to the waiting
// thread alone and only while it waits, which nothing else in the programs
// uses.
int wakeUpSignal() { return SIGRTMAX - 3; }

// Its whole work is to end the blocking call it interrupts.
void wokenUp(int) {}

// Whether the wake-up signal interrupts a blocking call: its handler is
// ours, set now where the program left the signal at its default. A
// program that handles the signal itself keeps it; its waiters then try
// again and again.
bool wakeUpSignalReady() {
  static std::mutex setting;
  const std::lock_guard lock(setting);
  struct sigaction current {};
  if (::sigaction(wakeUpSignal(), nullptr, &current) != 0) return false;
  if ((current.sa_flags & SA_SIGINFO) != 0) return false;
  if (current.sa_handler == wokenUp) return true;
  if (current.sa_handler != SIG_DFL) return false;
  struct sigaction handler {};
  handler.sa_handler = wokenUp;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = 0;  // not restarted: the interrupted wait returns to be judged
  return ::sigaction(wakeUpSignal(), &handler, nullptr) == 0;
}

// Interrupts the blocking calls of the thread that makes it every
// kWakeUpPeriod, for as long as it lives.
class WakeUpTimer {
 public:
  WakeUpTimer() {
    if (!wakeUpSignalReady()) return;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = wakeUpSignal();
    event._sigev_un._tid = ::gettid();  // sigev_notify_thread_id
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    // A thread that keeps the signal blocked is woken all the same.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, wakeUpSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &only, &old_mask_);
    constexpr auto kPeriod = std::chrono::nanoseconds(kWakeUpPeriod).count();
    const itimerspec every{{0, kPeriod}, {0, kPeriod}};
    ::timer_settime(timer_, 0, &every, nullptr);
    running_ = true;
  }
  ~WakeUpTimer() {
    if (!running_) return;
    ::timer_delete(timer_);
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  WakeUpTimer(const WakeUpTimer&) = delete;
  WakeUpTimer& operator=(const WakeUpTimer&) = delete;

  bool running() const { return running_; }

 private:
  timer_t timer_{};
  sigset_t old_mask_{};
  bool running_ = false;
};

}  // namespace

LockWait::LockWait(std::string path, std::chrono::milliseconds idle)
    : path_(std::move(path)),
      idle_(idle),
      last_(Clock::now() + kLongestLockWait),
      quiet_since_(Clock::now()),
      seen_(lookUp(path_)) {}

int LockWait::ranOut() {
  const auto now = Clock::now();
  if (const FileIdentity state = lookUp(path_); !unchanged(state, seen_)) {
    seen_ = state;
    quiet_since_ = now;
  }
  if (now >= last_) return kLockKeptBusy;
  return now - quiet_since_ >= idle_ ? kLockHeldElsewhere : 0;
}

int LockWait::lock(int fd, int operation) {
  const auto& flock = fileSystemCalls().flock;
  // Most locks are free: no timer for them.
  if (flock(fd, operation | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK && errno != EINTR) return errno;
  if (const int expired = ranOut(); expired != 0) return expired;
  const WakeUpTimer wake_ups;
  auto pause = kFirstPause;
  for (;;) {
    if (flock(fd, wake_ups.running() ? operation : operation | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (const int expired = ranOut(); expired != 0) return expired;
    if (!wake_ups.running()) {
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, kLongestPause);
    }
  }
}

}  // namespace platform
