// What the change to RUN keeps and what it loses: an input edge reported
// while the change happens, and the element memory kept or cleared by the
// system block's option.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "image_builder.h"
#include "program_rig.h"
#include "tarvex/special_elements.h"
#include "ucode_builder.h"

namespace engine_test::stop_to_run_test {
namespace {

constexpr unsigned kSmX0SeenOn = special_elements::SM_EDGE_SEEN_FIRST;

// The host reports X0's switch while the engine is in the cycle that
// completes the change to RUN; X0 was on in the image of the scan before,
// so the report sets SM90 even though that cycle ends by clearing X.
TEST(StopToRun, AnInputEdgeReportedDuringTheChangeIsNotLost) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  rig.setInput(0, true);
  ASSERT_TRUE(rig.cycles(2));
  ASSERT_EQ(rig.state(), EngineState::Stop);
  ASSERT_EQ(rig.elems().Get_X(0), 1);

  bool reported = false;
  rig.host().setStopToRunHook([&] {
    rig.engine().Input_Intr(0, 1);
    reported = true;
  });
  ASSERT_TRUE(rig.run(2));
  ASSERT_TRUE(reported);
  ASSERT_EQ(rig.state(), EngineState::Run);
  EXPECT_EQ(rig.elems().Get_SM(kSmX0SeenOn), 1);
}

// With option bit 2 of the system block the change to RUN keeps the element
// memory and the first RUN scan starts from the inputs and outputs as they
// were; without it M, D and Y start from zero.
struct KeepCase {
  std::uint16_t options;
  bool kept;
};
std::ostream& operator<<(std::ostream& os, const KeepCase& c) {
  return os << "options " << c.options;
}

class KeepElements : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepElements, AtTheChangeToRun) {
  const KeepCase& c = GetParam();
  ManualClockRig first;
  ASSERT_TRUE(first.opened());
  first.host().close();
  stPLCFlash& image = first.host().flash();
  // No retentive ranges, so nothing comes back from the retained area.
  Store(image, stPLCFlash::kSystemBlock, SystemBlock({}, {{7, c.options}}));

  ManualClockRig rig("RV30", "2416QXA", &image);
  ASSERT_TRUE(rig.opened());
  CPLCElems& elems = rig.engine().elems();
  ASSERT_TRUE(rig.host().atNextInput([&] {
    elems.Set_M(100, 1);
    elems.Set_D(10, 1234);
    elems.Set_Y(1, 1);
  }));
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(3));
  ASSERT_EQ(rig.engine().env().state(), EngineState::Run);
  const int kept = c.kept ? 1 : 0;
  EXPECT_EQ(elems.Get_M(100), kept);
  EXPECT_EQ(elems.Get_D(10), c.kept ? 1234 : 0);
  EXPECT_EQ(rig.host().output().y[1], kept);
}

INSTANTIATE_TEST_SUITE_P(StopToRun, KeepElements,
                         ::testing::Values(KeepCase{0x0004, true}, KeepCase{0x0000, false}));

}  // namespace
}  // namespace engine_test::stop_to_run_test
