/*
 * Checks that each pointer-writing query on the shipped layout document succeeds when given all
 * its outputs, and that leaving out any one output makes it return false without writing to any
 * output. Each case is a lambda that takes its pointers from an Outputs object. The test first
 * runs the case with no null pointer. It then runs it once per output index, with that index set
 * to null, and compares every output against a freshly built Outputs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "module_def_test_support.h"

namespace {

using definitions_test::createShippedModuleDef;
using definitions_test::ModuleDefPtr;

// The outputs of one call, each starting from a value no operation writes;
// `null` names the one passed as a null pointer.
struct Outputs {
  // -1 means no output is null. The test sets this to an index below the case's output count.
  int null = -1;
  CStringList lists[2] = {{"untouched"}, {"untouched"}};
  std::string texts[4] = {"untouched", "untouched", "untouched", "untouched"};
  int numbers[9] = {-7, -7, -7, -7, -7, -7, -7, -7, -7};
  // The flags start with opposite values, so writing the same value to both changes at least one
  // of them.
  bool flags[2] = {true, false};
  CSoftElemRangeMap ranges = {{"untouched", {1, 2}}};

  // Each accessor returns null only for the index named by `null`, so a case numbers its outputs
  // from 0 in argument order.
  CStringList* list(int i) { return null == i ? nullptr : &lists[i]; }
  std::string* text(int i) { return null == i ? nullptr : &texts[i]; }
  int* number(int i) { return null == i ? nullptr : &numbers[i]; }
  bool* flag(int i) { return null == i ? nullptr : &flags[i]; }
  // The range map is the only output of its case, so it counts as index 0.
  CSoftElemRangeMap* range_map() { return null == 0 ? nullptr : &ranges; }

  // Compares against a freshly built Outputs. For the map it checks only the size and the key, not
  // the stored range.
  bool untouched() const {
    const Outputs fresh;
    for (int i = 0; i < 2; ++i) {
      if (lists[i] != fresh.lists[i] || flags[i] != fresh.flags[i]) return false;
    }
    for (int i = 0; i < 4; ++i) {
      if (texts[i] != fresh.texts[i]) return false;
    }
    for (int i = 0; i < 9; ++i) {
      if (numbers[i] != fresh.numbers[i]) return false;
    }
    return ranges.size() == 1 && ranges.count("untouched") == 1;
  }
};

struct OutputCase {
  const char* operation;
  // The test makes one null run for each index from 0 to this count minus one.
  int outputs;  // how many pointers it writes through
  std::function<bool(IModuleDefSondrik&, Outputs&)> call;
};

// Every operation that writes through pointers, with a series and modules
// the shipped document has, so that only the null output can make it fail.
const OutputCase kCases[] = {
    {"GetSeriesNames", 1,
     [](IModuleDefSondrik& q, Outputs& o) { return q.GetSeriesNames(o.list(0)); }},
    {"GetMainModuleNames", 1,
     [](IModuleDefSondrik& q, Outputs& o) { return q.GetMainModuleNames("RV30", o.list(0)); }},
    {"GetModulePictures", 4,
     [](IModuleDefSondrik& q, Outputs& o) {
       return q.GetModulePictures("RV30", o.text(0), o.text(1), o.text(2), o.text(3));
     }},
    {"GetExtensionPicture", 1,
     [](IModuleDefSondrik& q, Outputs& o) { return q.GetExtensionPicture("RV30", o.text(0)); }},
    {"GetModuleIOPoints", 2,
     [](IModuleDefSondrik& q, Outputs& o) {
       return q.GetModuleIOPoints("RV30", "2416QXA", true, o.number(0), o.number(1));
     }},
    {"GetFlashSizes", 7,
     [](IModuleDefSondrik& q, Outputs& o) {
       return q.GetFlashSizes("RV30", o.number(0), o.number(1), o.number(2), o.number(3),
                              o.number(4), o.number(5), o.number(6));
     }},
    {"GetDisplayPositions", 9,
     [](IModuleDefSondrik& q, Outputs& o) {
       return q.GetDisplayPositions("RV30", o.number(0), o.number(1), o.number(2), o.number(3),
                                    o.number(4), o.number(5), o.number(6), o.number(7),
                                    o.number(8));
     }},
    {"GetModuleSpecials", 2,
     [](IModuleDefSondrik& q, Outputs& o) {
       return q.GetModuleSpecials("RV30", o.flag(0), o.flag(1));
     }},
    {"IsSpecialModule", 1,
     [](IModuleDefSondrik& q, Outputs& o) {
       // The module name comes from the first normal extension module listed for RV30, so only the
       // flag output varies between runs.
       CStringList normal, special;
       q.GetExtendModuleNames("RV30", &normal, &special);
       return q.IsSpecialModule("RV30", normal.at(0), o.flag(0));
     }},
    {"GetExtendModuleNames", 2,
     [](IModuleDefSondrik& q, Outputs& o) {
       return q.GetExtendModuleNames("RV30", o.list(0), o.list(1));
     }},
    {"GetMaxExtendModules", 1,
     [](IModuleDefSondrik& q, Outputs& o) { return q.GetMaxExtendModules("RV30", o.number(0)); }},
    {"GetSoftElementRanges", 1,
     [](IModuleDefSondrik& q, Outputs& o) {
       return q.GetSoftElementRanges("RV30", o.range_map());
     }},
    {"GetModuleID", 1,
     [](IModuleDefSondrik& q, Outputs& o) { return q.GetModuleID("RV30", o.number(0)); }},
};

TEST(NullOutputs, AnOperationGivenANullOutputAnswersFalseAndWritesNothing) {
  const ModuleDefPtr module_def = createShippedModuleDef();
  ASSERT_NE(module_def, nullptr);
  for (const OutputCase& c : kCases) {
    Outputs all;
    // The run with every output must succeed. Otherwise a false from a null run would not show
    // that the null pointer caused it.
    EXPECT_TRUE(c.call(*module_def, all)) << c.operation << " with every output";
    // null stays below c.outputs, so each run leaves out exactly one pointer that the case
    // actually passes.
    for (int null = 0; null < c.outputs; ++null) {
      Outputs outputs;
      outputs.null = null;
      EXPECT_FALSE(c.call(*module_def, outputs)) << c.operation << " without output " << null;
      EXPECT_TRUE(outputs.untouched()) << c.operation << " without output " << null;
    }
  }
}

}  // namespace
