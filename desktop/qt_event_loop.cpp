#include "qt_event_loop.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <utility>

QtEventLoop::QtEventLoop()
    : thread_(QThread::currentThread()),
      context_(std::make_unique<QObject>()),
      calls_(8, nullptr),
      calls_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (calls_fd_ >= 0) {
    calls_notifier_ = std::make_unique<QSocketNotifier>(calls_fd_, QSocketNotifier::Read);
    QObject::connect(calls_notifier_.get(), &QSocketNotifier::activated, context_.get(),
                     [this] { runQueuedCalls(); });
  }
}

QtEventLoop::~QtEventLoop() {
  calls_notifier_.reset();
  // Calls still queued are dropped: their senders are released.
  std::lock_guard lock(calls_mutex_);
  for (; calls_size_ > 0; --calls_size_) {
    std::exchange(calls_[calls_head_], nullptr)->drop();
    calls_head_ = (calls_head_ + 1) % calls_.size();
  }
  if (calls_fd_ >= 0) ::close(calls_fd_);
  watches_.clear();
  context_.reset();
}

bool QtEventLoop::queueCall(Call& call) {
  if (calls_fd_ < 0) return false;
  std::lock_guard lock(calls_mutex_);
  if (calls_size_ == calls_.size()) {
    std::vector<Call*> grown(2 * calls_.size(), nullptr);
    for (std::size_t i = 0; i < calls_size_; ++i) {
      grown[i] = calls_[(calls_head_ + i) % calls_.size()];
    }
    calls_.swap(grown);
    calls_head_ = 0;
  }
  calls_[(calls_head_ + calls_size_) % calls_.size()] = &call;
  ++calls_size_;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(calls_fd_, &one, sizeof one);
  return true;
}

void QtEventLoop::runQueuedCalls() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(calls_fd_, &count, sizeof count);
  // One call at a time, the lock released while it runs: a call may send
  // or post again, and a nested loop inside it serves the rest.
  for (;;) {
    Call* call = nullptr;
    {
      std::lock_guard lock(calls_mutex_);
      if (calls_size_ == 0) return;
      call = std::exchange(calls_[calls_head_], nullptr);
      calls_head_ = (calls_head_ + 1) % calls_.size();
      --calls_size_;
      // Calls left behind stay announced, so a loop nested in this call
      // (one that waits for the next of them) sees them too.
      if (calls_size_ > 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(calls_fd_, &one, sizeof one);
      }
    }
    call->run();
  }
}

void QtEventLoop::post(Task task) {
  QMetaObject::invokeMethod(
      context_.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

bool QtEventLoop::isLoopThread() const { return QThread::currentThread() == thread_; }

bool QtEventLoop::processUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  const bool no_deadline = timeout < std::chrono::milliseconds::zero();
  const QDeadlineTimer deadline =
      no_deadline ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout.count());
  // Fires at the deadline so that the wait for events below always ends.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  QEventLoop events;
  while (!done()) {
    if (!no_deadline) {
      const qint64 left = deadline.remainingTime();
      if (left <= 0) {
        return done();
      }
      const qint64 max_interval = std::numeric_limits<int>::max();
      wake.start(static_cast<int>(std::min(left, max_interval)));
    }
    events.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

platform::EventLoop::WatchId QtEventLoop::watchReadable(int fd, std::function<void()> onReadable) {
  const WatchId id = next_watch_id_++;
  auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  // The callback may remove its own watch, which destroys the notifier
  // while it emits; QSocketNotifier allows that.
  QObject::connect(notifier.get(), &QSocketNotifier::activated, context_.get(),
                   [callback = std::move(onReadable)] { callback(); });
  watches_.emplace(id, std::move(notifier));
  return id;
}

void QtEventLoop::setWatchEnabled(WatchId id, bool enabled) {
  const auto it = watches_.find(id);
  if (it != watches_.end()) {
    it->second->setEnabled(enabled);
  }
}

void QtEventLoop::unwatch(WatchId id) { watches_.erase(id); }
