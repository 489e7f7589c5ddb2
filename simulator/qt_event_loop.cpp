/*
 * Implements platform::EventLoop on Qt for the thread that constructs it. post queues a task to
 * run later on that thread through a private context object. processUntil spins the Qt loop until
 * a condition holds or a deadline passes. The watch calls map ids to socket notifiers whose
 * callbacks are bound to the same context.
 */
#include "qt_event_loop.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <limits>

QtEventLoop::QtEventLoop()
    : thread_(QThread::currentThread()), context_(std::make_unique<QObject>()) {}

QtEventLoop::~QtEventLoop() {
  // Watches are removed before the context, so no notifier outlives the object its connection is
  // bound to.
  watches_.clear();
  context_.reset();
}

void QtEventLoop::post(Task task) {
  // A queued connection makes the task run later from the event loop, never inside post, even when
  // post is called on the loop thread.
  QMetaObject::invokeMethod(
      context_.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

bool QtEventLoop::isLoopThread() const { return QThread::currentThread() == thread_; }

bool QtEventLoop::processUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  // A negative timeout means waiting with no limit.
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
        // At the deadline, one last check of done decides the result, so a condition met by the
        // final events still counts as success.
        return done();
      }
      // QTimer takes an int of milliseconds, so a longer wait is cut to INT_MAX and the loop arms
      // the timer again after it fires.
      const qint64 max_interval = std::numeric_limits<int>::max();
      wake.start(static_cast<int>(std::min(left, max_interval)));
    }
    // This blocks until events arrive and handles them, and done is checked again after each pass.
    // With no deadline, only other events end the wait.
    events.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

platform::EventLoop::WatchId QtEventLoop::watchReadable(int fd, std::function<void()> onReadable) {
  // Ids come from a counter, so each watch gets a fresh one.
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

// Erasing the entry destroys its notifier; an unknown id does nothing.
void QtEventLoop::unwatch(WatchId id) { watches_.erase(id); }
