#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "program_rig.h"
#include "time_chart/time_chart_model.h"
#include "ucode_builder.h"

namespace {

using namespace engine_test;

constexpr std::uint32_t kX0 = 0x10000;
constexpr std::uint32_t kY0 = 0x20000;
constexpr std::uint32_t kT210 = 0x100000 | 210;  // a 10 ms timer's contact

// X0 drives Y0 and a 10 ms timer of 20 ms; the time chart samples all three
// scan by scan, and each sample must be what the engine held at the end of
// that scan.
TEST(TimeChartSamplingTest, SamplesFollowTheEngineScanByScan) {
  // The engine reads the sample records until it ends with the rig.
  std::vector<SampleRecord> storage;
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(UcodeBuilder()
                           .LD(Area::X, 0)
                           .OUT(Area::Y, 0)
                           .LD(Area::X, 0)
                           .timer(opcode::TON, 210, K(2))
                           .FEND()
                           .block()));
  TimeChartModel model;
  model.add(kX0);
  model.add(kY0);
  model.add(kT210);
  model.setSampling(true);
  std::vector<std::array<std::uint8_t, 3>> expected;
  rig.host().setOutputObserver([&](const stOutputData& out) {
    if (!out.samples_taken) return;
    model.takeSamples(out.samples);
    CPLCElems& elems = rig.elems();
    expected.push_back({elems.Get_X(0), elems.Get_Y(0), elems.Get_T(210)});
  });
  rig.host().setOutputRequest([&](stOutputData& out) {
    out.take_samples = model.sampling();
    model.rebuildRequestList(out.samples, storage);
  });

  ASSERT_TRUE(rig.run(5));
  rig.setInput(0, true);
  ASSERT_TRUE(rig.cycles(40));
  rig.setInput(0, false);
  ASSERT_TRUE(rig.cycles(5));
  rig.host().setOutputObserver(nullptr);
  rig.host().setOutputRequest(nullptr);

  ASSERT_GE(expected.size(), 40u);
  ASSERT_EQ(model.sampleCount(), expected.size());
  int timer_on = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int index = SampleBuffer::kLength - static_cast<int>(expected.size() - i);
    EXPECT_EQ(model.buffer(kX0)->at(index), expected[i][0]) << i;
    EXPECT_EQ(model.buffer(kY0)->at(index), expected[i][1]) << i;
    EXPECT_EQ(model.buffer(kT210)->at(index), expected[i][2]) << i;
    timer_on += expected[i][2];
  }
  // The recording saw the input, the output and the timer come on and go off.
  EXPECT_GT(timer_on, 5);
  EXPECT_EQ(model.buffer(kT210)->at(SampleBuffer::kLength - 1), 0);
}

}  // namespace
