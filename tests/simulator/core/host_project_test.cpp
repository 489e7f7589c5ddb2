// A saved project served by the headless host, in process and as the
// headless-host program: the file brings back every block, and a save at
// exit holds the retained elements that the ended engine wrote.
#include "host_project.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "core/message_service.h"
#include "core/project_file.h"
#include "core_test_support.h"
#include "platform/poll_event_loop.h"

namespace {

using core_test::ScratchFolder;
using project_file::ProjectData;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr unsigned kRetained = 6;  // the retained-element area, last of the blocks

class HostProjectTest : public testing::Test {
 protected:
  core_test::QueryPtr query_ = core_test::shippedQuery();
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

// The program with its arguments; its exit status, standard output and
// standard error.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

ProgramRun runHeadlessHost(const ScratchFolder& folder, const std::string& arguments) {
  const std::string out = folder.file("stdout"), err = folder.file("stderr");
  const std::string command =
      std::string(RV_HEADLESS_HOST_PROGRAM) + " " + arguments + " >" + out + " 2>" + err;
  const int status = std::system(command.c_str());
  ProgramRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto text = [](const std::string& path) {
    const std::vector<std::uint8_t> bytes = core_test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  run.out = text(out);
  run.err = text(err);
  return run;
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
  const std::vector<std::uint8_t> before = core_test::readBytes(path);
  EXPECT_EQ(runHeadlessHost(folder_, "--open " + path + " --seconds 0").status, 0);
  EXPECT_TRUE(core_test::readBytes(path) == before);
}

TEST_F(HostProjectTest, HeadlessHostProgramRefusesBadProjectsAndArguments) {
  const std::string bad = folder_.file("bad.smp");
  const std::vector<std::uint8_t> small_magic = {0x0C, 'r', 'v', '_', 's', 'i', 'm',
                                                 'u',  'l', 'a', 't', 'o', 'r'};
  core_test::writeBytes(bad, small_magic);
  ProgramRun run = runHeadlessHost(folder_, "--open " + bad + " --save --seconds 0");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("文件格式错误\n打开文件：" + bad + "失败"));
  EXPECT_EQ(core_test::readBytes(bad), small_magic);

  run = runHeadlessHost(folder_, "--open " + folder_.file("missing.smp") + " --seconds 0");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("打开文件：" + folder_.file("missing.smp") + "失败"));

  EXPECT_EQ(runHeadlessHost(folder_, "--series RV30 --module 2416QXA --save").status, 2);
  EXPECT_EQ(runHeadlessHost(folder_, "--open " + bad + " --series RV30").status, 2);
  EXPECT_EQ(runHeadlessHost(folder_, "--open").status, 2);
}

}  // namespace
