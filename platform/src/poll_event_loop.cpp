#include "platform/poll_event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <utility>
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
  // Work still queued is dropped here: a sender waiting on a task is
  // released by its ticket's destructor, a caller by drop().
  Work work;
  while (takeOne(work)) {
    if (work.call != nullptr) {
      std::exchange(work.call, nullptr)->drop();
    }
    work.task = nullptr;
  }
  ::close(wake_fd_);
}

void PollEventLoop::post(Task task) { enqueue(Work{std::move(task), nullptr}); }

bool PollEventLoop::queueCall(Call& call) {
  enqueue(Work{nullptr, &call});
  return true;
}

void PollEventLoop::enqueue(Work work) {
  // The wake-up is written under the lock: once the loop can see the work,
  // enqueue() touches nothing of the loop but the lock, so a thread whose
  // last act is a post does not race with an owner that saw the task run
  // and destroys the loop.
  std::lock_guard lock(queue_mutex_);
  if (ring_size_ == ring_.size()) {
    std::vector<Work> grown(std::max<std::size_t>(8, 2 * ring_.size()));
    for (std::size_t i = 0; i < ring_size_; ++i) {
      grown[i] = std::move(ring_[(ring_head_ + i) % ring_.size()]);
    }
    ring_.swap(grown);
    ring_head_ = 0;
  }
  ring_[(ring_head_ + ring_size_) % ring_.size()] = std::move(work);
  ++ring_size_;
  queued_.store(ring_size_, std::memory_order_release);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

bool PollEventLoop::takeOne(Work& work) {
  std::lock_guard lock(queue_mutex_);
  if (ring_size_ == 0) {
    return false;
  }
  Work& front = ring_[ring_head_];
  work.task = std::move(front.task);
  front.task = nullptr;
  work.call = std::exchange(front.call, nullptr);
  ring_head_ = (ring_head_ + 1) % ring_.size();
  --ring_size_;
  queued_.store(ring_size_, std::memory_order_release);
  return true;
}

// Without the lock: the loop asks before every wait and after every piece
// of work, and a sender that finds the lock taken has to sleep on it.
bool PollEventLoop::hasQueuedWork() const { return queued_.load(std::memory_order_acquire) != 0; }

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
    // Work may be queued without a pending wake-up: an outer loop that
    // this one runs inside read the wake-up before it ran the task that
    // started this loop.
    waitForWork(hasQueuedWork() ? 0 : wait_ms);
    runQueuedWork();
  }
  return true;
}

void PollEventLoop::waitForWork(int timeout_ms) {
  // The few descriptors of a usual wait fit on the stack, so that waiting
  // allocates nothing; a callback may start a nested wait, so the arrays
  // are not members.
  constexpr std::size_t kOnStack = 16;
  std::array<pollfd, kOnStack> fds_on_stack{};
  std::array<WatchId, kOnStack> ids_on_stack{};
  std::vector<pollfd> fds_on_heap;
  std::vector<WatchId> ids_on_heap;
  const std::size_t wanted = 1 + watches_.size();
  if (wanted > kOnStack) {
    fds_on_heap.resize(wanted);
    ids_on_heap.resize(wanted);
  }
  pollfd* const fds = wanted > kOnStack ? fds_on_heap.data() : fds_on_stack.data();
  WatchId* const ids = wanted > kOnStack ? ids_on_heap.data() : ids_on_stack.data();
  std::size_t count = 0;
  fds[count++] = {wake_fd_, POLLIN, 0};
  for (const auto& [id, watch] : watches_) {
    if (watch.enabled) {
      ids[count - 1] = id;
      fds[count++] = {watch.fd, POLLIN, 0};
    }
  }
  const int ready = ::poll(fds, count, timeout_ms);
  if (ready <= 0) {
    return;  // timeout, or a signal: the caller tests its condition again
  }
  if (fds[0].revents != 0) {
    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t got = ::read(wake_fd_, &wakes, sizeof wakes);
  }
  for (std::size_t i = 1; i < count; ++i) {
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

void PollEventLoop::runQueuedWork() {
  // Bounded by what was queued at the start, so that work that queues more
  // work does not keep the caller from testing its condition.
  std::size_t pending = queued_.load(std::memory_order_acquire);
  Work work;
  for (; pending > 0 && takeOne(work); --pending) {
    if (work.call != nullptr) {
      std::exchange(work.call, nullptr)->run();
    } else {
      Task task = std::move(work.task);
      work.task = nullptr;
      task();
    }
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
