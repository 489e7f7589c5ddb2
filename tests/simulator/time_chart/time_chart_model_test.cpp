/*
 * Tests TimeChartModel on its own, without an engine. It covers the list of monitored codes
 * (capacity, duplicates, insertion place, bulk setting), the sampling switch, the per-code sample
 * buffers and the scale that decides when a redraw is due. Each scan is simulated in the same
 * order a caller must follow: ask the model for its request list, fill in the record values, then
 * hand the list back to takeSamples.
 */
#include "time_chart/time_chart_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Change = TimeChartModel::Change;

// Each helper ORs n into its own high bit, so codes made by different helpers stay distinct while
// n is below 0x10000.
constexpr std::uint32_t X(std::uint32_t n) { return 0x10000 | n; }
constexpr std::uint32_t Y(std::uint32_t n) { return 0x20000 | n; }
constexpr std::uint32_t M(std::uint32_t n) { return 0x40000 | n; }

// One scan's sample records with the given values, in row order.
struct Scan {
  std::vector<SampleRecord> records;
  std::vector<SampleRecord*> list;
  // Scan(model, ...).list goes straight to takeSamples; the temporary lives to the end of that
  // full expression, so the pointers in list stay valid for the whole call.
  Scan(const TimeChartModel& model, std::initializer_list<std::uint32_t> values) {
    model.rebuildRequestList(list, records);
    auto value = values.begin();
    for (SampleRecord& record : records) {
      // Rows past the end of the given values get 0, so a short value list leaves the remaining
      // rows at 0.
      record.value = value != values.end() ? *value++ : 0;
    }
  }
};

TEST(TimeChartModelTest, HoldsAtMost64DistinctCodes) {
  TimeChartModel model;
  for (std::uint32_t n = 0; n < 64; ++n) ASSERT_EQ(model.add(M(n)), Change::kDone);
  EXPECT_TRUE(model.full());
  // With 64 codes held, a new code is refused as kFull by add and by insertBefore alike, and the
  // size stays at 64.
  EXPECT_EQ(model.add(M(100)), Change::kFull);
  EXPECT_EQ(model.insertBefore(M(0), M(100)), Change::kFull);
  EXPECT_EQ(model.size(), 64u);
  ASSERT_EQ(model.remove(M(10)), Change::kDone);
  // One slot is free after the remove: a code already held is still refused as a duplicate, while
  // a new code fills the slot.
  EXPECT_EQ(model.add(M(5)), Change::kAlreadyMonitored);
  EXPECT_EQ(model.insertBefore(M(0), M(5)), Change::kAlreadyMonitored);
  EXPECT_EQ(model.add(M(100)), Change::kDone);
  EXPECT_EQ(model.remove(M(999)), Change::kNotFound);
}

TEST(TimeChartModelTest, InsertGoesBeforeItsRowOrToTheTop) {
  TimeChartModel model;
  model.add(X(0));
  model.add(Y(0));
  ASSERT_EQ(model.insertBefore(Y(0), M(1)), Change::kDone);
  // M(77) is not monitored, so it gives no row to insert before, and M(2) goes to the top.
  ASSERT_EQ(model.insertBefore(M(77), M(2)), Change::kDone);
  EXPECT_EQ(model.codes(), (std::vector<std::uint32_t>{M(2), X(0), M(1), Y(0)}));
}

TEST(TimeChartModelTest, CodesFromAProjectKeepTheFirstOfEachAndAtMost64) {
  std::vector<std::uint32_t> codes = {X(1), Y(2), X(1), M(3)};
  for (std::uint32_t n = 0; n < 70; ++n) codes.push_back(M(100 + n));
  TimeChartModel model;
  model.setCodes(codes);
  // The 74 input codes hold 73 distinct ones once the second X(1) is dropped; the first 64 are
  // kept, so index 3 is M(100) and index 63 is M(160).
  ASSERT_EQ(model.size(), 64u);
  EXPECT_EQ(model.codes()[0], X(1));
  EXPECT_EQ(model.codes()[1], Y(2));
  EXPECT_EQ(model.codes()[2], M(3));
  EXPECT_EQ(model.codes()[63], M(160));
}

TEST(TimeChartModelTest, SamplesAreTakenOnlyWhileSamplingAndRestartWhenSwitchedOn) {
  TimeChartModel model;
  model.add(X(0));
  model.add(Y(0));
  // Sampling starts off, so takeSamples records nothing and reports no redraw, and the newest slot
  // still holds kNoSample.
  EXPECT_FALSE(model.takeSamples(Scan(model, {1, 1}).list));
  EXPECT_EQ(model.buffer(X(0))->at(SampleBuffer::kLength - 1), SampleBuffer::kNoSample);

  model.setSampling(true);
  model.takeSamples(Scan(model, {1, 0}).list);
  model.takeSamples(Scan(model, {0, 2}).list);
  EXPECT_EQ(model.sampleCount(), 2u);
  // The newest sample sits at kLength - 1 and older ones at lower indexes; slots older than the
  // recording hold kNoSample.
  const SampleBuffer& y = *model.buffer(Y(0));
  EXPECT_EQ(y.at(SampleBuffer::kLength - 1), 2);
  EXPECT_EQ(y.at(SampleBuffer::kLength - 2), 0);
  EXPECT_EQ(y.at(SampleBuffer::kLength - 3), SampleBuffer::kNoSample);

  // Off and on again: nothing of the earlier recording is shown.
  model.setSampling(false);
  // While sampling is off, scans are ignored and the last recording stays readable: the newest
  // X(0) sample is still the 0 from the second scan.
  model.takeSamples(Scan(model, {1, 1}).list);
  EXPECT_EQ(model.buffer(X(0))->at(SampleBuffer::kLength - 1), 0);
  model.setSampling(true);
  // Switching on again resets the count and refills every buffer with kNoSample.
  EXPECT_EQ(model.sampleCount(), 0u);
  EXPECT_EQ(model.buffer(X(0))->at(SampleBuffer::kLength - 1), SampleBuffer::kNoSample);
}

TEST(TimeChartModelTest, BufferKeepsTheLast4000SamplesAndCountStopsThere) {
  TimeChartModel model;
  model.add(M(0));
  model.setSampling(true);
  // 4100 scans overrun the 4000 slots by 100, so the oldest kept sample is from scan 100 and the
  // newest from scan 4099.
  for (int i = 0; i < 4100; ++i) model.takeSamples(Scan(model, {static_cast<std::uint32_t>(i % 3)}).list);
  EXPECT_EQ(model.sampleCount(), 4000u);
  const SampleBuffer& buffer = *model.buffer(M(0));
  EXPECT_EQ(buffer.at(SampleBuffer::kLength - 1), 4099 % 3);
  EXPECT_EQ(buffer.at(0), 100 % 3);
}

TEST(TimeChartModelTest, ARedrawIsDueEveryScaleSamples) {
  TimeChartModel model;
  model.add(M(0));
  ASSERT_TRUE(model.setScale(5));
  // Scales 0 and 41 are refused and leave the earlier scale of 5 in place.
  EXPECT_FALSE(model.setScale(0));
  EXPECT_FALSE(model.setScale(41));
  EXPECT_EQ(model.scale(), 5);
  model.setSampling(true);
  std::vector<int> due;
  for (int i = 1; i <= 12; ++i) {
    // takeSamples returns true on each scan that completes a group of scale samples: with scale 5,
    // scans 5 and 10 out of 12.
    if (model.takeSamples(Scan(model, {1}).list)) due.push_back(i);
  }
  EXPECT_EQ(due, (std::vector<int>{5, 10}));
}

// A new recording counts its redraws from its own first sample, whatever
// the last recording left over.
TEST(TimeChartModelTest, ANewRecordingIsDueAfterItsOwnFirstScaleSamples) {
  // The leftover counts fall below one scale, just under it, and just past it, so any carry-over
  // from the earlier recording would shift the due scans.
  for (int before : {1, 4, 6}) {
    TimeChartModel model;
    model.add(M(0));
    ASSERT_TRUE(model.setScale(5));
    model.setSampling(true);
    for (int i = 0; i < before; ++i) model.takeSamples(Scan(model, {1}).list);
    model.setSampling(false);
    model.setSampling(true);
    std::vector<int> due;
    for (int i = 1; i <= 12; ++i) {
      if (model.takeSamples(Scan(model, {1}).list)) due.push_back(i);
    }
    EXPECT_EQ(due, (std::vector<int>{5, 10})) << before << " samples before";
  }
}

TEST(TimeChartModelTest, RequestListIsRenewedWithoutNewRecords) {
  TimeChartModel model;
  model.add(X(0));
  model.add(Y(1));
  std::vector<SampleRecord> storage;
  std::vector<SampleRecord*> list;
  // rebuildRequestList fills storage with one record per monitored code, in row order, and points
  // list into storage.
  model.rebuildRequestList(list, storage);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->code, Y(1));
  list[0]->value = 1;
  const SampleRecord* first = list[0];
  // A rebuild with unchanged codes reuses the same records, so list[0] keeps its address, but
  // every value is reset to 0.
  model.rebuildRequestList(list, storage);
  EXPECT_EQ(list[0], first);
  EXPECT_EQ(list[0]->value, 0u);
  model.remove(X(0));
  model.rebuildRequestList(list, storage);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->code, Y(1));
}

}  // namespace
