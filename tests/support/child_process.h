#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace test_support {

// Runs `work` in a child process, so that what it does to the process
// (its peak memory, a limit on its memory) is its own, and answers the text
// it returned; empty when the child did not end normally.
template <typename Work>
std::string inChildProcess(Work work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    // Nothing may leave the child but its text: an exception would go on
    // to run the rest of the tests in it.
    ::close(fds[0]);
    try {
      const std::string text = work();
      const bool written = ::write(fds[1], text.data(), text.size()) == ssize_t(text.size());
      ::_exit(written ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  ::close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(fds[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {};
  }
  return text;
}

}  // namespace test_support
