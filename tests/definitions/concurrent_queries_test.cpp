/*
 * Runs the shipped module query object from two threads at once and counts every failed or wrong
 * answer. A second thread repeats RV30 model code and element range lookups while the test thread
 * repeats RV50 module list, picture and address checks. Each thread writes only its own counter.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "module_def_test_support.h"

namespace {

using definitions_test::createShippedModuleDef;

// The engine's worker asks for the model code and the element ranges while
// the user interface thread asks for pictures and module lists.
TEST(ConcurrentQueries, TwoThreadsGetConsistentAnswers) {
  auto module_def = createShippedModuleDef();
  ASSERT_NE(module_def, nullptr);
  constexpr int kRounds = 300;

  int worker_mismatches = 0;
  std::thread worker([&] {
    for (int i = 0; i < kRounds; ++i) {
      int module_id = 0;
      CSoftElemRangeMap ranges;
      const bool ok = module_def->GetModuleID("RV30", &module_id) &&
                      module_def->GetSoftElementRanges("RV30", &ranges);
      // The size is compared before ranges["M"] is read, so a map that lacks "M" already counts as
      // a mismatch before operator[] adds the entry.
      if (!ok || module_id != 110 || ranges.size() != 12 || ranges["M"].EndAddr != 2047) {
        ++worker_mismatches;
      }
    }
  });

  int ui_mismatches = 0;
  for (int i = 0; i < kRounds; ++i) {
    CStringList names;
    std::string left, sys, lamps, right;
    const bool ok = module_def->GetMainModuleNames("RV50", &names) &&
                    module_def->GetModulePictures("RV50", &left, &sys, &lamps, &right) &&
                    module_def->IsSoftElementAddrValid("RV50", "X", 377);
    if (!ok || names.size() != 6 || right != "RV50_Right") {
      ++ui_mismatches;
    }
  }
  // The worker is joined before the counters are read, because reading worker_mismatches while the
  // worker still runs would race with its increments.
  worker.join();

  EXPECT_EQ(worker_mismatches, 0);
  EXPECT_EQ(ui_mismatches, 0);
}

}  // namespace
