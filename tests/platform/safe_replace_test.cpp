/*
 * Tests that replaceFile clears away a temporary file left by a killed process. A forked child
 * saves with an fsync hook that reports over a pipe and then blocks, so the parent can kill it
 * while its temporary file exists. The parent then saves the same file again. Only the dead
 * child's temporary file, named after the target and the child's pid, may disappear. One carrying
 * pid 1 and one belonging to another file must stay.
 */
#include "platform/safe_replace.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh folder per test, removed afterwards.
class SafeReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer that
    // afterwards holds the new folder's path.
    std::string pattern = (fs::temp_directory_path() / "rv-replace-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string file(const std::string& name = "project.smp") const {
    return (folder_ / name).string();
  }

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      result.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets ElementsAre compare names in a fixed order.
    std::sort(result.begin(), result.end());
    return result;
  }

  fs::path folder_;
};

// A process killed outright leaves its temporary file; the next save of
// the same file removes it. One whose writer still runs stays.
TEST_F(SafeReplaceTest, ATemporaryFileOfAProcessThatIsGoneGoesAtTheNextSave) {
  std::ofstream(file()) << "old";
  std::ofstream(file("project.smp.tmp-1-0")) << "init still runs";
  std::ofstream(file("other.smp.tmp-99999999-0")) << "another file's";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileSystemCalls calls = systemFileCalls();
    // Writing to the pipe tells the parent the child has reached fsync; pause then holds it there
    // until SIGKILL, so the return is never reached.
    calls.fsync = [&](int) {
      [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
      for (;;) ::pause();
      return 0;
    };
    setFileSystemCalls(calls);
    replaceFile(file(), "new");
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  // Blocking on this read keeps the kill from arriving before the child's temporary file has been
  // made.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  // Reaping the child ensures its pid no longer belongs to a running process when the next save
  // checks it.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_THAT(names(), testing::Contains(
                           testing::StartsWith("project.smp.tmp-" + std::to_string(child) + "-")));

  EXPECT_EQ(replaceFile(file(), "newer").error, 0);
  EXPECT_EQ(readText(file()), "newer");
  EXPECT_THAT(names(),
              ElementsAre("other.smp.tmp-99999999-0", "project.smp", "project.smp.tmp-1-0"));
}

}  // namespace
}  // namespace platform
