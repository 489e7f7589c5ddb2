// The window's first paint holds up neither the engine's first scans nor
// the programming tool's first request: the engine starts and the port
// opens once the window has painted the project it was started with. A
// window that stays hidden starts them at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "main_frame.h"
#include "message_service.h"
#include "platform/registry.h"
#include "settings/settings.h"
#include "simulator_app.h"
#include "texts/frame_commands.h"

namespace {

// What had started when the window first painted.
class FirstPaint : public QObject {
 public:
  FirstPaint(CMainFrame& frame, ProjectLifecycle& lifecycle)
      : frame_(frame), lifecycle_(lifecycle) {
    frame.installEventFilter(this);
  }
  bool seen = false;
  std::uint32_t scans = 0;
  bool listening = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen) {
      seen = true;
      scans = frame_.outputData().scan_count;
      listening = !lifecycle_.linkEndpoint().empty();
    }
    return false;
  }

 private:
  CMainFrame& frame_;
  ProjectLifecycle& lifecycle_;
};

class FirstPaintTest : public testing::Test {
 protected:
  FirstPaintTest() {
    // Any free port: the programming tool's link is part of what starts.
    platform::Registry registry;
    registry.createKey(settings::kLinkKey);
    registry.setDword(settings::kSocketPort.key, settings::kSocketPort.name, 0);
  }

  frame_test::ScratchFolder scratch_{"rv-first-paint"};
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
};

TEST_F(FirstPaintTest, EngineAndLinkStartOnceTheWindowHasPainted) {
  CSimulatorApp app;
  ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app.mainFrame();
  frame.onCommand(frame_commands::kRun);  // scans are counted in RUN
  const FirstPaint first(frame, *app.lifecycle());
  EXPECT_TRUE(app.lifecycle()->linkEndpoint().empty());
  ASSERT_TRUE(frame_test::waitUntil([&] {
    return !app.lifecycle()->linkEndpoint().empty() && frame.outputData().scan_count > 0;
  }));
  EXPECT_TRUE(first.seen);
  EXPECT_EQ(first.scans, 0u);
  EXPECT_FALSE(first.listening);
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(FirstPaintTest, AHiddenWindowStartsAtOnce) {
  CSimulatorApp app;
  app.setShowWindow(false);
  ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
  EXPECT_FALSE(app.lifecycle()->linkEndpoint().empty());
  CMainFrame& frame = *app.mainFrame();
  frame.onCommand(frame_commands::kRun);
  EXPECT_TRUE(frame_test::waitUntil([&] { return frame.outputData().scan_count > 0; }));
}

// Another program holding the settings file's lock for good, with the port
// absent so that the link's start writes it: the window paints, the write
// fails after a bounded wait with one line naming the file, and the
// engine starts all the same.
TEST(SettingsHeldAtStartTest, TheWindowPaintsAndTheSimulationStarts) {
  frame_test::ScratchFolder scratch{"rv-settings-held"};
  RecordingMessageService messages;
  ScopedMessageService scoped{messages};
  const std::string path = scratch.file("registry.ini");
  {
    platform::Registry registry(path);
    ASSERT_TRUE(registry.createKey("Software\\wenrik"));
    // Listening nowhere, so that no port is taken from other tests.
    ASSERT_TRUE(registry.setString("Software\\wenrik", "ListenAddress", "no address"));
  }
  std::vector<std::string> notices;
  platform::Registry::setNoticeSink([&](const std::string& line) { notices.push_back(line); });
  // A lock of another open file stands for another program's.
  const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  CSimulatorApp app;
  ASSERT_TRUE(app.InitInstance({"?rv30", "2416qxa"}));
  CMainFrame& frame = *app.mainFrame();
  frame.onCommand(frame_commands::kRun);
  const FirstPaint first(frame, *app.lifecycle());
  EXPECT_TRUE(frame_test::waitUntil([&] { return frame.outputData().scan_count > 0; }));
  EXPECT_TRUE(first.seen);
  ::close(held);
  platform::Registry::setNoticeSink({});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("\"" + path + "\" is not written: another program holds its lock"),
            std::string::npos)
      << notices[0];
}

}  // namespace
