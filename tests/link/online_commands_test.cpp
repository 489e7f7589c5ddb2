// The programming tool's online commands end to end: a client over
// loopback against a running engine under the headless host, as the tool
// drives the controller: blocks downloaded and uploaded, the controller run
// and stopped and watched through the monitor, forces, writes, passwords,
// the upload lock and the clock, and requests that a careless or hostile
// tool might send.
#include "tarvex/online_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "online_fixture.h"

namespace link_test {
namespace {

using engine_test::Area;
using engine_test::BlockBuilder;
using engine_test::UcodeBuilder;

// A system block with STOP output mode 1 (all outputs off in STOP) and the
// watchdog setting 300, which the controller shows in SD34.
Bytes SystemBlockWithWatchdog300() {
  return engine_test::SystemBlock(kRv30Ranges, {{2, 0x0001, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 300}});
}

// The identification reply of a block: its 16 identification bytes and its
// two CRC bytes.
Bytes IdentificationOf(const Bytes& block) {
  return Join(
      {Bytes(block.begin() + 6, block.begin() + 22), Bytes(block.end() - 4, block.end() - 2)});
}

// --- Download, run, watch, stop, upload ----------------------------------------

TEST_F(OnlineTest, DownloadedBlocksRunAreWatchedAndComeBackByteForByte) {
  stopAndWait();
  const Bytes program = UcodeBuilder()
                            .LD(Area::SM, 0)
                            .OUT(Area::Y, 1)
                            .MOV(engine_test::K(1234), engine_test::D(100))
                            .FEND()
                            .block();
  const Bytes system = SystemBlockWithWatchdog300();
  const Bytes data = BlockBuilder(2, 1).Words({0xD0, 0xD1}).Build();
  const Bytes pou_table = BlockBuilder(3, 2).Words({1, 2, 3}).Build();
  const Bytes globals = BlockBuilder(4, 1).Words({4, 5}).Build();
  const std::vector<std::pair<std::uint8_t, const Bytes*>> blocks{
      {CMD_DOWNLOAD_UCODE, &program},
      {CMD_DOWNLOAD_SYS, &system},
      {CMD_DOWNLOAD_DB, &data},
      {CMD_DOWNLOAD_POUTABLE, &pou_table},
      {CMD_DOWNLOAD_GVT, &globals}};
  for (const auto& [code, block] : blocks) {
    EXPECT_TRUE(tool_.download(code, *block).accepted()) << "code 0x" << std::hex << unsigned{code};
  }
  // The RV30 keeps no data-block source.
  const Answer source = tool_.download(CMD_DOWNLOAD_DBSRC, BlockBuilder(5, 1).Build());
  EXPECT_TRUE(source.refused());
  EXPECT_EQ(source.refused_frames, 1u);

  const Bytes y1 = Bit(kY, 1);
  const Bytes d100 = Word(kD, 100);
  const Bytes sd34 = Word(kSD, 34);
  setMonitor({y1, d100, sd34});
  // The system block took effect at once; the program waits for RUN.
  EXPECT_TRUE(monitorShows({{y1, 0}, {d100, 0}, {sd34, 300}}));
  runAndWait();
  EXPECT_TRUE(monitorShows({{y1, 1}, {d100, 1234}}));
  EXPECT_TRUE(hostSeesY(1, 1));
  stopAndWait();
  EXPECT_TRUE(monitorShows({{y1, 0}, {d100, 1234}}));
  EXPECT_TRUE(hostSeesY(1, 0));

  const std::vector<std::pair<std::uint8_t, const Bytes*>> uploads{
      {CMD_UPLOAD_UCODE, &program},
      {CMD_UPLOAD_SYS, &system},
      {CMD_UPLOAD_DB, &data},
      {CMD_UPLOAD_POUTABLE, &pou_table},
      {CMD_UPLOAD_GVT, &globals}};
  for (const auto& [code, block] : uploads) {
    const Answer answer = tool_.upload(code);
    EXPECT_EQ(answer.code, 0x05) << "code 0x" << std::hex << unsigned{code};
    EXPECT_EQ(answer.data, *block) << "code 0x" << std::hex << unsigned{code};
  }
  EXPECT_TRUE(tool_.upload(CMD_UPLOAD_DBSRC).refused());

  EXPECT_EQ(tool_.request(CMD_UCODE_ID).data, IdentificationOf(program));
  EXPECT_EQ(tool_.request(CMD_SYS_ID).data, IdentificationOf(system));
  EXPECT_EQ(tool_.request(CMD_DB_ID).data, IdentificationOf(data));

  EXPECT_TRUE(tool_.request(CMD_PROJECT_CHANGED).accepted());
  EXPECT_TRUE(host_.waitOnHost([](HeadlessHost& host) { return host.dirty(); }, kPatience));
}

TEST_F(OnlineTest, AFullSizedProgramGoesDownAndComesBack) {
  // Header, version word, END mark, CRC and end mark take 32 bytes.
  UcodeBuilder builder;
  while (builder.stream().size() < 24676 - 32 - 2) builder.LD(Area::M, 1);
  builder.FEND();
  const Bytes program = builder.block();
  ASSERT_EQ(program.size(), 24676u);
  EXPECT_TRUE(tool_.download(CMD_DOWNLOAD_UCODE, program).accepted());
  const Answer answer = tool_.upload(CMD_UPLOAD_UCODE);
  EXPECT_EQ(answer.code, 0x05);
  EXPECT_EQ(answer.data, program);
}

TEST_F(OnlineTest, ASubroutinesLocalWordIsWatchedAtItsReturn) {
  using engine_test::K;
  using engine_test::V;
  UcodeBuilder b;
  b.LD(Area::SM, 0).CALL(0).FEND().SBR(0);
  b.LD(Area::SM, 0).MOV(K(77), V(3)).SRET();
  stopAndWait();
  ASSERT_TRUE(tool_.download(CMD_DOWNLOAD_UCODE, b.block()).accepted());
  // Subroutine 0 reports itself as program unit 0x100.
  const Bytes v3 = Word(kV, 3);
  const Bytes list = Join({Be16(0x100), {1}, v3});
  ASSERT_TRUE(tool_.sendPackets(CMD_SET_MONITOR, list).accepted());
  runAndWait();
  EXPECT_TRUE(monitorShows({{v3, 77}}));
}

// --- Forces and writes ---------------------------------------------------------

TEST_F(OnlineTest, ForcesAreListedAndHoldInRunAndStopUntilCleared) {
  // The program resets Y0 in every scan; the force wins where the host
  // looks.
  const Bytes program = UcodeBuilder().LD(Area::SM, 0).RST(Area::Y, 0).FEND().block();
  ASSERT_TRUE(tool_.download(CMD_DOWNLOAD_UCODE, program).accepted());
  runAndWait();

  const Bytes y0 = Bit(kY, 0);
  const Bytes m5 = Bit(kM, 5);
  ASSERT_TRUE(tool_.sendPackets(CMD_ADD_FORCES, Join({{2}, y0, {1}, m5, {1}})).accepted());
  EXPECT_EQ(tool_.readPackets(CMD_LIST_FORCES).data, Join({{2}, y0, {1}, m5, {1}}));
  // Between scans the monitor sees Y0 as the program left it; the host
  // sees it after the second force pass.
  setMonitor({m5});
  EXPECT_TRUE(monitorShows({{m5, 1}}));
  EXPECT_TRUE(hostSeesY(0, 1));

  stopAndWait();
  EXPECT_TRUE(hostSeesY(0, 1));
  EXPECT_TRUE(monitorShows({{m5, 1}}));

  ASSERT_TRUE(tool_.request(CMD_CLEAR_FORCES).accepted());
  EXPECT_EQ(tool_.readPackets(CMD_LIST_FORCES).data, Bytes{0});
  EXPECT_TRUE(hostSeesY(0, 0));  // the STOP outputs are off again

  // A single write holds until something else writes the element.
  ASSERT_TRUE(
      tool_.request(CMD_WRITE_ITEMS_SINGLE, Join({{1}, Word(kD, 100), {0x12, 0x34}})).accepted());
  EXPECT_EQ(tool_.readPackets(CMD_READ_D, {0, 1, 0, 0, 0, 100}).data,
            (Bytes{0, 1, 0, 0, 0, 100, 0x12, 0x34}));
}

// --- Upload lock and passwords -------------------------------------------------

TEST_F(OnlineTest, TheUploadLockAndThePasswords) {
  ASSERT_TRUE(tool_.request(CMD_LOCK_UPLOAD).accepted());
  EXPECT_TRUE(tool_.upload(CMD_UPLOAD_UCODE).refused());
  EXPECT_TRUE(tool_.upload(CMD_UPLOAD_SYS).refused());
  EXPECT_TRUE(tool_.download(CMD_DOWNLOAD_GVT, BlockBuilder(4, 1).Build()).accepted());
  // Unlocking needs no password.
  ASSERT_TRUE(tool_.request(CMD_UNLOCK_UPLOAD).accepted());
  EXPECT_EQ(tool_.upload(CMD_UPLOAD_UCODE).code, 0x05);

  const Bytes zeros(8, 0);
  EXPECT_TRUE(tool_.request(CMD_CHECK_PW1, zeros).accepted());
  EXPECT_TRUE(tool_.request(CMD_CHECK_PW1, Bytes(7, 0)).refused());
  EXPECT_TRUE(tool_.request(CMD_CHANGE_PW2, Join({{8}, zeros, {'a', 'b', 'c'}})).accepted());
  EXPECT_TRUE(tool_.request(CMD_CHECK_PW2, {'a', 'b', 'c'}).accepted());
  EXPECT_TRUE(tool_.request(CMD_CHECK_PW2, zeros).refused());
  EXPECT_TRUE(tool_.request(CMD_CHANGE_PW2, Join({{8}, zeros, {'x'}})).refused());
  EXPECT_TRUE(tool_.request(CMD_CHANGE_PW2, {3, 'a', 'b', 'c', 'x', 'y'}).accepted());
  EXPECT_TRUE(tool_.request(CMD_CHECK_PW2, {'x', 'y'}).accepted());
  EXPECT_TRUE(tool_.request(CMD_CHECK_PW3, zeros).accepted());
}

// --- The clock -------------------------------------------------------------------

Bytes DateTimeBytes(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                    unsigned second) {
  return Join({Be16(year), Be16(month), Be16(day), Be16(hour), Be16(minute), Be16(second)});
}

TEST_F(OnlineTest, TheClockSetIsTheClockReadAndABadDateIsReported) {
  ASSERT_TRUE(tool_.request(CMD_SET_CLOCK, DateTimeBytes(2024, 2, 29, 12, 0, 0)).accepted());
  // The registers follow once a second while the controller runs.
  Bytes shown;
  EXPECT_TRUE(Eventually([&] {
    shown = tool_.request(CMD_READ_CLOCK).data;
    return shown.size() == 14 && Bytes(shown.begin(), shown.begin() + 8) ==
                                     Join({Be16(2024), Be16(2), Be16(29), Be16(12)});
  }));
  ASSERT_EQ(shown.size(), 14u);
  EXPECT_EQ(Bytes(shown.begin() + 8, shown.begin() + 10), Be16(0));  // the minute
  EXPECT_LE(shown[11], 5);                                           // the second
  EXPECT_EQ(Bytes(shown.begin() + 12, shown.end()), Be16(4));        // a Thursday

  // In STOP the clock stands still, and so does the report of a bad value.
  stopAndWait();
  const Bytes sm193 = Bit(kSM, 193);
  const Bytes sd3 = Word(kSD, 3);
  const Bytes sd20 = Word(kSD, 20);
  setMonitor({sm193, sd3, sd20});
  EXPECT_TRUE(tool_.request(CMD_SET_CLOCK, DateTimeBytes(2023, 2, 29, 12, 0, 0)).refused());
  // System error 23; the run error 76 is the clock-write instruction's own.
  EXPECT_TRUE(monitorShows({{sm193, 1}, {sd3, 23}, {sd20, 0}}));
  EXPECT_TRUE(tool_.request(CMD_SET_CLOCK, DateTimeBytes(2100, 1, 1, 0, 0, 0)).refused());
  ASSERT_TRUE(tool_.request(CMD_CLEAR_ERRORS).accepted());
  EXPECT_TRUE(monitorShows({{sd3, 0}}));
}

// --- The link's own rules, from the tool's side ---------------------------------

TEST_F(OnlineTest, ADamagedFrameIsSentAgainAndLongListsNumberOnPast0xFE) {
  tool_.damageNextFrame();
  EXPECT_EQ(tool_.request(CMD_READ_RUN).code, CMD_READ_RUN);

  // One write, then padding its count does not claim, in frames of 20
  // bytes: 300 of them, so the numbering goes round.
  Bytes list = Join({{1}, Word(kD, 200), {0x42, 0x42}});
  list.resize(6000, 0);
  tool_.setDataFrameBytes(20);
  EXPECT_TRUE(tool_.sendPackets(CMD_WRITE_ITEMS, list).accepted());
  EXPECT_EQ(tool_.readPackets(CMD_READ_D, {0, 1, 0, 0, 0, 200}).data,
            (Bytes{0, 1, 0, 0, 0, 200, 0x42, 0x42}));
}

// --- Hostile requests ----------------------------------------------------------

struct Hostile {
  std::string name;
  std::function<Answer(ToolClient&)> send;
};

void PrintTo(const Hostile& h, std::ostream* out) { *out << h.name; }

Bytes Damaged(Bytes block, std::size_t at) {
  block[at] ^= 0x01;
  return block;
}

const Bytes kProgram = UcodeBuilder().LD(Area::X, 0).OUT(Area::Y, 2).FEND().block();

const Hostile kHostile[] = {
    {"AForceListClaimingMoreItemsThanItHolds",
     [](ToolClient& t) {
       return t.request(CMD_ADD_FORCES_SINGLE, Join({{3}, Bit(kY, 0), {1}}));
     }},
    {"AForceListInFramesClaimingMoreItems",
     [](ToolClient& t) {
       return t.sendPackets(CMD_ADD_FORCES, Join({{3}, Bit(kY, 0), {1}}));
     }},
    {"ARemoveListClaimingMoreItems",
     [](ToolClient& t) {
       return t.request(CMD_REMOVE_FORCES_SINGLE, Join({{4}, Bit(kY, 0)}));
     }},
    {"AWriteListClaimingMoreItems",
     [](ToolClient& t) {
       return t.request(CMD_WRITE_ITEMS_SINGLE, Join({{2}, Word(kD, 100), {0, 1}}));
     }},
    {"AWriteListInFramesClaimingMoreItems",
     [](ToolClient& t) {
       return t.sendPackets(CMD_WRITE_ITEMS, Join({{2}, Word(kD, 100), {0, 1}}));
     }},
    {"AMonitorListClaimingMoreItems",
     [](ToolClient& t) {
       return t.sendPackets(CMD_SET_MONITOR, Join({Be16(0), {5}, Bit(kY, 0)}));
     }},
    {"ADownloadWithABadCrc",
     [](ToolClient& t) { return t.download(CMD_DOWNLOAD_UCODE, Damaged(kProgram, 25)); }},
    {"ADownloadLongerThanItsLengthField",
     [](ToolClient& t) {
       return t.download(CMD_DOWNLOAD_UCODE, Join({kProgram, {0, 0}}));
     }},
    {"ADownloadWithABadEndMark",
     [](ToolClient& t) {
       return t.download(CMD_DOWNLOAD_UCODE, Damaged(kProgram, kProgram.size() - 1));
     }},
    {"ADownloadBeyondTheBuffer",
     [](ToolClient& t) {
       return t.download(CMD_DOWNLOAD_SYS, engine_test::SystemBlock(
                                               kRv30Ranges, {std::vector<std::uint16_t>(3000, 9)}));
     }},
    {"APasswordChangeWhoseOldLengthPassesTheFrame",
     [](ToolClient& t) {
       return t.request(CMD_CHANGE_PW1, {9, 0, 0});
     }},
    {"APasswordChangeWithoutData", [](ToolClient& t) { return t.request(CMD_CHANGE_PW1); }},
    {"ARegisterReadPastTheArea",
     [](ToolClient& t) {
       return t.readPackets(CMD_READ_D, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF});
     }},
    {"ARegisterReadCutShort",
     [](ToolClient& t) {
       return t.readPackets(CMD_READ_D, {0, 1});
     }},
    {"AClockValueCutShort",
     [](ToolClient& t) {
       return t.request(CMD_SET_CLOCK, {0x07, 0xE8});
     }},
    {"AMemoryRead",
     [](ToolClient& t) {
       return t.request(CMD_READ_MEMORY, {4, 0, 0, 0, 0});
     }},
};

class HostileTest : public OnlineTest, public ::testing::WithParamInterface<Hostile> {
 protected:
  // What the refused request must leave as it was.
  struct Stored {
    Bytes program;
    Bytes system;
    Bytes forces;
    Bytes d100;
  };
  Stored stored() {
    return {tool_.upload(CMD_UPLOAD_UCODE).data, tool_.upload(CMD_UPLOAD_SYS).data,
            tool_.readPackets(CMD_LIST_FORCES).data,
            tool_.readPackets(CMD_READ_D, {0, 1, 0, 0, 0, 100}).data};
  }
};

TEST_P(HostileTest, IsRefusedAndChangesNothing) {
  ASSERT_TRUE(tool_.download(CMD_DOWNLOAD_UCODE, kProgram).accepted());
  ASSERT_TRUE(tool_.request(CMD_WRITE_ITEMS_SINGLE, Join({{1}, Word(kD, 100), {0, 7}})).accepted());
  const Stored before = stored();

  const Answer answer = GetParam().send(tool_);
  EXPECT_TRUE(answer.refused() || answer.refused_frames > 0)
      << "code 0x" << std::hex << unsigned{answer.code} << " " << answer.failure;

  EXPECT_EQ(running(), 1);  // a well-formed request is served as before
  const Stored after = stored();
  EXPECT_EQ(after.program, before.program);
  EXPECT_EQ(after.system, before.system);
  EXPECT_EQ(after.forces, Bytes{0});
  EXPECT_EQ(after.d100, before.d100);
  EXPECT_TRUE(tool_.request(CMD_CHECK_PW1, Bytes(8, 0)).accepted());
}

INSTANTIATE_TEST_SUITE_P(Requests, HostileTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return info.param.name; });

TEST_F(OnlineTest, AnInterruptedDownloadStoresNothing) {
  const Bytes before = tool_.upload(CMD_UPLOAD_UCODE).data;
  const Bytes program = UcodeBuilder().LD(Area::X, 1).OUT(Area::Y, 3).FEND().block();
  ASSERT_TRUE(tool_.sendAcknowledged(CMD_DOWNLOAD_UCODE, 0));
  ASSERT_TRUE(tool_.sendAcknowledged(CMD_DOWNLOAD_UCODE, 1, program));
  // Another exchange begins before the closing frame.
  EXPECT_EQ(running(), 1);
  EXPECT_EQ(tool_.upload(CMD_UPLOAD_UCODE).data, before);
  // A closing frame now belongs to no download.
  ASSERT_TRUE(tool_.sendAcknowledged(CMD_DOWNLOAD_UCODE, 0xFF));
  ASSERT_TRUE(tool_.sendAcknowledged(0x05, 1));
  const std::optional<Frame> verdict = tool_.receiveFrame();
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdict->cmd, REPLY_NAK);
  EXPECT_EQ(tool_.upload(CMD_UPLOAD_UCODE).data, before);
}

// --- A project opened again ------------------------------------------------------

class ReopenedProjectTest : public OnlineTest {
 protected:
  ReopenedProjectTest() : OnlineTest(options()) {}

  static LinkHost::Options options() {
    storage().allocate(engine_test::kRv30FlashSizes);
    engine_test::Store(storage().flash(), stPLCFlash::kUCode, program());
    LinkHost::Options options;
    options.image = &storage().flash();
    return options;
  }
  static PlcFlashStorage& storage() {
    static PlcFlashStorage image;
    return image;
  }
  static const Bytes& program() {
    static const Bytes block = UcodeBuilder().LD(Area::X, 5).OUT(Area::Y, 5).FEND().block();
    return block;
  }
};

TEST_F(ReopenedProjectTest, ServesTheImageItWasGiven) {
  EXPECT_EQ(tool_.upload(CMD_UPLOAD_UCODE).data, program());
  // The empty system block was replaced by the default when the engine
  // started.
  const Answer system = tool_.upload(CMD_UPLOAD_SYS);
  EXPECT_EQ(system.code, 0x05);
  EXPECT_GE(system.data.size(), 28u);
}

}  // namespace
}  // namespace link_test
