#pragma once

#include <pthread.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "tarvex/exec_ucode.h"

// The engine's worker thread. It is created idle and started once; it runs
// the engine's Execute until asked to stop, and reports its end to whoever
// waits for it.
class CExecThread {
 public:
  explicit CExecThread(CExecUCode& engine) : engine_(engine) {}
  ~CExecThread();
  CExecThread(const CExecThread&) = delete;
  CExecThread& operator=(const CExecThread&) = delete;

  // Starts the thread; false when it was started before or cannot start.
  // on_exit runs on the worker after Execute has returned.
  template <typename OnExit>
  bool start(OnExit on_exit) {
    if (started_) {
      return false;
    }
    started_ = true;
    try {
      thread_ = std::thread([this, on_exit] {
        // Named so that top -H and the idle-cost benchmark can tell the
        // threads of a simulation apart.
        pthread_setname_np(pthread_self(), "rv-worker");
        engine_.Execute();
        exited_.store(true, std::memory_order_release);
        on_exit();
      });
    } catch (const std::system_error&) {
      exited_.store(true, std::memory_order_release);
      return false;
    }
    return true;
  }

  void request_stop() { stop_.store(true, std::memory_order_relaxed); }
  bool stop_requested() const { return stop_.load(std::memory_order_relaxed); }
  bool started() const { return started_; }
  // True once Execute has returned, or when the thread was never started.
  bool exited() const { return !started_ || exited_.load(std::memory_order_acquire); }
  // Joins the thread once it has exited.
  void join();

 private:
  CExecUCode& engine_;
  std::thread thread_;
  bool started_ = false;  // host thread only
  std::atomic<bool> stop_{false};
  std::atomic<bool> exited_{false};
};
