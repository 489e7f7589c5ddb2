// The headless-host program as a user starts it: it says where it listens
// before anything else, and a programming tool connecting there is answered;
// it simulates the default controller for what the command line leaves
// out, and says in words what is wrong with a command line or a port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "link_frames.h"
#include "scoped_registry.h"
#include "test_peer.h"

extern char** environ;

namespace link_test::host_program_test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPatience{10000};

int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Whether the program may get the raised priorities that this process may
// grant, or runs as a user without that privilege does.
enum class Priority { AsGranted, Refused };

// The program started with `arguments`, its standard output (and with
// `with_errors` its standard error too) on a pipe and the rest of its
// environment from this process. Killed at the end if it still runs.
class HostProgram {
 public:
  explicit HostProgram(const std::vector<std::string>& arguments, bool with_errors = false,
                       Priority priority = Priority::AsGranted) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
      return;
    }
    out_fd_ = pipe_fds[0];
    std::vector<std::string> words{RV_HEADLESS_HOST_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_ = priority == Priority::AsGranted ? spawn(argv, pipe_fds[1], with_errors)
                                           : spawnUnprivileged(argv, pipe_fds[1], with_errors);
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
  pid_t pid() const { return pid_; }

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
        std::string line = output_.substr(0, end);
        (isPriorityNote(line) ? priority_notes_ : lines).push_back(std::move(line));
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

  // The lines that said a priority was refused, which readAll() keeps
  // apart: whether they come depends on who runs the tests.
  const std::vector<std::string>& priorityNotes() const { return priority_notes_; }

 private:
  static pid_t spawn(const std::vector<char*>& argv, int out_fd, bool with_errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    if (with_errors) {
      posix_spawn_file_actions_adddup2(&actions, out_fd, STDERR_FILENO);
    }
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Without CAP_SYS_NICE (a root child keeps it only in its bounding set)
  // and with no real-time priority or lower nice value to take.
  static pid_t spawnUnprivileged(const std::vector<char*>& argv, int out_fd, bool with_errors) {
    const pid_t pid = ::fork();
    if (pid != 0) {
      return pid;
    }
    ::dup2(out_fd, STDOUT_FILENO);
    if (with_errors) {
      ::dup2(out_fd, STDERR_FILENO);
    }
    ::prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_RTPRIO, &none);
    ::setrlimit(RLIMIT_NICE, &none);
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
  }

  static bool isPriorityNote(const std::string& line) {
    return line.rfind("priority refused: ", 0) == 0;
  }

  static void closeFd(int fd) {
    if (fd >= 0) {
      ::close(fd);
    }
  }

  pid_t pid_ = -1;
  int pid_fd_ = -1;
  int out_fd_ = -1;
  std::string output_;
  std::vector<std::string> priority_notes_;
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

// A user without the privilege gets one line, right after what is
// simulated, that says what each thread runs at instead of what it asked
// for and where to read how to grant it; the simulation goes on as it
// would with the priorities.
TEST(HostProgramTest, SaysOnceWhenThePriorityIsRefusedAndSimulatesTheSame) {
  ScopedRegistry registry;
  registry.setPort(0);
  HostProgram program({"--seconds", "3"}, true, Priority::Refused);
  ASSERT_TRUE(program.started());
  const std::optional<std::vector<std::string>> lines = program.readAll(kPatience);
  ASSERT_TRUE(lines.has_value());
  ASSERT_GE(lines->size(), 3u);
  EXPECT_EQ((*lines)[1], "simulating RV30 2416QXA");
  EXPECT_EQ(program.priorityNotes(),
            std::vector<std::string>{
                "priority refused: the 1 ms clock runs at normal priority instead of real-time "
                "10, the scan cycle and this loop run at normal priority instead of nice -20; "
                "scan times may stretch while the machine is busy (--help says how to grant "
                "it)"});
  EXPECT_TRUE(startsWith((*lines)[2], "state=RUN ")) << (*lines)[2];
  EXPECT_TRUE(startsWith(lines->back(), "state=RUN ")) << lines->back();
  EXPECT_EQ(program.stop(kPatience), 0);
}

// How the scheduler sees each thread of a process, by name ("main" for the
// first thread; unnamed threads share the program's name): the nice value
// and, for a real-time thread, its first-in first-out priority (0 when it
// is not real-time).
struct ThreadStanding {
  int nice = 0;
  int real_time = 0;
};

std::map<std::string, ThreadStanding> threadStandings(pid_t pid) {
  std::map<std::string, ThreadStanding> standings;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name_start = line.find('(');
    const std::size_t name_end = line.rfind(')');
    if (name_start == std::string::npos || name_end == std::string::npos) continue;
    // After the name: state is field 3, nice field 19, rt_priority field 40
    // and policy field 41 (proc(5)).
    std::istringstream fields(line.substr(name_end + 2));
    std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
    if (values.size() < 39) continue;
    const int policy = std::stoi(values[38]);
    const bool main = task.path().filename() == std::to_string(pid);
    standings[main ? "main" : line.substr(name_start + 1, name_end - name_start - 1)] = {
        std::stoi(values[16]), policy == SCHED_FIFO ? std::stoi(values[37]) : 0};
  }
  return standings;
}

// Where the system grants them, the clock runs real-time and the scan cycle
// and the loop it waits on at the lowest nice value.
TEST(HostProgramTest, GrantedPrioritiesReachTheThreadsOfTheScan) {
  ScopedRegistry registry;
  registry.setPort(0);
  HostProgram program({"--seconds", "5"}, true);
  ASSERT_TRUE(program.started());
  std::optional<std::string> line;
  do {
    line = program.readLine(kPatience);
    ASSERT_TRUE(line.has_value());
  } while (!startsWith(*line, "simulating "));
  line = program.readLine(kPatience);
  ASSERT_TRUE(line.has_value());
  if (startsWith(*line, "priority refused: ")) {
    GTEST_SKIP() << "this user may not raise priorities: " << *line;
  }
  const std::map<std::string, ThreadStanding> standings = threadStandings(program.pid());
  ASSERT_TRUE(standings.count("main") && standings.count("rv-worker") &&
              standings.count("rv-clock"));
  EXPECT_EQ(standings.at("main").nice, -20);
  EXPECT_EQ(standings.at("main").real_time, 0);
  EXPECT_EQ(standings.at("rv-worker").nice, -20);
  EXPECT_EQ(standings.at("rv-worker").real_time, 0);
  EXPECT_EQ(standings.at("rv-clock").real_time, 10);
  EXPECT_EQ(program.stop(kPatience), 0);
}

TEST(HostProgramTest, HelpSaysHowToGrantThePriorities) {
  HostProgram program({"--help"});
  ASSERT_TRUE(program.started());
  const std::optional<std::vector<std::string>> lines = program.readAll(kPatience);
  ASSERT_TRUE(lines.has_value());
  std::string help;
  for (const std::string& line : *lines) help += line + "\n";
  EXPECT_NE(help.find("as root or with CAP_SYS_NICE"), std::string::npos) << help;
  EXPECT_NE(help.find("  USER  -  rtprio  10\n  USER  -  nice    -20\n"), std::string::npos)
      << help;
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

// Another program holding the settings file's lock and never letting go
// does not stop the program: the one write it makes at start (the absent
// port) fails after a bounded wait, one line on standard error says so,
// naming the file, and it simulates on.
TEST(HostProgramTest, SaysInOneLineThatTheSettingsAreLockedAndSimulatesOn) {
  ScopedRegistry registry;
  registry.setAddress("no address");  // listens nowhere; the port stays absent
  const std::string path = registry.registry().path();
  const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const auto start = Clock::now();
  HostProgram program({"--seconds", "1"}, true);
  ASSERT_TRUE(program.started());

  const std::optional<std::vector<std::string>> lines = program.readAll(kPatience);
  const auto took = Clock::now() - start;
  ::close(held);
  ASSERT_TRUE(lines.has_value());
  ASSERT_GE(lines->size(), 3u);
  const std::string& first = lines->front();
  EXPECT_TRUE(startsWith(first, "settings file \"" + path +
                                    "\" is not written: another program "
                                    "holds its lock"))
      << first;
  EXPECT_TRUE(startsWith((*lines)[1], "not listening: address \"no address\"")) << (*lines)[1];
  EXPECT_EQ((*lines)[2], "simulating RV30 2416QXA");
  EXPECT_LT(took, platform::Registry::kLockWait + std::chrono::seconds(1) + kPatience / 2);
  EXPECT_EQ(registry.readText().find("SocketPort"), std::string::npos);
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
}  // namespace link_test::host_program_test
