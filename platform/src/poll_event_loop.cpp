#include "platform/poll_event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kMaxWaitMs = 24 * 60 * 60 * 1000;

int makeWakeFd() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) {
    throw std::runtime_error("eventfd failed");
  }
  return fd;
}

}  // namespace

PollEventLoop::PollEventLoop() : owner_(std::this_thread::get_id()), wake_fd_(makeWakeFd()) {}

PollEventLoop::~PollEventLoop() {
  // Tasks still queued are dropped here; a sender waiting on one of them is
  // released by its ticket's destructor.
  std::deque<Task> dropped;
  {
    std::lock_guard lock(tasks_mutex_);
    dropped.swap(tasks_);
  }
  dropped.clear();
  ::close(wake_fd_);
}

void PollEventLoop::post(Task task) {
  // The wake-up is written under the lock: once the loop can see the task,
  // post() touches nothing of the loop but the lock, so a thread whose last
  // act is a post does not race with an owner that saw the task run and
  // destroys the loop.
  std::lock_guard lock(tasks_mutex_);
  tasks_.push_back(std::move(task));
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

bool PollEventLoop::isLoopThread() const { return std::this_thread::get_id() == owner_; }

bool PollEventLoop::processUntil(const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout) {
  const bool forever = timeout < std::chrono::milliseconds::zero();
  const auto deadline = Clock::now() + (forever ? std::chrono::milliseconds::zero() : timeout);
  while (!done()) {
    int wait_ms = -1;
    if (!forever) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left <= std::chrono::milliseconds::zero()) {
        return done();
      }
      // Round up so that the loop does not spin through the last millisecond;
      // a wait beyond poll's range is cut short and simply waited again.
      wait_ms = static_cast<int>(std::min<std::int64_t>(left.count(), kMaxWaitMs)) + 1;
    }
    waitForWork(wait_ms);
    runPostedTasks();
  }
  return true;
}

void PollEventLoop::waitForWork(int timeout_ms) {
  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  fds.push_back({wake_fd_, POLLIN, 0});
  for (const auto& [id, watch] : watches_) {
    if (watch.enabled) {
      fds.push_back({watch.fd, POLLIN, 0});
      ids.push_back(id);
    }
  }
  const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
  if (ready <= 0) {
    return;  // timeout, or a signal: the caller tests its condition again
  }
  if (fds[0].revents != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(wake_fd_, &count, sizeof count);
  }
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents == 0) {
      continue;
    }
    // A callback may remove or pause watches, its own or others'.
    const auto it = watches_.find(ids[i - 1]);
    if (it != watches_.end() && it->second.enabled) {
      auto callback = it->second.onReadable;
      callback();
    }
  }
}

void PollEventLoop::runPostedTasks() {
  std::deque<Task> batch;
  {
    std::lock_guard lock(tasks_mutex_);
    batch.swap(tasks_);
  }
  for (auto& task : batch) {
    task();
  }
}

EventLoop::WatchId PollEventLoop::watchReadable(int fd, std::function<void()> onReadable) {
  const WatchId id = next_watch_id_++;
  watches_.emplace(id, Watch{fd, true, std::move(onReadable)});
  return id;
}

void PollEventLoop::setWatchEnabled(WatchId id, bool enabled) {
  const auto it = watches_.find(id);
  if (it != watches_.end()) {
    it->second.enabled = enabled;
  }
}

void PollEventLoop::unwatch(WatchId id) { watches_.erase(id); }

}  // namespace platform
