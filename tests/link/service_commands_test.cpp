// Service commands and the monitor's gate, end to end over the link: the
// retained area cleared, the factory reset clearing the errors, the
// record-14 values of the PLC information, and what the monitor reports
// right after a download's closing frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "online_fixture.h"
#include "tarvex/retain_area.h"

namespace link_test {
namespace {

using engine_test::Area;
using engine_test::UcodeBuilder;

// A retentive register of the RV30 defaults (D3000-D3139).
constexpr unsigned kRetentiveD = 3000;

Bytes ReadD(unsigned n) { return Join({{0, 1, 0, 0}, Be16(n)}); }

// --- Clearing the retained area ----------------------------------------------

// The area is emptied and saved again from the retentive elements as they
// are now, and the controller stops. Bytes that an older, longer save left
// behind the end mark are gone with it.
TEST_F(OnlineTest, ClearRetainedEmptiesTheAreaAndStopsTheController) {
  ASSERT_TRUE(
      tool_.request(CMD_WRITE_ITEMS_SINGLE, Join({{1}, Word(kD, kRetentiveD), {0x12, 0x34}}))
          .accepted());
  constexpr std::uint8_t kStale = 0xAB;
  std::uint32_t end_mark_at = 0;
  ASSERT_TRUE(host_.atNextInput([&](HeadlessHost& host) {
    std::uint8_t* area = host.flash().buffer[stPLCFlash::kRetained];
    std::memcpy(&end_mark_at, area + stRetainArea::kEndOffsetField, 2);
    std::memset(area + end_mark_at + 2, kStale, stRetainArea::kClearedBytes - end_mark_at - 2);
  }));
  ASSERT_GT(end_mark_at, stRetainArea::kValuesOffset);

  ASSERT_TRUE(tool_.request(CMD_CLEAR_RETAIN).accepted());
  EXPECT_TRUE(Eventually([&] { return running() == 0; }));
  bool stale_left = true;
  std::uint16_t end_mark = 0;
  ASSERT_TRUE(host_.atNextInput([&](HeadlessHost& host) {
    const std::uint8_t* area = host.flash().buffer[stPLCFlash::kRetained];
    std::memcpy(&end_mark, area + end_mark_at, 2);
    stale_left = std::any_of(area + end_mark_at + 2, area + stRetainArea::kClearedBytes,
                             [](std::uint8_t b) { return b != 0; });
  }));
  EXPECT_FALSE(stale_left);
  EXPECT_EQ(end_mark, stRetainArea::kEndMark);
  // The register's value was saved again: the change to RUN brings it back.
  runAndWait();
  EXPECT_EQ(tool_.readPackets(CMD_READ_D, ReadD(kRetentiveD)).data,
            Join({ReadD(kRetentiveD), {0x12, 0x34}}));
}

// --- The factory reset clears the errors --------------------------------------

// Whether the host soon sees the ERR lamp so. The output record is read
// while the worker waits for the next inputs.
class ErrorLampTest : public OnlineTest {
 protected:
  bool hostSeesErr(std::int32_t lit) {
    return Eventually([&] {
      bool seen = false;
      const bool read =
          host_.atNextInput([&](HeadlessHost& host) { seen = host.output().err == lit; });
      return read && seen;
    });
  }
};

TEST_F(ErrorLampTest, FactoryResetClearsTheErrorFlagsAndTheirRegisters) {
  // A register beyond the D area: run error 65 into SD20.
  const Bytes program =
      UcodeBuilder().LD(Area::SM, 0).MOV(engine_test::K(1), engine_test::D(60000)).FEND().block();
  ASSERT_TRUE(tool_.download(CMD_DOWNLOAD_UCODE, program).accepted());
  const Bytes sm3 = Bit(kSM, 3);
  const Bytes sd3 = Word(kSD, 3);
  const Bytes sd20 = Word(kSD, 20);
  setMonitor({sm3, sd3, sd20});
  ASSERT_TRUE(Eventually([&] {
    const auto values = capture();
    return values && values->count(sd20) != 0 && values->at(sd20) != 0;
  }));
  stopAndWait();
  // A bad date: system error 23, which lights the ERR lamp.
  ASSERT_TRUE(
      tool_.request(CMD_SET_CLOCK, Join({Be16(2023), Be16(2), Be16(29), Be16(0), Be16(0), Be16(0)}))
          .refused());
  ASSERT_TRUE(monitorShows({{sm3, 1}, {sd3, 23}}));
  ASSERT_TRUE(hostSeesErr(1));

  ASSERT_TRUE(tool_.request(CMD_FACTORY_RESET).accepted());
  // The task pass recomputes SD3 from the error flags in every cycle, so
  // the registers stay clear only when the flags were cleared too.
  EXPECT_TRUE(hostSeesErr(0));
  for (int read = 0; read < 5; ++read) {
    const auto values = capture();
    ASSERT_TRUE(values);
    EXPECT_EQ(values->at(sm3), 0u);
    EXPECT_EQ(values->at(sd3), 0u);
    EXPECT_EQ(values->at(sd20), 0u);
  }
  for (unsigned n = 21; n <= 24; ++n) {
    setMonitor({Word(kSD, n)});
    EXPECT_TRUE(monitorShows({{Word(kSD, n), 0}})) << "SD" << n;
  }
}

// --- PLC information with more than four record-14 sub-records ----------------

// A project whose system block holds record 14 with eight sub-records
// (x, y, no data words), taken when the engine starts. Entries 2 and 4 are
// at (0, 0), whose value 0x2000 says nothing in its low 13 bits.
class Record14Test : public OnlineTest {
 protected:
  Record14Test() : OnlineTest(options()) {}

  static LinkHost::Options options() {
    static PlcFlashStorage image;
    image.allocate(engine_test::kRv30FlashSizes);
    engine_test::Store(
        image.flash(), stPLCFlash::kSystemBlock,
        engine_test::SystemBlock(kRv30Ranges, {{14, 8,  //
                                                1,  1, 0, 0, 0, 0, 2, 3, 0, 0, 0, 0,
                                                5,  0, 0, 6, 0, 0, 7, 0, 0, 8, 1, 0}}));
    LinkHost::Options options;
    options.image = &image.flash();
    return options;
  }
};

TEST_F(Record14Test, PlcInformationFillsUpWithEntriesEightToFiveInThatOrder) {
  const Answer info = tool_.request(CMD_PLC_INFO);
  ASSERT_EQ(info.code, CMD_PLC_INFO) << info.failure;
  ASSERT_GE(info.data.size(), 56u);
  // Entries 1 and 3 say something; entries 8 and 7 fill the last places.
  EXPECT_EQ(Bytes(info.data.begin() + 48, info.data.begin() + 56),
            Join({Be16(0x2201), Be16(0x2602), Be16(0x2208), Be16(0x2007)}));
}

// --- The monitor right after a download's closing frame ------------------------

struct ClosingCase {
  std::string name;
  Bytes block;
  std::uint8_t verdict;
  bool monitor_reports_items;
};
std::ostream& operator<<(std::ostream& os, const ClosingCase& c) { return os << c.name; }

Bytes Program() { return UcodeBuilder().LD(Area::SM, 0).OUT(Area::Y, 1).FEND().block(); }

Bytes WithStatedLength(Bytes block, unsigned length) {
  block[22] = static_cast<std::uint8_t>(length >> 8);
  block[23] = static_cast<std::uint8_t>(length);
  return block;
}

Bytes WithBadCrc(Bytes block) {
  block[25] ^= 0x5A;
  return block;
}

const ClosingCase kClosings[] = {
    {"Stored", Program(), REPLY_ACK, true},
    {"RefusedForItsCrc", WithBadCrc(Program()), REPLY_NAK, true},
    {"RefusedForALengthOfFour", WithStatedLength(Program(), 4), REPLY_NAK, false},
    {"RefusedForALengthBeyondTheBuffer", WithStatedLength(Program(), 0xFFFF), REPLY_NAK, false},
};

class MonitorAfterDownload : public OnlineTest,
                             public ::testing::WithParamInterface<ClosingCase> {};

// The monitor list is set once, before the download; the closing frame
// decides whether the monitor reports its items again.
TEST_P(MonitorAfterDownload, ReportsItsItemsOnlyWhenTheTransferCompleted) {
  const ClosingCase& c = GetParam();
  const Bytes sm0 = Bit(kSM, 0);
  setMonitor({sm0});
  ASSERT_TRUE(monitorShows({{sm0, 1}}));

  const Answer answer = tool_.download(CMD_DOWNLOAD_UCODE, c.block);
  ASSERT_TRUE(answer.ok()) << answer.failure;
  EXPECT_EQ(answer.code, c.verdict);

  const Answer read = tool_.readPackets(CMD_READ_MONITOR);
  ASSERT_EQ(read.code, CMD_END_TRANSFER) << read.failure;
  if (c.monitor_reports_items) {
    EXPECT_EQ(read.data, Join({{1}, sm0, {1}}));
  } else {
    EXPECT_EQ(read.data, Bytes{0});
  }
}

INSTANTIATE_TEST_SUITE_P(Closing, MonitorAfterDownload, ::testing::ValuesIn(kClosings),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace link_test
