// The memory the headless-host program takes to open a project whose
// extension slot holds a long name that is no module: no more than the
// file's size and a little, and where even that is not there, the load's
// out-of-memory failure (61454 with why, exit 1), never an abort.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless_host.h"
#include "host_project.h"
#include "message_service.h"
#include "platform/poll_event_loop.h"
#include "project/project_file.h"
#include "qt_free_test_support.h"

namespace open_memory_test {
namespace {

using qt_free_test::ScratchFolder;
using testing::HasSubstr;

// One run of the program: how it ended, what it wrote, its peak memory.
struct LimitedRun {
  bool exited = false;  // else ended by a signal
  int status = -1;      // exit status, or the signal
  std::string out;
  std::string err;
  long peak_bytes = 0;  // resident
};

std::string textOf(const std::string& path) {
  const std::vector<std::uint8_t> bytes = qt_free_test::readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs `headless-host --open PATH --seconds 0` with at most `address_space`
// bytes of address space (0: the limit it has).
LimitedRun runLimited(const ScratchFolder& folder, const std::string& path, rlim_t address_space) {
  const std::string out = folder.file("out"), err = folder.file("err");
  const std::string settings = folder.file("registry.ini");
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("RV_REGISTRY", settings.c_str(), 1);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
    if (address_space != 0) {
      const rlimit limit{address_space, address_space};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    ::execl(RV_HEADLESS_HOST_PROGRAM, RV_HEADLESS_HOST_PROGRAM, "--open", path.c_str(), "--seconds",
            "0", nullptr);
    ::_exit(127);
  }
  LimitedRun run;
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
  run.exited = WIFEXITED(status);
  run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  run.out = textOf(out);
  run.err = textOf(err);
  run.peak_bytes = usage.ru_maxrss * 1024L;
  return run;
}

class OpenMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
#ifdef RV_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitizer reserves address space and memory of its own: neither a limit "
                    "nor a peak holds";
#endif
  }

  // An RV50 2012QXA project whose second slot holds `name_bytes` bytes that
  // name no module; its size.
  long writeProject(const std::string& path, std::size_t name_bytes) {
    qt_free_test::QueryPtr query = qt_free_test::shippedQuery();
    platform::PollEventLoop loop;
    HeadlessHost maker(loop, *query);
    EXPECT_TRUE(maker.open("RV50", "2012QXA"));
    maker.close();
    project_file::ProjectData project;
    project.series = "RV50";
    project.model = "2012QXA";
    project.extensions = {"0808QXA", std::string(name_bytes, 'Q')};
    takeProgramImage(maker, project);
    EXPECT_EQ(project_file::write(path, project), 0);
    struct stat status {};
    ::stat(path.c_str(), &status);
    return static_cast<long>(status.st_size);
  }

  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  ScratchFolder folder_;
};

TEST_F(OpenMemoryTest, ANameThatIsNoModuleCostsNoMemoryBeyondTheFile) {
  const std::string path = folder_.file("long.smp");
  const long file_bytes = writeProject(path, std::size_t{64} << 20);
  const std::string missing = "载入模块图失败\nheadless-host: extension slot 2 holds \"";

  const LimitedRun free = runLimited(folder_, path, 0);
  ASSERT_TRUE(free.exited) << "signal " << free.status << "\n" << free.err;
  EXPECT_EQ(free.status, 0) << free.err;
  EXPECT_THAT(free.err, HasSubstr(missing));
  EXPECT_LE(free.peak_bytes, file_bytes * 3 / 2);
  std::printf("a %ld-byte project peaks at %ld bytes\n", file_bytes, free.peak_bytes);

  // Room for the file's name once, and the program.
  const LimitedRun limited = runLimited(folder_, path, 150'000'000);
  ASSERT_TRUE(limited.exited) << "signal " << limited.status << "\n" << limited.err;
  EXPECT_EQ(limited.status, 0) << limited.err;
  EXPECT_THAT(limited.err, HasSubstr(missing));
  EXPECT_THAT(limited.out, HasSubstr("simulating RV50 2012QXA with 0808QXA\n"));
}

// Below the least address space the program runs in, memory runs out while
// the file is read or, just below it, while the simulation starts on the
// project read: either way the open fails as a file too large for memory
// does.
TEST_F(OpenMemoryTest, MemoryThatRunsOutAnywhereInTheOpenFailsItCleanly) {
  const std::string path = folder_.file("long.smp");
  const long file_bytes = writeProject(path, std::size_t{16} << 20);
  const auto runs = [&](rlim_t limit) {
    const LimitedRun run = runLimited(folder_, path, limit);
    return run.exited && run.status == 0;
  };
  // The least limit it runs in, to 64 KiB.
  constexpr rlim_t kStep = 64 << 10;
  rlim_t low = static_cast<rlim_t>(file_bytes);
  rlim_t high = low + (rlim_t{64} << 20);
  ASSERT_FALSE(runs(low));
  ASSERT_TRUE(runs(high));
  while (high - low > kStep) {
    const rlim_t middle = low + (high - low) / 2;
    (runs(middle) ? high : low) = middle;
  }

  const std::string no_memory = "打开文件：" + path + "失败\n内存不足，无法读入这个文件\n";
  bool ran_out_after_reading = false;
  for (rlim_t limit = high - (rlim_t{1} << 20); limit < high; limit += kStep) {
    SCOPED_TRACE(limit);
    const LimitedRun run = runLimited(folder_, path, limit);
    ASSERT_TRUE(run.exited) << "signal " << run.status << "\n" << run.err;
    if (run.status == 0) continue;  // one run of many may find a little more room
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(no_memory));
    // The modules were taken from the project read before memory ran out.
    ran_out_after_reading |= run.err.starts_with("载入模块图失败\n");
  }
  EXPECT_TRUE(ran_out_after_reading) << "no limit let the file be read and not the start";
}

}  // namespace
}  // namespace open_memory_test
