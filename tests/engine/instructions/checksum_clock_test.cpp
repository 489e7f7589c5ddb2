// Checksums, the potentiometer read and the clock instructions run in
// whole programs: the standard check values, reading and setting the
// real-time clock through the clock command's rules, adding and
// subtracting times of day, and the hour meter across an hour boundary.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "../corpus_seed.h"
#include "../program_rig.h"
#include "../ucode_builder.h"
#include "cycle/civil_time.h"
#include "tarvex/special_elements.h"

namespace engine_test::checksum_clock_test {
namespace {

// M1899 stays 0: LDI turns the power flow on, LD turns it off.
constexpr std::uint16_t kOff = 1899;
using namespace special_elements;

std::uint16_t W(int v) { return static_cast<std::uint16_t>(v); }
Operand M(std::uint16_t n) { return Op(kind::M, 0, n); }

namespace op {
inline constexpr std::uint16_t CCITT = 0xF10C, CRC16 = 0xF10D, LRC = 0xF10E, VRRD = 0xF0F5;
inline constexpr std::uint16_t TRD = 0xF0C7, TWR = 0xF0C8, TADD = 0xF0C9, TSUB = 0xF0CA;
inline constexpr std::uint16_t HOUR = 0xF0CE;
}  // namespace op

// --- Checksums ---------------------------------------------------------------

struct ChecksumCase {
  std::string name;
  std::uint16_t opcode;
  std::uint16_t preset;
  std::string data;  // one character per data word
  std::uint16_t expected;
};

class ChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

// The data words at D0, the result register D100; the same data with high
// bytes that are not 0 into D200 gives the same result.
TEST_P(ChecksumTest, FoldsTheLowBytesIntoTheRegister) {
  const ChecksumCase& c = GetParam();
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).MOV(K(c.preset), D(100)).MOV(K(c.preset), D(200));
  for (std::size_t i = 0; i < c.data.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(c.data[i]);
    b.MOV(K(byte), D(W(i))).MOV(K(W(0xA500 | byte)), D(W(20 + i)));
  }
  const auto n = static_cast<std::uint16_t>(c.data.size());
  b.ext(c.opcode, {D(0), K(n), D(100)}).ext(c.opcode, {D(20), K(n), D(200)});
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.runError(), 0);
  EXPECT_EQ(rig.elems().Get_D(100), c.expected);
  EXPECT_EQ(rig.elems().Get_D(200), c.expected);
}

const std::string kDigits = "123456789";
// A Modbus request: device 1 reads ten holding registers from address 0.
const std::string kModbusRead{'\x01', '\x03', '\x00', '\x00', '\x00', '\x0A'};

INSTANTIATE_TEST_SUITE_P(
    Checksums, ChecksumTest,
    ::testing::Values(ChecksumCase{"CcittXmodem", op::CCITT, 0x0000, kDigits, 0x31C3},
                      ChecksumCase{"CcittFalse", op::CCITT, 0xFFFF, kDigits, 0x29B1},
                      ChecksumCase{"Crc16Modbus", op::CRC16, 0xFFFF, kDigits, 0x4B37},
                      ChecksumCase{"Crc16Arc", op::CRC16, 0x0000, kDigits, 0xBB3D},
                      ChecksumCase{"Lrc", op::LRC, 0x0000, kDigits, 0x23},
                      // The register's low byte starts the sum.
                      ChecksumCase{"LrcFromThePresetsLowByte", op::LRC, 0x7710, kDigits, 0x13},
                      ChecksumCase{"ModbusFrameCrc16", op::CRC16, 0xFFFF, kModbusRead, 0xCDC5},
                      ChecksumCase{"ModbusFrameCcitt", op::CCITT, 0x0000, kModbusRead, 0x0A38},
                      ChecksumCase{"ModbusFrameLrc", op::LRC, 0x0000, kModbusRead, 0xF2}),
    [](const ::testing::TestParamInfo<ChecksumCase>& info) { return info.param.name; });

// No data, data past the end of the area, or the flow off: the register
// keeps its value.
TEST(Checksums, LeaveTheRegisterWhenNothingIsFolded) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  const auto last = static_cast<std::uint16_t>(rig.elems().D_RANG() - 1);
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).MOV(K(0x1234), D(100)).MOV(K(0x1234), D(101)).MOV(K(0x1234), D(102));
  b.ext(op::CRC16, {D(0), K(0), D(100)});
  b.ext(op::CCITT, {D(W(last - 1)), K(3), D(101)});
  b.LD(Area::M16, kOff).ext(op::LRC, {D(0), K(5), D(102)});
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.runError(), 65);
  for (unsigned n = 100; n <= 102; ++n) EXPECT_EQ(rig.elems().Get_D(n), 0x1234) << "D" << n;
}

// --- Potentiometers --------------------------------------------------------------

TEST(Potentiometers, VrrdCopiesTheNamedOne) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  rig.host().setInputScript([](stInputData& in) {
    in.vr0 = 123;
    in.vr1 = 0x10000 + 200;  // the low 16 bits count
  });
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).MOV(K(7), D(2)).MOV(K(7), D(3));
  b.ext(op::VRRD, {K(0), D(0)}).ext(op::VRRD, {K(1), D(1)}).ext(op::VRRD, {K(2), D(2)});
  b.LD(Area::M16, kOff).ext(op::VRRD, {K(0), D(3)});
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.runError(), 0);
  EXPECT_EQ(rig.elems().Get_D(0), 123);
  EXPECT_EQ(rig.elems().Get_D(1), 200);
  EXPECT_EQ(rig.elems().Get_D(2), 7);
  EXPECT_EQ(rig.elems().Get_D(3), 7);
}

TEST(Potentiometers, VrrdNamedByARegisterStops) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).ext(op::VRRD, {D(10), D(0)});
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(2));
  EXPECT_EQ(rig.runError(), 63);
  EXPECT_EQ(rig.state(), EngineState::Stop);
}

// --- Times of day ------------------------------------------------------------------

struct TimeCase {
  std::string name;
  std::uint16_t opcode;
  std::array<int, 3> a, b;      // hour, minute, second
  std::array<int, 3> expected;  // D20-D22, which held 99, 99, 99
  std::array<int, 3> flags;     // SM180, SM181, SM182, all 1 before
  std::uint16_t run_error = 0;
};

class TimeOfDayTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeOfDayTest, AddsOrSubtractsWithItsFlags) {
  const TimeCase& c = GetParam();
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).SET(Area::SM, SM_ZERO).SET(Area::SM, SM_CARRY).SET(Area::SM, SM_BORROW);
  b.ext(opcode::FMOV, {K(99), D(20), K(3)});
  for (int i = 0; i < 3; ++i) b.MOV(K(W(c.a[i])), D(W(i))).MOV(K(W(c.b[i])), D(W(10 + i)));
  b.ext(c.opcode, {D(0), D(10), D(20)});
  // The flags as the instruction left them, before anything else runs.
  b.ext(opcode::MOV, {Op(kind::KnSM, 1, SM_ZERO), D(30)});
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.runError(), c.run_error);
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(rig.elems().Get_D(20 + i), c.expected[i]);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ((rig.elems().Get_D(30) >> i) & 1, c.flags[i]) << "SM" << SM_ZERO + i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clock, TimeOfDayTest,
    ::testing::Values(
        TimeCase{"AddOverMidnight", op::TADD, {23, 59, 30}, {0, 0, 30}, {0, 0, 0}, {1, 1, 1}},
        TimeCase{"AddCarriesSecondsAndMinutes",
                 op::TADD,
                 {10, 20, 30},
                 {1, 50, 40},
                 {12, 11, 10},
                 {0, 0, 1}},
        TimeCase{
            "AddLastSecondOfTheDay", op::TADD, {23, 59, 58}, {0, 0, 1}, {23, 59, 59}, {0, 0, 1}},
        TimeCase{
            "AddRefusesSixtySeconds", op::TADD, {1, 0, 60}, {0, 0, 0}, {99, 99, 99}, {0, 0, 1}, 64},
        TimeCase{"AddRefusesHourTwentyFour",
                 op::TADD,
                 {1, 0, 0},
                 {24, 0, 0},
                 {99, 99, 99},
                 {0, 0, 1},
                 64},
        TimeCase{"SubtractBelowMidnight", op::TSUB, {0, 0, 0}, {0, 0, 1}, {23, 59, 59}, {0, 1, 1}},
        TimeCase{
            "SubtractBorrowsMinutes", op::TSUB, {12, 0, 10}, {2, 30, 20}, {9, 29, 50}, {0, 1, 0}},
        TimeCase{"SubtractToZero", op::TSUB, {7, 8, 9}, {7, 8, 9}, {0, 0, 0}, {1, 1, 0}},
        TimeCase{"SubtractRefusesNegativeMinute",
                 op::TSUB,
                 {7, -1, 9},
                 {7, 8, 9},
                 {99, 99, 99},
                 {0, 1, 0},
                 64}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

// --- The real-time clock -------------------------------------------------------------

std::chrono::seconds Shown(CPLCElems& elems) {
  return civil_time::to_seconds({elems.Get_SD(100), elems.Get_SD(101), elems.Get_SD(102),
                                 elems.Get_SD(103), elems.Get_SD(104), elems.Get_SD(105)});
}

// TWR in the first scan sets the clock; SD100-SD106 show the new time,
// running on, from the next refresh, and TRD reads them.
struct ClockSetCase {
  std::string name;
  std::array<int, 6> written;
  civil_time::DateTime shown;
  unsigned weekday;
};

class ClockWriteTest : public ::testing::TestWithParam<ClockSetCase> {};

TEST_P(ClockWriteTest, ShowsTheTimeWrittenFromTheNextRefresh) {
  const ClockSetCase& c = GetParam();
  UcodeBuilder b;
  b.LDI(Area::M16, kOff);
  for (int i = 0; i < 6; ++i) b.MOV(K(W(c.written[i])), D(W(i)));
  b.LD(Area::SM, 1).ext(op::TWR, {D(0)});
  b.LDI(Area::M16, kOff).ext(op::TRD, {D(10)});
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1200));
  EXPECT_EQ(rig.runError(), 0);
  EXPECT_EQ(rig.elems().Get_SM(SM_CLOCK_ERROR), 0);
  const std::chrono::seconds late = Shown(rig.elems()) - civil_time::to_seconds(c.shown);
  EXPECT_GE(late.count(), 0);
  EXPECT_LE(late.count(), 5);
  EXPECT_EQ(rig.elems().Get_SD(106), c.weekday);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, ClockWriteTest,
    ::testing::Values(ClockSetCase{"LeapDay", {2024, 2, 29, 12, 0, 0}, {2024, 2, 29, 12, 0, 0}, 4},
                      // As the clock command takes it: day 0 is the last of
                      // the month before.
                      ClockSetCase{"DayZero", {2023, 3, 0, 8, 30, 0}, {2023, 2, 28, 8, 30, 0}, 2}),
    [](const ::testing::TestParamInfo<ClockSetCase>& info) { return info.param.name; });

// TRD copies SD100-SD106 as they are.
TEST(RealTimeClockInstructions, TrdReadsTheSevenRegisters) {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff);
  for (int i = 0; i < 7; ++i) b.MOV(K(W(500 + i)), SD(W(100 + i)));
  b.ext(op::TRD, {D(10)});
  b.LD(Area::M16, kOff).ext(op::TRD, {D(20)});
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  for (unsigned i = 0; i < 7; ++i) {
    EXPECT_EQ(rig.elems().Get_D(10 + i), 500 + i);
    EXPECT_EQ(rig.elems().Get_D(20 + i), 0);
  }
}

struct ClockRefusal {
  std::string name;
  std::array<int, 6> written;
  std::uint16_t first;  // where the seven words start
  std::uint16_t run_error;
};

class ClockRefusalTest : public ::testing::TestWithParam<ClockRefusal> {};

TEST_P(ClockRefusalTest, ReportsTheBadValueAndKeepsTheClock) {
  const ClockRefusal& c = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  const std::uint16_t first = c.first != 0 ? c.first : W(rig.elems().D_RANG() - 3);
  UcodeBuilder b;
  b.LDI(Area::M16, kOff);
  for (int i = 0; i < 6 && c.first != 0; ++i) b.MOV(K(W(c.written[i])), D(W(c.first + i)));
  b.ext(op::TWR, {D(first)});
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  EXPECT_EQ(rig.runError(), c.run_error);
  EXPECT_EQ(rig.elems().Get_SM(SM_CLOCK_ERROR), 1);
  EXPECT_EQ(rig.engine().env().clock_offset, std::chrono::seconds(0));
  EXPECT_EQ(rig.state(), EngineState::Run);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, ClockRefusalTest,
    ::testing::Values(ClockRefusal{"LeapDayOfACommonYear", {2023, 2, 29, 12, 0, 0}, 40, 76},
                      ClockRefusal{"Year2100", {2100, 1, 1, 0, 0, 0}, 40, 76},
                      ClockRefusal{"Year1999", {1999, 12, 31, 0, 0, 0}, 40, 76},
                      ClockRefusal{"SecondSixty", {2024, 1, 1, 0, 0, 60}, 40, 76},
                      ClockRefusal{"WordsPastTheArea", {}, 0, 65}),
    [](const ::testing::TestParamInfo<ClockRefusal>& info) { return info.param.name; });

// --- Hour meters -------------------------------------------------------------------

// HOUR 4 h on the meter D10 (hours), D11 (seconds), alarm M20, instance 3,
// while M10 is on, and instance 5 always on, on D40 and D41; the program sets the clock's minute
// and second from D0 and D1 first, so the test chooses the time each scan sees.
class HourMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.opened());
    UcodeBuilder b;
    b.LDI(Area::M16, kOff).MOV(D(0), SD(104)).MOV(D(1), SD(105));
    b.LD(Area::M16, 10).ext(op::HOUR, {K(4), D(10), M(20)}).bytes({0x00, 0x03});
    // A meter whose power flow is always on.
    b.LDI(Area::M16, kOff).ext(op::HOUR, {K(100), D(40), M(25)}).bytes({0x00, 0x05});
    ASSERT_TRUE(rig.load(b.FEND().block()));
    ASSERT_TRUE(rig.run(1));
  }
  // One scan at minute:second, with M10 as given.
  void ScanAt(int minute, int second, bool on = true) {
    ASSERT_TRUE(rig.beforeNextCycle([&] {
      rig.elems().Set_D(0, W(minute));
      rig.elems().Set_D(1, W(second));
      rig.elems().Set_M(10, on ? 1 : 0);
    }));
  }
  void SetMeter(int hours, int seconds) {
    ASSERT_TRUE(rig.beforeNextCycle([&] {
      rig.elems().Set_D(10, W(hours));
      rig.elems().Set_D(11, W(seconds));
    }));
  }
  std::uint16_t hours() { return rig.elems().Get_D(10); }
  std::uint16_t seconds() { return rig.elems().Get_D(11); }

  ProgramRig rig;
};

// 10:59:50 to 11:00:10 adds 20 s: the hour completes and the alarm comes on.
TEST_F(HourMeterTest, CountsAcrossAnHourBoundary) {
  SetMeter(3, 3595);
  ScanAt(59, 50);  // the first execution only notes the time
  EXPECT_EQ(hours(), 3);
  EXPECT_EQ(seconds(), 3595);
  EXPECT_EQ(rig.elems().Get_M(20), 0);
  ScanAt(59, 55);
  EXPECT_EQ(hours(), 4);
  EXPECT_EQ(seconds(), 0);
  EXPECT_EQ(rig.elems().Get_M(20), 1);
  ScanAt(0, 10);
  EXPECT_EQ(hours(), 4);
  EXPECT_EQ(seconds(), 15);
  EXPECT_EQ(rig.runError(), 0);
}

// With the flow off the meter stops; the next execution with the flow on
// notes the time again.
TEST_F(HourMeterTest, RestartsAfterFlowOff) {
  SetMeter(0, 0);
  ScanAt(10, 0);
  ScanAt(10, 30);
  EXPECT_EQ(seconds(), 30);
  ScanAt(20, 0, false);
  ScanAt(30, 0);
  EXPECT_EQ(seconds(), 30);
  ScanAt(30, 5);
  EXPECT_EQ(seconds(), 35);
}

// A change to RUN stops every meter, so no time in STOP is counted: the
// first scan in RUN only notes the time, even with the power flow on.
TEST_F(HourMeterTest, ChangeToRunRestartsTheMeters) {
  ScanAt(30, 0);
  ASSERT_EQ(rig.elems().Get_D(41), 1800);
  rig.host().requestStop();
  ASSERT_TRUE(rig.cycles(3));
  ASSERT_EQ(rig.state(), EngineState::Stop);
  // The elements are cleared at the change to RUN, the clock's minute and
  // second with them.
  ASSERT_TRUE(rig.run(1));
  ASSERT_EQ(rig.elems().Get_D(0), 0);
  EXPECT_EQ(rig.elems().Get_D(41), 0);
  ScanAt(0, 9);
  EXPECT_EQ(rig.elems().Get_D(41), 9);
}

// A meter that held 32767 hours starts again from 0; a negative hours word
// counts as 0; a negative threshold is refused.
TEST(HourMeter, LimitsOfItsWords) {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff).MOV(D(0), SD(104)).MOV(D(1), SD(105));
  b.ext(op::HOUR, {K(32767), D(10), M(20)}).bytes({0x00, 0x00});
  b.ext(op::HOUR, {K(1), D(12), M(21)}).bytes({0x00, 0x01});
  b.ext(op::HOUR, {D(30), D(14), M(22)}).bytes({0x00, 0x02});
  // Instance 256 is not a meter: nothing happens.
  b.ext(op::HOUR, {K(0), D(16), M(23)}).bytes({0x01, 0x00});
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(b.FEND().block()));
  ASSERT_TRUE(rig.run(1));
  ASSERT_TRUE(rig.beforeNextCycle([&] {
    rig.elems().Set_D(1, 0);
    rig.elems().Set_D(10, 32767);
    rig.elems().Set_D(11, 3599);
    rig.elems().Set_D(12, W(-5));
    rig.elems().Set_D(13, 3599);
    rig.elems().Set_D(30, W(-1));
  }));
  ASSERT_TRUE(rig.beforeNextCycle([&] { rig.elems().Set_D(1, 1); }));
  EXPECT_EQ(rig.elems().Get_D(10), 0);
  EXPECT_EQ(rig.elems().Get_D(11), 0);
  EXPECT_EQ(rig.elems().Get_M(20), 1);  // the alarm stays once it came on
  EXPECT_EQ(rig.elems().Get_D(12), 1);
  EXPECT_EQ(rig.elems().Get_D(13), 0);
  EXPECT_EQ(rig.elems().Get_M(21), 1);
  EXPECT_EQ(rig.runError(), 64);
  EXPECT_EQ(rig.elems().Get_M(23), 0);
}

// --- Seed program of the compiled-program fuzz target ------------------------

// The three checksums over "123456789" and one with an indexed start, the
// potentiometers, reading and (on the first scan) writing the clock, time
// additions with a carry past midnight, and hour meters with and without
// power flow.
std::vector<std::uint8_t> ChecksumClockSeed() {
  UcodeBuilder b;
  b.LDI(Area::M16, kOff);
  for (std::uint16_t i = 0; i < 9; ++i) b.MOV(K(W('1' + i)), D(i));
  b.MOV(K(0xFFFF), D(100)).ext(op::CCITT, {D(0), K(9), D(100)});
  b.MOV(K(0xFFFF), D(101)).ext(op::CRC16, {D(0), K(9), D(101)});
  b.MOV(K(0), D(102)).ext(op::LRC, {D(0), K(9), D(102)});
  b.ext(op::CRC16, {DZ(0, 2), D(50), D(103)});
  b.ext(op::VRRD, {K(0), D(110)}).ext(op::VRRD, {K(1), D(111)}).ext(op::VRRD, {K(2), D(112)});
  b.ext(op::TRD, {D(120)});
  b.MOV(K(2024), D(130)).MOV(K(2), D(131)).MOV(K(29), D(132)).MOV(K(12), D(133));
  b.LD(Area::SM, 1).ext(op::TWR, {D(130)});
  b.LDI(Area::M16, kOff);
  b.MOV(K(23), D(140)).MOV(K(59), D(141)).MOV(K(30), D(142));
  b.MOV(K(0), D(143)).MOV(K(0), D(144)).MOV(K(30), D(145));
  b.ext(op::TADD, {D(140), D(143), D(150)}).ext(op::TSUB, {D(143), D(140), D(153)});
  b.ext(op::TADD, {D(140), D(141), D(156)});
  b.ext(op::HOUR, {K(1), D(160), M(400)}).bytes({0x00, 0x07});
  b.ext(op::HOUR, {D(0), D(162), Op(kind::Y, 0, 1)}).bytes({0x01, 0x07});  // instance 263
  b.LD(Area::M16, kOff).ext(op::HOUR, {K(1), D(164), M(401)}).bytes({0x00, 0x08});
  return b.FEND().block();
}
const SeedRegistration kChecksumClockSeed{
    {"checksum_clock", ChecksumClockSeed, EngineState::Run, 64}};

}  // namespace
}  // namespace engine_test::checksum_clock_test
