// The project lifecycle driven as the menus drive it, with a real engine
// under a frame stand-in: new, save, close, open again, and every way a
// project ends, also when its save fails, while another project command is
// still running, or when it is named by another spelling of its path.
#include "project/project_lifecycle.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "long_scan_project.h"
#include "memory_runs_out.h"
#include "message_service.h"
#include "platform/registry.h"
#include "project/project_file.h"
#include "qt_free_test_support.h"
#include "tarvex/exec_ucode.h"
#include "test_frame.h"
#include "texts/string_table.h"

namespace project_lifecycle_test {
namespace {

using qt_free_test::ScratchFolder;
using qt_free_test::ScriptedPrompt;
using qt_free_test::TestFrame;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr unsigned kRetained = 6;

class ProjectLifecycleTest : public testing::Test {
 protected:
  ProjectLifecycleTest() { app_.setLinkEnabled(false); }
  ~ProjectLifecycleTest() override { app_.closeProject(false); }

  // Sets D3000 (retained on RV30) between two scans.
  void setD3000(std::int16_t value) {
    frame_.on_input = [this, value] { app_.engine()->elems().Set_D(3000, value); };
    ASSERT_TRUE(frame_.runCycles(2));
  }
  // A new RV30 2416QXA simulation, saved as p.smp in a folder of the given
  // name (made here) and still open; its path.
  std::string savedInFolder(const std::string& name) {
    const std::string folder = folder_.file(name);
    EXPECT_TRUE(std::filesystem::create_directory(folder));
    const std::string path = folder + "/p.smp";
    EXPECT_TRUE(app_.newSimulation("RV30", "2416QXA"));
    prompt_.answers = {path};
    EXPECT_TRUE(app_.saveProject());
    return path;
  }
  // Serves the loop until the engine reports `run_state`.
  bool runsIn(std::uint8_t run_state) {
    return frame_.loop().processUntil([&] { return frame_.shown_output.indicator == run_state; },
                                      std::chrono::seconds(10));
  }
  std::int16_t d3000() {
    std::int16_t value = 0;
    frame_.on_input = [&] { value = app_.engine()->elems().Get_D(3000); };
    EXPECT_TRUE(frame_.runCycles(2));
    return value;
  }

  ScratchFolder folder_;
  qt_free_test::QueryPtr query_ = qt_free_test::shippedQuery();
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  TestFrame frame_;
  ScriptedPrompt prompt_;
  platform::Registry profile_{folder_.file("profile.ini")};
  ProjectLifecycle app_{query_.get(), frame_, prompt_, profile_};
};

TEST_F(ProjectLifecycleTest, NewSimulationRunsUntilClosedInOrder) {
  ASSERT_TRUE(app_.newSimulation("RV30", "2416QXA"));
  EXPECT_THAT(frame_.calls, ElementsAre("buildModules RV30 2416QXA", "openView 0"));
  ASSERT_TRUE(app_.host().hasRecords());
  EXPECT_EQ(app_.host().input().x.size(), 128u);
  EXPECT_EQ(app_.host().output().y.size(), 128u);
  EXPECT_THAT(app_.extensionNames(), ElementsAre(""));
  EXPECT_EQ(app_.projectPath(), "");
  ASSERT_NE(app_.engine(), nullptr);
  app_.host().control().run();
  ASSERT_TRUE(frame_.runCycles(5));
  EXPECT_EQ(frame_.shown_output.indicator, 1);

  frame_.calls.clear();
  bool save = true;
  messages_.answers = {MessageAnswer::kNo};
  ASSERT_TRUE(app_.querySaveProject(save));
  EXPECT_FALSE(save);
  ASSERT_TRUE(app_.closeProject(save));
  EXPECT_THAT(frame_.calls, ElementsAre("closeAllViews", "destroyModules"));
  EXPECT_FALSE(app_.host().hasRecords());
  EXPECT_FALSE(app_.isProjectOpen());
  EXPECT_EQ(app_.engine(), nullptr);
  EXPECT_THAT(messages_.ids(), ElementsAre(61452u));
}

// A series whose layout allows no extension modules starts without the
// free slot that every other series' new project gets.
TEST_F(ProjectLifecycleTest, NewSimulationOfASeriesWithoutExtensionSlotsHasNoFreeSlot) {
  const qt_free_test::QueryPtr small = qt_free_test::smallLayoutQuery();
  ASSERT_NE(small, nullptr);
  int slots = -1;
  ASSERT_TRUE(small->GetMaxExtendModules("RV30", &slots));
  ASSERT_EQ(slots, 0);
  ProjectLifecycle lifecycle(small.get(), frame_, prompt_, profile_);
  lifecycle.setLinkEnabled(false);
  ASSERT_TRUE(lifecycle.newSimulation("RV30", "2416QXA"));
  EXPECT_THAT(lifecycle.extensionNames(), IsEmpty());
  EXPECT_THAT(messages_.ids(), IsEmpty());
  EXPECT_TRUE(lifecycle.closeProject(false));
}

// Opening a project puts it first in the recent files, and so in the
// profile, whether or not it was ever saved from here.
TEST_F(ProjectLifecycleTest, OpeningAProjectPutsItFirstInTheRecentFiles) {
  const std::string path = folder_.file("from_elsewhere.smp");
  {
    platform::Registry elsewhere_profile{folder_.file("elsewhere.ini")};
    ProjectLifecycle elsewhere(query_.get(), frame_, prompt_, elsewhere_profile);
    elsewhere.setLinkEnabled(false);
    ASSERT_TRUE(elsewhere.newSimulation("RV30", "2416QXA"));
    prompt_.answers = {path};
    ASSERT_TRUE(elsewhere.saveProject());
    ASSERT_TRUE(elsewhere.closeProject(false));
  }
  const std::string earlier = folder_.file("earlier.smp");
  app_.recentFiles().add(earlier);
  ASSERT_THAT(app_.recentFiles().paths(), ElementsAre(earlier));

  ASSERT_TRUE(app_.openProject(path));
  EXPECT_THAT(app_.recentFiles().paths(), ElementsAre(path, earlier));
  // Written off the user-interface thread.
  app_.finishSettingsWrites();
  RecentFiles stored;
  stored.load(profile_);
  EXPECT_THAT(stored.paths(), ElementsAre(path, earlier));
}

TEST_F(ProjectLifecycleTest, NewSimulationFailuresLeaveNoProject) {
  ASSERT_TRUE(app_.newSimulation("RV50", "2012QXA"));
  EXPECT_THAT(app_.extensionNames(), ElementsAre(""));
  messages_.answers = {MessageAnswer::kNo};
  EXPECT_FALSE(app_.newSimulation("RV30", "2012QXA"));  // an RV50 module
  EXPECT_THAT(messages_.ids(), ElementsAre(61452u, 61451u));
  EXPECT_FALSE(app_.isProjectOpen());

  messages_.shown.clear();
  frame_.view_opens = false;
  EXPECT_FALSE(app_.newSimulation("RV30", "2416QXA"));
  EXPECT_THAT(messages_.ids(), ElementsAre(61451u));
  EXPECT_FALSE(app_.isProjectOpen());
  EXPECT_EQ(app_.engine(), nullptr);

  ProjectLifecycle without_query(nullptr, frame_, prompt_, profile_);
  messages_.shown.clear();
  EXPECT_FALSE(without_query.newSimulation("RV30", "2416QXA"));
  EXPECT_THAT(messages_.ids(), ElementsAre(61451u));
}

TEST_F(ProjectLifecycleTest, CancelKeepsTheOpenProject) {
  ASSERT_TRUE(app_.newSimulation("RV30", "2416QXA"));
  CExecUCode* engine = app_.engine();
  messages_.answers = {MessageAnswer::kCancel};
  EXPECT_FALSE(app_.newSimulation("RV30", "1006QXA"));
  EXPECT_EQ(app_.model(), "2416QXA");
  EXPECT_EQ(app_.engine(), engine);

  // Yes, then Cancel in the save dialog: nothing is dropped.
  messages_.answers = {MessageAnswer::kYes};
  prompt_.answers = {""};
  bool save = false;
  ASSERT_TRUE(app_.querySaveProject(save));
  EXPECT_TRUE(save);
  EXPECT_FALSE(app_.closeProject(save));
  EXPECT_TRUE(app_.isProjectOpen());
  EXPECT_EQ(app_.engine(), engine);
  EXPECT_TRUE(frame_.runCycles(2));
  EXPECT_THAT(prompt_.asked, ElementsAre("save"));
}

TEST_F(ProjectLifecycleTest, FailedSaveAtCloseSaysWhyAndOffersEveryWayOut) {
  // A project saved in a folder that then went away, running with D3000 set.
  const std::string path = savedInFolder("plant");
  app_.host().control().run();
  ASSERT_TRUE(runsIn(RunControl::kRun));
  setD3000(77);
  std::filesystem::remove_all(folder_.file("plant"));
  const std::string why = project_file::saveFailedText(path, ENOENT);

  // Cancel: the project stays open, its engine started again in RUN with
  // the retained value the ended one wrote.
  messages_.answers = {MessageAnswer::kCancel};
  bool save = false;
  ASSERT_TRUE(app_.querySaveProject(save));
  EXPECT_FALSE(app_.closeProject(save));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].id, 61498u);
  EXPECT_EQ(messages_.shown[0].buttons, MessageButtons::kSaveElsewhereDiscardCancel);
  EXPECT_THAT(messages_.shown[0].text, HasSubstr(why));
  ASSERT_TRUE(app_.isProjectOpen());
  EXPECT_EQ(app_.projectPath(), path);
  ASSERT_TRUE(frame_.runCycles(10));
  EXPECT_EQ(frame_.shown_output.indicator, RunControl::kRun);
  EXPECT_EQ(d3000(), 77);

  // Save elsewhere, the dialog cancelled: the question again; then a place
  // that takes it: saved there, with the retained value, and closed.
  const std::string second = folder_.file("second");
  ASSERT_TRUE(std::filesystem::create_directory(second));
  const std::string elsewhere = second + "/elsewhere.smp";
  messages_.shown.clear();
  messages_.answers = {MessageAnswer::kYes, MessageAnswer::kYes};
  prompt_.answers = {"", elsewhere};
  ASSERT_TRUE(app_.closeProject(true));
  EXPECT_THAT(messages_.ids(), ElementsAre(61498u, 61498u));
  EXPECT_THAT(prompt_.asked, ElementsAre("save", "save", "save"));
  EXPECT_FALSE(app_.isProjectOpen());
  EXPECT_THAT(app_.recentFiles().paths(), ElementsAre(elsewhere, path));
  ASSERT_TRUE(app_.loadProject(elsewhere));
  EXPECT_EQ(d3000(), 77);

  // Its folder gone too, close without saving: nothing is written anywhere.
  std::filesystem::remove_all(second);
  messages_.shown.clear();
  messages_.answers = {MessageAnswer::kNo};
  ASSERT_TRUE(app_.closeProject(true));
  EXPECT_THAT(messages_.ids(), ElementsAre(61498u));
  EXPECT_FALSE(app_.isProjectOpen());
  // The recent-file list of the last open is written off this thread.
  app_.finishSettingsWrites();
  EXPECT_THAT(folder_.names(), ElementsAre("profile.ini"));
}

TEST_F(ProjectLifecycleTest, EveryCommandThatEndsAProjectOffersTheWayOut) {
  const std::string other = folder_.file("other.smp");
  ASSERT_TRUE(app_.newSimulation("RV30", "1006QXA"));
  prompt_.answers = {other};
  ASSERT_TRUE(app_.saveProject());
  ASSERT_TRUE(app_.closeProject(false));

  struct Way {
    const char* name;
    std::function<bool()> run;  // true when the new project opened
  };
  const Way ways[] = {
      {"new", [&] { return app_.newSimulation("RV30", "1006QXA"); }},
      {"open", [&] { return app_.openProject(other); }},
      {"recent file",
       [&] {
         app_.onRecentFile(57616 + 1);  // the list: the gone project, then `other`
         return app_.projectPath() == other;
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    savedInFolder("gone");
    std::filesystem::remove_all(folder_.file("gone"));

    // Cancel keeps the project; the command does nothing.
    messages_.shown.clear();
    messages_.answers = {MessageAnswer::kCancel};
    EXPECT_FALSE(way.run());
    EXPECT_THAT(messages_.ids(), ElementsAre(61498u));
    EXPECT_EQ(app_.model(), "2416QXA");
    ASSERT_NE(app_.engine(), nullptr);

    // Close without saving, and the command goes on.
    messages_.shown.clear();
    messages_.answers = {MessageAnswer::kNo};
    EXPECT_TRUE(way.run());
    EXPECT_THAT(messages_.ids(), ElementsAre(61498u));
    EXPECT_EQ(app_.model(), "1006QXA");
    ASSERT_TRUE(app_.closeProject(false));
  }
}

TEST_F(ProjectLifecycleTest, RestartedEngineRunsOnlyWhatIsAskedAfterItStarts) {
  savedInFolder("plant");
  // Debug, then Continue 3: three scans, and the engine holds again.
  app_.host().control().debug();
  ASSERT_TRUE(runsIn(RunControl::kDebugHold));
  ASSERT_TRUE(app_.host().control().continueWith("3"));
  ASSERT_TRUE(frame_.loop().processUntil(
      [&] {
        const stOutputData& out = frame_.shown_output;
        return out.scan_count == 3 && out.indicator == RunControl::kDebugHold;
      },
      std::chrono::seconds(10)));

  // The close fails and is cancelled: the new engine holds in debug as the
  // old one did, and runs no scan that nobody asked it for.
  std::filesystem::remove_all(folder_.file("plant"));
  messages_.answers = {MessageAnswer::kCancel};
  ASSERT_FALSE(app_.closeProject(true));
  ASSERT_TRUE(frame_.runCycles(20));
  EXPECT_EQ(frame_.shown_output.indicator, RunControl::kDebugHold);
  EXPECT_EQ(frame_.shown_output.scan_count, 0u);
}

// A project whose 32 MiB slot name does not fit in memory a second time:
// the copy a save takes fails, inside the engine's message between two
// scans or after the engine ended for the close. The save fails as any
// other, the file stays as it was and the project stays open and running.
TEST_F(ProjectLifecycleTest, ASaveThatRunsOutOfMemoryFailsAndTheProjectStays) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer reserves address space of its own: no limit on it holds";
#else
  constexpr std::size_t kNameBytes = std::size_t{32} << 20;
  const std::string path = folder_.file("big.smp");
  project_file::ProjectData big;
  ASSERT_TRUE(app_.newSimulation("RV30", "2416QXA"));
  prompt_.answers = {path};
  ASSERT_TRUE(app_.saveProject());
  ASSERT_TRUE(app_.closeProject(false));
  ASSERT_TRUE(project_file::load(path, query_.get(), big));
  big.extensions = {std::string(kNameBytes, 'N')};
  ASSERT_TRUE(project_file::save(path, big));
  big = {};
  const std::vector<std::uint8_t> before = qt_free_test::readBytes(path);

  // As a save begins, the memory left is cut to a quarter of the name; it
  // comes back when the user is told.
  class LiftingCut : public RecordingMessageService {
   public:
    MessageAnswer show(unsigned id, MessageButtons buttons, const std::string& text) override {
      test_support::AddressSpaceCut::lift();
      return RecordingMessageService::show(id, buttons, text);
    }
  };
  const std::string report = qt_free_test::inChildProcess([&] {
    LiftingCut messages;
    const ScopedMessageService scoped(messages);
    std::ostringstream out;
    if (!app_.loadProject(path)) return std::string("not loaded");
    frame_.on_monitored_codes = [] {
      test_support::AddressSpaceCut::cut(kNameBytes / 4, kNameBytes / 4);
    };
    // Saved from the menu while the engine runs.
    out << app_.saveProject() << app_.isProjectOpen() << frame_.runCycles(5) << '\n';
    // Closed: the save's choices; Cancel keeps the project, running again.
    messages.answers = {MessageAnswer::kCancel};
    out << app_.closeProject(true) << app_.isProjectOpen() << frame_.runCycles(5);
    for (const auto& shown : messages.shown) out << '\n' << shown.id << ' ' << shown.text;
    return out.str();
  });
  const std::string why = project_file::saveFailedText(path, ENOMEM);
  EXPECT_EQ(report, "011\n011\n61453 " + why + "\n61498 " +
                        strings::filled(strings::kSaveFailedAtClose, why));
  EXPECT_TRUE(qt_free_test::readBytes(path) == before);
#endif
}

// Memory that runs out once the file is read, as the frame builds the
// project's modules: the open fails as a file too large for memory does
// (61454 with why), no project is left half open, and the next open works.
TEST_F(ProjectLifecycleTest, AnOpenThatRunsOutOfMemoryAfterTheReadFailsCleanly) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer reserves address space of its own: no limit on it holds";
#else
  const std::string path = savedInFolder("plant");
  ASSERT_TRUE(app_.closeProject(false));
  frame_.calls.clear();
  const std::string report = qt_free_test::inChildProcess([&] {
    std::optional<test_support::MemoryRunsOut> no_memory;
    frame_.on_build_modules = [&](SimProject& project) {
      no_memory.emplace();
      // As the desktop's module objects take the slots' names.
      const std::vector<std::string> names = project.extensionNames();
    };
    std::ostringstream out;
    out << app_.loadProject(path) << app_.isProjectOpen() << app_.host().hasRecords()
        << (app_.engine() == nullptr) << test_support::MemoryRunsOut::ranOut();
    no_memory.reset();
    frame_.on_build_modules = nullptr;
    out << ' ' << app_.loadProject(path) << app_.isProjectOpen();
    for (const auto& shown : messages_.shown) out << '\n' << shown.id << ' ' << shown.text;
    for (const std::string& call : frame_.calls) out << '\n' << call;
    return out.str();
  });
  EXPECT_EQ(report, "00011 11\n61454 打开文件：" + path +
                        "失败\n内存不足，无法读入这个文件\nbuildModules RV30 2416QXA\ncloseAllViews"
                        "\ndestroyModules\nbuildModules RV30 2416QXA\nopenView 0");
#endif
}

TEST_F(ProjectLifecycleTest, CommandsArrivingWhileAProjectIsTornDownAreRefused) {
  const std::string path = savedInFolder("long");
  ASSERT_TRUE(app_.closeProject(false));
  qt_free_test::putLongScanProgram(path, query_.get());
  ASSERT_TRUE(app_.loadProject(path));
  app_.host().control().run();
  ASSERT_TRUE(runsIn(RunControl::kRun));
  ASSERT_TRUE(frame_.runCycles(2));
  EXPECT_GE(frame_.shown_output.scan_ms, 3u);  // the scans are long

  // What arrives while the engine's worker ends its scan is served inside
  // the close's wait: a second close, a new simulation, an open, a save, a
  // question, a recent file.
  std::vector<bool> nested;
  bool busy = false;
  ASSERT_TRUE(app_.atNextInput([] {}, std::chrono::seconds(10)));  // the worker is inside a scan
  frame_.loop().post([&] {
    busy = app_.busy();
    nested.push_back(app_.closeProject(true));
    nested.push_back(app_.newSimulation("RV30", "1006QXA"));
    nested.push_back(app_.openProject(path));
    nested.push_back(app_.saveProject());
    bool save = false;
    nested.push_back(app_.querySaveProject(save));
    nested.push_back(app_.onRecentFile(57616));
  });
  ASSERT_TRUE(app_.closeProject(true));
  EXPECT_TRUE(busy);
  EXPECT_THAT(nested, ElementsAre(false, false, false, false, false, true));
  EXPECT_FALSE(app_.isProjectOpen());
  EXPECT_FALSE(app_.busy());
  EXPECT_THAT(messages_.ids(), IsEmpty());
  // The project was saved once, whole, with its program.
  project_file::ProjectData saved;
  ASSERT_TRUE(project_file::load(path, query_.get(), saved));
  const std::vector<std::uint8_t> program = qt_free_test::longScanProgram();
  EXPECT_TRUE(std::equal(program.begin(), program.end(), saved.blocks[0].begin()));
}

TEST_F(ProjectLifecycleTest, APathSpelledAnotherWayNamesTheOpenProject) {
  const std::string path = savedInFolder("plant");
  const std::string folder = folder_.file("plant");
  app_.host().control().run();
  ASSERT_TRUE(runsIn(RunControl::kRun));
  CExecUCode* engine = app_.engine();
  ASSERT_EQ(::symlink(path.c_str(), folder_.file("link.smp").c_str()), 0);

  const std::string spellings[] = {
      folder + "/./p.smp",
      folder + "/../plant/p.smp",
      "/" + folder + "//p.smp",
      folder_.file("link.smp"),
  };
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    EXPECT_TRUE(app_.openProject(spelling));
    // Not closed, saved and loaded again: still the same engine in RUN.
    EXPECT_EQ(app_.engine(), engine);
    EXPECT_EQ(app_.projectPath(), path);
  }
  ASSERT_TRUE(frame_.runCycles(2));
  EXPECT_EQ(frame_.shown_output.indicator, RunControl::kRun);
  EXPECT_THAT(app_.recentFiles().paths(), ElementsAre(path));

  // A path to a project not yet open is kept in its plain spelling too.
  ASSERT_TRUE(app_.loadProject(folder + "/../plant/./p.smp"));
  EXPECT_EQ(app_.projectPath(), path);
  EXPECT_THAT(app_.recentFiles().paths(), ElementsAre(path));
}

TEST_F(ProjectLifecycleTest, SpecialFilesAreRefusedAtOnce) {
  const std::string fifo = folder_.file("fifo.smp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, folder_.path(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    messages_.shown.clear();
    // Opened on a thread of its own: a load that blocked would hang here.
    auto loaded = std::async(std::launch::async, [&] {
      ProjectLifecycle other(query_.get(), frame_, prompt_, profile_);
      return other.loadProject(path);
    });
    if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Let a reader blocked on the FIFO go.
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      FAIL() << "the load blocked";
    }
    EXPECT_FALSE(loaded.get());
    EXPECT_THAT(messages_.ids(), ElementsAre(61454u));
    EXPECT_EQ(messages_.shown.at(0).text, "打开文件：" + path + "失败\n这不是一个普通文件");
  }
}

TEST_F(ProjectLifecycleTest, SavedProjectComesBackWhole) {
  ASSERT_TRUE(app_.newSimulation("RV30", "2416QXA"));
  frame_.codes() = {0x40BB8, 0x10000, 0x20001};
  app_.host().control().run();
  setD3000(1234);

  // Saved while the engine runs: the blocks are taken between two scans.
  const std::string path = folder_.file("plant.smp");
  prompt_.answers = {path};
  ASSERT_TRUE(app_.saveProject());
  EXPECT_EQ(app_.projectPath(), path);
  EXPECT_THAT(app_.recentFiles().paths(), ElementsAre(path));
  EXPECT_FALSE(app_.project()->modified());
  project_file::ProjectData first;
  ASSERT_TRUE(project_file::load(path, query_.get(), first));
  const stPLCFlash& image = app_.project()->flash();
  for (unsigned i = 0; i < kRetained; ++i) {
    EXPECT_TRUE(std::equal(first.blocks[i].begin(), first.blocks[i].end(), image.buffer[i]));
  }

  // Closed with a path: saved without asking, after the engine ended, so
  // the file holds the retained value the engine last had.
  setD3000(4321);
  bool save = false;
  ASSERT_TRUE(app_.querySaveProject(save));
  ASSERT_TRUE(save);
  ASSERT_TRUE(app_.closeProject(save));
  EXPECT_THAT(messages_.ids(), IsEmpty());

  frame_.calls.clear();
  ASSERT_TRUE(app_.openProject(path));
  EXPECT_THAT(frame_.calls, ElementsAre("buildModules RV30 2416QXA", "openView 0"));
  ASSERT_TRUE(app_.host().hasRecords());
  EXPECT_EQ(app_.host().input().x.size(), 128u);
  EXPECT_EQ(app_.host().output().y.size(), 128u);
  EXPECT_EQ(app_.projectPath(), path);
  EXPECT_THAT(frame_.codes(), ElementsAre(0x40BB8u, 0x10000u, 0x20001u));
  EXPECT_THAT(app_.extensionNames(), ElementsAre(""));
  EXPECT_EQ(d3000(), 4321);
  EXPECT_EQ(app_.engine()->env().err_flags, (std::array<std::uint8_t, 4>{}));

  // The open project's own path does nothing.
  frame_.calls.clear();
  EXPECT_TRUE(app_.openProject(path));
  EXPECT_THAT(frame_.calls, IsEmpty());

  // The profile keeps the recent files.
  app_.finishSettingsWrites();
  RecentFiles stored;
  stored.load(profile_);
  EXPECT_THAT(stored.paths(), ElementsAre(path));
}

TEST_F(ProjectLifecycleTest, LoadFailureClosesTheOldProjectAndOpensNone) {
  const std::string good = folder_.file("good.smp");
  ASSERT_TRUE(app_.newSimulation("RV30", "2416QXA"));
  prompt_.answers = {good};
  ASSERT_TRUE(app_.saveProject());
  const std::string bad = folder_.file("bad.smp");
  qt_free_test::writeBytes(bad, {0x0C, 'r', 'v', '_', 's', 'i', 'm', 'u', 'l', 'a', 't', 'o', 'r'});
  EXPECT_FALSE(app_.loadProject(bad));
  EXPECT_THAT(messages_.ids(), ElementsAre(61455u, 61454u));
  EXPECT_FALSE(app_.isProjectOpen());
  EXPECT_EQ(app_.projectPath(), "");
  EXPECT_EQ(app_.engine(), nullptr);
  // The old project was saved on its way out.
  project_file::ProjectData saved;
  EXPECT_TRUE(project_file::load(good, query_.get(), saved));
}

TEST_F(ProjectLifecycleTest, RecentEntryOfAFileGoneIsRemoved) {
  const std::string kept = folder_.file("kept.smp");
  ASSERT_TRUE(app_.newSimulation("RV30", "2416QXA"));
  prompt_.answers = {kept};
  ASSERT_TRUE(app_.saveProject());
  ASSERT_TRUE(app_.closeProject(true));
  const std::string gone = folder_.file("gone.smp");
  app_.recentFiles().add(gone);
  EXPECT_THAT(app_.recentFiles().paths(), ElementsAre(gone, kept));

  EXPECT_TRUE(app_.onRecentFile(57616));
  EXPECT_THAT(messages_.ids(), ElementsAre(61454u));
  EXPECT_EQ(messages_.shown.at(0).text, "打开文件：" + gone + "失败\n文件不存在");
  EXPECT_THAT(app_.recentFiles().paths(), ElementsAre(kept));
  EXPECT_TRUE(app_.onRecentFile(57616));
  EXPECT_EQ(app_.projectPath(), kept);
  EXPECT_TRUE(app_.onRecentFile(57619));  // no such entry
}

TEST_F(ProjectLifecycleTest, RequestsDieWithTheProjectTheyWereMadeFor) {
  ASSERT_TRUE(app_.newSimulation("RV30", "2416QXA"));
  ASSERT_TRUE(frame_.runCycles(2));
  // The programming tool's RUN, posted by the engine, and the user's RUN,
  // both just before Close.
  app_.engine()->host_window()->PostMessage(WM_SIM_RUN);
  app_.host().control().run();
  ASSERT_TRUE(app_.closeProject(false));
  ASSERT_TRUE(app_.newSimulation("RV30", "2416QXA"));
  ASSERT_TRUE(frame_.runCycles(10));
  EXPECT_EQ(frame_.shown_output.indicator, 0);
  EXPECT_EQ(app_.engine()->env().state(), EngineState::Stop);
}

}  // namespace
}  // namespace project_lifecycle_test
