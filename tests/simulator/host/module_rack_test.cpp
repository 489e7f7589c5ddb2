// The module rack with real modules of the shipped layout document: where
// each module's points land in the engine's input and output images, which
// module a changed output is reported for, and the I/O sizes the engine
// asks for.
#include "host/module_rack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/extend_module_state.h"
#include "host/main_module_state.h"
#include "qt_free_test_support.h"

namespace module_rack_test {
namespace {

// Larger than any rack below, so that every point has a place.
constexpr std::size_t kImageBytes = 256;

// A main module and a row of extension modules loaded from the shipped
// layout document and placed in a rack.
class LoadedRack {
 public:
  LoadedRack(const std::string& series, const std::string& main_name,
             const std::vector<std::string>& extension_names)
      : main_(series, main_name) {
    const qt_free_test::QueryPtr query = qt_free_test::shippedQuery();
    EXPECT_TRUE(main_.Load(query.get()));
    std::vector<ExtendModuleState*> borrowed;
    for (const std::string& name : extension_names) {
      extensions_.push_back(std::make_unique<ExtendModuleState>(series, name));
      EXPECT_TRUE(extensions_.back()->Load(query.get()));
      borrowed.push_back(extensions_.back().get());
    }
    rack_.setModules(&main_, std::move(borrowed));
  }

  ModuleRack& rack() { return rack_; }
  // Slot 0 is the main module, slot 1 the first extension module, ...
  PlcModuleState& module(std::size_t slot) {
    return slot == 0 ? static_cast<PlcModuleState&>(main_) : *extensions_[slot - 1];
  }
  std::size_t slots() const { return extensions_.size() + 1; }

  void allInputsOff() {
    for (std::size_t slot = 0; slot < slots(); ++slot) {
      for (auto& input : module(slot).inputs) input = 0;
    }
  }

 private:
  MainModuleState main_;
  std::vector<std::unique_ptr<ExtendModuleState>> extensions_;
  ModuleRack rack_;
};

struct Placement {
  const char* what;
  const char* series;
  const char* main;
  std::vector<std::string> extensions;
  std::vector<int> in_offsets;   // first X of each slot
  std::vector<int> out_offsets;  // first Y of each slot
};

// The extensions start at the main module's counts rounded up to whole
// bytes; each next module follows the previous one's inputs in the input
// image and its outputs in the output image, which differ for a module
// with inputs only.
const Placement kPlacements[] = {
    {"inputs-only module before a mixed one",
     "RV30",
     "2416QXA",
     {"0800QX", "0808QXA"},
     {0, 24, 32},
     {0, 16, 16}},
    {"main counts rounded up to bytes",
     "RV30",
     "1410QXA",
     {"0808QXA", "0800QX", "0808QXA"},
     {0, 16, 24, 32},
     {0, 16, 24, 24}},
    {"outputs-only module before an inputs-only one",
     "RV50",
     "2012QXA",
     {"0016QXA", "1600QX", "0808QXB"},
     {0, 24, 24, 40},
     {0, 16, 32, 32}},
};

// Each switch of each module lights exactly its own X point, and every
// other point reads off, whatever the record held before.
TEST(ModuleRackTest, EachSwitchLightsItsOwnModulesXPoint) {
  for (const Placement& case_ : kPlacements) {
    LoadedRack loaded(case_.series, case_.main, case_.extensions);
    ASSERT_EQ(loaded.slots(), case_.in_offsets.size()) << case_.what;
    for (std::size_t slot = 0; slot < loaded.slots(); ++slot) {
      PlcModuleState& module = loaded.module(slot);
      ASSERT_GT(module.inputCount() + module.outputCount(), 0) << case_.what << " slot " << slot;
      for (int i = 0; i < module.inputCount(); ++i) {
        loaded.allInputsOff();
        module.inputs[static_cast<std::size_t>(i)] = 1;
        stInputData in;
        in.x.assign(kImageBytes, 1);
        loaded.rack().copyInputs(in, 0);

        const std::size_t lit = static_cast<std::size_t>(case_.in_offsets[slot] + i);
        for (std::size_t x = 0; x < kImageBytes; ++x) {
          ASSERT_EQ(in.x[x], x == lit ? 1 : 0)
              << case_.what << ": slot " << slot << " input " << i << ", X byte " << x;
        }
      }
    }
  }
}

// A Y point reaches the module that holds it, and the rack reports that
// module's slot, and only it.
TEST(ModuleRackTest, EachYPointReachesItsOwnModuleAndReportsItsSlot) {
  for (const Placement& case_ : kPlacements) {
    LoadedRack loaded(case_.series, case_.main, case_.extensions);
    std::vector<std::size_t> reported;
    loaded.rack().setOutputsChanged([&](std::size_t slot) { reported.push_back(slot); });
    stOutputData out;
    out.y.assign(kImageBytes, 0);
    loaded.rack().copyOutputs(out);
    ASSERT_TRUE(reported.empty()) << case_.what << ": nothing changed";

    for (std::size_t slot = 0; slot < loaded.slots(); ++slot) {
      PlcModuleState& module = loaded.module(slot);
      for (int o = 0; o < module.outputCount(); ++o) {
        const std::size_t y = static_cast<std::size_t>(case_.out_offsets[slot] + o);
        const std::string where = std::string(case_.what) + ": slot " + std::to_string(slot) +
                                  " output " + std::to_string(o);
        for (const std::uint8_t value : {std::uint8_t{1}, std::uint8_t{0}}) {
          reported.clear();
          out.y[y] = value;
          loaded.rack().copyOutputs(out);
          EXPECT_EQ(reported, std::vector<std::size_t>{slot}) << where;
          EXPECT_EQ(module.outputs[static_cast<std::size_t>(o)], value) << where;
        }
      }
    }
  }
}

// The engine's I/O sizes: input count * 256 + output count, of the main
// module and of all extension modules together.
TEST(ModuleRackTest, IoSizesCountTheMainModuleAndTheExtensionsApart) {
  LoadedRack loaded("RV30", "2416QXA", {"0800QX", "0808QXA", "0808QXA"});
  EXPECT_EQ(loaded.rack().mainIoSize(), 24u * 256 + 16);
  EXPECT_EQ(loaded.rack().extensionIoSize(), 24u * 256 + 16);

  LoadedRack main_only("RV30", "1410QXA", {});
  EXPECT_EQ(main_only.rack().mainIoSize(), 14u * 256 + 10);
  EXPECT_EQ(main_only.rack().extensionIoSize(), 0u);
}

// Without modules the rack has no image of its own to give: the record
// stays as it was and the sizes are 0.
TEST(ModuleRackTest, AnEmptyRackLeavesTheInputRecordAlone) {
  ModuleRack rack;
  stInputData in;
  in.x.assign(8, 1);
  rack.copyInputs(in, 0);
  EXPECT_EQ(in.x, std::vector<std::uint8_t>(8, 1));
  EXPECT_EQ(rack.mainIoSize(), 0u);
  EXPECT_EQ(rack.extensionIoSize(), 0u);
}

}  // namespace
}  // namespace module_rack_test
