#pragma once

#include <pthread.h>

#include <atomic>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/thread_priority.h"
#include "tarvex/exec_ucode.h"

// The engine's worker thread. It is created idle and started once; it asks
// for its priority, runs the engine's Execute until asked to stop, and
// reports its end to whoever waits for it.
class CExecThread {
 public:
  // Without a scheduler the thread runs at the priority of the thread that
  // starts it.
  CExecThread(CExecUCode& engine, platform::ThreadScheduler* scheduler,
              const platform::PriorityRequest& request)
      : engine_(engine), scheduler_(scheduler), request_(request) {}
  ~CExecThread();
  CExecThread(const CExecThread&) = delete;
  CExecThread& operator=(const CExecThread&) = delete;

  // Starts the thread and returns once it has asked for its priority;
  // false when it was started before or cannot start. on_exit runs on the
  // worker after Execute has returned.
  template <typename OnExit>
  bool start(OnExit on_exit) {
    if (started_) {
      return false;
    }
    started_ = true;
    std::promise<platform::ThreadPriority> granted;
    std::future<platform::ThreadPriority> answer = granted.get_future();
    try {
      thread_ = std::thread([this, on_exit, granted = std::move(granted)]() mutable {
        // Named so that top -H and the idle-cost benchmark can tell the
        // threads of a simulation apart.
        pthread_setname_np(pthread_self(), "rv-worker");
        granted.set_value(raise_priority());
        engine_.Execute();
        exited_.store(true, std::memory_order_release);
        on_exit();
      });
    } catch (const std::system_error&) {
      exited_.store(true, std::memory_order_release);
      return false;
    }
    priority_ = answer.get();
    return true;
  }

  void request_stop() { stop_.store(true, std::memory_order_relaxed); }
  bool stop_requested() const { return stop_.load(std::memory_order_relaxed); }
  bool started() const { return started_; }
  // True once Execute has returned, or when the thread was never started.
  bool exited() const { return !started_ || exited_.load(std::memory_order_acquire); }
  // Joins the thread once it has exited.
  void join();
  // What the thread got from the scheduler; normal until started.
  platform::ThreadPriority priority() const { return priority_; }

 private:
  platform::ThreadPriority raise_priority();

  CExecUCode& engine_;
  platform::ThreadScheduler* scheduler_;
  platform::PriorityRequest request_;
  platform::ThreadPriority priority_;  // host thread only
  std::thread thread_;
  bool started_ = false;  // host thread only
  std::atomic<bool> stop_{false};
  std::atomic<bool> exited_{false};
};
