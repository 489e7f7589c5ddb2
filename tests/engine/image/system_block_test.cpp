/*
 * Tests that applying the system block from the flash image sets each model's parameters the way
 * that model reads them. Each parameterised case builds a block from record 1 with kRanges plus
 * its own records, stores it, writes presets, sets the engine state, calls apply_system_block, and
 * compares the return value and a list of Checks. The return value tells whether the walk reached
 * the end. Further suites apply each model's default block and check the error flag, an oversized
 * length, that record 14 is taken once per start, and the effect through real scans.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.h"
#include "fake_query.h"
#include "image_builder.h"
#include "tarvex/default_blocks.h"
#include "tarvex/exec_env.h"
#include "tarvex/flash_block.h"
#include "tarvex/sys_param.h"

namespace engine_test::system_block_test {
namespace {

// Something a system block may change, and the value it should have.
enum class What { SD, SM, Y, Options, Priority, Record14, Record11Count, Record11Word, StopMode };
// One value to read or write: `what` selects the element kind, `n` its index (ignored for Options,
// Record11Count and StopMode), `value` the expected or preset content.
struct Check {
  What what;
  unsigned n;
  unsigned value;
};
Check Sd(unsigned n, unsigned v) { return {What::SD, n, v}; }
Check Sm(unsigned n, unsigned v) { return {What::SM, n, v}; }
Check Y(unsigned n, unsigned v) { return {What::Y, n, v}; }
Check Options(unsigned v) { return {What::Options, 0, v}; }
Check Priority(unsigned n, unsigned v) { return {What::Priority, n, v}; }
Check Record14(unsigned n, unsigned v) { return {What::Record14, n, v}; }
Check Record11(unsigned count) { return {What::Record11Count, 0, count}; }
Check Record11Word(unsigned n, unsigned v) { return {What::Record11Word, n, v}; }
Check StopMode(unsigned v) { return {What::StopMode, 0, v}; }

// Maps each kind to its getter, so one Check list can hold elements, environment fields and
// parameters held by sys_param alike.
unsigned Read(BenchEngine& bench, const Check& c) {
  switch (c.what) {
    case What::SD:
      return bench.elems().Get_SD(c.n);
    case What::SM:
      return bench.elems().Get_SM(c.n);
    case What::Y:
      return bench.elems().Get_Y(c.n);
    case What::Options:
      return bench.env().options;
    case What::Priority:
      return bench.env().intr_priority[c.n].load();
    case What::Record14:
      return bench.engine().sys_param().record14_entry(c.n);
    case What::Record11Count:
      return bench.engine().sys_param().record11_count();
    case What::Record11Word:
      return bench.engine().sys_param().record11_word(c.n);
    case What::StopMode:
      return bench.env().stop_mode;
  }
  return 0;
}

// Only SD, SM, Y and Options can be presets; any other kind records a test failure. Values are
// narrowed to the setter's width, so an SM or Y value above 255 is cut to its low byte.
void Write(BenchEngine& bench, const Check& c) {
  switch (c.what) {
    case What::SD:
      bench.elems().Set_SD(c.n, static_cast<unsigned short>(c.value));
      break;
    case What::SM:
      bench.elems().Set_SM(c.n, static_cast<unsigned char>(c.value));
      break;
    case What::Y:
      bench.elems().Set_Y(c.n, static_cast<unsigned char>(c.value));
      break;
    case What::Options:
      bench.env().options = c.value;
      break;
    default:
      FAIL() << "not a preset";
  }
}

// Model 201 gets the RV50 element ranges and flash sizes. Every other code uses the BenchEngine
// defaults, the RV30 ranges and sizes.
BenchEngine MakeBench(int model) {
  return model == 201 ? BenchEngine(model, Rv50Ranges(), kRv50FlashSizes) : BenchEngine(model);
}

// Record 1 with the ranges of the RV30 defaults, which the walk steps over.
constexpr RetentiveRanges kRanges{800, 200, 0, 0, 256, 100, 0,    0,   236, 20,
                                  0,   0,   0, 0, 0,   0,   3000, 140, 0,   0};

// A record that tells whether the walk got past the record before it.
const std::vector<std::uint16_t> kSentinel{3, 321};

// `records` are laid word by word after record 1. `walks_to_end` is the expected return of
// apply_system_block. `preset` is written after the block is stored and before the state is set.
struct RecordCase {
  std::string name;
  int model;
  std::vector<std::vector<std::uint16_t>> records;  // after record 1
  std::vector<Check> expect;
  bool walks_to_end = true;
  std::vector<Check> preset = {};
  EngineState state = EngineState::Stop;
};

// Gives each gtest instance its name. The same case name repeats across models, so the model is
// appended, as in "WatchdogModel110", to keep the names unique.
std::string CaseName(const RecordCase& c) { return c.name + "Model" + std::to_string(c.model); }
void PrintTo(const RecordCase& c, std::ostream* os) { *os << CaseName(c); }

class SystemBlockRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SystemBlockRecordTest, AppliesAsTheModelReadsIt) {
  const RecordCase& c = GetParam();
  BenchEngine bench = MakeBench(c.model);
  BlockBuilder block(1, 1);
  block.Word(1);
  for (std::uint16_t w : kRanges) block.Word(w);
  for (const std::vector<std::uint16_t>& record : c.records) {
    for (std::uint16_t w : record) block.Word(w);
  }
  // Store asserts that the built block fits the system-block buffer before copying it.
  Store(bench.flash(), stPLCFlash::kSystemBlock, block.Build());
  // Presets come before apply so that a case can show a value being kept, changed or cleared. The
  // state is set last because the stop pattern acts on Y only in STOP.
  for (const Check& p : c.preset) Write(bench, p);
  bench.env().set_state(c.state);

  EXPECT_EQ(bench.engine().sys_param().apply_system_block(), c.walks_to_end);
  for (const Check& e : c.expect) {
    EXPECT_EQ(Read(bench, e), e.value) << "check " << static_cast<int>(e.what) << " " << e.n;
  }
}

// Record 2 in STOP: mode 2 with pattern bytes 0xA0 0x80 (Y0, Y2 and Y8 on).
const std::vector<std::uint16_t> kPatternRecord{2, 0x0002, 0xA080, 0, 0, 0, 0, 0, 0, 0};

// Record 13 with interrupts 0, 5 and 39 in the priority queue and 10 unused.
std::vector<std::uint16_t> PriorityRecord() {
  // Packs 40 per-interrupt bytes two to a word, high byte first, after the id 13 and the byte
  // count 40. bytes[0]=1 gives 0x0100, bytes[10]=0xFF gives word 5 = 0xFF00, and bytes[39]=1 gives
  // the last word 0x0001.
  std::vector<std::uint16_t> r{13, 40};
  std::vector<std::uint8_t> bytes(40, 0);
  bytes[0] = bytes[5] = bytes[39] = 1;
  bytes[10] = 0xFF;
  for (unsigned i = 0; i < 40; i += 2)
    r.push_back(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
  return r;
}
// Priority(1, 0) checks that the neighbour of a set interrupt stays 0.
const std::vector<Check> kPrioritiesTaken{Priority(0, 1), Priority(5, 1), Priority(39, 1),
                                          Priority(10, 0xFF), Priority(1, 0)};
const std::vector<Check> kPrioritiesNotTaken{Priority(0, 0), Priority(5, 0), Priority(39, 0),
                                             Priority(10, 0)};

// Record 13 stating 60 bytes: only 40 interrupts exist.
std::vector<std::uint16_t> LongPriorityRecord() {
  // 30 words of 0x0101 carry the stated 60 bytes, all 1. Only interrupts 0 to 39 receive them. The
  // sentinel still lands, so the whole stated length is stepped over.
  std::vector<std::uint16_t> r{13, 60};
  r.insert(r.end(), 30, 0x0101);
  return r;
}

// Record 14 with two sub-records: (x 3, y 1, one word) and (x 0x11, y 0x12).
const std::vector<std::uint16_t> kRecord14{14, 2, 3, 1, 1, 0xBEEF, 0x11, 0x12, 0};

std::vector<RecordCase> RecordCases() {
  std::vector<RecordCase> cases;
  for (int model : {10, 110, 112, 20, 201}) {
    // Record 3 goes to SD34. That is why kSentinel, record 3 with 321, shows in SD34 whenever the
    // walk gets past the record before it.
    cases.push_back({"Watchdog", model, {{3, 500}}, {Sd(34, 500)}});
    cases.push_back({"ConstantScan", model, {{4, 25}}, {Sd(33, 25), Sm(8, 1)}});
    // The word 0x0C00 gives SD35 = 12, its high byte.
    cases.push_back({"Record6", model, {{6, 0x0C00, 0}}, {Sd(35, 12)}});
    cases.push_back({"Record8Of1000", model, {{8, 1000}}, {Sd(9, 9), Sm(9, 1)}});
    cases.push_back({"Record8Of1", model, {{8, 1}}, {Sd(9, 0), Sm(9, 1)}});
    // A zero word clears SD9 and SM9 even when they were preset to 5 and 1; any non-zero word here
    // sets SM9.
    cases.push_back(
        {"Record8Of0", model, {{8, 0}}, {Sd(9, 0), Sm(9, 0)}, true, {Sd(9, 5), Sm(9, 1)}});
    // The pattern bytes are read most significant bit first, so 0xA0 turns on Y0 and Y2 and 0x80
    // turns on Y8. The preset Y7 = 1 ends at 0, so the pattern overwrites outputs rather than only
    // setting them.
    cases.push_back({"StopPatternInStop",
                     model,
                     {kPatternRecord},
                     {StopMode(2), Y(0, 1), Y(1, 0), Y(2, 1), Y(7, 0), Y(8, 1)},
                     true,
                     {Y(7, 1)}});
    // In PowerOn the stop mode is stored, but Y is left alone: Y0 stays 0 and Y7 keeps its preset
    // 1.
    cases.push_back({"StopPatternStoredBeforeStop",
                     model,
                     {kPatternRecord},
                     {StopMode(2), Y(0, 0), Y(7, 1)},
                     true,
                     {Y(7, 1)},
                     EngineState::PowerOn});
    // An unknown id stops the walk with false before the sentinel, so SD34 stays 0.
    cases.push_back({"UnknownRecordEndsTheWalk", model, {{16, 0}, kSentinel}, {Sd(34, 0)}, false});
    // Record 9 needs nine words; the block ends after four.
    cases.push_back(
        {"RecordPastTheBlockEndsTheWalk", model, {kSentinel, {9, 1, 2, 3}}, {Sd(34, 321)}, false});
  }
  for (int model : {10, 110, 112}) {
    // On the RV30 family a zero constant scan sets SD33 to 0 but leaves a preset SM8 at 1.
    cases.push_back({"ConstantScanZeroKeepsSm8",
                     model,
                     {{4, 0}},
                     {Sd(33, 0), Sm(8, 1)},
                     true,
                     {Sm(8, 1), Sd(33, 40)}});
    // On the RV30 family SD5 becomes 10 for 50 and for 500 alike. Models 20 and 201 keep 50, lower
    // 500 to 100 and raise 3 to 10.
    cases.push_back({"Record5Of50", model, {{5, 50}}, {Sd(5, 10)}});
    cases.push_back({"Options", model, {{7, 0xFFFF}}, {Options(0xFFFF), Sm(7, 0)}});
    cases.push_back({"Priorities", model, {PriorityRecord(), kSentinel}, kPrioritiesTaken});
    // The first word 0x0103 gives a count of 3 from its low byte, and three words follow. A first
    // word of 9 followed by nine words instead ends the walk and leaves the count 0.
    cases.push_back({"Record11",
                     model,
                     {{11, 0x0103, 7, 8, 9}, kSentinel},
                     {Record11(3), Record11Word(0, 7), Record11Word(2, 9), Sd(34, 321)}});
    cases.push_back({"Record11OfNineWordsEndsTheWalk",
                     model,
                     {{11, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}, kSentinel},
                     {Record11(0), Sd(34, 0)},
                     false});
    // Entry 0 is 0x2000 + 1*512 + 3 = 0x2203 for the sub-record with x 3 and y 1, the same form as
    // the check in Record14IsTakenOncePerEngineStart. Entry 2 stays 0 because there are only two
    // sub-records.
    cases.push_back({"Record14",
                     model,
                     {kRecord14, kSentinel},
                     {Record14(0, 0x2203), Record14(1, 0x2401), Record14(2, 0), Sd(34, 321)}});
    cases.push_back({"Record15EndsTheWalk", model, {{15, 0}, kSentinel}, {Sd(34, 0)}, false});
    // The RV30 family ends the walk at the end mark, while models 20 and 201 step over it.
    cases.push_back({"EndMarkEndsTheWalk", model, {{0xFFFF}, kSentinel}, {Sd(34, 0)}, false});
    cases.push_back({"LongPriorityRecordSetsForty",
                     model,
                     {LongPriorityRecord(), kSentinel},
                     {Priority(0, 1), Priority(39, 1), Sd(34, 321)}});
  }
  for (int model : {20, 201}) {
    cases.push_back({"Record5Of50", model, {{5, 50}}, {Sd(5, 50)}});
    cases.push_back({"Record5Of500", model, {{5, 500}}, {Sd(5, 100)}});
    cases.push_back({"Record5Of3", model, {{5, 3}}, {Sd(5, 10)}});
    // Models 20 and 201 take only the option bits in 0x2C; model 201 also takes bit 4 (0x10), as
    // the OptionsBit4 cases show. Record bit 0 lands in options bit 5.
    cases.push_back(
        {"OptionsAllBits", model, {{7, 0xFFFF}}, {Options(model == 201 ? 0x3C : 0x2C), Sm(7, 1)}});
    cases.push_back({"OptionsBit0IsBit5", model, {{7, 0x0001}}, {Options(0x20), Sm(7, 1)}});
    // With the preset 0x61 and the record 0x000C: 0x61 & ~0x2C = 0x41, then 0x41 | 0x0C = 0x4D.
    // SM7 is 0 here and 1 in the cases where record bit 0 is set.
    cases.push_back({"OptionsOtherBitsKept",
                     model,
                     {{7, 0x000C}},
                     {Options(0x4D), Sm(7, 0)},
                     true,
                     {Options(0x61)}});
    cases.push_back({"EndMarkIsSteppedOver", model, {{0xFFFF}, kSentinel}, {Sd(34, 321)}});
    cases.push_back(
        {"Record11EndsTheWalk", model, {{11, 0}, kSentinel}, {Record11(0), Sd(34, 0)}, false});
  }
  cases.push_back({"Record5Of500", 110, {{5, 500}}, {Sd(5, 10)}});
  cases.push_back({"OptionsBit4", 20, {{7, 0x0010}}, {Options(0)}});
  cases.push_back({"OptionsBit4", 201, {{7, 0x0010}}, {Options(0x10)}});
  // Model 20 ends the walk at record 13, so every priority keeps its value.
  cases.push_back({"PrioritiesNotWalked", 20, {PriorityRecord()}, kPrioritiesNotTaken, false});
  cases.push_back({"Priorities", 201, {PriorityRecord(), kSentinel}, kPrioritiesTaken});
  cases.push_back({"Record14",
                   201,
                   {kRecord14, kSentinel},
                   {Record14(0, 0x2203), Record14(1, 0x2401), Sd(34, 321)}});
  cases.push_back({"Record14EndsTheWalk", 20, {kRecord14, kSentinel}, {Record14(0, 0)}, false});
  cases.push_back(
      {"Record15IsSteppedOver", 201, {{15, 2, 0xAAAA, 0xBBBB}, kSentinel}, {Sd(34, 321)}});
  cases.push_back({"Record15EndsTheWalk", 20, {{15, 0}, kSentinel}, {Sd(34, 0)}, false});
  // Model 50 has no reading of the block: nothing is applied and the call returns false.
  cases.push_back(
      {"NothingForAnUnknownModel", 50, {{3, 500}, {7, 0xFFFF}}, {Sd(34, 0), Options(0)}, false});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(SystemBlock, SystemBlockRecordTest, ::testing::ValuesIn(RecordCases()),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                           return CaseName(info.param);
                         });

// --- The default system blocks applied -----------------------------------

struct DefaultApplied {
  int model;
  bool walks_to_end;
  std::vector<Check> expect;
};
void PrintTo(const DefaultApplied& c, std::ostream* os) { *os << "model " << c.model; }

class DefaultSystemBlockTest : public ::testing::TestWithParam<DefaultApplied> {};

// The length of the default block is read big-endian from bytes 22 and 23. Y0-Y15 and the options
// are filled with ones first, so that any clearing shows.
TEST_P(DefaultSystemBlockTest, SetsTheModelsParameters) {
  const DefaultApplied& c = GetParam();
  BenchEngine bench = MakeBench(c.model);
  const std::uint8_t* block =
      CDefaultBlocks::of_model(static_cast<unsigned short>(c.model)).block(FLASH_SYSTEM);
  Store(bench.flash(), stPLCFlash::kSystemBlock,
        std::vector<std::uint8_t>(block, block + Be16(block + 22)));
  for (unsigned y = 0; y < 16; ++y) bench.elems().Set_Y(y, 1);
  bench.env().options = 0xFF;
  bench.env().set_state(EngineState::Stop);
  EXPECT_EQ(bench.engine().sys_param().apply_system_block(), c.walks_to_end);
  for (const Check& e : c.expect) {
    EXPECT_EQ(Read(bench, e), e.value) << "check " << static_cast<int>(e.what) << " " << e.n;
  }
}

std::vector<Check> Rv30DefaultEffects() {
  return {Y(0, 0),         Y(15, 0),        StopMode(1),    Sd(34, 200),
          Sd(33, 0),       Sm(8, 0),        Sd(5, 10),      Sd(35, 8),
          Options(0),      Sm(9, 0),        Sd(9, 0),       Priority(18, 0xFF),
          Priority(29, 1), Priority(37, 1), Priority(0, 0), Record14(0, 0)};
}

// For model 20, 0xFF & ~0x2C = 0xD3: the default block clears every option bit the model takes.
INSTANTIATE_TEST_SUITE_P(
    SystemBlock, DefaultSystemBlockTest,
    ::testing::Values(DefaultApplied{110, true, Rv30DefaultEffects()},
                      DefaultApplied{112, true, Rv30DefaultEffects()},
                      DefaultApplied{10, true, Rv30DefaultEffects()},
                      DefaultApplied{20,
                                     true,
                                     {Y(0, 0), StopMode(1), Sd(34, 200), Sd(5, 10), Sd(35, 10),
                                      Options(0xFF & ~0x2C)}},
                      // The walk ends at record 11: the priorities stay as
                      // they were and every interrupt uses the normal queue.
                      DefaultApplied{201,
                                     false,
                                     {Y(0, 0), StopMode(1), Sd(34, 200), Sd(5, 10), Sd(35, 10),
                                      Options(0xFF & ~0x3C), Priority(18, 0), Priority(8, 0)}}),
    [](const ::testing::TestParamInfo<DefaultApplied>& info) {
      return "Model" + std::to_string(info.param.model);
    });

// --- What the walk never does --------------------------------------------

TEST(SystemBlock, TheRv30FamilyOnlyClearsTheOptionsAfterABadSystemBlock) {
  // With kErrSystemBlock set, the RV30 family returns false, leaves SD34 at 0 and clears the
  // options from 0x04 to 0. Models 20 and 201 apply the block normally: 0x04 & ~0x2C = 0, then 0 |
  // 0x0C = 0x0C.
  for (int model : {10, 110, 112, 20, 201}) {
    BenchEngine bench = MakeBench(model);
    Store(bench.flash(), stPLCFlash::kSystemBlock, SystemBlock(kRanges, {{3, 500}, {7, 0x000C}}));
    bench.env().options = 0x04;
    bench.env().set_error(CExecEnv::kErrSystemBlock, true);
    const bool rv30 = model != 20 && model != 201;
    EXPECT_EQ(bench.engine().sys_param().apply_system_block(), !rv30) << model;
    EXPECT_EQ(bench.elems().Get_SD(34), rv30 ? 0 : 500) << model;
    EXPECT_EQ(bench.env().options, rv30 ? 0u : 0x0Cu) << model;
  }
}

TEST(SystemBlock, ALengthBeyondItsBufferAppliesNothing) {
  BenchEngine bench(110);
  std::vector<std::uint8_t> block = SystemBlock(kRanges, {{3, 500}});
  // Only the stated length in bytes 22 and 23 exceeds the buffer by 2. The block itself is short,
  // so Store still accepts it.
  const std::uint32_t too_long = bench.flash().capacity[stPLCFlash::kSystemBlock] + 2;
  block[22] = static_cast<std::uint8_t>(too_long >> 8);
  block[23] = static_cast<std::uint8_t>(too_long);
  Store(bench.flash(), stPLCFlash::kSystemBlock, block);
  EXPECT_FALSE(bench.engine().sys_param().apply_system_block());
  EXPECT_EQ(bench.elems().Get_SD(34), 0);
}

TEST(SystemBlock, Record14IsTakenOncePerEngineStart) {
  BenchEngine bench(110);
  CSysParam& param = bench.engine().sys_param();
  Store(bench.flash(), stPLCFlash::kSystemBlock, SystemBlock(kRanges, {kRecord14}));
  param.apply_system_block();
  // This second block has one sub-record with x 5, y 5 and no words.
  Store(bench.flash(), stPLCFlash::kSystemBlock,
        SystemBlock(kRanges, {{14, 1, 5, 5, 0}, kSentinel}));
  EXPECT_TRUE(param.apply_system_block());
  EXPECT_EQ(param.record14_entry(0), 0x2203);  // a second block does not change them
  EXPECT_EQ(param.record14_entry(1), 0x2401);
  EXPECT_EQ(bench.elems().Get_SD(34), 321);  // but the walk steps over it
  // Once the mark is cleared the new record is taken: 0x2000 + 5*512 + 5 = 0x2A05, and entry 1
  // becomes 0 because the count is 1.
  param.clear_record14_mark();
  param.apply_system_block();
  EXPECT_EQ(param.record14_entry(0), 0x2000 + 5 * 512 + 5);
  EXPECT_EQ(param.record14_entry(1), 0);
}

// --- Through the scan cycle -----------------------------------------------

// A project whose system block asks for a constant scan of 20 ms and the
// STOP pattern Y0 on: both act from the start, and record 14 is taken anew
// after every engine start.
TEST(SystemBlock, AppliesAtStartUpAndEveryStopToRun) {
  // The first rig only supplies an image. Its host is closed, the system block is written into its
  // flash, and the second rig opens on that same flash, so the block is applied at start-up.
  ManualClockRig first("RV30", "2416QXA");
  ASSERT_TRUE(first.opened());
  first.host().close();
  Store(first.host().flash(), stPLCFlash::kSystemBlock,
        SystemBlock(kRanges, {{2, 0x0002, 0x8000, 0, 0, 0, 0, 0, 0, 0}, {4, 20}, kRecord14}));

  ManualClockRig rig("RV30", "2416QXA", &first.host().flash());
  ASSERT_TRUE(rig.opened());
  // Two cycles in STOP show the pattern 0x8000 driving Y0 and record 14 being taken. After
  // requestRun, the constant scan of 20 ms shows in SD33, SM8 and the host's scan time.
  ASSERT_TRUE(rig.host().runCycles(2));
  EXPECT_EQ(rig.host().output().y[0], 1);
  EXPECT_EQ(rig.engine().sys_param().record14_entry(0), 0x2203);
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(4));
  EXPECT_EQ(rig.engine().elems().Get_SD(33), 20);
  EXPECT_EQ(rig.engine().elems().Get_SM(8), 1);
  EXPECT_EQ(rig.host().output().scan_ms, 20u);
}

}  // namespace
}  // namespace engine_test::system_block_test
