#include "stop_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/safe_replace.h"

namespace {

// A closed terminal (SIGHUP) stops the host as Ctrl-C does: the user who
// closed it expects the project saved. A signal the host was started with
// ignored stays ignored, as whoever started it asked: SIGHUP under nohup or
// `trap '' HUP`, SIGINT in a script's background job, where a Ctrl-C is
// meant for the script. Only a signal left out of the set keeps that: a
// blocked one is queued for the signal file even when it is ignored.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&signals, signal);
  }
  return signals;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal_fd_ = signalfd(-1, &signals, SFD_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_CLOEXEC);
  if (signal_fd_ >= 0 && wake_fd_ >= 0) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
      failure_ = error.code().message();
    }
  } else {
    failure_ = std::strerror(errno);
  }
  // Without the thread nobody would take them: they end the process at
  // once again, as by default.
  if (!thread_.joinable()) pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

StopSignals::~StopSignals() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
    thread_.join();
  }
  if (signal_fd_ >= 0) close(signal_fd_);
  if (wake_fd_ >= 0) close(wake_fd_);
}

void StopSignals::setHandler(std::function<void()> handler) {
  const std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void StopSignals::run() {
  for (;;) {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (read(signal_fd_, &info, sizeof info) != sizeof info) continue;
    const std::lock_guard lock(mutex_);
    if (!handler_) endProcess(static_cast<int>(info.ssi_signo));
    handler_();
  }
}

void StopSignals::endProcess(int signal) {
  // A save under way leaves no temporary file beside the project.
  platform::removeTemporaryFiles();
  // As by default: the process ends by the signal itself.
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigaction(signal, &by_default, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}
