/*
 * Checks how queries behave on a layout document whose texts, numbers and structure are odd. It
 * covers number reading and clamping, whitespace trimming, prefixes removed from module names, and
 * empty sections. It also covers how a missing element stops a query partway: the query returns
 * false and keeps the outputs it already wrote. Each test gets a fresh fixture, which opens the
 * document at RV_ODD_LAYOUT_PATH and fails in SetUp if no query object comes back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "module_def_test_support.h"

namespace {

using definitions_test::createModuleDef;
using definitions_test::ModuleDefPtr;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::UnorderedElementsAre;

// Reading a layout document whose texts, numbers and structure are odd.
class OddLayout : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module_def_, nullptr); }

  ModuleDefPtr module_def_ = createModuleDef(RV_ODD_LAYOUT_PATH);
};

// Matches a range by its StartAddr and EndAddr fields only.
MATCHER_P2(Range, start, end, "") { return arg.StartAddr == start && arg.EndAddr == end; }

TEST_F(OddLayout, SeriesAreTheElementsBelowTheRoot) {
  CStringList names;
  ASSERT_TRUE(module_def_->GetSeriesNames(&names));
  EXPECT_THAT(names, ElementsAre("Odd", "Empty", "Octal"));
}

TEST_F(OddLayout, NumbersAreReadLikeAtolAndClampedToInt) {
  int p[9] = {};
  ASSERT_TRUE(module_def_->GetDisplayPositions("Odd", &p[0], &p[1], &p[2], &p[3], &p[4], &p[5],
                                               &p[6], &p[7], &p[8]));
  // The expectations are in argument order. The last four show clamping at both limits of int.
  EXPECT_THAT(p, ElementsAre(42, -17, 8, 0, 0, INT_MAX, INT_MIN, INT_MAX, INT_MIN));
}

TEST_F(OddLayout, TextIsAllCharacterDataBelowTheElementWithoutSurroundingWhitespace) {
  std::string left;
  std::string sys;
  std::string lamps = "untouched";
  std::string right = "untouched";
  // Left and sys are filled while lamps and right keep their starting text, so the reading stops
  // at the first missing picture and returns false.
  EXPECT_FALSE(module_def_->GetModulePictures("Odd", &left, &sys, &lamps, &right));
  EXPECT_EQ(left, "Left Side");
  EXPECT_EQ(sys, "System <States>");
  EXPECT_EQ(lamps, "untouched");
  EXPECT_EQ(right, "untouched");

  std::string extension = "untouched";
  EXPECT_TRUE(module_def_->GetExtensionPicture("Odd", &extension));
  // An extension picture element that is present but has no text gives true and an empty string.
  // The Empty series, which has none, gives false.
  EXPECT_EQ(extension, "");
}

TEST_F(OddLayout, SpecialsAreReadFromTheirText) {
  int module_id = 0;
  EXPECT_TRUE(module_def_->GetModuleID("Odd", &module_id));
  EXPECT_EQ(module_id, 12);

  bool has_battery = false;
  bool single_led_row = false;
  EXPECT_TRUE(module_def_->GetModuleSpecials("Odd", &has_battery, &single_led_row));
  EXPECT_TRUE(has_battery);
  EXPECT_TRUE(single_led_row);

  int max_modules = -1;
  // A false result leaves the output at its starting -1.
  EXPECT_FALSE(module_def_->GetMaxExtendModules("Odd", &max_modules));
  EXPECT_EQ(max_modules, -1);
}

TEST_F(OddLayout, AMissingFlashSizeStopsTheReadingAfterTheOnesBeforeIt) {
  int f[7] = {-1, -1, -1, -1, -1, -1, -1};
  EXPECT_FALSE(module_def_->GetFlashSizes("Odd", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6]));
  // The sizes before the missing one are written, and the rest keep -1.
  EXPECT_THAT(f, ElementsAre(1, 2, 3, -1, -1, -1, -1));
}

TEST_F(OddLayout, MainModuleNamesLoseOnlyOneLeadingPrefix) {
  CStringList names;
  ASSERT_TRUE(module_def_->GetMainModuleNames("Odd", &names));
  EXPECT_THAT(names, ElementsAre("A1", "Plain", "PRE_B"));

  EXPECT_FALSE(module_def_->ModuleExists("Odd", "Plain", true));
  int in_points = -1;
  int out_points = -1;
  // The stripped name returned by the list is the one the module queries accept.
  EXPECT_TRUE(module_def_->GetModuleIOPoints("Odd", "PRE_B", true, &in_points, &out_points));
  EXPECT_EQ(in_points, 4);
  EXPECT_EQ(out_points, 5);
}

TEST_F(OddLayout, AModuleLackingItsOutputCountGivesFalseAfterTheInputCount) {
  int in_points = -1;
  int out_points = -1;
  // The input count is written before the missing output count ends the query.
  EXPECT_FALSE(module_def_->GetModuleIOPoints("Odd", "A1", true, &in_points, &out_points));
  EXPECT_EQ(in_points, 1);
  EXPECT_EQ(out_points, -1);
}

TEST_F(OddLayout, ExtensionModulesAreSortedUntilOneLacksItsKind) {
  CStringList normal;
  CStringList special;
  // Sorting stops at the module that lacks its kind, so E3 and E4 appear in neither list, even
  // though IsSpecialModule reads E4's kind on its own.
  EXPECT_FALSE(module_def_->GetExtendModuleNames("Odd", &normal, &special));
  EXPECT_THAT(normal, ElementsAre("E2"));
  EXPECT_THAT(special, ElementsAre("E1"));

  bool is_special = true;
  EXPECT_TRUE(module_def_->IsSpecialModule("Odd", "E2", &is_special));
  EXPECT_FALSE(is_special);
  EXPECT_TRUE(module_def_->IsSpecialModule("Odd", "E4", &is_special));
  EXPECT_TRUE(is_special);
  is_special = false;
  // A failed lookup leaves is_special unchanged, here false.
  EXPECT_FALSE(module_def_->IsSpecialModule("Odd", "E3", &is_special));
  EXPECT_FALSE(is_special);
}

TEST_F(OddLayout, AnAreaLackingABoundEndsTheRangesAndInvalidatesEveryAddress) {
  CSoftElemRangeMap ranges;
  EXPECT_FALSE(module_def_->GetSoftElementRanges("Odd", &ranges));
  // The map keeps the area read before the one that lacks a bound.
  EXPECT_THAT(ranges, UnorderedElementsAre(Pair("X", Range(0, 7))));
  // Once the range list is incomplete, validity checks fail even for the start of X.
  EXPECT_FALSE(module_def_->IsSoftElementAddrValid("Odd", "X", 0));
  EXPECT_FALSE(module_def_->IsSoftElementAddrValid("Odd", "After", 0));
}

TEST_F(OddLayout, EmptySectionsGiveEmptyLists) {
  // The stale entries show that outputs are cleared: an empty section leaves them empty, not
  // untouched.
  CSoftElemRangeMap ranges{{"stale", {1, 2}}};
  EXPECT_TRUE(module_def_->GetSoftElementRanges("Empty", &ranges));
  EXPECT_THAT(ranges, IsEmpty());
  EXPECT_FALSE(module_def_->IsSoftElementAddrValid("Empty", "X", 0));

  CStringList names{"stale"};
  EXPECT_TRUE(module_def_->GetMainModuleNames("Empty", &names));
  EXPECT_THAT(names, IsEmpty());
  CStringList normal{"stale"};
  CStringList special{"stale"};
  EXPECT_TRUE(module_def_->GetExtendModuleNames("Empty", &normal, &special));
  EXPECT_THAT(normal, IsEmpty());
  EXPECT_THAT(special, IsEmpty());

  std::string picture;
  EXPECT_FALSE(module_def_->GetExtensionPicture("Empty", &picture));
}

TEST_F(OddLayout, BoundsKeepTheirLow16Bits) {
  CSoftElemRangeMap ranges;
  ASSERT_TRUE(module_def_->GetSoftElementRanges("Octal", &ranges));
  // Only the low 16 bits of the bound are kept, which gives 65535 here.
  EXPECT_THAT(ranges["W"], Range(1, 65535));
}

struct AddressCase {
  const char* element;
  std::uint16_t address;
  bool valid;
};

TEST_F(OddLayout, InputsAndOutputsAreOctalWhateverTheCaseOfTheirName) {
  // x and y take addresses written in octal, so x 18 and y 19 fail on their digit, and x 20 is one
  // past x 17. Q accepts 8 as a plain number, and uppercase X has no range in this series.
  const AddressCase cases[] = {
      {"x", 10, true},  {"x", 17, true},    {"x", 7, false}, {"x", 20, false}, {"x", 18, false},
      {"y", 10, true},  {"y", 19, false},   {"Q", 8, true},  {"Q", 10, true},  {"Q", 7, false},
      {"Q", 11, false}, {"W", 65535, true}, {"W", 0, false}, {"X", 10, false}};
  for (const AddressCase& c : cases) {
    EXPECT_EQ(module_def_->IsSoftElementAddrValid("Octal", c.element, c.address), c.valid)
        << c.element << " " << c.address;
  }
}

}  // namespace
