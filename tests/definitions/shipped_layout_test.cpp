/*
 * Checks the shipped layout document against the expected values for its three series.
 * SeriesLayout holds the expectations for one series. rv30Like builds two series that differ only
 * in name and module ID. ShippedSeries runs each parameterized test over the three series, named
 * after each series. ShippedLayout covers the series list, specific RV30 addresses, and flags that
 * one call leaves for the next. Input and output areas take addresses written in octal, which
 * octalAddress produces from element numbers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "module_def_test_support.h"

namespace shipped_layout_test {
namespace {

using definitions_test::createShippedModuleDef;
using definitions_test::ModuleDefPtr;
using testing::ElementsAreArray;
using testing::IsEmpty;

struct ModuleType {
  std::string code;
  int in_points;
  int out_points;
};

// What the layout document says about one series.
struct SeriesLayout {
  std::string series;
  std::array<std::string, 5> pictures;  // left side, system states, lamps, right side, extension
  std::array<int, 9> positions;         // in the order of GetDisplayPositions
  int module_id;
  bool has_battery;
  bool single_led_row;
  int max_extension_modules;
  std::array<int, 7> flash_sizes;     // in the order of GetFlashSizes
  std::array<int, 12> end_addresses;  // of kElementAreas; every area starts at 0
  std::vector<ModuleType> main_modules;
  std::vector<ModuleType> extension_modules;
};

// Same order as end_addresses. Only X and Y are octal-addressed in the tests below.
const std::array<std::string, 12> kElementAreas = {"X", "Y", "M", "LM", "SM", "S",
                                                   "T", "C", "D", "Z",  "V",  "SD"};

const std::vector<ModuleType> kRv30MainModules = {
    {"1006QXA", 10, 6},  {"1006QXB", 10, 6},  {"1410QXA", 14, 10}, {"1410QXB", 14, 10},
    {"1614QXA", 16, 14}, {"1614QXB", 16, 14}, {"2416QXA", 24, 16}, {"2416QXB", 24, 16},
    {"3624QXA", 36, 24}, {"3624QXB", 36, 24}};
const std::vector<ModuleType> kRv30ExtensionModules = {
    {"0800QX", 8, 0}, {"0808QXA", 8, 8}, {"0808QXB", 8, 8}};

// Everything except the series name and the module ID is the same for both RV30 series.
SeriesLayout rv30Like(std::string series, int module_id) {
  return {std::move(series),
          {"RV30_Left", "RV30_Sys", "RV30_InOut", "RV30_Right", "RV30_Ext"},
          {68, 160, 41, 36, 123, 29, 108, 14, 8},
          module_id,
          false,
          true,
          4,
          {24676, 5220, 9316, 0, 4196, 4196, 1124},
          {127, 127, 2047, 63, 255, 1023, 255, 255, 7999, 15, 63, 255},
          kRv30MainModules,
          kRv30ExtensionModules};
}

const SeriesLayout kRv50 = {"RV50",
                            {"RV50_Left", "RV50_Sys", "RV50_InOut", "RV50_Right", "RV50_Ext"},
                            {175, 160, 31, 14, 137, 10, 118, 8, 13},
                            201,
                            true,
                            false,
                            16,
                            {24100, 7268, 11364, 24676, 8292, 12388, 22628},
                            {255, 255, 1999, 63, 511, 991, 255, 255, 7999, 15, 63, 255},
                            {{"2012QXA", 20, 12},
                             {"2012QXB", 20, 12},
                             {"3232QXA", 32, 32},
                             {"3232QXB", 32, 32},
                             {"4040QXA", 40, 40},
                             {"4040QXB", 40, 40}},
                            {{"0800QX", 8, 0},
                             {"0808QXA", 8, 8},
                             {"0808QXB", 8, 8},
                             {"1600QX", 16, 0},
                             {"0016QXA", 0, 16},
                             {"0016QXB", 0, 16}}};

// Keeps the document order, because ElementsAreArray compares in sequence.
std::vector<std::string> codes(const std::vector<ModuleType>& modules) {
  std::vector<std::string> result;
  for (const ModuleType& module : modules) {
    result.push_back(module.code);
  }
  return result;
}

// The address under which element `number` of an input or output area is
// written: its octal digits read as a decimal number.
std::uint16_t octalAddress(unsigned number) {
  unsigned address = 0;
  // Each step takes the lowest octal digit and places it one decimal place higher. For example,
  // 127 is octal 177, giving 7 + 70 + 100 = 177, and 128 gives 200.
  for (unsigned place = 1; number != 0; number /= 8, place *= 10) {
    address += (number % 8) * place;
  }
  // For the shipped ends, at most 255, the largest call is for 256, which gives 400 and fits in 16
  // bits.
  return static_cast<std::uint16_t>(address);
}

class ShippedSeries : public testing::TestWithParam<SeriesLayout> {
 protected:
  void SetUp() override { ASSERT_NE(module_def_, nullptr); }
  const std::string& series() const { return GetParam().series; }

  // Each test gets its own query object from the shipped document.
  ModuleDefPtr module_def_ = createShippedModuleDef();
};

TEST_P(ShippedSeries, Pictures) {
  std::array<std::string, 5> pictures;
  // The fifth picture comes from the separate extension query, matching the order of the pictures
  // array.
  ASSERT_TRUE(module_def_->GetModulePictures(series(), &pictures[0], &pictures[1], &pictures[2],
                                             &pictures[3]));
  ASSERT_TRUE(module_def_->GetExtensionPicture(series(), &pictures[4]));
  EXPECT_EQ(pictures, GetParam().pictures);
}

TEST_P(ShippedSeries, DisplayPositions) {
  std::array<int, 9> p{};
  ASSERT_TRUE(module_def_->GetDisplayPositions(series(), &p[0], &p[1], &p[2], &p[3], &p[4], &p[5],
                                               &p[6], &p[7], &p[8]));
  EXPECT_EQ(p, GetParam().positions);
}

TEST_P(ShippedSeries, SpecialsAndModelCode) {
  // The flags start at the opposite of the expected values, so a query that wrote nothing would
  // fail the checks.
  bool has_battery = !GetParam().has_battery;
  bool single_led_row = !GetParam().single_led_row;
  int max_modules = -1;
  int module_id = -1;
  ASSERT_TRUE(module_def_->GetModuleSpecials(series(), &has_battery, &single_led_row));
  ASSERT_TRUE(module_def_->GetMaxExtendModules(series(), &max_modules));
  ASSERT_TRUE(module_def_->GetModuleID(series(), &module_id));
  EXPECT_EQ(has_battery, GetParam().has_battery);
  EXPECT_EQ(single_led_row, GetParam().single_led_row);
  EXPECT_EQ(max_modules, GetParam().max_extension_modules);
  EXPECT_EQ(module_id, GetParam().module_id);
}

TEST_P(ShippedSeries, FlashSizes) {
  std::array<int, 7> f{};
  ASSERT_TRUE(
      module_def_->GetFlashSizes(series(), &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]));
  EXPECT_EQ(f, GetParam().flash_sizes);
}

TEST_P(ShippedSeries, SoftElementRanges) {
  // The stale entry must be gone, because the size must equal the area count exactly.
  CSoftElemRangeMap ranges{{"stale", {1, 2}}};
  ASSERT_TRUE(module_def_->GetSoftElementRanges(series(), &ranges));
  ASSERT_EQ(ranges.size(), kElementAreas.size());
  for (std::size_t i = 0; i < kElementAreas.size(); ++i) {
    SCOPED_TRACE(kElementAreas[i]);
    ASSERT_EQ(ranges.count(kElementAreas[i]), 1u);
    EXPECT_EQ(ranges[kElementAreas[i]].StartAddr, 0);
    EXPECT_EQ(ranges[kElementAreas[i]].EndAddr, GetParam().end_addresses[i]);
  }
}

TEST_P(ShippedSeries, AddressesInsideTheRangesAreValid) {
  for (std::size_t i = 0; i < kElementAreas.size(); ++i) {
    const std::string& area = kElementAreas[i];
    SCOPED_TRACE(area);
    // last + 1 is the first element past the range and must be invalid. For X with end 127, that
    // is address 200.
    const auto last = static_cast<unsigned>(GetParam().end_addresses[i]);
    // Area names are compared exactly, so only uppercase X and Y get octal addresses.
    const bool octal = area == "X" || area == "Y";
    const auto address = [octal](unsigned number) {
      return octal ? octalAddress(number) : static_cast<std::uint16_t>(number);
    };
    EXPECT_TRUE(module_def_->IsSoftElementAddrValid(series(), area, address(0)));
    EXPECT_TRUE(module_def_->IsSoftElementAddrValid(series(), area, address(last)));
    EXPECT_FALSE(module_def_->IsSoftElementAddrValid(series(), area, address(last + 1)));
  }
}

TEST_P(ShippedSeries, MainModules) {
  CStringList names{"stale"};
  ASSERT_TRUE(module_def_->GetMainModuleNames(series(), &names));
  EXPECT_THAT(names, ElementsAreArray(codes(GetParam().main_modules)));
  for (const ModuleType& module : GetParam().main_modules) {
    SCOPED_TRACE(module.code);
    int in_points = -1;
    int out_points = -1;
    EXPECT_TRUE(
        module_def_->GetModuleIOPoints(series(), module.code, true, &in_points, &out_points));
    EXPECT_EQ(in_points, module.in_points);
    EXPECT_EQ(out_points, module.out_points);
    // The flag chooses between main (true) and extension (false) modules, and a main module must
    // not count as an extension.
    EXPECT_TRUE(module_def_->ModuleExists(series(), module.code, true));
    EXPECT_FALSE(module_def_->ModuleExists(series(), module.code, false));
  }
}

TEST_P(ShippedSeries, ExtensionModules) {
  CStringList normal{"stale"};
  CStringList special{"stale"};
  ASSERT_TRUE(module_def_->GetExtendModuleNames(series(), &normal, &special));
  EXPECT_THAT(normal, ElementsAreArray(codes(GetParam().extension_modules)));
  // No shipped extension module is special, so the special list must be cleared of its stale
  // entry.
  EXPECT_THAT(special, IsEmpty());
  for (const ModuleType& module : GetParam().extension_modules) {
    SCOPED_TRACE(module.code);
    int in_points = -1;
    int out_points = -1;
    EXPECT_TRUE(
        module_def_->GetModuleIOPoints(series(), module.code, false, &in_points, &out_points));
    EXPECT_EQ(in_points, module.in_points);
    EXPECT_EQ(out_points, module.out_points);
    bool is_special = true;
    EXPECT_TRUE(module_def_->IsSpecialModule(series(), module.code, &is_special));
    EXPECT_FALSE(is_special);
    EXPECT_TRUE(module_def_->ModuleExists(series(), module.code, false));
    EXPECT_FALSE(module_def_->ModuleExists(series(), module.code, true));
  }
}

// The name generator gives test names such as Layout/ShippedSeries.Pictures/RV50.
INSTANTIATE_TEST_SUITE_P(Layout, ShippedSeries,
                         testing::Values(kRv50, rv30Like("RV30", 110), rv30Like("RV30W", 112)),
                         [](const testing::TestParamInfo<SeriesLayout>& info) {
                           return info.param.series;
                         });

class ShippedLayout : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module_def_, nullptr); }

  ModuleDefPtr module_def_ = createShippedModuleDef();
};

TEST_F(ShippedLayout, ListsTheSeriesInDocumentOrder) {
  CStringList names{"stale"};
  ASSERT_TRUE(module_def_->GetSeriesNames(&names));
  // The series must come back in document order, with the stale entry removed.
  EXPECT_THAT(names, ElementsAreArray({"RV50", "RV30", "RV30W"}));
}

struct AddressCase {
  const char* element;
  std::uint16_t address;
  bool valid;
};

TEST_F(ShippedLayout, Rv30AddressesAtTheEndsOfTheRanges) {
  // X 200 is octal 128, one past the end at 127. X 128 and Y 179 fail because 8 and 9 are not
  // octal digits, and X 17 is element 15. Lowercase x fails because RV30 lists only X.
  const AddressCase cases[] = {{"X", 177, true},  {"X", 200, false},   {"X", 128, false},
                               {"X", 17, true},   {"Y", 177, true},    {"Y", 179, false},
                               {"x", 177, false}, {"M", 2047, true},   {"M", 2048, false},
                               {"M", 0, true},    {"D", 7999, true},   {"D", 8000, false},
                               {"SD", 255, true}, {"SD", 65535, false}};
  for (const AddressCase& c : cases) {
    EXPECT_EQ(module_def_->IsSoftElementAddrValid("RV30", c.element, c.address), c.valid)
        << c.element << " " << c.address;
  }
}

TEST_F(ShippedLayout, SpecialsOfRv50AndRv30) {
  bool has_battery = false;
  bool single_led_row = true;
  ASSERT_TRUE(module_def_->GetModuleSpecials("RV50", &has_battery, &single_led_row));
  EXPECT_TRUE(has_battery);
  EXPECT_FALSE(single_led_row);

  // The flags still hold the RV50 answers, the opposite of what RV30 expects, so the second call
  // must write both of them.
  ASSERT_TRUE(module_def_->GetModuleSpecials("RV30", &has_battery, &single_led_row));
  EXPECT_FALSE(has_battery);
  EXPECT_TRUE(single_led_row);
}

}  // namespace
}  // namespace shipped_layout_test
