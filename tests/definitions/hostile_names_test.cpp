/*
 * Feeds the shipped module query object names that are path syntax, quotes, brackets, control
 * bytes, case or space variants of real codes, or node names of the layout. Each lookup must fail
 * and leave its scalar outputs as they were, and it must empty the lists it returns. Each hostile
 * name is tried as a series, as a module code in both real series and as an element area. A second
 * fixture checks near-miss module and element names, series absent from the layout, and a module
 * name larger than the address space left to a child process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "child_process.h"
#include "memory_runs_out.h"
#include "module_def_test_support.h"

namespace {

using definitions_test::createShippedModuleDef;
using definitions_test::ModuleDefPtr;
using testing::IsEmpty;

// Names from users and project files that must never reach another node of
// the document: path syntax, quotes, brackets, near-misses of real names.
std::vector<std::string> hostileNames() {
  // The name with an embedded NUL and the 10000-byte name are built as std::string so that their
  // full length reaches the lookups, since the literal "RV30\0" alone would end at the NUL and
  // equal "RV30".
  return {"",
          "/",
          "//",
          "//Modules",
          "..",
          ".",
          "*",
          "@*",
          "node()",
          "text()",
          "'",
          "\"",
          "]",
          "[1]",
          "RV30']",
          "RV30\"]",
          "RV30/MainModule",
          "RV30//X",
          "RV30|RV50",
          "RV30[1]",
          "RV30 ",
          " RV30",
          "rv30",
          "RV30\n",
          std::string("RV30\0", 5),
          "Modules",
          "MainModule",
          "SoftElement",
          "Pictures",
          "PRE_",
          "<RV30>",
          "RV30&amp;",
          "\xE4\xB8\xAD\xE6\x96\x87",
          "\xFF\xFE",
          std::string(10000, 'R')};
}

// Most hostile names are no valid test names, so the cases are numbered.
std::string caseName(const testing::TestParamInfo<std::string>& info) {
  // The parameter's index makes every test name unique and made only of letters and digits,
  // whatever bytes the parameter holds; for example, the empty name at index 0 becomes Name0.
  return "Name" + std::to_string(info.index);
}

class HostileSeries : public testing::TestWithParam<std::string> {
 protected:
  // ASSERT in SetUp ends the test before any body dereferences a null object when the shipped
  // definitions could not be created.
  void SetUp() override { ASSERT_NE(module_def_, nullptr); }

  ModuleDefPtr module_def_ = createShippedModuleDef();
};

TEST_P(HostileSeries, EverySeriesOperationFailsAndWritesNothing) {
  const std::string& series = GetParam();
  // These sentinels must survive every failing call: any lookup that wrote an output before
  // failing would change one of them, and the loops below would report it.
  constexpr int kUntouched = -12345;
  const std::string untouched = "untouched";

  // Each list starts with a stale entry, so the check sees that a failing lookup clears the list
  // rather than leaving the caller's contents.
  CStringList names{"stale"};
  EXPECT_FALSE(module_def_->GetMainModuleNames(series, &names));
  EXPECT_THAT(names, IsEmpty());

  std::string texts[5] = {untouched, untouched, untouched, untouched, untouched};
  EXPECT_FALSE(module_def_->GetModulePictures(series, &texts[0], &texts[1], &texts[2], &texts[3]));
  EXPECT_FALSE(module_def_->GetExtensionPicture(series, &texts[4]));
  for (const std::string& text : texts) {
    EXPECT_EQ(text, untouched);
  }

  // The numeric lookups share one array, with n[0] and n[1] reused by several calls, so a write by
  // any one of them shows in the loop that follows.
  int n[9] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched,
              kUntouched, kUntouched, kUntouched, kUntouched};
  EXPECT_FALSE(module_def_->GetModuleIOPoints(series, "1006QXA", true, &n[0], &n[1]));
  EXPECT_FALSE(module_def_->GetModuleIOPoints(series, "0800QX", false, &n[0], &n[1]));
  EXPECT_FALSE(module_def_->GetFlashSizes(series, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6]));
  EXPECT_FALSE(module_def_->GetDisplayPositions(series, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                                                &n[6], &n[7], &n[8]));
  EXPECT_FALSE(module_def_->GetMaxExtendModules(series, &n[0]));
  EXPECT_FALSE(module_def_->GetModuleID(series, &n[0]));
  for (const int value : n) {
    EXPECT_EQ(value, kUntouched);
  }

  bool flags[3] = {true, true, true};
  EXPECT_FALSE(module_def_->GetModuleSpecials(series, &flags[0], &flags[1]));
  EXPECT_FALSE(module_def_->IsSpecialModule(series, "0800QX", &flags[2]));
  EXPECT_THAT(flags, testing::Each(true));

  CStringList normal{"stale"};
  CStringList special{"stale"};
  EXPECT_FALSE(module_def_->GetExtendModuleNames(series, &normal, &special));
  EXPECT_THAT(normal, IsEmpty());
  EXPECT_THAT(special, IsEmpty());

  CSoftElemRangeMap ranges{{"stale", {1, 2}}};
  EXPECT_FALSE(module_def_->GetSoftElementRanges(series, &ranges));
  EXPECT_THAT(ranges, IsEmpty());

  // Zero, one, a middle value and the top of the 16-bit range are tried, so no address makes a bad
  // series valid.
  for (const std::uint16_t address : {0, 1, 177, 65535}) {
    EXPECT_FALSE(module_def_->IsSoftElementAddrValid(series, "X", address));
    EXPECT_FALSE(module_def_->IsSoftElementAddrValid(series, "M", address));
  }
  EXPECT_FALSE(module_def_->ModuleExists(series, "1006QXA", true));
  EXPECT_FALSE(module_def_->ModuleExists(series, "0800QX", false));
}

TEST_P(HostileSeries, AsAModuleNameNamesNoModule) {
  for (const char* series : {"RV30", "RV50"}) {
    for (const bool is_main : {true, false}) {
      int in_points = -1;
      int out_points = -1;
      EXPECT_FALSE(
          module_def_->GetModuleIOPoints(series, GetParam(), is_main, &in_points, &out_points));
      EXPECT_EQ(in_points, -1);
      EXPECT_EQ(out_points, -1);
      // The hostile name is tried in both the main and the extension catalogue of each real
      // series, and out_points and in_points must keep their -1.
      EXPECT_FALSE(module_def_->ModuleExists(series, GetParam(), is_main));
    }
    bool special = true;
    EXPECT_FALSE(module_def_->IsSpecialModule(series, GetParam(), &special));
    EXPECT_TRUE(special);
  }
}

TEST_P(HostileSeries, AsAnElementNameNamesNoArea) {
  for (const char* series : {"RV30", "RV50"}) {
    for (const std::uint16_t address : {0, 1, 7, 65535}) {
      EXPECT_FALSE(module_def_->IsSoftElementAddrValid(series, GetParam(), address));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, HostileSeries, testing::ValuesIn(hostileNames()), caseName);

class NearMissNames : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module_def_, nullptr); }

  ModuleDefPtr module_def_ = createShippedModuleDef();
};

// Each case is a real code with a prefix, case change, trailing space or path added, a child name
// of a module node, or a real code asked in the other catalogue. For example, 0800QX is asked as a
// main module and 1006QXA as an extension module.
TEST_F(NearMissNames, ModulesAreFoundOnlyByTheirExactCodeInTheirOwnCatalogue) {
  const struct {
    const char* module;
    bool is_main;
  } cases[] = {{"PRE_1006QXA", true},     {"1006qxa", true},     {"1006QXA ", true},
               {"1006QXA/InPoint", true}, {"InPoint", true},     {"0800QX", true},
               {"1006QXA", false},        {"PRE_0800QX", false}, {"0800QX/..", false},
               {"2012QXA", true},         {"1600QX", false}};
  for (const auto& c : cases) {
    EXPECT_FALSE(module_def_->ModuleExists("RV30", c.module, c.is_main)) << c.module;
  }
}

// A slot name from a project file may be as long as the file: looking it up
// takes no copy of it, so a name larger than the memory left is no module
// like any other, not an allocation that fails.
TEST_F(NearMissNames, AModuleNameLargerThanTheMemoryLeftIsNoModule) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer reserves address space of its own: no limit on it holds";
#else
  // The 64 MiB name is built in the parent before any limit is set, so only the lookups themselves
  // run under a limit of a quarter of its size.
  constexpr std::size_t kNameBytes = std::size_t{64} << 20;
  const std::string name(kNameBytes, 'Q');
  // The lookups run in a child process so that the address-space cut cannot reach the rest of the
  // test binary; the child hands back its result as text.
  const std::string report = test_support::inChildProcess([&] {
    // If the cut cannot be set, the child returns an empty report, which fails the comparison
    // below instead of letting the test pass unchecked.
    if (!test_support::AddressSpaceCut::cut(kNameBytes / 4, kNameBytes / 4)) return std::string();
    bool special = true;
    int in_points = -1;
    int out_points = -1;
    const bool found[] = {
        module_def_->ModuleExists("RV50", name, true),
        module_def_->ModuleExists("RV50", name, false),
        module_def_->IsSpecialModule("RV50", name, &special),
        module_def_->GetModuleIOPoints("RV50", name, false, &in_points, &out_points),
    };
    // The limit is lifted before the report string is built, because building the report allocates
    // memory.
    test_support::AddressSpaceCut::lift();
    std::string text;
    for (const bool one : found) text += one ? '1' : '0';
    return text + (special ? " untouched" : " written");
  });
  // The report has one 0 for each of the four not-found answers, and "untouched" means
  // IsSpecialModule left special at true.
  EXPECT_EQ(report, "0000 untouched");
#endif
}

TEST_F(NearMissNames, ElementAreasAreFoundOnlyByTheirExactName) {
  // The names are lowercase forms, a trailing space, a path and a child name of an area node, and
  // two area names run together.
  for (const char* element : {"x", "y", "m", "sd", "X ", "X/StartAddr", "StartAddr", "XY"}) {
    EXPECT_FALSE(module_def_->IsSoftElementAddrValid("RV30", element, 0)) << element;
  }
}

TEST_F(NearMissNames, UnknownSeriesOfTheFamilyAreNotInTheLayout) {
  // These are names of model builds that have no series node in the layout document, so
  // GetModuleID must fail and leave module_id at -1.
  for (const char* series : {"RV30B", "RV50T"}) {
    int module_id = -1;
    EXPECT_FALSE(module_def_->GetModuleID(series, &module_id));
    EXPECT_EQ(module_id, -1);
  }
}

}  // namespace
