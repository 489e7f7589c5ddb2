// Held project commands, driven through the Qt loop with an operation that
// stays busy as long as each test says: a command given while it runs is
// carried out once it is over, however many looks that takes, once, and in
// the order the commands were given.
#include "held_commands.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>

#include "frame_test_support.h"
#include "texts/frame_commands.h"

namespace held_commands_test {
namespace {

namespace cmd = frame_commands;
using frame_test::waitUntil;

// Longer than several looks of the held commands.
constexpr int kBusyForMs = 400;

class HeldCommandsTest : public testing::Test {
 protected:
  // Serves the loop for `ms` while the operation stays as it is.
  static void serveFor(int ms) {
    EXPECT_FALSE(waitUntil([] { return false; }, ms));
  }

  void run(unsigned id) {
    ran_.push_back(id);
    if (starts_operation_) busy_ = true;
    if (const auto it = while_running_.find(id); it != while_running_.end()) it->second();
  }

  QObject context_;
  bool busy_ = true;
  bool starts_operation_ = false;  // each command run starts an operation
  std::vector<unsigned> ran_;
  // What happens while a command runs, by command.
  std::map<unsigned, std::function<void()>> while_running_;
  HeldCommands held_{&context_, [this] { return busy_; }, [this](unsigned id) { run(id); }};
};

// Still busy at the first look and at several after it: the commands wait
// and run when the operation is over, in the order given, each once
// however often it was given.
TEST_F(HeldCommandsTest, CommandsWaitOutALongOperationAndRunOnceInTheirOrder) {
  held_.hold(cmd::kOpen);
  held_.hold(cmd::kNew);
  held_.hold(cmd::kOpen);
  serveFor(kBusyForMs);
  EXPECT_TRUE(ran_.empty()) << "ran while the operation was busy";
  EXPECT_FALSE(held_.empty());

  busy_ = false;
  ASSERT_TRUE(waitUntil([&] { return held_.empty(); }, 5000)) << "the held commands were lost";
  EXPECT_EQ(ran_, (std::vector<unsigned>{cmd::kOpen, cmd::kNew}));
  serveFor(200);
  EXPECT_EQ(ran_, (std::vector<unsigned>{cmd::kOpen, cmd::kNew})) << "a command ran twice";
}

// A command that starts another operation (New opens its dialog) holds
// back the ones after it until that one is over too.
TEST_F(HeldCommandsTest, ACommandThatStartsAnotherOperationHoldsBackTheNext) {
  starts_operation_ = true;
  held_.hold(cmd::kNew);
  held_.hold(cmd::kOpen);

  busy_ = false;
  ASSERT_TRUE(waitUntil([&] { return !ran_.empty(); }, 5000));
  serveFor(kBusyForMs);
  EXPECT_EQ(ran_, std::vector<unsigned>{cmd::kNew}) << "ran inside the operation New started";

  busy_ = false;
  ASSERT_TRUE(waitUntil([&] { return held_.empty(); }, 5000)) << "Open was lost";
  EXPECT_EQ(ran_, (std::vector<unsigned>{cmd::kNew, cmd::kOpen}));
}

// Given when nothing runs or waits, a command runs at once; given while
// one runs (here Close, which serves the loop as a close waits for the
// engine), at its very end, or just after it while others still wait, each
// waits for the ones given before it. Each runs once, in the order given,
// and none inside another, though the looks come while Close serves the
// loop with nothing busy.
TEST_F(HeldCommandsTest, EachCommandRunsOnceInTheOrderGivenWhereverItArrives) {
  busy_ = false;
  while_running_[cmd::kClose] = [&] {
    held_.give(cmd::kNew);  // during the wait
    serveFor(kBusyForMs);
    held_.give(cmd::kOpen);                                             // at its very end
    QTimer::singleShot(0, &context_, [&] { held_.give(cmd::kSave); });  // just after
  };
  while_running_[cmd::kNew] = [&] { serveFor(kBusyForMs); };

  held_.give(cmd::kClose);
  EXPECT_EQ(ran_, std::vector<unsigned>{cmd::kClose});
  ASSERT_TRUE(waitUntil([&] { return ran_.size() == 4 && held_.empty(); }, 5000))
      << "a command was lost";
  EXPECT_EQ(ran_, (std::vector<unsigned>{cmd::kClose, cmd::kNew, cmd::kOpen, cmd::kSave}));
  serveFor(200);
  EXPECT_EQ(ran_.size(), 4u) << "a command ran twice";
  EXPECT_EQ(held_.running(), 0u);
}

// A command given after an operation outside the commands ended, while the
// command held during it has not had its look yet, goes behind that one.
TEST_F(HeldCommandsTest, ACommandGivenWhileOthersWaitGoesBehindThem) {
  held_.give(cmd::kNew);
  EXPECT_TRUE(ran_.empty());
  busy_ = false;
  held_.give(cmd::kOpen);
  EXPECT_TRUE(ran_.empty()) << "Open overtook the held New";
  ASSERT_TRUE(waitUntil([&] { return held_.empty(); }, 5000));
  EXPECT_EQ(ran_, (std::vector<unsigned>{cmd::kNew, cmd::kOpen}));
}

}  // namespace
}  // namespace held_commands_test
