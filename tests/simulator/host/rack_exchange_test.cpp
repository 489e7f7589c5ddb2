// The exchange records as the rack's modules place them, through a real
// engine scan by scan: the records hold the points the modules reach and no
// more, an extension module's inputs reach X at its offset and its outputs
// come from Y at its offset, and every X that no module holds reads off,
// whatever was written there, also after the module that held it left.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine_harness.h"
#include "host/extend_module_state.h"
#include "host/main_module_state.h"

namespace {

// RV30 2416QXA: 24 inputs, 16 outputs; the extension module placed after it
// starts at X24 and Y16 (both counts already whole bytes).
constexpr int kMainInputs = 24;
constexpr int kMainOutputs = 16;
constexpr int kExtensionPoints = 8;

class RackExchangeTest : public testing::Test {
 protected:
  RackExchangeTest() {
    main_.SetPointCounts(kMainInputs, kMainOutputs);
    extension_.SetPointCounts(kExtensionPoints, kExtensionPoints);
  }

  void SetUp() override {
    ASSERT_TRUE(rig_.opened());
    rig_.host().requestRun();
    ASSERT_TRUE(rig_.host().runCycles(3));
  }

  // Places `extensions` after the main module between two scans, as the
  // desktop does on the user-interface thread, and lets two scans pass.
  void place(std::vector<ExtendModuleState*> extensions) {
    ModuleRack& rack = rig_.host().host().rack();
    ASSERT_TRUE(rig_.host().atNextInput([&] { rack.setModules(&main_, extensions); }));
    ASSERT_TRUE(rig_.host().runCycles(2));
  }

  // Runs `task` between two scans, then one scan, then `check` while the
  // engine waits at the start of the next: its X and Y are what that scan
  // read and wrote.
  template <typename Task, typename Check>
  void scanAfter(Task task, Check check) {
    ASSERT_TRUE(rig_.host().atNextInput(task));
    ASSERT_TRUE(rig_.host().atNextInput([] {}));
    ASSERT_TRUE(rig_.host().atNextInput(check));
  }

  CPLCElems& elems() { return rig_.engine().elems(); }
  stInputData& input() { return rig_.host().host().input(); }
  stOutputData& output() { return rig_.host().host().output(); }

  // The rack borrows the modules: they outlive the engine.
  MainModuleState main_{"RV30", "2416QXA"};
  ExtendModuleState extension_{"RV30", "0808QXA"};
  engine_test::ManualClockRig rig_;
};

TEST_F(RackExchangeTest, RecordsHoldThePointsTheModulesReach) {
  place({&extension_});
  EXPECT_EQ(input().x.size(), std::size_t{kMainInputs + kExtensionPoints});
  EXPECT_EQ(output().y.size(), std::size_t{kMainOutputs + kExtensionPoints});

  // The extension module's input 3 is X27, its output 1 is Y17.
  unsigned x27 = 0;
  scanAfter([&] { extension_.ToggleInput(3); },
            [&] {
              x27 = elems().Get_X(kMainInputs + 3);
              elems().Set_Y(kMainOutputs + 1, 1);
            });
  EXPECT_EQ(x27, 1u);
  ASSERT_TRUE(rig_.host().runCycles(2));
  EXPECT_EQ(extension_.outputs.at(1), 1);
  EXPECT_EQ(extension_.outputs.at(0), 0);

  // Without the extension module the records end at the main module's
  // points, and its input reads off although its switch stays on.
  place({});
  EXPECT_EQ(input().x.size(), std::size_t{kMainInputs});
  EXPECT_EQ(output().y.size(), std::size_t{kMainOutputs});
  EXPECT_EQ(extension_.inputs.at(3), 1);
  unsigned x27_after = 1;
  scanAfter([] {}, [&] { x27_after = elems().Get_X(kMainInputs + 3); });
  EXPECT_EQ(x27_after, 0u);
}

TEST_F(RackExchangeTest, AnXNoModuleHoldsReadsOffWhateverWroteIt) {
  place({&extension_});
  // Written as the programming tool writes an element, between two scans:
  // the first point past the modules', one further on and the area's last.
  const unsigned last = static_cast<unsigned>(elems().X_RANG() - 1);
  const std::vector<unsigned> outside = {kMainInputs + kExtensionPoints, 100, last};
  ASSERT_TRUE(rig_.host().atNextInput([&] {
    for (unsigned n : outside) elems().Set_X(n, 1);
  }));
  std::vector<unsigned> read(outside.size(), 1);
  ASSERT_TRUE(rig_.host().atNextInput([&] {
    for (std::size_t i = 0; i < outside.size(); ++i) read[i] = elems().Get_X(outside[i]);
  }));
  EXPECT_EQ(read, std::vector<unsigned>(outside.size(), 0));
}

}  // namespace
