// A saved project served by the headless host, in process and as the
// headless-host program: the file brings back every block, and a save at
// exit holds the retained elements that the ended engine wrote, also where
// only the file itself can be written. Special files are refused at once,
// and a stop signal ends the program wherever it waits.
#include "host_project.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "message_service.h"
#include "platform/poll_event_loop.h"
#include "project/project_file.h"
#include "qt_free_test_support.h"
#include "tarvex/special_elements.h"
#include "texts/string_table.h"

namespace {

using project_file::ProjectData;
using qt_free_test::ScratchFolder;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr unsigned kRetained = 6;  // the retained-element area, last of the blocks

class HostProjectTest : public testing::Test {
 protected:
  qt_free_test::QueryPtr query_ = qt_free_test::shippedQuery();
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  ScratchFolder folder_;
  platform::PollEventLoop loop_;

  // A new RV30 2416QXA project run once, with retentive D3000 and M800 set
  // and not retentive D2999, saved at `path` after the engine ended.
  ProjectData saveRunProject(const std::string& path) {
    HeadlessHost host(loop_, *query_);
    EXPECT_TRUE(host.open("RV30", "2416QXA"));
    host.requestRun();
    EXPECT_TRUE(host.runCycles(3));
    EXPECT_TRUE(host.atNextInput([&] {
      host.engine()->elems().Set_D(3000, 1234);
      host.engine()->elems().Set_D(2999, 7);
      host.engine()->elems().Set_M(800, 1);
    }));
    EXPECT_TRUE(host.runCycles(1));
    host.close();
    ProjectData project;
    project.series = "RV30";
    project.model = "2416QXA";
    project.extensions = {"0808QXA", ""};
    project.codes = {0x40BB8, 0x10000};
    takeProgramImage(host, project);
    EXPECT_TRUE(project_file::save(path, project));
    return project;
  }

  // A new project of `series` and `module` with `extensions`, saved at `path`.
  ProjectData saveNewProject(const std::string& path, const std::string& series,
                             const std::string& module, std::vector<std::string> extensions) {
    HeadlessHost host(loop_, *query_);
    EXPECT_TRUE(host.open(series, module));
    host.close();
    ProjectData project;
    project.series = series;
    project.model = module;
    project.extensions = std::move(extensions);
    takeProgramImage(host, project);
    EXPECT_TRUE(project_file::save(path, project));
    return project;
  }
};

TEST_F(HostProjectTest, SavedProjectComesBackWithItsRetainedElements) {
  const std::string path = folder_.file("run.smp");
  const ProjectData saved = saveRunProject(path);
  ProjectData loaded;
  ASSERT_TRUE(project_file::load(path, query_.get(), loaded));
  EXPECT_EQ(loaded, saved);

  HeadlessHost host(loop_, *query_);
  ASSERT_TRUE(openSavedProject(host, loaded));
  ASSERT_TRUE(host.runCycles(2));
  host.requestRun();
  ASSERT_TRUE(host.runCycles(2));
  CExecUCode& engine = *host.engine();
  EXPECT_EQ(engine.elems().Get_D(3000), 1234);
  EXPECT_EQ(engine.elems().Get_M(800), 1);
  EXPECT_EQ(engine.elems().Get_D(2999), 0);
  EXPECT_EQ(engine.env().err_flags, (std::array<std::uint8_t, 4>{}));  // every block verified
  // Between scans the image is the file's, block for block.
  ProjectData now = loaded;
  ASSERT_TRUE(host.atNextInput([&] { takeProgramImage(host, now); }));
  for (unsigned i = 0; i < kRetained; ++i) EXPECT_TRUE(now.blocks[i] == loaded.blocks[i]) << i;
  host.close();
  EXPECT_THAT(messages_.ids(), IsEmpty());
}

// A shell command's exit status, standard output and standard error.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string textOf(const std::string& path) {
  const std::vector<std::uint8_t> bytes = qt_free_test::readBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

ProgramRun runShell(const ScratchFolder& folder, const std::string& command) {
  const std::string out = folder.file("stdout"), err = folder.file("stderr");
  const int status = std::system(("(" + command + ") >" + out + " 2>" + err).c_str());
  ProgramRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = textOf(out);
  run.err = textOf(err);
  return run;
}

// The program with its arguments, after `prefix` (a wrapper such as setpriv).
ProgramRun runHeadlessHost(const ScratchFolder& folder, const std::string& arguments,
                           const std::string& prefix = "") {
  return runShell(folder, prefix + RV_HEADLESS_HOST_PROGRAM + " " + arguments);
}

// What runs a program so that it may not write `folder` (read-only by its
// permission bits): nothing for a user without the right to override them;
// for root, setpriv without that right. nullopt where this cannot be had.
std::optional<std::string> withoutOverride(const std::string& folder) {
  if (::geteuid() != 0) {
    return ::access(folder.c_str(), W_OK) != 0 ? std::optional<std::string>("") : std::nullopt;
  }
  const std::string prefix =
      "setpriv --bounding-set -dac_override,-dac_read_search "
      "--inh-caps=-dac_override,-dac_read_search ";
  const int probe = std::system((prefix + "test -w " + folder + " 2>/dev/null").c_str());
  if (!WIFEXITED(probe) || WEXITSTATUS(probe) != 1) return std::nullopt;
  return prefix;
}

// A project's rack as the desktop program builds it: the extension modules'
// I/O size in SD11, and the first extension module's first input and output
// at the image places after the main module's points, rounded up to whole
// bytes of eight.
struct RackCase {
  std::string series;
  std::string module;
  std::vector<std::string> extensions;
  std::uint16_t extension_io_size;
  unsigned first_extension_x;
  unsigned first_extension_y;
  std::string start_line;
  // Message 61449 once for each module the series lacks.
  std::vector<unsigned> messages = {};
};

class HostProjectRackTest : public HostProjectTest, public testing::WithParamInterface<RackCase> {};

TEST_P(HostProjectRackTest, ExtensionModulesTakePartInTheScan) {
  const RackCase& c = GetParam();
  const std::string path = folder_.file("rack.smp");
  saveNewProject(path, c.series, c.module, c.extensions);
  ProjectData loaded;
  ASSERT_TRUE(project_file::load(path, query_.get(), loaded));

  HeadlessHost host(loop_, *query_);
  ASSERT_TRUE(openSavedProject(host, loaded)) << host.error();
  host.requestRun();
  ASSERT_TRUE(host.runCycles(3));
  ExtendModuleState& first = *host.extensionModules().at(0);
  ASSERT_EQ(first.name, c.extensions[0]);
  ASSERT_TRUE(host.atNextInput([&] {
    first.inputs.at(0) = 1;
    host.engine()->elems().Set_Y(c.first_extension_y, 1);
  }));
  ASSERT_TRUE(host.runCycles(2));
  CExecUCode& engine = *host.engine();
  EXPECT_EQ(engine.env().state(), EngineState::Run);
  EXPECT_EQ(engine.elems().Get_SD(special_elements::SD_EXT_IO), c.extension_io_size);
  EXPECT_EQ(engine.elems().Get_X(c.first_extension_x), 1);
  EXPECT_EQ(engine.elems().Get_X(c.first_extension_x - 1), 0);
  EXPECT_NE(first.outputs.at(0), 0);
  host.close();
  EXPECT_EQ(messages_.ids(), c.messages);

  const ProgramRun run = runHeadlessHost(folder_, "--open " + path + " --seconds 0");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(c.start_line + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Projects, HostProjectRackTest,
    testing::Values(RackCase{"RV30",
                             "1410QXA",
                             {"0808QXA", ""},
                             8 * 256 + 8,
                             16,
                             16,
                             "simulating RV30 1410QXA with 0808QXA"},
                    RackCase{"RV50",
                             "2012QXA",
                             {"0808QXA", "0016QXA", "0808QXB"},
                             16 * 256 + 32,
                             24,
                             16,
                             "simulating RV50 2012QXA with 0808QXA, 0016QXA, 0808QXB"},
                    // A module the series lacks takes no points: the next
                    // one follows the one before it.
                    RackCase{"RV50",
                             "2012QXA",
                             {"0808QXA", "NOSUCH9", "0808QXB"},
                             16 * 256 + 16,
                             24,
                             16,
                             "simulating RV50 2012QXA with 0808QXA, 0808QXB",
                             {strings::kPictureLoadFailed}}));

// A module the series lacks is run without, as the desktop program runs
// it: message 61449 where the desktop cannot picture it, which module, and
// a save that keeps its name.
TEST_F(HostProjectTest, HeadlessHostRunsAProjectWithoutTheModulesItsSeriesLacks) {
  const std::string path = folder_.file("unknown.smp");
  ProjectData project = saveNewProject(path, "RV30", "2416QXA", {"0808QXA"});
  // In the second slot: a main module's name, a name no series knows, and
  // names that would break or flood the line, which are quoted and cut;
  // last a main module the series lacks.
  struct Case {
    std::string model;
    std::string name;
    std::string missing;
    std::string start_line;
  };
  const std::string lacked =
      ", which is no extension module of RV30; the simulation runs without it";
  const std::string plain = "simulating RV30 2416QXA with 0808QXA\n";
  const Case cases[] = {
      {"2416QXA", "2416QXA", "extension slot 2 holds \"2416QXA\"" + lacked, plain},
      {"2416QXA", "9999ZZ", "extension slot 2 holds \"9999ZZ\"" + lacked, plain},
      {"2416QXA", "08\x1b[2J\nQXA", "extension slot 2 holds \"08\\x1b[2J\\nQXA\"" + lacked, plain},
      {"2416QXA", std::string(300, 'Q'),
       "extension slot 2 holds \"" + std::string(64, 'Q') + "\"... (300 bytes)" + lacked, plain},
      {"0808QXA", "",
       "main module \"0808QXA\" is no main module of RV30; the simulation runs without its points",
       "simulating RV30 \"0808QXA\" with 0808QXA\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    project.model = c.model;
    project.extensions = {"0808QXA", c.name};
    ASSERT_EQ(project_file::write(path, project), 0);
    ProjectData expected;
    ASSERT_TRUE(project_file::load(path, query_.get(), expected));
    const ProgramRun run = runHeadlessHost(folder_, "--open " + path + " --save --seconds 0");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("载入模块图失败\nheadless-host: " + c.missing + "\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("\x1b")));
    EXPECT_THAT(run.out, HasSubstr(c.start_line));
    EXPECT_THAT(run.out, HasSubstr("saved " + path));
    ProjectData saved;
    ASSERT_TRUE(project_file::load(path, query_.get(), saved));
    EXPECT_EQ(saved.model, c.model);
    EXPECT_EQ(saved.extensions, expected.extensions);
  }
}

TEST_F(HostProjectTest, HeadlessHostProgramServesAndSavesAProject) {
  const std::string path = folder_.file("served.smp");
  const ProjectData saved = saveRunProject(path);

  const ProgramRun run = runHeadlessHost(folder_, "--open " + path + " --save --run --seconds 1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("simulating RV30 2416QXA"));
  EXPECT_THAT(run.out, HasSubstr("saved " + path));
  ProjectData again;
  ASSERT_TRUE(project_file::load(path, query_.get(), again));
  EXPECT_EQ(again.extensions, saved.extensions);
  EXPECT_EQ(again.codes, saved.codes);
  for (unsigned i = 0; i < kRetained; ++i) EXPECT_TRUE(again.blocks[i] == saved.blocks[i]) << i;
  // The retained values went through a whole run and were saved again.
  EXPECT_TRUE(again.blocks[kRetained] == saved.blocks[kRetained]);

  // Without --save the file is left as it was.
  const std::vector<std::uint8_t> before = qt_free_test::readBytes(path);
  EXPECT_EQ(runHeadlessHost(folder_, "--open " + path + " --seconds 0").status, 0);
  EXPECT_TRUE(qt_free_test::readBytes(path) == before);
}

TEST_F(HostProjectTest, HeadlessHostProgramRefusesBadProjectsAndArguments) {
  const std::string bad = folder_.file("bad.smp");
  const std::vector<std::uint8_t> small_magic = {0x0C, 'r', 'v', '_', 's', 'i', 'm',
                                                 'u',  'l', 'a', 't', 'o', 'r'};
  qt_free_test::writeBytes(bad, small_magic);
  ProgramRun run = runHeadlessHost(folder_, "--open " + bad + " --save --seconds 0");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("文件格式错误\n打开文件：" + bad + "失败"));
  EXPECT_EQ(qt_free_test::readBytes(bad), small_magic);

  run = runHeadlessHost(folder_, "--open " + folder_.file("missing.smp") + " --seconds 0");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("打开文件：" + folder_.file("missing.smp") + "失败"));

  EXPECT_EQ(runHeadlessHost(folder_, "--series RV30 --module 2416QXA --save").status, 2);
  EXPECT_EQ(runHeadlessHost(folder_, "--open " + bad + " --series RV30").status, 2);
  EXPECT_EQ(runHeadlessHost(folder_, "--open").status, 2);
}

// A project its owner made read-only is kept, also from a user (root) whom
// its group's or others' permission, or the system, would let write it.
TEST_F(HostProjectTest, HeadlessHostKeepsAProjectItsOwnerMadeReadOnly) {
  const std::string path = folder_.file("kept.smp");
  saveRunProject(path);
  const std::vector<std::uint8_t> before = qt_free_test::readBytes(path);
  for (const mode_t mode : {0464, 0406, 0444}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const ProgramRun run = runHeadlessHost(folder_, "--open " + path + " --save --seconds 0");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(project_file::saveFailedText(path, EACCES)));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(qt_free_test::readBytes(path) == before);
  }
}

TEST_F(HostProjectTest, HeadlessHostSavesInPlaceInAFolderItMayNotWrite) {
  // The same project in a folder the host may write and in one it may not,
  // with a damaged system block that the engine replaces by the model's
  // default: the save must carry what the engine left.
  const std::string open_folder = folder_.file("open");
  const std::string closed_folder = folder_.file("closed");
  ASSERT_EQ(::mkdir(open_folder.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(closed_folder.c_str(), 0755), 0);
  ProjectData project = saveRunProject(open_folder + "/p.smp");
  const std::vector<std::uint8_t> damaged(project.blocks[1].size(), 0x5A);
  project.blocks[1] = damaged;
  const std::string open_path = open_folder + "/p.smp";
  const std::string closed_path = closed_folder + "/p.smp";
  ASSERT_EQ(project_file::write(open_path, project), 0);
  ASSERT_EQ(project_file::write(closed_path, project), 0);
  ASSERT_EQ(::chmod(closed_folder.c_str(), 0555), 0);
  const std::optional<std::string> prefix = withoutOverride(closed_folder);
  if (!prefix) {
    ::chmod(closed_folder.c_str(), 0755);
    GTEST_SKIP() << "no process here is kept from writing a read-only folder (root, and "
                    "setpriv cannot drop the right to override permissions)";
  }
  struct stat before {};
  ASSERT_EQ(::stat(closed_path.c_str(), &before), 0);

  const ProgramRun run =
      runHeadlessHost(folder_, "--open " + closed_path + " --save --seconds 0", *prefix);
  ::chmod(closed_folder.c_str(), 0755);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("saved " + closed_path));
  ASSERT_EQ(runHeadlessHost(folder_, "--open " + open_path + " --save --seconds 0").status, 0);
  // Written in place: the same file, as the writable folder's save left it.
  struct stat after {};
  ASSERT_EQ(::stat(closed_path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(qt_free_test::readBytes(closed_path) == qt_free_test::readBytes(open_path));
  ProjectData saved;
  ASSERT_TRUE(project_file::load(closed_path, query_.get(), saved));
  EXPECT_FALSE(saved.blocks[1] == damaged);
  EXPECT_EQ(std::filesystem::directory_iterator(closed_folder)->path(), closed_path);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(closed_folder), {}), 1);
}

TEST_F(HostProjectTest, HeadlessHostSavesA48795ByteProjectOnA64KiBDisk) {
  // A new RV30 2416QXA project: 48,795 bytes, so a 64 KiB disk holding it
  // has no room for a second copy.
  ProjectData project = saveRunProject(folder_.file("run.smp"));
  project.extensions = {""};
  project.codes.clear();
  const std::string source = folder_.file("source.smp");
  ASSERT_EQ(project_file::write(source, project), 0);
  ASSERT_EQ(qt_free_test::readBytes(source).size(), 48795u);
  const std::string disk = folder_.file("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  const std::string mount = "mount -t tmpfs -o size=64k rv-test " + disk;
  if (std::system(("unshare -m " + mount + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here: that needs root and a mount namespace "
                    "of its own (unshare -m)";
  }

  // The disk lives in a mount namespace of the command's own.
  const std::string on_disk = disk + "/p.smp";
  const std::string result = folder_.file("result.smp");
  const ProgramRun run =
      runShell(folder_, "unshare -m sh -c '" + mount + " && cp " + source + " " + on_disk + " && " +
                            RV_HEADLESS_HOST_PROGRAM + " --open " + on_disk +
                            " --save --seconds 0; s=$?; cp " + on_disk + " " + result + "; ls -A " +
                            disk + " >&2; exit $s'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("saved " + on_disk));
  EXPECT_EQ(run.err, "p.smp\n");  // no temporary file left beside it
  ASSERT_EQ(runHeadlessHost(folder_, "--open " + source + " --save --seconds 0").status, 0);
  EXPECT_TRUE(qt_free_test::readBytes(result) == qt_free_test::readBytes(source));
}

TEST_F(HostProjectTest, HeadlessHostRefusesSpecialFilesAtOnce) {
  const std::string fifo = folder_.file("fifo.smp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, folder_.path(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    // A host that blocked would be ended after 10 s.
    const ProgramRun run =
        runHeadlessHost(folder_, "--open " + path + " --save --seconds 0", "timeout -s KILL 10 ");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("打开文件：" + path + "失败\n这不是一个普通文件"));
    EXPECT_LT(took, std::chrono::seconds(5));
    std::printf("refused %s in %lld ms\n", path.c_str(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  }
}

// Waits up to `limit` for process `pid` to end; its wait status, or
// nullopt (and the process killed) when it did not end.
std::optional<int> waitForEnd(pid_t pid, std::chrono::seconds limit) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

// How many status lines the host has written to `out` so far.
std::size_t statusLines(const std::string& out) {
  const std::string text = textOf(out);
  std::size_t count = 0;
  for (std::size_t at = text.find("state="); at != std::string::npos;
       at = text.find("state=", at + 1)) {
    ++count;
  }
  return count;
}

// Waits until the host has written `count` status lines to `out`; false
// when it ended or took more than 20 s.
bool awaitStatusLines(pid_t host, const std::string& out, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (statusLines(out) < count) {
    if (::waitpid(host, nullptr, WNOHANG) != 0 || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Starts the program serving the project at `path` for ten minutes, saving
// it at its end, with its standard output in `out`; `ignored` is a signal
// it starts with ignored (0: none).
pid_t startServingHost(const ScratchFolder& folder, const std::string& path, const std::string& out,
                       int ignored = 0) {
  const std::string settings = folder.file("registry.ini");
  const pid_t host = ::fork();
  if (host == 0) {
    if (ignored != 0) ::signal(ignored, SIG_IGN);  // kept across exec, as nohup does it
    ::setenv("RV_REGISTRY", settings.c_str(), 1);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::execl(RV_HEADLESS_HOST_PROGRAM, RV_HEADLESS_HOST_PROGRAM, "--open", path.c_str(), "--save",
            "--seconds", "600", nullptr);
    ::_exit(127);
  }
  return host;
}

TEST_F(HostProjectTest, ClosedTerminalSavesAndEndsAsCtrlCDoes) {
  const std::string path = folder_.file("hangup.smp");
  saveRunProject(path);
  const std::string out = folder_.file("hangup.out");
  const pid_t host = startServingHost(folder_, path, out);
  ASSERT_GE(host, 0);
  // The hang-up comes once the host's loop serves the project: its first
  // status line (before that, a signal ends the host at once, unsaved).
  awaitStatusLines(host, out, 1);
  ASSERT_EQ(::kill(host, SIGHUP), 0);
  const std::optional<int> status = waitForEnd(host, std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "SIGHUP did not end the host";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_THAT(textOf(out), HasSubstr("saved " + path));
}

// A host started with a stop signal ignored (nohup, `trap '' HUP`, a
// script's background job for SIGINT) goes on through that signal; the
// others still save and end it.
struct IgnoredSignalCase {
  int ignored;
  int stop;
};

void PrintTo(const IgnoredSignalCase& c, std::ostream* out) {
  *out << "SIG" << sigabbrev_np(c.ignored) << " ignored, ended by SIG" << sigabbrev_np(c.stop);
}

class IgnoredStopSignalTest : public HostProjectTest,
                              public testing::WithParamInterface<IgnoredSignalCase> {};

TEST_P(IgnoredStopSignalTest, AStopSignalIgnoredAtStartStaysIgnored) {
  const IgnoredSignalCase& c = GetParam();
  const std::string path = folder_.file("nohup.smp");
  saveRunProject(path);
  const std::string out = folder_.file("nohup.out");
  const pid_t host = startServingHost(folder_, path, out, c.ignored);
  ASSERT_GE(host, 0);
  // The signal comes once the loop serves the project (its first status
  // line); a host that took it would end within the next second, before
  // it wrote two more.
  ASSERT_TRUE(awaitStatusLines(host, out, 1)) << textOf(out);
  ASSERT_EQ(::kill(host, c.ignored), 0);
  const std::size_t lines = statusLines(out);
  EXPECT_TRUE(awaitStatusLines(host, out, lines + 2))
      << "signal " << c.ignored << " ended the host";

  ASSERT_EQ(::kill(host, c.stop), 0);
  const std::optional<int> status = waitForEnd(host, std::chrono::seconds(20));
  ASSERT_TRUE(status.has_value()) << "signal " << c.stop << " did not end the host";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_THAT(textOf(out), HasSubstr("saved " + path));
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredStopSignalTest,
                         testing::Values(IgnoredSignalCase{SIGHUP, SIGTERM},
                                         IgnoredSignalCase{SIGINT, SIGTERM},
                                         IgnoredSignalCase{SIGTERM, SIGINT}),
                         [](const testing::TestParamInfo<IgnoredSignalCase>& info) {
                           return std::string(sigabbrev_np(info.param.ignored)) + "Ignored";
                         });

// A reader of the status lines that goes away (`| head -n 1`, a terminal
// closed under `| tee`) costs the host its output, not the project: it
// serves on, and the end of its time still saves.
TEST_F(HostProjectTest, AStatusReaderThatGoesAwayDoesNotEndTheHostUnsaved) {
  const std::string path = folder_.file("piped.smp");
  saveRunProject(path);
  const std::string status = folder_.file("piped.status");
  const ProgramRun run =
      runShell(folder_, "(" + std::string(RV_HEADLESS_HOST_PROGRAM) + " --open " + path +
                            " --save --run --seconds 2; echo $? >" + status + ") | head -n 1");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("listening"));
  EXPECT_EQ(textOf(status), "0\n") << run.err;
}

// Whether the main thread of process `pid` waits in a write to its standard
// output.
bool blockedWritingOutput(pid_t pid) {
  std::ifstream state("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd;
  state >> number >> fd;
  return number == SYS_write && fd == "0x1";
}

TEST_F(HostProjectTest, StopSignalEndsAHostWhoseStartBlocks) {
  // Standard output into a full pipe that nobody reads (a reader that hangs,
  // a terminal whose output is held): the host's start blocks when it tells
  // that it simulates, before its loop serves and before RUN.
  int output[2];
  ASSERT_EQ(::pipe2(output, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string page(4096, 'x');
  while (::write(output[1], page.data(), page.size()) > 0 || ::write(output[1], "x", 1) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  ASSERT_EQ(::fcntl(output[1], F_SETFL, 0), 0);  // the host's writes wait
  const std::string settings = folder_.file("registry.ini");
  const pid_t host = ::fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    ::setenv("RV_REGISTRY", settings.c_str(), 1);
    ::dup2(output[1], STDOUT_FILENO);
    ::execl(RV_HEADLESS_HOST_PROGRAM, RV_HEADLESS_HOST_PROGRAM, "--seconds", "600", nullptr);
    ::_exit(127);
  }
  ::close(output[1]);
  bool blocked = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!(blocked = blockedWritingOutput(host)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(blocked) << "the host's start did not block on its output";

  ASSERT_EQ(::kill(host, SIGTERM), 0);
  int status = 0;
  pid_t ended = 0;
  const auto stop_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((ended = ::waitpid(host, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < stop_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    ::kill(host, SIGKILL);
    ::waitpid(host, &status, 0);
  }
  ::close(output[0]);
  EXPECT_EQ(ended, host) << "SIGTERM did not end the host";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

}  // namespace
