#include "power_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using power_budget::Supply;
using power_budget::Verdict;
using power_budget::Verdicts;

constexpr Verdict W = Verdict::kWithin;
constexpr Verdict X = Verdict::kExceeded;

struct BudgetCase {
  std::string name;
  Supply main;  // capacities the document does not give stay 0
  std::vector<std::optional<Supply>> rows;
  Verdicts expected;  // 5V/GND, 24V/GND, 24V/COM, power
};

Supply module(int d5, int dg, int dc) { return {d5, dg, dc, 0}; }
const Supply kPowerModule{-800, -600, -500, 0};

class BudgetTest : public testing::TestWithParam<BudgetCase> {};

TEST_P(BudgetTest, GivesTheFourVerdicts) {
  const BudgetCase& c = GetParam();
  std::vector<std::optional<Supply>> rows = c.rows;
  rows.resize(32);
  EXPECT_EQ(power_budget::compute(c.main, rows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BudgetTest,
    testing::Values(
        BudgetCase{"NoModules", Supply{500, 300, 400, 8000}, {}, {W, W, W, W}},
        BudgetCase{"AllWithin", Supply{500, 300, 400, 8000}, {module(200, 100, 150)}, {W, W, W, W}},
        // Used 450/250/450 and 5 x 450 + 24 x 250 = 8250 mW.
        BudgetCase{"ComAndPowerExceeded",
                   Supply{500, 300, 400, 8000},
                   {module(200, 100, 150), module(250, 150, 300)},
                   {W, W, X, X}},
        BudgetCase{"ExactlyAtCapacityIsWithin",
                   Supply{450, 250, 450, 8250},
                   {module(200, 100, 150), module(250, 150, 300)},
                   {W, W, W, W}},
        // B is checked against the power module's 800/600/500, no power limit.
        BudgetCase{"PowerModuleStartsANewSegment",
                   Supply{500, 300, 400, 8000},
                   {module(200, 100, 150), kPowerModule, module(250, 150, 300)},
                   {W, W, W, W}},
        // Only a negative 5 V figure marks a supply: a module that draws
        // nothing at 5 V is a load on the main module like any other.
        BudgetCase{"NothingAt5VIsALoadNotASupply",
                   Supply{500, 300, 400, 8000},
                   {module(450, 100, 100), module(0, 250, 350)},
                   {W, X, X, X}},
        BudgetCase{"PowerModuleLoadsOnlyItsOwnSegment",
                   Supply{500, 300, 400, 8000},
                   {module(400, 200, 300), kPowerModule, module(700, 550, 450)},
                   {W, W, W, W}},
        BudgetCase{"AnEarlyExcessStaysAfterAPowerModule",
                   Supply{100, 300, 400, 8000},
                   {module(150, 10, 10), kPowerModule, module(10, 10, 10)},
                   {X, W, W, W}},
        BudgetCase{"PowerLimitZeroIsNeverExceeded",
                   Supply{5000, 5000, 5000, 0},
                   {module(2000, 2000, 10), module(2000, 2000, 10)},
                   {W, W, W, W}},
        BudgetCase{"EmptyRowsAreSkipped",
                   Supply{500, 300, 400, 8000},
                   {std::nullopt, module(100, 0, 0), std::nullopt, module(100, 0, 0)},
                   {W, W, W, W}},
        // A main module the document gives no capacities for: no limit.
        BudgetCase{"UnknownMainCapacityIsNoLimit", Supply{}, {module(100, 0, 0)}, {W, W, W, W}},
        // A later power module starts its own segment: 900 > 800 mA there.
        BudgetCase{"UnknownMainThenAPowerModuleChecksItsSegment",
                   Supply{},
                   {module(5000, 5000, 5000), kPowerModule, module(900, 100, 100)},
                   {X, W, W, W}},
        BudgetCase{"HugeFiguresDoNotOverflow",
                   Supply{2147483647, 2147483647, 2147483647, 2147483647},
                   {module(2147483647, 2147483647, 1), module(2147483647, 0, 0)},
                   {X, W, W, X}}),
    [](const testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

}  // namespace
