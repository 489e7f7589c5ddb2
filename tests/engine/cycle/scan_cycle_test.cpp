/*
 * Drives the engine one host cycle at a time and checks the scan cycle: run, stop, hold and step
 * commands, special relays and registers, scan time and constant scan, the watchdog, system error
 * codes and history, outputs in STOP, sampling, and running without a timer. Most tests open a
 * ManualClockRig, queue host requests or actions for the next input phase, run a counted number of
 * cycles with runCycles, and then read the engine state, element memory and the host's last
 * output. Table-driven tests list, per row or phase, the request, the cycle count and the expected
 * result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "image_builder.h"

namespace engine_test::scan_cycle_test {
namespace {

// What the host sees at the end of a cycle.
struct Seen {
  // The state is read from the engine when each output arrives, since the output record itself
  // carries only the indicator and the scan count.
  EngineState state;
  Indicator indicator;
  std::uint32_t scan_count;
};

// One step of a run-control script: an optional request sent before the cycles, how many cycles to
// run, and what the last output of those cycles must show.
struct Phase {
  std::function<void(ScriptedHost&)> request;  // null: no new request
  int cycles;
  EngineState state;
  Indicator indicator;
  // When empty, the scan count of this phase is not checked.
  std::optional<std::uint32_t> scan_count;
};

struct RunControlCase {
  std::string name;
  std::vector<Phase> phases;
};

void Run(ScriptedHost& h) { h.requestRun(); }
void Stop(ScriptedHost& h) { h.requestStop(); }
void Hold(ScriptedHost& h) { h.requestHold(); }
// Unlike Run, Stop and Hold this returns a closure, because the step count differs from phase to
// phase.
std::function<void(ScriptedHost&)> Step(std::uint16_t n) {
  return [n](ScriptedHost& h) { h.requestStep(n); };
}

class RunControlTest : public ::testing::TestWithParam<RunControlCase> {};

// Each phase sends its request, runs its cycles and checks the last output seen; the phase number
// in the failure message tells which step went wrong.
TEST_P(RunControlTest, FollowsTheHostCommands) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  Seen seen{};
  // The observer overwrites seen on every output, so after runCycles it holds the phase's last
  // cycle; the indicator arrives as an integer and is cast back to Indicator.
  rig.host().setOutputObserver([&](const stOutputData& out) {
    seen = {rig.engine().env().state(), static_cast<Indicator>(out.indicator), out.scan_count};
  });
  int phase_no = 0;
  for (const Phase& phase : GetParam().phases) {
    ++phase_no;
    // A null request sends nothing new, so the command already in force carries on.
    if (phase.request) {
      phase.request(rig.host());
    }
    // runCycles returns false when the cycles do not complete, which ends the test here.
    ASSERT_TRUE(rig.host().runCycles(phase.cycles));
    EXPECT_EQ(seen.state, phase.state) << "phase " << phase_no;
    EXPECT_EQ(seen.indicator, phase.indicator) << "phase " << phase_no;
    if (phase.scan_count) {
      EXPECT_EQ(seen.scan_count, *phase.scan_count) << "phase " << phase_no;
    }
  }
}

using S = EngineState;
using I = Indicator;

// Worked traces: in StepFiveFromStop, Step(5) spends its first cycle entering RUN with 0 scans,
// four more cycles give 4 while still stepping, and the fifth scan gives StepDone at 5, after
// which the count stays. In StopDuringStep the first of five cycles enters RUN, so four scans are
// counted before Stop freezes the count at 4. In HoldStepResume, Run after the step adds 2 scans
// in 2 cycles, 5 to 7, with no cycle spent entering RUN.
INSTANTIATE_TEST_SUITE_P(
    ScanCycle, RunControlTest,
    ::testing::Values(
        // The first cycle turns power-on into STOP-to-RUN and enters RUN;
        // every further cycle runs one scan.
        RunControlCase{"Run", {{Run, 1, S::Run, I::Running, 0}, {nullptr, 4, S::Run, I::Running, 4}}},
        RunControlCase{"NoCommandStaysStopped", {{nullptr, 3, S::Stop, I::Stopped, 0}}},
        RunControlCase{"Stop",
                       {{Run, 3, S::Run, I::Running, 2},
                        {Stop, 1, S::Stop, I::Stopped, 2},
                        {nullptr, 2, S::Stop, I::Stopped, 2}}},
        // Hold freezes the count; a step runs more scans; RUN resumes
        // without a new STOP-to-RUN change.
        RunControlCase{"HoldStepResume",
                       {{Run, 4, S::Run, I::Running, 3},
                        {Hold, 3, S::Run, I::StepDone, 3},
                        {Step(2), 1, S::Run, I::Stepping, 4},
                        {nullptr, 1, S::Run, I::StepDone, 5},
                        {nullptr, 2, S::Run, I::StepDone, 5},
                        {Run, 2, S::Run, I::Running, 7}}},
        RunControlCase{"StepFiveFromStop",
                       {{Stop, 2, S::Stop, I::Stopped, 0},
                        {Step(5), 1, S::Run, I::Stepping, 0},
                        {nullptr, 4, S::Run, I::Stepping, 4},
                        {nullptr, 1, S::Run, I::StepDone, 5},
                        {nullptr, 3, S::Run, I::StepDone, 5}}},
        RunControlCase{"StepZeroLeavesRunPending",
                       {{Stop, 2, S::Stop, I::Stopped, 0},
                        {Step(0), 2, S::StopToRun, I::StepDone, 0},
                        {Stop, 1, S::Stop, I::Stopped, 0}}},
        RunControlCase{"StopDuringStep",
                       {{Stop, 1, S::Stop, I::Stopped, 0},
                        {Step(100), 5, S::Run, I::Stepping, 4},
                        {Stop, 2, S::Stop, I::Stopped, 4}}},
        // Debug and Continue as the very first commands, with the switch not
        // yet set, behave as from STOP.
        RunControlCase{"DebugFromPowerOn",
                       {{Hold, 2, S::StopToRun, I::StepDone, 0},
                        {Step(3), 1, S::Run, I::Stepping, 0},
                        {nullptr, 3, S::Run, I::StepDone, 3}}}),
    [](const ::testing::TestParamInfo<RunControlCase>& info) { return info.param.name; });

// Three cycles after Run give 2 scans, because the first cycle only enters RUN; the script then
// rewrites only the command and keeps the sequence number, so the next three cycles are plain
// scans and the count reaches 5.
TEST(ScanCycle, ARepeatedSequenceNumberIsIgnoredWhateverTheCommand) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(3));
  // Same sequence number, different command: nothing changes.
  rig.host().setInputScript([](stInputData& in) { in.command = 0; });
  ASSERT_TRUE(rig.host().runCycles(3));
  EXPECT_EQ(rig.engine().env().state(), EngineState::Run);
  EXPECT_EQ(rig.host().output().scan_count, 5u);
}

// The observer records SM1 and SM15 after each of the four cycles: SM1 is 1 only after the first,
// the cycle that enters RUN, and SM15 alternates starting from 0.
TEST(ScanCycle, RunScansKeepTheSpecialRelays) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  std::vector<int> sm15;
  std::vector<int> sm1;
  rig.host().setOutputObserver([&](const stOutputData&) {
    sm15.push_back(rig.engine().elems().Get_SM(15));
    sm1.push_back(rig.engine().elems().Get_SM(1));
  });
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(4));
  EXPECT_EQ(sm1, (std::vector<int>{1, 0, 0, 0}));
  EXPECT_EQ(sm15, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(rig.engine().elems().Get_SM(0), 1);
  EXPECT_EQ(rig.engine().elems().Get_SD(0), 110);  // the model code of RV30
}

// Three cycles after Run give two measured scans, and each of SD30, SD31 and SD32 ends at 1.
TEST(ScanCycle, ScanTimeIsMeasuredFromTheFirstRunCycle) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(3));
  // Each cycle sleeps 1 ms, so each measured scan takes exactly 1 ms.
  const CPLCElems& elems = rig.engine().elems();
  EXPECT_EQ(elems.Get_SD(30), 1);
  EXPECT_EQ(elems.Get_SD(31), 1);  // from "none measured" (0xFFFF)
  EXPECT_EQ(elems.Get_SD(32), 1);  // from 0
  EXPECT_EQ(rig.host().output().scan_ms, 1u);
}

// Sets up a constant scan from the next STOP-to-RUN change on, as a
// downloaded system block with record 4 does; returns when the cycle that
// took the block has ended.
void UseConstantScan(ManualClockRig& rig, std::uint16_t ms) {
  // Storing inside atNextInput puts the system block into flash between the host's cycles; the one
  // following cycle lets the engine take it before the caller sends Run.
  ASSERT_TRUE(rig.host().atNextInput([&rig, ms] {
    Store(rig.host().flash(), stPLCFlash::kSystemBlock, SystemBlock(RetentiveRanges{}, {{4, ms}}));
  }));
  ASSERT_TRUE(rig.host().runCycles(1));
}

// A 20 ms constant scan stretches each RUN scan to 20 ms, so scan_ms, SD30 and SD32 read 20
// instead of the 1 ms a bare cycle takes under this rig.
TEST(ScanCycle, ConstantScanHoldsTheScanToSd33) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  UseConstantScan(rig, 20);
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(4));
  EXPECT_EQ(rig.host().output().scan_ms, 20u);
  EXPECT_EQ(rig.engine().elems().Get_SD(30), 20);
  EXPECT_EQ(rig.engine().elems().Get_SD(32), 20);
  EXPECT_EQ(rig.engine().env().state(), EngineState::Run);
}

// A 3000 ms constant scan overruns the watchdog on the first RUN scan: the wait ends at 1001 ms,
// SD20 gets 61, SM20 and the ERR lamp come on, and the state passes RUN-to-STOP and reaches STOP
// within three more cycles.
TEST(ScanCycle, WatchdogTripsDuringALongConstantScan) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  UseConstantScan(rig, 3000);
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(1));
  const CPLCElems& elems = rig.engine().elems();
  EXPECT_EQ(elems.Get_SD(20), 61);
  EXPECT_EQ(elems.Get_SM(20), 1);
  EXPECT_EQ(elems.Get_SD(30), 1001);
  EXPECT_EQ(elems.Get_SD(32), 1001);
  EXPECT_EQ(elems.Get_SD(31), 0);  // no scan had been measured
  EXPECT_EQ(rig.host().output().err, 1);
  EXPECT_EQ(rig.engine().env().state(), EngineState::RunToStop);
  ASSERT_TRUE(rig.host().runCycles(3));
  EXPECT_EQ(rig.engine().env().state(), EngineState::Stop);
  EXPECT_EQ(rig.host().output().indicator, static_cast<std::uint8_t>(Indicator::Stopped));

  // The switch is still at RUN: only a new RUN command starts again, and the
  // start clears the error history.
  UseConstantScan(rig, 0);
  // The constant scan is set to 0 first, so the restarted scans are ordinary 1 ms ones and the
  // restart stays in RUN with SD20 and ERR back at 0.
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));
  EXPECT_EQ(rig.engine().env().state(), EngineState::Run);
  EXPECT_EQ(elems.Get_SD(20), 0);
  EXPECT_EQ(rig.host().output().err, 0);
}

// The script advances the tick source by 1001 ms in every cycle, so each scan exceeds a second;
// the first long scan only raises overtime_count to 1, and the second in a row records 61 in SD20.
// Clearing the script then lets two cycles carry the trip through to STOP.
TEST(ScanCycle, WatchdogTripsOnTheSecondLongScanInARow) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));
  // From now on every scan takes over a second.
  rig.host().setInputScript([&rig](stInputData&) { rig.ticks().advance(1001); });
  ASSERT_TRUE(rig.host().runCycles(1));
  EXPECT_EQ(rig.engine().elems().Get_SD(20), 0);
  EXPECT_EQ(rig.engine().overtime_count, 1u);
  ASSERT_TRUE(rig.host().runCycles(1));
  EXPECT_EQ(rig.engine().elems().Get_SD(20), 61);
  rig.host().setInputScript(nullptr);
  ASSERT_TRUE(rig.host().runCycles(2));
  EXPECT_EQ(rig.engine().env().state(), EngineState::Stop);
}

// Five cycles in STOP leave the counter at 0; after Run, five cycles at 1 ms each give 5, so the
// cycle that enters RUN already counts.
TEST(ScanCycle, MillisecondClockStandsStillInStop) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.host().runCycles(5));
  EXPECT_EQ(rig.engine().env().ms_counter.load(), 0u);
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(5));
  EXPECT_EQ(rig.engine().env().ms_counter.load(), 5u);
}

// Starting the counter 16 below 2^32 makes it wrap within the 40 cycles; the measured scan still
// reads 1 and no watchdog error is recorded across the wrap.
TEST(ScanCycle, WatchdogIgnoresTheCounterWrappingPast32Bits) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.host().atNextInput([&] { rig.engine().env().ms_counter.store(0xFFFFFFF0u); }));
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(40));
  EXPECT_EQ(rig.engine().env().state(), EngineState::Run);
  EXPECT_EQ(rig.engine().elems().Get_SD(20), 0);
  EXPECT_EQ(rig.engine().elems().Get_SD(30), 1);
}

// One row of the system error table: an error bit, the code it gives in SD3,
// whether it stops the controller and whether it lights the ERR lamp.
struct ErrorBitCase {
  int byte;
  int bit;
  std::uint16_t code;
  bool stops;
  bool lamp;
};

class ErrorBitTest : public ::testing::TestWithParam<ErrorBitCase> {};

// After two RUN cycles one error bit is set at the next input; SM3 follows whether SD3 got a
// non-zero code, and two more cycles show whether that bit stops the controller.
TEST_P(ErrorBitTest, GivesItsSystemErrorCode) {
  const ErrorBitCase& c = GetParam();
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));
  ASSERT_TRUE(rig.host().atNextInput(
      [&] { rig.engine().env().err_flags[c.byte] |= static_cast<std::uint8_t>(1u << c.bit); }));
  ASSERT_TRUE(rig.host().runCycles(1));
  const CPLCElems& elems = rig.engine().elems();
  EXPECT_EQ(elems.Get_SD(3), c.code);
  EXPECT_EQ(elems.Get_SM(3), c.code != 0 ? 1 : 0);
  EXPECT_EQ(rig.host().output().err, c.lamp ? 1 : 0);
  ASSERT_TRUE(rig.host().runCycles(2));
  EXPECT_EQ(rig.engine().env().state(), c.stops ? EngineState::Stop : EngineState::Run);
}

// Examples from the rows: byte 0 bit 5 gives 40, stops and lights ERR; byte 2 bit 3 gives 45 but
// neither stops nor lights; byte 1 bit 0 lights ERR with code 0, so SM3 stays 0.
INSTANTIATE_TEST_SUITE_P(
    ScanCycle, ErrorBitTest,
    ::testing::Values(ErrorBitCase{0, 0, 10, true, true}, ErrorBitCase{0, 1, 11, true, true},
                      ErrorBitCase{0, 2, 12, true, true}, ErrorBitCase{0, 3, 13, true, true},
                      ErrorBitCase{0, 4, 14, true, true}, ErrorBitCase{0, 5, 40, true, true},
                      ErrorBitCase{0, 6, 41, true, true}, ErrorBitCase{0, 7, 42, true, true},
                      ErrorBitCase{1, 0, 0, false, true}, ErrorBitCase{1, 4, 20, true, true},
                      ErrorBitCase{2, 0, 23, false, true}, ErrorBitCase{2, 1, 43, false, true},
                      ErrorBitCase{2, 2, 0, false, true}, ErrorBitCase{2, 3, 45, false, false},
                      ErrorBitCase{2, 4, 0, false, false}, ErrorBitCase{2, 5, 0, false, false},
                      ErrorBitCase{2, 6, 21, false, true}, ErrorBitCase{2, 7, 22, false, true},
                      ErrorBitCase{3, 0, 24, false, true}, ErrorBitCase{3, 2, 25, false, true},
                      ErrorBitCase{3, 3, 26, false, true}),
    [](const ::testing::TestParamInfo<ErrorBitCase>& info) {
      // Names such as Byte2Bit3 are built from the byte and the bit, a pair that differs in every
      // row.
      return "Byte" + std::to_string(info.param.byte) + "Bit" + std::to_string(info.param.bit);
    });

// No Run is requested, so this shows that SD3 is filled while the controller is still stopped;
// 0x60 sets bits 5 and 6 of byte 0.
TEST(ScanCycle, FirstOfTwoErrorBitsInTableOrderWins) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  // Bits 5 (40) and 6 (41): 41 comes first.
  ASSERT_TRUE(rig.host().atNextInput([&] { rig.engine().env().err_flags[0] = 0x60; }));
  ASSERT_TRUE(rig.host().runCycles(1));
  EXPECT_EQ(rig.engine().elems().Get_SD(3), 41);
}

// Seven codes are raised through ErrDisps within one cycle; SD20 to SD24 end as 72, 70, 69, 66,
// 65, newest first, with 64 pushed out. Bit 0x20 of byte 2 is the table row with code 0 and no
// lamp, which matches ERR staying off and the controller staying in RUN.
TEST(ScanCycle, RunErrorHistoryKeepsFiveCodesNewestFirst) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));
  CExecUCode& engine = rig.engine();
  rig.host().setInputScript([&engine](stInputData&) {
    for (unsigned char code : {64, 65, 65, 66, 69, 70, 72}) {
      engine.ErrDisps(code);
    }
  });
  ASSERT_TRUE(rig.host().runCycles(1));
  const CPLCElems& elems = engine.elems();
  EXPECT_EQ((std::vector<int>{elems.Get_SD(20), elems.Get_SD(21), elems.Get_SD(22),
                              elems.Get_SD(23), elems.Get_SD(24)}),
            (std::vector<int>{72, 70, 69, 66, 65}));
  EXPECT_EQ(elems.Get_SM(21), 1);
  EXPECT_EQ(elems.Get_SM(22), 1);
  EXPECT_EQ(engine.env().err_flags[2] & 0x20, 0x20);
  EXPECT_EQ(rig.host().output().err, 0);  // these errors do not light ERR
  EXPECT_EQ(engine.env().state(), EngineState::Run);
}

// While the state is not RUN the script holds Y0 on; once RUN clears the outputs the script no
// longer sets it, so Y0 reads 0 from the second cycle.
TEST(ScanCycle, OutputsAreClearedAfterTheFirstRunCycle) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  std::vector<int> y0;
  rig.host().setOutputObserver([&](const stOutputData& out) { y0.push_back(out.y[0]); });
  rig.host().setInputScript([&rig](stInputData&) {
    if (rig.engine().env().state() != EngineState::Run) {
      rig.engine().elems().Set_Y(0, 1);  // as a STOP pattern would hold it
    }
  });
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(3));
  // The STOP-to-RUN cycle still shows the old output; then it is cleared.
  EXPECT_EQ(y0, (std::vector<int>{1, 0, 0}));
}

// mode goes into stop_mode and pattern0 into byte 0 of stop_pattern; y0_to_y8 are the outputs Y0
// to Y8 expected after three cycles in STOP.
struct StopOutputCase {
  std::uint8_t mode;
  std::uint8_t pattern0;
  std::vector<int> y0_to_y8;
};

class StopOutputTest : public ::testing::TestWithParam<StopOutputCase> {};

// The controller never gets Run here, so all three cycles run in STOP while the script sets Y7 in
// each of them.
TEST_P(StopOutputTest, SetsTheOutputsInStop) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.host().atNextInput([&] {
    rig.engine().env().stop_mode = GetParam().mode;
    rig.engine().env().stop_pattern[0] = GetParam().pattern0;
    rig.engine().env().stop_pattern[1] = 0x80;  // Y8
  }));
  rig.host().setInputScript([&rig](stInputData&) { rig.engine().elems().Set_Y(7, 1); });
  ASSERT_TRUE(rig.host().runCycles(3));
  std::vector<int> y;
  for (int i = 0; i <= 8; ++i) {
    y.push_back(rig.host().output().y[i]);
  }
  EXPECT_EQ(y, GetParam().y0_to_y8);
}

// Mode 0 keeps what was set, so only Y7 is on; mode 1 turns all off; mode 2 applies the pattern
// from the top bit down, so 0xA0 lights Y0 and Y2, byte 1's 0x80 lights Y8, and Y7 is off.
INSTANTIATE_TEST_SUITE_P(
    ScanCycle, StopOutputTest,
    ::testing::Values(StopOutputCase{0, 0xA0, {0, 0, 0, 0, 0, 0, 0, 1, 0}},  // kept
                      StopOutputCase{1, 0xA0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},  // all off
                      StopOutputCase{2, 0xA0, {1, 0, 1, 0, 0, 0, 0, 0, 1}}),  // pattern
    [](const ::testing::TestParamInfo<StopOutputCase>& info) {
      return "Mode" + std::to_string(info.param.mode);
    });

TEST(ScanCycle, SamplesReadTheElementsTheHostAsksFor) {
  ManualClockRig rig;
  ASSERT_TRUE(rig.opened());
  // Each record packs the area into the upper 16 bits and the element number into the lower, with
  // 7 preset as its value; area 1 is read as X and area 4 as M.
  SampleRecord x1{(1u << 16) | 1, 7};
  SampleRecord m5{(4u << 16) | 5, 7};
  SampleRecord beyond{(4u << 16) | 2048, 7};  // M2048 does not exist in RV30
  SampleRecord unknown{(3u << 16) | 1, 7};
  rig.host().setInputScript([&](stInputData& in) {
    in.x[1] = 1;
    rig.engine().elems().Set_M(5, 1);
  });
  // Samples are requested through the output record; take_samples asks for them and samples_taken
  // in the output reports they were read.
  rig.host().setOutputRequest([&](stOutputData& out) {
    out.samples = {&x1, &m5, &beyond, &unknown};
    out.take_samples = true;
  });
  ASSERT_TRUE(rig.host().runCycles(2));
  EXPECT_EQ(x1.value, 1u);
  EXPECT_EQ(m5.value, 1u);
  // Records whose element is out of range or whose area is not read keep the preset 7.
  EXPECT_EQ(beyond.value, 7u);
  EXPECT_EQ(unknown.value, 7u);
  EXPECT_TRUE(rig.host().output().samples_taken);
}

// The rig is held in a unique_ptr so that reset() destroys it at a chosen point while the worker
// sits in a wait that cannot end.
TEST(ScanCycle, StopEndsAConstantScanWaitThatNeverEnds) {
  auto rig = std::make_unique<ManualClockRig>();
  ASSERT_TRUE(rig->opened());
  UseConstantScan(*rig, 500);
  rig->host().requestRun();
  ASSERT_TRUE(rig->host().runCycles(1));
  // From now on the constant-scan wait can never reach its time.
  rig->freezeClock();
  // With a 500 ms constant scan and the clock frozen, the cycle cannot end, so runCycles gives up
  // after 100 ms and returns false while the state stays RUN.
  EXPECT_FALSE(rig->host().runCycles(1, std::chrono::milliseconds(100)));
  EXPECT_EQ(rig->engine().env().state(), EngineState::Run);
  rig.reset();  // must end the worker in its wait
}

// DeadTicks refuses to start, so the engine has no tick source; the controller still reaches RUN,
// scan_ms stays 0, and SD0 and SD10 are still filled from the RV50 model and the 2012QXA I/O size.
TEST(ScanCycle, RunsWithoutAClockWhenTheTimerCannotStart) {
  class DeadTicks : public platform::TickSource {
   public:
    bool start(unsigned, Callback) override { return false; }
    void stop() override {}
  };
  platform::PollEventLoop loop;
  QueryPtr query = LoadLayoutQuery();
  ScriptedHost host(loop, *query);
  platform::NonSleepingSleeper sleeper;
  ASSERT_TRUE(host.open("RV50", "2012QXA",
                        std::make_unique<CExecUCode>(std::make_unique<DeadTicks>(), sleeper)));
  EXPECT_FALSE(host.engine()->TimerStarted());
  host.requestRun();
  ASSERT_TRUE(host.runCycles(5));
  EXPECT_EQ(host.engine()->env().state(), EngineState::Run);
  EXPECT_EQ(host.output().scan_ms, 0u);
  EXPECT_EQ(host.engine()->elems().Get_SD(0), 201);
  EXPECT_EQ(host.engine()->elems().Get_SD(10), 20 * 256 + 12);  // I/O size of 2012QXA
  // Closing the host here ends the engine while the sleeper it was given still exists; locals are
  // destroyed in reverse order, so the sleeper would go before the host.
  host.close();
}

}  // namespace
}  // namespace engine_test::scan_cycle_test
