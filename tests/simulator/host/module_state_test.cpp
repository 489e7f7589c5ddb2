// The modules of the controller picture as plain state, without windows:
// what makes the picture repaint, which switch ids a module gets, and what
// a special module takes of the input and output images.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/extend_module_state.h"
#include "host/main_module_state.h"
#include "host/module_geometry.h"
#include "message_service.h"
#include "qt_free_test_support.h"

namespace {

using module_ids::kExtendSwitch;
using module_ids::kLastRoutedSwitch;
using module_ids::kMaxExtensionIndex;
using module_ids::kSwitchesPerExtension;

// The main module repaints when anything it shows changes: an output lamp,
// RUN, or the ERR lamp alone.
TEST(MainModuleStateTest, AChangeOfTheRunOrErrorStateAloneAsksForARepaint) {
  MainModuleState module("RV30", "2416QXA");
  module.SetPointCounts(24, 16);
  stOutputData out;
  out.y.assign(16, 0);
  module.CopyOutputs(out);
  EXPECT_FALSE(module.CopyOutputs(out)) << "nothing changed";

  struct Step {
    const char* what;
    std::uint8_t indicator;
    std::int32_t err;
    std::uint8_t y0;
    bool repaint;
  };
  const Step steps[] = {
      {"ERR on", 0, 1, 0, true}, {"ERR stays on", 0, 1, 0, false}, {"ERR off", 0, 0, 0, true},
      {"RUN on", 1, 0, 0, true}, {"Y0 on", 1, 0, 1, true},         {"nothing new", 1, 0, 1, false},
  };
  for (const Step& step : steps) {
    out.indicator = step.indicator;
    out.err = step.err;
    out.y[0] = step.y0;
    EXPECT_EQ(module.CopyOutputs(out), step.repaint) << step.what;
    EXPECT_EQ(module.err_lamp, step.err) << step.what;
    EXPECT_EQ(module.run_lamp, step.indicator != 0) << step.what;
  }
}

// An I/O module at position n of the row has one switch per input, with
// the ids 65240 + 16n + input: inside its own sixteen and inside the range
// the view routes to the modules.
TEST(ExtendModuleStateTest, EachInputGetsASwitchIdOfItsModulesOwn) {
  for (const int inputs : {1, 8, 9, 16}) {
    for (int index = 1; index <= kMaxExtensionIndex; ++index) {
      ExtendModuleState module("RV50", "IO");
      module.SetPointCounts(inputs, 8);
      const auto layout = module.layout({178, 259}, {16, 24}, 100, 50, index);
      ASSERT_TRUE(layout) << inputs << " inputs at " << index;
      ASSERT_EQ(layout->switch_ids.size(), static_cast<std::size_t>(inputs));
      ASSERT_EQ(layout->switches.size(), static_cast<std::size_t>(inputs));
      for (int i = 0; i < inputs; ++i) {
        const int id = layout->switch_ids[static_cast<std::size_t>(i)];
        EXPECT_EQ(id, kExtendSwitch + kSwitchesPerExtension * index + i);
        EXPECT_LE(id, kLastRoutedSwitch);
      }
      // Up to eight inputs fill the lower switch row, more take both.
      std::set<int> rows;
      for (const ModuleRect& r : layout->switches) rows.insert(r.top);
      const std::set<int> expected_rows =
          inputs <= 8 ? std::set<int>{50 + 24} : std::set<int>{50, 50 + 24};
      EXPECT_EQ(rows, expected_rows);
    }
  }
}

// Ids beyond the routed range, before the first extension position, or more
// than a module's sixteen would be another module's: such a module gets no
// layout at all. A module without switches needs no ids.
TEST(ExtendModuleStateTest, SwitchIdsThatWouldBeAnotherModulesAreRefused) {
  struct Case {
    int inputs;
    int index;
  };
  for (const Case& c :
       {Case{8, 0}, Case{8, -1}, Case{8, kMaxExtensionIndex + 1}, Case{17, 1}, Case{24, 1}}) {
    ExtendModuleState module("RV50", "IO");
    module.SetPointCounts(c.inputs, 0);
    EXPECT_FALSE(module.switchIds(c.index)) << c.inputs << " inputs at " << c.index;
    EXPECT_FALSE(module.layout({178, 259}, {16, 24}, 0, 50, c.index))
        << c.inputs << " inputs at " << c.index;
  }
  ExtendModuleState outputs_only("RV50", "0016QXA");
  outputs_only.SetPointCounts(0, 16);
  const auto ids = outputs_only.switchIds(kMaxExtensionIndex + 1);
  ASSERT_TRUE(ids);
  EXPECT_TRUE(ids->empty());
}

// A special module shows its picture and status lamps only: it takes no
// points of the images, however many its entry lists, and so no switches.
TEST(ExtendModuleStateTest, ASpecialModuleTakesNoPointsWhateverItsEntryLists) {
  RecordingMessageService messages;
  ScopedMessageService scoped(messages);
  const qt_free_test::QueryPtr query = qt_free_test::smallLayoutQuery();
  ASSERT_NE(query, nullptr);

  ExtendModuleState special("RV30", "AD88");
  ASSERT_TRUE(special.Load(query.get()));
  EXPECT_EQ(special.GetKind(), ExtendModuleState::kSpecialModule);
  EXPECT_EQ(special.inputCount(), 0);
  EXPECT_EQ(special.outputCount(), 0);
  const auto ids = special.switchIds(1);
  ASSERT_TRUE(ids);
  EXPECT_TRUE(ids->empty());
  EXPECT_TRUE(special.lampColumns({0, 0, 178, 259}).empty());
  EXPECT_EQ(special.statusLamps().size(), 3u);  // POWER, 24V, RUN

  ExtendModuleState io("RV30", "0808QXA");
  ASSERT_TRUE(io.Load(query.get()));
  EXPECT_EQ(io.GetKind(), ExtendModuleState::kIoModule);
  EXPECT_EQ(io.inputCount(), 8);
  EXPECT_EQ(io.outputCount(), 8);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
