// Run control and the command table of the main frame, without widgets.
#include "host/run_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "texts/frame_commands.h"

namespace {

TEST(RunControlTest, OnlyTheLastRequestBeforeAScanReachesTheEngine) {
  RunControl control;
  stInputData in;
  control.run();
  control.run();
  control.applyTo(in);
  EXPECT_EQ(in.command, 1);
  EXPECT_EQ(in.seq, 1);
  control.applyTo(in);  // nothing pending: no new sequence step
  EXPECT_EQ(in.seq, 1);

  control.debug();
  EXPECT_EQ(control.runStateShown(), 2);
  control.stop();
  EXPECT_EQ(control.runStateShown(), 0);
  control.applyTo(in);
  EXPECT_EQ(in.command, 0);
  EXPECT_EQ(in.seq, 2);

  control.debug();
  control.applyTo(in);
  EXPECT_EQ(in.command, 2);
  EXPECT_EQ(in.step_n, 0);
  ASSERT_TRUE(control.continueWith("12abc"));
  EXPECT_EQ(control.runStateShown(), 3);
  control.applyTo(in);
  EXPECT_EQ(in.command, 3);
  EXPECT_EQ(in.step_n, 12);
  EXPECT_EQ(in.seq, 4);
}

TEST(RunControlTest, ContinueRefusesCountsOutsideOneTo65535) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"", false}, {"0", false},    {"65536", false}, {"abc", false},
      {"1", true}, {"65535", true}, {"00007", true},  {"99999999999999999999", false}};
  for (const Case& c : cases) {
    RunControl control;
    EXPECT_EQ(control.continueWith(c.text), c.accepted) << c.text;
    EXPECT_EQ(control.pending(), c.accepted) << c.text;
  }
}

// The count is the text's leading digits: a pasted "12a3" continues for
// 12 scans, not 123 (typing letters is blocked in the box, pasting is not).
TEST(RunControlTest, CycleCountIsTheLeadingDigitsOnly) {
  struct Case {
    const char* text;
    unsigned cycles;
  };
  const Case cases[] = {{"12a3", 12}, {"12 3", 12}, {"7-1", 7},      {"a12", 0},
                        {" 12", 0},   {"0012", 12}, {"65535", 65535}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunControl::cyclesOf(c.text), c.cycles) << c.text;
  }
  RunControl control;
  stInputData in;
  ASSERT_TRUE(control.continueWith("12a3"));
  control.applyTo(in);
  EXPECT_EQ(in.step_n, 12);
}

TEST(RunControlTest, PanesChangeOnlyWhenTheirTextDoes) {
  RunControl control;
  stOutputData out;
  out.indicator = 1;
  out.scan_ms = 3;
  out.scan_count = 10;
  EXPECT_EQ(control.takeOutput(out),
            RunControl::kStatePane | RunControl::kScanTimePane | RunControl::kScanCountPane);
  EXPECT_EQ(control.paneText(RunControl::kStatePane), "正常运行");
  EXPECT_EQ(control.paneText(RunControl::kScanTimePane), "3ms");
  EXPECT_EQ(control.paneText(RunControl::kScanCountPane), "10");
  EXPECT_EQ(control.takeOutput(out), 0u);
  out.scan_count = 11;
  EXPECT_EQ(control.takeOutput(out), unsigned{RunControl::kScanCountPane});

  const std::pair<std::uint8_t, const char*> states[] = {
      {0, "停止"}, {1, "正常运行"}, {2, "调试暂停"}, {3, "调试运行"}, {9, ""}};
  for (const auto& [indicator, text] : states) {
    out.indicator = indicator;
    control.takeOutput(out);
    EXPECT_EQ(control.paneText(RunControl::kStatePane), text);
    EXPECT_EQ(control.runStateShown(), indicator);
  }
  control.run();
  control.reset();
  EXPECT_FALSE(control.pending());
  EXPECT_EQ(control.paneText(RunControl::kScanTimePane), "");
}

// Reports one after the other, the panes' texts read only now and then (as a
// view shows them): each report names exactly the panes whose text changed
// since the one before, and a text read late is that of the last report.
TEST(RunControlTest, PaneTextsAreTheLastReportsWheneverTheyAreRead) {
  constexpr unsigned kAll =
      RunControl::kStatePane | RunControl::kScanTimePane | RunControl::kScanCountPane;
  struct Report {
    std::uint8_t indicator;
    std::uint32_t scan_ms;
    std::uint32_t scan_count;
    bool reset_before;
    unsigned changed;
    bool read_after;  // the texts read after this report
    const char* state;
    const char* time;
    const char* count;
  };
  const Report reports[] = {
      // The first report shows every pane, also with figures of 0.
      {0, 0, 0, false, kAll, true, "停止", "0ms", "0"},
      {0, 0, 0, false, 0, true, "停止", "0ms", "0"},
      // Unread reports in between: only the last one is shown.
      {1, 1, 1, false, kAll, false, "", "", ""},
      {1, 1, 2, false, RunControl::kScanCountPane, false, "", "", ""},
      {1, 12, 2, false, RunControl::kScanTimePane, true, "正常运行", "12ms", "2"},
      {3, 12, 4294967295u, false, RunControl::kStatePane | RunControl::kScanCountPane, true,
       "调试运行", "12ms", "4294967295"},
      // Indicators without a text all show the same empty one.
      {9, 12, 4294967295u, false, RunControl::kStatePane, false, "", "", ""},
      {200, 12, 4294967295u, false, 0, true, "", "12ms", "4294967295"},
      {2, 4294967295u, 7, false, kAll, true, "调试暂停", "4294967295ms", "7"},
      // After a reset nothing is shown until the next report, which shows
      // every pane again, even with the figures it had before.
      {2, 4294967295u, 7, true, kAll, true, "调试暂停", "4294967295ms", "7"},
      {9, 0, 0, true, RunControl::kScanTimePane | RunControl::kScanCountPane, true, "", "0ms", "0"},
  };
  RunControl control;
  EXPECT_EQ(control.paneText(RunControl::kStatePane), "");
  EXPECT_EQ(control.paneText(RunControl::kScanCountPane), "");
  int line = 0;
  for (const Report& r : reports) {
    ++line;
    if (r.reset_before) {
      control.reset();
      EXPECT_EQ(control.paneText(RunControl::kStatePane), "") << "report " << line;
      EXPECT_EQ(control.paneText(RunControl::kScanTimePane), "") << "report " << line;
      EXPECT_EQ(control.paneText(RunControl::kScanCountPane), "") << "report " << line;
    }
    stOutputData out;
    out.indicator = r.indicator;
    out.scan_ms = r.scan_ms;
    out.scan_count = r.scan_count;
    EXPECT_EQ(control.takeOutput(out), r.changed) << "report " << line;
    EXPECT_EQ(control.lastScanTime(), r.scan_ms) << "report " << line;
    if (!r.read_after) continue;
    EXPECT_EQ(control.paneText(RunControl::kStatePane), r.state) << "report " << line;
    EXPECT_EQ(control.paneText(RunControl::kScanTimePane), r.time) << "report " << line;
    EXPECT_EQ(control.paneText(RunControl::kScanCountPane), r.count) << "report " << line;
  }
}

TEST(FrameCommandsTest, EnabledStatesPerState) {
  using namespace frame_commands;
  // Columns: no project, STOP, RUN, debug hold, debug running.
  struct Row {
    Id id;
    std::array<bool, 5> enabled;
  };
  const Row rows[] = {
      {kNew, {1, 1, 1, 1, 1}},           {kOpen, {1, 1, 1, 1, 1}},
      {kClose, {0, 1, 1, 1, 1}},         {kSave, {0, 1, 1, 1, 1}},
      {kExit, {1, 1, 1, 1, 1}},          {kViewInterface, {0, 1, 1, 1, 1}},
      {kViewTimeChart, {0, 1, 1, 1, 1}}, {kHighSpeedInput, {0, 1, 0, 0, 0}},
      {kRun, {0, 1, 1, 1, 1}},           {kStop, {0, 1, 1, 1, 1}},
      {kDebug, {0, 1, 0, 0, 0}},         {kCycleCount, {0, 0, 0, 1, 0}},
      {kContinue, {0, 0, 0, 1, 0}},      {kAbout, {1, 1, 1, 1, 1}},
  };
  const std::pair<bool, std::uint8_t> states[] = {
      {false, 0}, {true, 0}, {true, 1}, {true, 2}, {true, 3}};
  for (const Row& row : rows) {
    for (std::size_t s = 0; s < 5; ++s) {
      EXPECT_EQ(enabled(row.id, states[s].first, states[s].second), row.enabled[s])
          << row.id << " in state " << s;
    }
  }
  const std::pair<Id, const char*> keys[] = {
      {kNew, "Ctrl+N"}, {kOpen, "Ctrl+O"}, {kSave, "Ctrl+S"}, {kRun, "F5"},
      {kStop, "F6"},    {kDebug, "F9"},    {kContinue, "F11"}};
  for (const auto& [id, key] : keys) {
    ASSERT_NE(find(id), nullptr);
    EXPECT_EQ(find(id)->key, key);
    EXPECT_THAT(std::string(find(id)->text), testing::EndsWith(std::string("\t") + key));
  }
}

}  // namespace
