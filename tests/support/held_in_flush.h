#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/safe_replace.h"

namespace test_support {

// A suite started in the background of a script inherits SIGINT and
// SIGQUIT ignored, and the writer rightly leaves an ignored signal alone. The
// tests that signal a writer are about a program that a user runs, with the
// defaults: a suite that holds them restores them as it starts, before any
// file is written (the writer takes the ending signals at its first
// replacement, once a process, and a child inherits what it took).
inline const bool kEndingSignalsAtTheirDefaults = [] {
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      ::signal(signal, SIG_DFL);
    }
  }
  return true;
}();

// Runs `run` in a child process that writes a byte to the descriptor it is
// given once it stands where the caller wants it, and stays there; answers
// the child's id once it does, -1 when it never got there. The caller ends
// and waits for the child.
inline pid_t startChildUntilReady(const std::function<void(int ready)>& run) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    run(ready[1]);
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool held = child > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (child > 0 && !held) ::waitpid(child, nullptr, 0);
  return held ? child : -1;
}

// Runs `save` in a child process that stops for good when it flushes the
// file it writes, and answers the child's id once it has stopped there
// (with the temporary file made and filled, not yet renamed); -1 when the
// child never got there. The caller ends and waits for the child.
inline pid_t startSaveHeldInFlush(const std::function<void()>& save) {
  return startChildUntilReady([&](int ready) {
    platform::FileSystemCalls calls = platform::systemFileCalls();
    calls.fsync = [&](int) {
      [[maybe_unused]] const ssize_t told = ::write(ready, "x", 1);
      for (;;) ::pause();
      return 0;
    };
    platform::setFileSystemCalls(calls);
    save();
  });
}

}  // namespace test_support
