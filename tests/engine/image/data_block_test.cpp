/*
 * Checks how the engine fills the D registers from the data block in flash. Each case stores one
 * block in a bench engine, calls load_data_block directly and compares all 8000 D registers with
 * its expected map, so a stray write fails as surely as a missing one. The model code and block
 * version decide whether the bit-mask form or the register/value pair form is read. The last test
 * uses a full engine to see the block loaded again at STOP to RUN.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "image_builder.h"
#include "tarvex/data_block_init.h"

namespace engine_test::data_block_test {
namespace {

// A data block in the bit-mask form over `registers` D registers: the mask
// words, then the values of the marked registers in register order (only
// the first `values_kept` of them when given).
std::vector<std::uint8_t> MaskedBlock(std::uint16_t version, unsigned registers,
                                      const std::map<unsigned, std::uint16_t>& values,
                                      std::size_t values_kept = SIZE_MAX) {
  // One mask word per 16 registers, rounded up: 8000 registers give 500 words and 160 give 10.
  std::vector<std::uint16_t> masks((registers + 15) / 16, 0);
  // Every key must be below `registers` or the index runs past the vector. With kValues, D0 sets
  // bit 0 of word 0, D17 bit 1 of word 1 and D7999 bit 15 of word 499.
  for (const auto& [d, value] : values) masks[d / 16] |= static_cast<std::uint16_t>(1u << d % 16);
  BlockBuilder block(2, version);
  for (std::uint16_t mask : masks) block.Word(mask);
  std::size_t written = 0;
  // The map runs in ascending register order, the order the values follow. With values_kept 2 the
  // value of D7999 is dropped while its mask bit stays set.
  for (const auto& [d, value] : values) {
    if (written++ < values_kept) block.Word(value);
  }
  return block.Build();
}

const std::map<unsigned, std::uint16_t> kValues{{0, 11}, {17, 22}, {7999, 33}};

struct DataCase {
  std::string name;
  int model;
  std::vector<std::uint8_t> block;
  std::map<unsigned, std::uint16_t> expected;  // every other D register stays 0
};
void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

class DataBlockTest : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataBlockTest, LoadsTheInitialValuesOfItsForm) {
  const DataCase& c = GetParam();
  // Model 201 needs the RV50 ranges and flash sizes, and every other code uses the bench defaults.
  BenchEngine bench =
      c.model == 201 ? BenchEngine(201, Rv50Ranges(), kRv50FlashSizes) : BenchEngine(c.model);
  Store(bench.flash(), stPLCFlash::kDataBlock, c.block);
  bench.engine().data_block_init().load_data_block();
  for (unsigned d = 0; d < 8000; ++d) {
    const auto found = c.expected.find(d);
    EXPECT_EQ(bench.elems().Get_D(d), found == c.expected.end() ? 0 : found->second) << "D" << d;
  }
}

// The pair form: a register number, then its value, word after word.
std::vector<std::uint8_t> Pairs(std::initializer_list<std::uint16_t> words) {
  BlockBuilder block(2, 1);
  block.Words(words);
  return block.Build();
}

// With 160 registers only 10 mask words are written, short of the 500 an 8000-register area takes,
// and the case expects nothing loaded.
INSTANTIATE_TEST_SUITE_P(
    DataBlock, DataBlockTest,
    ::testing::Values(
        DataCase{"MaskedRv30", 110, MaskedBlock(2, 8000, kValues), kValues},
        DataCase{"MaskedRv30W", 112, MaskedBlock(2, 8000, kValues), kValues},
        DataCase{"MaskedCode10", 10, MaskedBlock(2, 8000, kValues), kValues},
        DataCase{"MaskedRv50", 201, MaskedBlock(2, 8000, kValues), kValues},
        DataCase{"Version1CarriesNone", 110, MaskedBlock(1, 8000, kValues), {}},
        // Pairs naming D8000, outside the area, are passed over.
        DataCase{"PairsCode20", 20, Pairs({5, 500, 8000, 9, 7999, 1}), {{5, 500}, {7999, 1}}},
        DataCase{"PairsEvenInVersion2", 20, BlockBuilder(2, 2).Words({3, 4}).Build(), {{3, 4}}},
        DataCase{"MissingValuesStayAsTheyAre",
                 110,
                 MaskedBlock(2, 8000, kValues, 2),
                 {{0, 11}, {17, 22}}},
        DataCase{"MasksCutShortLoadNothing", 110, MaskedBlock(2, 160, {{0, 11}, {17, 22}}), {}},
        DataCase{"NothingForAnUnknownModel", 50, MaskedBlock(2, 8000, kValues), {}}),
    [](const ::testing::TestParamInfo<DataCase>& info) { return info.param.name; });

TEST(DataBlock, ALengthBeyondItsBufferLoadsNothing) {
  BenchEngine bench(20);
  std::vector<std::uint8_t> block = Pairs({5, 500});
  // Bytes 22 and 23 hold the block's stated length, high byte first. 0xFFFF is more than the
  // buffer holds, so D5 must stay 0.
  block[22] = 0xFF;
  block[23] = 0xFF;
  Store(bench.flash(), stPLCFlash::kDataBlock, block);
  bench.engine().data_block_init().load_data_block();
  EXPECT_EQ(bench.elems().Get_D(5), 0);
}

// With option bit 3 the D initial values are loaded at every STOP-to-RUN
// change, before the retained values come back, so a retentive register
// keeps its own value.
TEST(DataBlock, IsLoadedAtStopToRunWhenTheOptionsAskForIt) {
  ManualClockRig first;
  ASSERT_TRUE(first.opened());
  first.host().close();
  // `image` refers to the first host's flash, so `first` must outlive `rig`.
  stPLCFlash& image = first.host().flash();
  Store(image, stPLCFlash::kSystemBlock,
        SystemBlock({800, 200, 0, 0, 256, 100, 0, 0, 236, 20, 0, 0, 0, 0, 0, 0, 3000, 140, 0, 0},
                    {{7, 0x0008}}));
  Store(image, stPLCFlash::kDataBlock, MaskedBlock(2, 8000, {{10, 77}, {3000, 55}}));

  ManualClockRig rig("RV30", "2416QXA", &image);
  ASSERT_TRUE(rig.opened());
  // D3000 is set while still in STOP, so retention must carry 1234 past the data block's 55, while
  // D10 takes 77 from the block.
  ASSERT_TRUE(rig.host().atNextInput([&] { rig.engine().elems().Set_D(3000, 1234); }));
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));
  EXPECT_EQ(rig.engine().env().options, 0x0008u);
  EXPECT_EQ(rig.engine().elems().Get_D(10), 77);
  EXPECT_EQ(rig.engine().elems().Get_D(3000), 1234);
}

}  // namespace
}  // namespace engine_test::data_block_test
