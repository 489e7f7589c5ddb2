#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

// SIGINT, SIGTERM and SIGHUP for the headless host, taken by a thread of their own
// so that they end the host wherever it is. While a handler is set (the
// event loop serves), a signal calls it, and the host stops as at the end of
// its time: the project is closed and saved. Without one (the project still
// loading or starting, or being closed and saved), a signal ends the process
// at once, as it would by default: a start or a save that blocks can always
// be ended. A signal ignored when the host starts (nohup) is left as it is.
class StopSignals {
 public:
  // Blocks the signals in the calling thread, which must be the only one:
  // every thread started later inherits the mask, so none of them is
  // interrupted, and the signals' own thread takes them.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Called on the signals' thread for each signal from now on; an empty
  // handler makes a signal end the process again. When this returns, no
  // earlier handler runs any more.
  void setHandler(std::function<void()> handler);
  // Why the signals' thread could not start (the system's words), leaving
  // the signals as they were; empty when it runs.
  const std::string& failure() const { return failure_; }

 private:
  void run();
  [[noreturn]] static void endProcess(int signal);

  std::string failure_;
  int signal_fd_ = -1;
  int wake_fd_ = -1;  // tells the thread to end
  std::mutex mutex_;
  std::function<void()> handler_;
  std::thread thread_;
};
