// The desktop program closed after the folder of its project went away:
// the save at close fails, the user is told why and takes one of the ways
// out (cancel, save elsewhere, close without saving), and none of them traps
// them in the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "main_frame.h"
#include "message_service.h"
#include "project/project_file.h"
#include "simulator_app.h"
#include "test_frame.h"
#include "texts/frame_commands.h"

namespace {

namespace cmd = frame_commands;
using frame_test::waitUntil;
using testing::ElementsAre;
using testing::HasSubstr;

class SaveAtCloseTest : public testing::Test {
 protected:
  // A folder of the scratch folder's own, with a project path in it.
  std::string projectIn(const std::string& name) {
    const std::string folder = scratch_.file(name);
    std::filesystem::create_directory(folder);
    return folder + "/p.smp";
  }

  frame_test::ScratchFolder scratch_{"rv-save-at-close"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  qt_free_test::ScriptedPrompt prompt_;
};

TEST_F(SaveAtCloseTest, EveryWayOutOfAFailedSaveAtCloseHolds) {
  const std::string path = projectIn("plant");
  CSimulatorApp app;
  app.setLinkEnabled(false);
  app.setPrompt(&prompt_);
  ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app.mainFrame();
  ProjectLifecycle& lifecycle = *app.lifecycle();
  prompt_.answers = {path};
  ASSERT_TRUE(lifecycle.saveProject());
  frame.onCommand(cmd::kRun);
  ASSERT_TRUE(waitUntil([&] { return frame.pane(1)->text() == "正常运行"; }));
  std::filesystem::remove_all(scratch_.file("plant"));

  // The window's close box, answered Cancel: the window stays, and the
  // project runs again in RUN.
  messages_.answers = {MessageAnswer::kCancel};
  EXPECT_FALSE(frame.close());
  ASSERT_THAT(messages_.ids(), ElementsAre(61498u));
  EXPECT_THAT(messages_.shown[0].text, HasSubstr(project_file::saveFailedText(path, ENOENT)));
  EXPECT_TRUE(frame.isVisible());
  ASSERT_TRUE(lifecycle.isProjectOpen());
  const QString count = frame.pane(3)->text();
  EXPECT_TRUE(waitUntil(
      [&] { return frame.pane(1)->text() == "正常运行" && frame.pane(3)->text() != count; }));

  // The Close command, saved elsewhere: the project ends, saved there.
  const std::string elsewhere = projectIn("elsewhere");
  messages_.shown.clear();
  messages_.answers = {MessageAnswer::kYes};
  prompt_.answers = {elsewhere};
  frame.onCommand(cmd::kClose);
  EXPECT_THAT(messages_.ids(), ElementsAre(61498u));
  EXPECT_FALSE(lifecycle.isProjectOpen());
  EXPECT_TRUE(std::filesystem::is_regular_file(elsewhere));

  // Opened from there, that folder gone too, the close box answered "不保存":
  // the window closes.
  ASSERT_TRUE(lifecycle.loadProject(elsewhere));
  std::filesystem::remove_all(scratch_.file("elsewhere"));
  messages_.shown.clear();
  messages_.answers = {MessageAnswer::kNo};
  EXPECT_TRUE(frame.close());
  EXPECT_THAT(messages_.ids(), ElementsAre(61498u));
  EXPECT_FALSE(frame.isVisible());
  EXPECT_FALSE(lifecycle.isProjectOpen());
}

}  // namespace
