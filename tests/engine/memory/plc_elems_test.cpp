/*
 * Tests CPLCElems, the store of the controller's addressable areas: `init` takes a series name and
 * a query object, whose ranges size each ranged area, while the fixed areas and the per-level
 * locals keep their size whatever the query reports. Every setter returns 1 when it writes and 0
 * when it refuses, and every getter reads 0 outside its area. The `Area` wrapper turns each
 * accessor pair into the same shape, so one loop over `Rv30Areas` can test every area. The
 * power-on routine `sm_sd_initial` then clears and writes special relays and registers by the
 * model code it asks from the query object.
 */
#include "tarvex/plc_elems.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_query.h"

namespace {

using engine_test::FakeQuery;

// The largest index an accessor can get, to check that a bounds test on it cannot wrap round into
// the area.
constexpr unsigned kHuge = std::numeric_limits<unsigned>::max();

// One addressable area seen through its accessors, with its size in the RV30
// layout and a non-zero value it can hold.
struct Area {
  std::string name;
  unsigned size;
  bool fixed;  // sized whatever the query object reports
  // Returns the accessor's own result, 1 for a write and 0 for a refusal, so the tests can compare
  // it directly.
  std::function<int(CPLCElems&, unsigned, unsigned)> set;
  std::function<unsigned(const CPLCElems&, unsigned)> get;
  // Chosen to fit the element's width (1 for bits, 16 or 32 bits for words) and to differ from the
  // 0 that a refused read or a cleared element gives.
  unsigned value;
};

// Adapts a member setter and getter taking one index, so `T` may be a bit, a 16-bit or a 32-bit
// type while every `Area` stores unsigned values.
template <typename T>
Area Flat(const char* name, unsigned size, bool fixed, int (CPLCElems::*set)(unsigned, T),
          T (CPLCElems::*get)(unsigned) const, unsigned value) {
  // The member pointers are captured by value, so the lambdas stay valid after `Flat` returns.
  return {name,
          size,
          fixed,
          [set](CPLCElems& e, unsigned n, unsigned v) { return (e.*set)(n, static_cast<T>(v)); },
          [get](const CPLCElems& e, unsigned n) -> unsigned { return (e.*get)(n); },
          value};
}

// One call level of LM or V, seen as a flat area of its 64 elements.
template <typename T>
Area Level(const char* name, unsigned char level, int (CPLCElems::*set)(unsigned char, unsigned, T),
           T (CPLCElems::*get)(unsigned char, unsigned) const, unsigned value) {
  // Names come out as "LM@3" or "V@7", which are the names the clear-operation cases list.
  return {name + std::string("@") + std::to_string(level),
          CPLCElems::kLocalsPerLevel,
          true,
          [set, level](CPLCElems& e, unsigned n, unsigned v) {
            // The level is bound here, so `n` is the index within that level and never the flat
            // position in the shared array.
            return (e.*set)(level, n, static_cast<T>(v));
          },
          [get, level](const CPLCElems& e, unsigned n) -> unsigned { return (e.*get)(level, n); },
          value};
}

// The ranged sizes below equal the RV30 row of the shipped-series test; the fixed sizes hold
// whatever the query gives.
std::vector<Area> Rv30Areas() {
  using E = CPLCElems;
  return {
      Flat("X", 128, false, &E::Set_X, &E::Get_X, 1),
      Flat("Y", 128, false, &E::Set_Y, &E::Get_Y, 1),
      Flat("M", 2048, false, &E::Set_M, &E::Get_M, 1),
      Flat("SM", 256, false, &E::Set_SM, &E::Get_SM, 1),
      Flat("S", 1024, false, &E::Set_S, &E::Get_S, 1),
      Flat("T", 256, false, &E::Set_T, &E::Get_T, 1),
      Flat("C", 256, false, &E::Set_C, &E::Get_C, 1),
      Flat("Z", 16, false, &E::Set_Z, &E::Get_Z, 0xBEEF),
      Flat("D", 8000, false, &E::Set_D, &E::Get_D, 0xBEEF),
      Flat("SD", 256, false, &E::Set_SD, &E::Get_SD, 0xBEEF),
      Flat("C_CV16", 200, true, &E::Set_C_CV16, &E::Get_C_CV16, 0xBEEF),
      Flat("C_CV32", 36, true, &E::Set_C_CV32, &E::Get_C_CV32, 0xDEADBEEF),
      Flat("C_HCD32", 20, true, &E::Set_C_HCD32, &E::Get_C_HCD32, 0xDEADBEEF),
      Flat("TV", 256, true, &E::Set_TV, &E::Get_TV, 0xBEEF),
      Level("LM", 0, &E::Set_LM, &E::Get_LM, 1),
      Level("LM", 3, &E::Set_LM, &E::Get_LM, 1),
      Level("LM", 7, &E::Set_LM, &E::Get_LM, 1),
      Level("V", 0, &E::Set_V, &E::Get_V, 0xBEEF),
      Level("V", 3, &E::Set_V, &E::Get_V, 0xBEEF),
      Level("V", 7, &E::Set_V, &E::Get_V, 0xBEEF),
  };
}

// X, Y, M, SM, S, T, C, Z, D, SD.
std::array<int, 10> RangedSizes(const CPLCElems& e) {
  // The order is fixed by the comment above and must match the `sizes` arrays of the test cases.
  return {e.X_RANG(), e.Y_RANG(), e.M_RANG(), e.SM_RANG(), e.S_RANG(),
          e.T_RANG(), e.C_RANG(), e.Z_RANG(), e.D_RANG(),  e.SD_RANG()};
}

class PlcElemsTest : public ::testing::Test {
 protected:
  // Registers the shipped series before any test body runs, so `init` with "RV30", "RV30W" or
  // "RV50" finds their ranges.
  PlcElemsTest() { query_.AddShippedSeries(); }

  FakeQuery query_;
  CPLCElems elems_;  // borrows query_, so declared after it
};

TEST_F(PlcElemsTest, ShippedSeriesSizeTheirAreasFromTheirRanges) {
  const struct {
    const char* series;
    std::array<int, 10> sizes;
  } cases[] = {
      {"RV30", {128, 128, 2048, 256, 1024, 256, 256, 16, 8000, 256}},
      {"RV30W", {128, 128, 2048, 256, 1024, 256, 256, 16, 8000, 256}},
      {"RV50", {256, 256, 2000, 512, 992, 256, 256, 16, 8000, 256}},
  };
  // Each case builds a fresh object, so the sizes seen come only from that series.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.series);
    CPLCElems elems;
    elems.init(c.series, &query_);
    EXPECT_EQ(RangedSizes(elems), c.sizes);
  }
}

// Three ways to be left without ranges; in each one all ten ranged sizes are 0, the fixed areas
// still take their last element, and the ranged areas refuse even element 0.
TEST_F(PlcElemsTest, WithoutRangesOnlyTheFixedAreasExist) {
  const struct {
    const char* label;
    const char* series;
    bool fail_ranges;
    bool with_query;
  } cases[] = {
      {"ranges call fails", "RV30", true, true},
      {"series unknown", "RV99", false, true},
      {"no query object", "RV30", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // `query_` is shared by all the cases, so the failure flag is set in each one, which turns it
    // off again for the last two.
    query_.FailRanges(c.fail_ranges);
    CPLCElems elems;
    elems.init(c.series, c.with_query ? &query_ : nullptr);
    EXPECT_EQ(RangedSizes(elems), (std::array<int, 10>{}));
    for (const Area& area : Rv30Areas()) {
      SCOPED_TRACE(area.name);
      if (area.fixed) {
        EXPECT_EQ(area.set(elems, area.size - 1, area.value), 1);
        EXPECT_EQ(area.get(elems, area.size - 1), area.value);
      } else {
        EXPECT_EQ(area.set(elems, 0, area.value), 0);
        EXPECT_EQ(area.get(elems, 0), 0u);
      }
    }
    // Initialising empty areas is harmless.
    elems.sm_sd_initial();
    elems.element_ini();
    elems.x_y_ini();
    EXPECT_EQ(elems.Get_SD(0), 0);
  }
}

// "PARTIAL" names only X, SD, LM and V: X's range 5..7 gives size 8 and SD's 0..9 gives 10,
// because the size is the end address plus one whatever the start; every unnamed area stays 0.
TEST_F(PlcElemsTest, OnlyTheNamedAreasAreSizedAndOnlyFromTheirEndAddress) {
  // LM and V keep their fixed size whatever the layout gives them.
  query_.AddSeries("PARTIAL", {{"X", {5, 7}}, {"SD", {0, 9}}, {"LM", {0, 9}}, {"V", {0, 9}}}, 110);
  elems_.init("PARTIAL", &query_);
  EXPECT_EQ(RangedSizes(elems_), (std::array<int, 10>{8, 0, 0, 0, 0, 0, 0, 0, 0, 10}));
  // Level 7, element 63 is the last local; the 0..9 ranges did not shrink LM or V.
  EXPECT_EQ(elems_.Set_LM(7, 63, 1), 1);
  EXPECT_EQ(elems_.Set_V(7, 63, 1), 1);
}

TEST_F(PlcElemsTest, EveryAccessorRefusesNumbersOutsideItsArea) {
  elems_.init("RV30", &query_);
  for (const Area& area : Rv30Areas()) {
    SCOPED_TRACE(area.name);
    const unsigned last = area.size - 1;
    EXPECT_EQ(area.set(elems_, 0, area.value), 1);
    EXPECT_EQ(area.set(elems_, last, area.value), 1);
    EXPECT_EQ(area.get(elems_, last), area.value);
    // Three indexes past the end: the first one, one far beyond it, and `kHuge`, which would wrap
    // if the bound test added to the index.
    for (const unsigned outside : {area.size, area.size + 100000, kHuge}) {
      SCOPED_TRACE(outside);
      // `value - 1` differs from the stored value, so the check after the loop would notice a
      // refused write that landed on the last element.
      EXPECT_EQ(area.set(elems_, outside, area.value - 1), 0);
      EXPECT_EQ(area.get(elems_, outside), 0u);
    }
    EXPECT_EQ(area.get(elems_, last), area.value);
  }
}

TEST_F(PlcElemsTest, EachCallLevelHasItsOwnLocals) {
  elems_.init("RV30", &query_);
  ASSERT_EQ(elems_.Set_LM(3, 5, 1), 1);
  ASSERT_EQ(elems_.Set_V(3, 5, 0x1234), 1);
  for (unsigned level = 0; level < CPLCElems::kLevels; ++level) {
    for (unsigned n = 0; n < CPLCElems::kLocalsPerLevel; ++n) {
      const bool written = level == 3 && n == 5;
      EXPECT_EQ(elems_.Get_LM(level, n), written ? 1 : 0) << level << "," << n;
      EXPECT_EQ(elems_.Get_V(level, n), written ? 0x1234 : 0) << level << "," << n;
    }
  }
  // (3, 5) is element 197 of the array, but only through its level.
  const struct {
    unsigned char level;
    unsigned n;
  } refused[] = {{8, 0}, {8, 5}, {255, 63}, {0, 64}, {7, 64}, {0, 197}, {3, kHuge}};
  // Levels 8 and 255 lie past the last level, index 64 lies past the last local, and 197 is the
  // flat position of (3, 5); each is refused for both LM and V, and the getters read 0.
  for (const auto& r : refused) {
    SCOPED_TRACE(::testing::Message() << int{r.level} << "," << r.n);
    EXPECT_EQ(elems_.Set_LM(r.level, r.n, 1), 0);
    EXPECT_EQ(elems_.Get_LM(r.level, r.n), 0);
    EXPECT_EQ(elems_.Set_V(r.level, r.n, 1), 0);
    EXPECT_EQ(elems_.Get_V(r.level, r.n), 0);
  }
}

// Index 4 is written and read back; index `kClockSources` is refused by the setter, whose result
// is not checked, and reads 0.
TEST_F(PlcElemsTest, ClockSourcesHoldFiveBytes) {
  elems_.Set_clk_src(4, 1);
  elems_.Set_clk_src(CPLCElems::kClockSources, 1);
  EXPECT_EQ(elems_.Get_clk_src(4), 1);
  EXPECT_EQ(elems_.Get_clk_src(CPLCElems::kClockSources), 0);
}

// For each operation a fresh RV30 object gets the first and last element of every area set, the
// operation runs, and then only the names in `cleared` read 0 while the rest keep their value. For
// example, `clr_lm` clears LM level 0 but leaves LM@3 and LM@7.
TEST_F(PlcElemsTest, ClearOperationsTouchOnlyTheirAreas) {
  using Op = std::function<void(CPLCElems&)>;
  const struct {
    const char* label;
    Op op;
    std::set<std::string> cleared;
  } cases[] = {
      {"element_ini",
       [](CPLCElems& e) { e.element_ini(); },
       {"M", "S", "T", "C", "Z", "D", "C_CV16", "C_CV32", "C_HCD32", "TV", "LM@0", "LM@3", "LM@7",
        "V@0", "V@3", "V@7"}},
      {"x_y_ini", [](CPLCElems& e) { e.x_y_ini(); }, {"X", "Y"}},
      {"clr_lm", [](CPLCElems& e) { e.clr_lm(); }, {"LM@0"}},
      {"g_Z_initial", [](CPLCElems& e) { e.g_Z_initial(); }, {"Z"}},
  };
  const std::vector<Area> areas = Rv30Areas();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CPLCElems elems;
    elems.init("RV30", &query_);
    for (const Area& area : areas) {
      area.set(elems, 0, area.value);
      area.set(elems, area.size - 1, area.value);
    }
    c.op(elems);
    for (const Area& area : areas) {
      SCOPED_TRACE(area.name);
      const unsigned expected = c.cleared.contains(area.name) ? 0 : area.value;
      EXPECT_EQ(area.get(elems, 0), expected);
      EXPECT_EQ(area.get(elems, area.size - 1), expected);
    }
  }
}

TEST_F(PlcElemsTest, PowerOnModelCodeAndIdentificationWords) {
  // A series with RV30's ranges but no module ID, so asking for the model code fails.
  query_.AddSeries("NO_ID", engine_test::Rv30Ranges(), std::nullopt);
  const struct {
    const char* series;
    bool fail_module_id;
    unsigned short sd0;
  } cases[] = {
      {"RV30", false, 110}, {"RV30W", false, 112}, {"RV50", false, 201},
      {"RV30", true, 10},   {"NO_ID", false, 10},
  };
  // SD0 holds the model code: 110, 112 or 201 by series, and 10 when the module ID is missing or
  // its query fails; SD1 and SD2 hold 102 and 12 in every case.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.series << (c.fail_module_id ? " failing" : ""));
    query_.FailModuleID(c.fail_module_id);
    CPLCElems elems;
    elems.init(c.series, &query_);
    elems.sm_sd_initial();
    EXPECT_EQ(elems.Get_SD(0), c.sd0);
    EXPECT_EQ(elems.Get_SD(1), 102);
    EXPECT_EQ(elems.Get_SD(2), 12);
  }
}

TEST_F(PlcElemsTest, ModelCodeIsAskedAgainAtEveryInitialisation) {
  elems_.init("RV30", &query_);
  // The failure is turned on after `init`, yet SD0 falls back to 10, so the model code is asked at
  // each `sm_sd_initial` and not kept from `init`.
  query_.FailModuleID(true);
  elems_.sm_sd_initial();
  EXPECT_EQ(elems_.Get_SD(0), 10);
  query_.FailModuleID(false);
  elems_.sm_sd_initial();
  EXPECT_EQ(elems_.Get_SD(0), 110);
}

TEST_F(PlcElemsTest, PowerOnClearsSpecialRelaysButSm190AndClockSources) {
  elems_.init("RV50", &query_);
  for (unsigned n = 0; n < 512; ++n) elems_.Set_SM(n, 1);
  for (unsigned i = 0; i < CPLCElems::kClockSources; ++i) elems_.Set_clk_src(i, 1);

  elems_.sm_sd_initial();

  // SM190 keeps the 1 it was given; SM114, SM124 and SM196 read 1 afterwards as well; every other
  // relay of RV50's 512 reads 0.
  const std::set<unsigned> set_after{114, 124, 190, 196};
  for (unsigned n = 0; n < 512; ++n) {
    EXPECT_EQ(elems_.Get_SM(n), set_after.contains(n) ? 1 : 0) << "SM" << n;
  }
  for (unsigned i = 0; i < CPLCElems::kClockSources; ++i) EXPECT_EQ(elems_.Get_clk_src(i), 0);
}

struct SdRange {
  unsigned first;
  unsigned last;
};

// Both bounds of each range are inclusive.
bool InRanges(const std::vector<SdRange>& ranges, unsigned n) {
  for (const SdRange& r : ranges) {
    if (n >= r.first && n <= r.last) return true;
  }
  return false;
}

// The model code picks which registers are cleared. SD0 to SD2 are skipped because they receive
// the identification words. Codes 20 and 201 start clearing at SD5, so SD3 and SD4 keep their
// values, and code 77 clears nothing.
TEST_F(PlcElemsTest, PowerOnClearsTheSpecialRegistersOfTheModel) {
  const std::vector<SdRange> rv30_family{{3, 6},   {20, 24}, {27, 49},
                                         {56, 83}, {88, 99}, {108, 255}};
  const struct {
    const char* label;
    std::optional<int> module_id;  // none: GetModuleID fails
    std::vector<SdRange> cleared;
  } cases[] = {
      {"unknown series code 10", std::nullopt, rv30_family},
      {"RV30 110", 110, rv30_family},
      {"RV30W 112", 112, rv30_family},
      {"code 20", 20, {{5, 6}, {20, 24}, {27, 49}, {56, 99}, {108, 254}}},
      {"RV50 201",
       201,
       {{5, 6},
        {20, 24},
        {27, 49},
        {56, 99},
        {108, 201},
        {206, 206},
        {210, 211},
        {216, 216},
        {220, 254}}},
      {"other code", 77, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    query_.AddSeries("MODEL", engine_test::Rv30Ranges(), c.module_id);
    CPLCElems elems;
    elems.init("MODEL", &query_);
    // `1000 + n` gives each register its own non-zero value, so a register kept by mistake is told
    // apart from a cleared one.
    for (unsigned n = 0; n < 256; ++n) elems.Set_SD(n, 1000 + n);

    elems.sm_sd_initial();

    for (unsigned n = 3; n < 256; ++n) {
      EXPECT_EQ(elems.Get_SD(n), InRanges(c.cleared, n) ? 0 : 1000 + n) << "SD" << n;
    }
  }
}

// Follows from the ranges above: the RV30 family clears SD3 but skips SD84 to SD87, while RV50
// begins at SD5 and clears SD56 to SD99.
TEST_F(PlcElemsTest, PulseOutputDefaultsAndErrorCodeSurviveByModel) {
  const struct {
    const char* series;
    unsigned sd;
    bool survives;
  } cases[] = {
      {"RV30", 84, true},  {"RV30", 87, true}, {"RV50", 84, false},
      {"RV50", 87, false}, {"RV30", 3, false}, {"RV50", 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.series << " SD" << c.sd);
    CPLCElems elems;
    elems.init(c.series, &query_);
    elems.Set_SD(c.sd, 5000);
    elems.sm_sd_initial();
    EXPECT_EQ(elems.Get_SD(c.sd), c.survives ? 5000 : 0);
  }
}

// "SMALL" has only 100 special relays and 10 special registers under code 201, so the fixed
// numbers beyond them, such as SM190, cannot be written.
TEST_F(PlcElemsTest, SmallSpecialAreasDropTheFixedNumbersBeyondThem) {
  query_.AddSeries("SMALL", {{"SM", {0, 99}}, {"SD", {0, 9}}}, 201);
  elems_.init("SMALL", &query_);
  for (unsigned n = 0; n < 100; ++n) elems_.Set_SM(n, 1);
  for (unsigned n = 0; n < 10; ++n) elems_.Set_SD(n, 1000 + n);

  elems_.sm_sd_initial();

  for (unsigned n = 0; n < 100; ++n) EXPECT_EQ(elems_.Get_SM(n), 0) << "SM" << n;
  // Traced through: SD0 to SD2 are the identification words, SD3 and SD4 survive, SD5 and SD6 fall
  // in RV50's 5..6 range and are cleared, and SD7 to SD9 lie before the range that starts at 20.
  const std::array<unsigned short, 10> sd{201, 102, 12, 1003, 1004, 0, 0, 1007, 1008, 1009};
  for (unsigned n = 0; n < 10; ++n) EXPECT_EQ(elems_.Get_SD(n), sd[n]) << "SD" << n;
  EXPECT_EQ(elems_.Get_SM(190), 0);
}

}  // namespace
