// The headless-host program as a user starts it: it says where it listens
// before anything else, and a programming tool connecting there is answered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link_frames.h"
#include "scoped_registry.h"
#include "test_peer.h"

extern char** environ;

namespace link_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPatience{10000};

int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The program started with `arguments`, its standard output on a pipe and
// the rest of its environment from this process. Killed at the end if it
// still runs.
class HostProgram {
 public:
  explicit HostProgram(const std::vector<std::string>& arguments) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      return;
    }
    out_fd_ = pipe_fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    std::vector<std::string> words{RV_HEADLESS_HOST_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    pid_fd_ = pid_ > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)) : -1;
  }

  ~HostProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    closeFd(pid_fd_);
    closeFd(out_fd_);
  }

  HostProgram(const HostProgram&) = delete;
  HostProgram& operator=(const HostProgram&) = delete;

  bool started() const { return pid_ > 0 && pid_fd_ >= 0; }

  // The next line of output without its newline; nullopt when none comes
  // in time.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const std::size_t end = output_.find('\n');
      if (end != std::string::npos) {
        std::string line = output_.substr(0, end);
        output_.erase(0, end + 1);
        return line;
      }
      pollfd readable{out_fd_, POLLIN, 0};
      char bytes[256];
      if (::poll(&readable, 1, millisecondsLeft(deadline)) <= 0) {
        return std::nullopt;
      }
      const ssize_t got = ::read(out_fd_, bytes, sizeof bytes);
      if (got <= 0) {
        return std::nullopt;
      }
      output_.append(bytes, static_cast<std::size_t>(got));
    }
  }

  // Asks the program to end as Ctrl-C does and returns its exit status, or
  // nullopt when it has not ended normally in time.
  std::optional<int> stop(std::chrono::milliseconds timeout) {
    ::kill(pid_, SIGTERM);
    pollfd ended{pid_fd_, POLLIN, 0};
    if (::poll(&ended, 1, static_cast<int>(timeout.count())) <= 0) {
      return std::nullopt;
    }
    int status = 0;
    const pid_t reaped = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (reaped <= 0 || !WIFEXITED(status)) {
      return std::nullopt;
    }
    return WEXITSTATUS(status);
  }

 private:
  static void closeFd(int fd) {
    if (fd >= 0) {
      ::close(fd);
    }
  }

  pid_t pid_ = -1;
  int pid_fd_ = -1;
  int out_fd_ = -1;
  std::string output_;
};

TEST(HostProgramTest, PrintsWhereItListensFirstAndAnswersThere) {
  ScopedRegistry registry;
  registry.setPort(0);
  HostProgram program({"--series", "RV30", "--module", "2416QXA", "--run", "--seconds", "3"});
  ASSERT_TRUE(program.started());

  const std::optional<std::string> first = program.readLine(kPatience);
  ASSERT_TRUE(first.has_value());
  const std::string expected_start = "listening on 127.0.0.1:";
  ASSERT_EQ(first->rfind(expected_start, 0), 0u) << *first;
  const std::string port = first->substr(expected_start.size());
  ASSERT_TRUE(!port.empty() && port.find_first_not_of("0123456789") == std::string::npos) << *first;

  TestPeer peer(static_cast<std::uint16_t>(std::stoul(port)));
  ASSERT_TRUE(peer.connected());
  peer.send(prefixed(wire(kSingleRequest, kRestartSeq)));
  EXPECT_EQ(peer.receive(kLinkCodeBytes, kPatience), wire(kAck, kRestartSeq));

  EXPECT_EQ(program.stop(kPatience), 0);
}

}  // namespace
}  // namespace link_test
