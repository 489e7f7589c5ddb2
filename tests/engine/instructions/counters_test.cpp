#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "program_phases.h"
#include "ucode_builder.h"

namespace engine_test::counters_test {
namespace {

using namespace opcode;

// A counter as a phase leaves it.
struct CounterSeen {
  unsigned n;
  std::int64_t value;  // C_CV16 as signed 16-bit; C_CV32 and C_HCD32 as unsigned 32-bit
  int contact;
};

struct CounterPhase {
  std::vector<unsigned> x_on;
  int cycles;
  std::vector<CounterSeen> seen;
  Command command = Command::kNone;
  std::uint16_t run_error = 0;
};

struct CounterCase {
  std::string name;
  std::function<UcodeBuilder()> program;  // FEND is added
  std::vector<CounterPhase> phases;
  // Writes elements, as the programming tool would, in a cycle of its own
  // after the first scan.
  std::function<void(CPLCElems&)> setup = {};
};

std::int64_t CounterValue(const CPLCElems& elems, unsigned n) {
  if (n < 200) return static_cast<std::int16_t>(elems.Get_C_CV16(n));
  if (n < 236) return elems.Get_C_CV32(n - 200);
  return elems.Get_C_HCD32(n - 236);
}

class CounterTest : public ::testing::TestWithParam<CounterCase> {};

TEST_P(CounterTest, PhasesLeaveTheCountersAsExpected) {
  const CounterCase& c = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(StartProgram(rig, c.program().FEND().block(), c.phases.front().x_on));
  if (c.setup) {
    ASSERT_TRUE(rig.beforeNextCycle([&] { c.setup(rig.elems()); }));
  }
  for (std::size_t i = 0; i < c.phases.size(); ++i) {
    const CounterPhase& p = c.phases[i];
    ASSERT_TRUE(RunPhase(rig, p.x_on, p.command, p.cycles)) << "phase " << i;
    EXPECT_EQ(rig.runError(), p.run_error) << "phase " << i;
    for (const CounterSeen& s : p.seen) {
      const std::string where = "phase " + std::to_string(i) + ", C" + std::to_string(s.n);
      EXPECT_EQ(CounterValue(rig.elems(), s.n), s.value) << where;
      EXPECT_EQ(rig.elems().Get_C(s.n), s.contact) << where;
    }
  }
}

// One pulse on X0 (off for one scan, then on for one scan) while the `held`
// inputs stay on, and what a counter shows after it.
void AddPulse(std::vector<CounterPhase>& phases, std::vector<unsigned> held, CounterSeen seen) {
  phases.push_back({held, 1, {}});
  held.push_back(0);
  phases.push_back({held, 1, {seen}});
}

// Pulses on X0 (off for one scan, then on for one scan), each followed by
// what counter n then shows.
std::vector<CounterPhase> Pulses(unsigned n,
                                 std::initializer_list<std::pair<std::int64_t, int>> after_each,
                                 std::uint16_t run_error = 0) {
  std::vector<CounterPhase> phases;
  for (const auto& [value, contact] : after_each) {
    phases.push_back({{}, 1, {}, Command::kNone, run_error});
    phases.push_back({{0}, 1, {{n, value, contact}}, Command::kNone, run_error});
  }
  return phases;
}

// Held on from the first RUN scan, which does not count.
std::vector<CounterPhase> FirstScanThenPulses(
    unsigned n, std::initializer_list<std::pair<std::int64_t, int>> after_each) {
  std::vector<CounterPhase> phases{{{0}, 1, {{n, 0, 0}}}};
  for (const CounterPhase& p : Pulses(n, after_each)) phases.push_back(p);
  return phases;
}

UcodeBuilder FirstScan() {
  UcodeBuilder b;
  b.LD(Area::SM, 1);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Counters, CounterTest,
    ::testing::Values(
        CounterCase{"CtuCountsRisingFlowsOnly",
                    [] {
                      UcodeBuilder b;
                      return b.LD(Area::X, 0).ext(CTU, {Counter(0), K(3)});
                    },
                    [] {
                      auto phases = FirstScanThenPulses(0, {{1, 0}, {2, 0}, {3, 1}, {4, 1}});
                      phases.push_back({{0}, 5, {{0, 4, 1}}});  // held on
                      return phases;
                    }()},
        CounterCase{"CtuStopsAt32767AndKeepsItsContact",
                    [] {
                      return FirstScan()
                          .MOV(K(32766), CV(5))
                          .LD(Area::X, 0)
                          .ext(CTU, {Counter(5), K(100)});
                    },
                    Pulses(5, {{32767, 1}, {32767, 1}})},
        CounterCase{"CtrRunsRoundThePreset",
                    [] {
                      UcodeBuilder b;
                      return b.LD(Area::X, 0).ext(CTR, {Counter(1), K(3)});
                    },
                    Pulses(1, {{1, 0}, {2, 0}, {3, 1}, {1, 0}, {2, 0}, {3, 1}})},
        // The new value is compared as unsigned with the preset: from -2,
        // C6 (preset 100) goes past it to 1 at once. A preset of 32767 is
        // only reached by the value 32767: C5 counts on from -2, and C4
        // has its contact on at 32767 and starts again at 1 after it.
        CounterCase{"CtrRoundTheSixteenBitLimits",
                    [] {
                      return FirstScan()
                          .MOV(K(32766), CV(4))
                          .MOV(K(0xFFFE), CV(5))
                          .MOV(K(0xFFFE), CV(6))
                          .LD(Area::X, 0)
                          .ext(CTR, {Counter(4), K(32767)})
                          .ext(CTR, {Counter(5), K(32767)})
                          .ext(CTR, {Counter(6), K(100)});
                    },
                    {{{}, 1, {{4, 32766, 0}, {5, -2, 0}, {6, -2, 0}}},
                     {{0}, 1, {{4, 32767, 1}, {5, -1, 0}, {6, 1, 0}}},
                     {{}, 1, {}},
                     {{0}, 1, {{4, 1, 0}, {5, 0, 0}, {6, 2, 0}}}}},
        CounterCase{"CtrWithPresetZeroGivesOneEveryCount",
                    [] {
                      UcodeBuilder b;
                      return b.LD(Area::X, 0).ext(CTR, {Counter(2), K(0)});
                    },
                    Pulses(2, {{1, 0}, {1, 0}})},
        // SM210 on counts down: only equality switches the contact, on when
        // counting up, off when counting down.
        CounterCase{"DcntUpAndDownThroughThePreset",
                    [] {
                      return FirstScan()
                          .ext(DMOV, {K32(2), CV(210).Wide()})
                          .LD(Area::X, 1)
                          .OUT(Area::SM, 210)
                          .LD(Area::X, 0)
                          .ext(DCNT, {Counter(210).Wide(), K32(3)});
                    },
                    [] {
                      std::vector<CounterPhase> phases{{{}, 1, {{210, 2, 0}}}};
                      for (const auto& [value, contact] : {std::pair{3, 1}, {4, 1}, {5, 1}}) {
                        AddPulse(phases, {}, {210, value, contact});
                      }
                      for (const auto& [value, contact] : {std::pair{4, 1}, {3, 0}, {2, 0}}) {
                        AddPulse(phases, {1}, {210, value, contact});
                      }
                      for (const auto& [value, contact] : {std::pair{3, 1}, {4, 1}}) {
                        AddPulse(phases, {}, {210, value, contact});
                      }
                      return phases;
                    }()},
        // 32-bit counts wrap around at both ends of the unsigned range.
        CounterCase{"DcntWrapsAround",
                    [] {
                      return FirstScan()
                          .ext(DMOV, {K32(0xFFFFFFFF), CV(220).Wide()})
                          .ext(DMOV, {K32(0x7FFFFFFF), CV(221).Wide()})
                          .LD(Area::X, 1)
                          .OUT(Area::SM, 220)
                          .OUT(Area::SM, 221)
                          .LD(Area::X, 0)
                          .ext(DCNT, {Counter(220).Wide(), K32(0)})
                          .ext(DCNT, {Counter(221).Wide(), K32(0x80000000)});
                    },
                    {{{}, 1, {{220, 0xFFFFFFFF, 0}, {221, 0x7FFFFFFF, 0}}},
                     {{0}, 1, {{220, 0, 1}, {221, 0x80000000, 1}}},
                     {{1}, 1, {}},
                     {{0, 1}, 1, {{220, 0xFFFFFFFF, 1}, {221, 0x7FFFFFFF, 1}}},
                     {{1}, 1, {}},
                     {{0, 1}, 1, {{220, 0xFFFFFFFE, 1}, {221, 0x7FFFFFFE, 1}}}}},
        // The reset clears one value and contact: C240 is entry 4 of the
        // high-speed values, and C241 beside it keeps its value.
        CounterCase{"ResetsClearValueAndContact",
                    [] {
                      UcodeBuilder b;
                      return b.LD(Area::X, 0)
                          .ext(RSTCA, {Counter(3)})
                          .ext(RSTCA, {Counter(215)})
                          .ext(RSTCA, {Counter(240)});
                    },
                    {{{}, 1, {{3, 7, 1}, {215, 9, 1}, {240, 11, 1}, {241, 12, 1}}},
                     {{0}, 1, {{3, 0, 0}, {215, 0, 0}, {240, 0, 0}, {241, 12, 1}}}},
                    [](CPLCElems& elems) {
                      elems.Set_C_CV16(3, 7);
                      elems.Set_C_CV32(15, 9);
                      elems.Set_C_HCD32(4, 11);
                      elems.Set_C_HCD32(5, 12);
                      for (unsigned n : {3, 215, 240, 241}) elems.Set_C(n, 1);
                    }},
        // A preset that cannot be read: CTU has counted and counts again at
        // the next execution with the flow on, as the flow was not
        // recorded; CTR and DCNT change nothing.
        CounterCase{"PresetReadErrors",
                    [] {
                      UcodeBuilder b;
                      return b.LD(Area::X, 0)
                          .ext(CTU, {Counter(7), D(9000)})
                          .ext(CTR, {Counter(8), D(9000)})
                          .ext(DCNT, {Counter(211).Wide(), D(9000).Wide()});
                    },
                    {{{0}, 1, {{7, 0, 0}, {8, 0, 0}, {211, 0, 0}}, Command::kNone, 65},
                     {{}, 1, {}, Command::kNone, 65},
                     {{0}, 1, {{7, 1, 0}, {8, 0, 0}, {211, 0, 0}}, Command::kNone, 65},
                     {{0}, 2, {{7, 3, 0}, {8, 0, 0}, {211, 0, 0}}, Command::kNone, 65}}},
        // Counters without a value table of that width are refused with 65
        // and change nothing.
        CounterCase{"CountersOutsideTheirTables",
                    [] {
                      UcodeBuilder b;
                      return b.LD(Area::X, 0)
                          .ext(CTU, {Counter(200), K(1)})
                          .ext(CTR, {Counter(250), K(1)})
                          .ext(DCNT, {Counter(100).Wide(), K32(1)});
                    },
                    Pulses(200, {{0, 0}, {0, 0}}, 65)},
        // The last RUN scan saw the flow off; back in RUN with the flow on,
        // the first scan still does not count.
        CounterCase{"NoCountInTheFirstScanAfterStopToRun",
                    [] {
                      UcodeBuilder b;
                      return b.LD(Area::X, 0).ext(CTU, {Counter(9), K(5)});
                    },
                    {{{}, 1, {{9, 0, 0}}},
                     {{0}, 1, {{9, 1, 0}}},
                     {{}, 1, {{9, 1, 0}}},
                     {{}, 3, {}, Command::kStop},
                     {{0}, 2, {{9, 0, 0}}, Command::kRun},
                     {{}, 1, {}},
                     {{0}, 1, {{9, 1, 0}}}}}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return info.param.name; });

}  // namespace
}  // namespace engine_test::counters_test
