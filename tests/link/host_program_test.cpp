// The headless-host program as a user starts it: it says where it listens
// before anything else, and a programming tool connecting there is answered;
// it simulates the default controller for what the command line leaves
// out, and says in words what is wrong with a command line or a port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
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

// The program started with `arguments`, its standard output (and with
// `with_errors` its standard error too) on a pipe and the rest of its
// environment from this process. Killed at the end if it still runs.
class HostProgram {
 public:
  explicit HostProgram(const std::vector<std::string>& arguments, bool with_errors = false) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      return;
    }
    out_fd_ = pipe_fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    if (with_errors) {
      posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    }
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

  // Every line until the program closes its output; nullopt when it does
  // not in time.
  std::optional<std::vector<std::string>> readAll(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::vector<std::string> lines;
    for (;;) {
      const std::size_t end = output_.find('\n');
      if (end != std::string::npos) {
        lines.push_back(output_.substr(0, end));
        output_.erase(0, end + 1);
        continue;
      }
      pollfd readable{out_fd_, POLLIN, 0};
      char bytes[256];
      if (::poll(&readable, 1, millisecondsLeft(deadline)) <= 0) {
        return std::nullopt;
      }
      const ssize_t got = ::read(out_fd_, bytes, sizeof bytes);
      if (got < 0) {
        return std::nullopt;
      }
      if (got == 0) {
        if (!output_.empty()) lines.push_back(output_);
        return lines;
      }
      output_.append(bytes, static_cast<std::size_t>(got));
    }
  }

  // Asks the program to end as Ctrl-C does (an ended one is only reaped)
  // and returns its exit status, or nullopt when it has not ended normally
  // in time.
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

// A listening socket on a free loopback port, as another simulator would
// hold it.
class PortHolder {
 public:
  PortHolder() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, 1) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~PortHolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

bool startsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// A port another program holds: one line says which address and port, why
// in words, and which setting in which file changes it; the simulation
// goes on without the link.
TEST(HostProgramTest, SaysWhichPortIsTakenAndSimulatesOn) {
  ScopedRegistry registry;
  PortHolder other;
  ASSERT_NE(other.port(), 0);
  registry.setPort(other.port());
  HostProgram program({"--seconds", "3"}, true);
  ASSERT_TRUE(program.started());

  const std::optional<std::vector<std::string>> lines = program.readAll(kPatience);
  ASSERT_TRUE(lines.has_value());
  ASSERT_GE(lines->size(), 3u);
  const std::string& first = lines->front();
  EXPECT_TRUE(startsWith(first, "not listening: address \"127.0.0.1\" port " +
                                    std::to_string(other.port()) +
                                    " could not be opened (Address already in use)"))
      << first;
  EXPECT_NE(first.find("\"SocketPort\""), std::string::npos) << first;
  EXPECT_NE(first.find(registry.registry().path()), std::string::npos) << first;
  EXPECT_EQ((*lines)[1], "simulating RV30 2416QXA");
  EXPECT_TRUE(startsWith((*lines)[2], "state=RUN ")) << (*lines)[2];
  EXPECT_EQ(program.stop(kPatience), 0);
}

// An address from the settings file is shown quoted and cut, so that it
// can neither break the line nor flood it, and a host name is refused in
// words.
TEST(HostProgramTest, SaysAnAddressThatIsNoNumberQuotedAndCut) {
  ScopedRegistry registry;
  registry.setPort(0);
  const std::string address = "localhost\nforged line " + std::string(100000, 'x');
  registry.setAddress(address);
  HostProgram program({"--seconds", "1"}, true);
  ASSERT_TRUE(program.started());

  const std::optional<std::vector<std::string>> lines = program.readAll(kPatience);
  ASSERT_TRUE(lines.has_value());
  ASSERT_GE(lines->size(), 2u);
  const std::string& first = lines->front();
  EXPECT_TRUE(startsWith(first, "not listening: address \"localhost\\nforged line xxx")) << first;
  EXPECT_NE(first.find("\"... (" + std::to_string(address.size()) +
                       " bytes) port 0 could not be opened (only numeric addresses"),
            std::string::npos)
      << first;
  EXPECT_LT(first.size(), 400u);
  EXPECT_EQ((*lines)[1], "simulating RV30 2416QXA");
}

// What the command line leaves out is the default: RV30, 2416QXA, RUN; a
// series alone brings its first main module; --stop keeps it in STOP.
struct DefaultsCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* simulating;
  const char* state;
};

class HostProgramDefaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(HostProgramDefaults, FillsInWhatIsNotNamed) {
  ScopedRegistry registry;
  registry.setPort(0);
  std::vector<std::string> arguments = GetParam().arguments;
  arguments.insert(arguments.end(), {"--seconds", "3"});
  HostProgram program(arguments, true);
  ASSERT_TRUE(program.started());
  const std::optional<std::vector<std::string>> lines = program.readAll(kPatience);
  ASSERT_TRUE(lines.has_value());
  ASSERT_GE(lines->size(), 3u);
  EXPECT_TRUE(startsWith((*lines)[0], "listening on 127.0.0.1:")) << (*lines)[0];
  EXPECT_EQ((*lines)[1], GetParam().simulating);
  EXPECT_TRUE(startsWith((*lines)[2], std::string("state=") + GetParam().state + " "))
      << (*lines)[2];
  EXPECT_EQ(program.stop(kPatience), 0);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostProgramDefaults,
    ::testing::Values(
        DefaultsCase{"Nothing", {}, "simulating RV30 2416QXA", "RUN"},
        DefaultsCase{"SeriesAlone", {"--series", "RV50"}, "simulating RV50 2012QXA", "RUN"},
        DefaultsCase{"ModuleAlone", {"--module", "1410QXB"}, "simulating RV30 1410QXB", "RUN"},
        DefaultsCase{"Stop", {"--stop"}, "simulating RV30 2416QXA", "STOP"}),
    [](const auto& info) { return std::string(info.param.name); });

// --help prints the usage and ends with 0; a name the definitions do not
// know ends with 2 and lists the valid ones.
struct AnswerCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* first_line;
  int status;
};

class HostProgramAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HostProgramAnswers, EndsAtOnceWithTheAnswer) {
  HostProgram program(GetParam().arguments, true);
  ASSERT_TRUE(program.started());
  const std::optional<std::vector<std::string>> lines = program.readAll(kPatience);
  ASSERT_TRUE(lines.has_value());
  ASSERT_FALSE(lines->empty());
  EXPECT_EQ(lines->front(), GetParam().first_line);
  EXPECT_EQ(program.stop(kPatience), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, HostProgramAnswers,
    ::testing::Values(
        AnswerCase{"Help",
                   {"--help"},
                   "usage: headless-host [--series SERIES] [--module MODULE] [--run | --stop] "
                   "[--seconds N]",
                   0},
        AnswerCase{"UnknownSeries",
                   {"--series", "RV99"},
                   "headless-host: unknown series 'RV99'; the series are: RV50, RV30, RV30W",
                   2},
        AnswerCase{"UnknownModule",
                   {"--series", "RV50", "--module", "2416QXA"},
                   "headless-host: RV50 has no main module '2416QXA'; its main modules are: "
                   "2012QXA, 2012QXB, 3232QXA, 3232QXB, 4040QXA, 4040QXB",
                   2},
        AnswerCase{"UnknownArgument",
                   {"--series=RV30"},
                   "headless-host: unknown argument '--series=RV30'",
                   2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace link_test
