#include "platform/event_loop.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// The sender's side of one sent task: it waits here until the loop has run
// the task or has dropped it unrun.
class SendCompletion {
 public:
  void finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    finished_cv_.notify_all();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    finished_cv_.wait(lock, [this] { return finished_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_cv_;
  bool finished_ = false;
};

// The loop's side: only the queued task owns it, so a loop that discards the
// task destroys the ticket, and that releases the sender.
class SendTicket {
 public:
  SendTicket(EventLoop::Task task, std::shared_ptr<SendCompletion> completion)
      : task_(std::move(task)), completion_(std::move(completion)) {}
  SendTicket(const SendTicket&) = delete;
  SendTicket& operator=(const SendTicket&) = delete;
  ~SendTicket() { release(); }

  void run() {
    task_();
    release();
  }

 private:
  // The task may capture the sender's locals; it is gone before the sender
  // returns.
  void release() {
    task_ = nullptr;
    completion_->finish();
  }

  EventLoop::Task task_;
  std::shared_ptr<SendCompletion> completion_;
};

}  // namespace

void EventLoop::send(Task task) {
  if (isLoopThread()) {
    task();
    return;
  }
  auto completion = std::make_shared<SendCompletion>();
  auto ticket = std::make_shared<SendTicket>(std::move(task), completion);
  post([ticket = std::move(ticket)] { ticket->run(); });
  completion->wait();
}

void EventLoop::Call::run() {
  function_(context_);
  release();
}

void EventLoop::Call::drop() { release(); }

// The hand-over is a bare futex rather than a mutex and a condition
// variable: the caller is woken once and runs on at once, instead of waking
// only to wait for the lock that the releasing thread still holds. The wake
// after the store may reach a call that is already gone; FUTEX_WAKE never
// reads the word, so that costs at most a spurious wake-up elsewhere, which
// every futex waiter tolerates.
void EventLoop::Call::release() {
  released_.store(1, std::memory_order_release);
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&released_), FUTEX_WAKE_PRIVATE, 1, nullptr,
            nullptr, 0);
}

void EventLoop::Call::wait() {
  while (released_.load(std::memory_order_acquire) == 0) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&released_), FUTEX_WAIT_PRIVATE, 0,
              nullptr, nullptr, 0);
  }
}

void EventLoop::sendCall(Call& call) {
  if (isLoopThread()) {
    call.function_(call.context_);
    return;
  }
  if (queueCall(call)) {
    call.wait();
    return;
  }
  send([&call] { call.function_(call.context_); });
}

bool EventLoop::queueCall(Call&) { return false; }

void EventLoop::wakeUp() {
  post([] {});
}

}  // namespace platform
