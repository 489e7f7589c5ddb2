// The command handler frame by frame, as the frame layer hands it the
// programming tool's requests: the multi-frame patterns, downloads and
// uploads, the monitor and the force commands. The controller's services
// are in service_commands_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "handler_bench.h"
#include "image_builder.h"
#include "tarvex/default_blocks.h"
#include "tarvex/elem_forcer.h"
#include "tarvex/exec_env.h"
#include "tarvex/flash_block.h"
#include "tarvex/online_commands.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/sys_param.h"

namespace engine_test::command_handler_test {
namespace {

// --- Replies in packets -----------------------------------------------------

TEST(ReplyPacketsTest, AHundredByteUploadTakesThreeFrames) {
  // 100 bytes fit one 240-byte packet. Acknowledging it brings the closing kEnq frame numbered 2,
  // and acknowledging that gets no reply because the upload is over.
  HandlerBench h;
  const Bytes block = BlockOfLength(1, 100);
  h.store(stPLCFlash::kSystemBlock, block);
  EXPECT_EQ(h.frame(CMD_UPLOAD_SYS, 0), (Reply{CMD_UPLOAD_SYS, 1, block}));
  EXPECT_EQ(h.frame(kAck, 1), (Reply{kEnq, 2, {}}));
  EXPECT_EQ(h.frame(kAck, 2), std::nullopt);
}

// length is the block size. packets lists the data size expected in each reply frame, in order.
struct PacketCase {
  std::size_t length;
  std::vector<std::size_t> packets;
};

void PrintTo(const PacketCase& c, std::ostream* out) { *out << c.length << " bytes"; }

class ReplySizeTest : public ::testing::TestWithParam<PacketCase> {};

// Each data frame carries the upload command and the next sequence number. An ACK with that number
// fetches the following packet, and the frame after the last packet is kEnq with the next number.
TEST_P(ReplySizeTest, FullPacketsThenTheRestThenTheClosingFrame) {
  HandlerBench h;
  const Bytes block = BlockOfLength(0, GetParam().length, 7);
  h.store(stPLCFlash::kUCode, block);
  std::optional<Reply> reply = h.frame(CMD_UPLOAD_UCODE, 0);
  Bytes received;
  std::uint8_t seq = 1;
  for (std::size_t size : GetParam().packets) {
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cmd, CMD_UPLOAD_UCODE);
    EXPECT_EQ(reply->seq, seq);
    EXPECT_EQ(reply->data.size(), size);
    received.insert(received.end(), reply->data.begin(), reply->data.end());
    reply = h.frame(kAck, seq++);
  }
  EXPECT_EQ(reply, (Reply{kEnq, seq, {}}));
  EXPECT_EQ(received, block);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReplySizeTest,
                         ::testing::Values(PacketCase{240, {240}}, PacketCase{241, {240, 1}},
                                           PacketCase{480, {240, 240}},
                                           PacketCase{24676, [] {
                                                        // 102 * 240 = 24480, and 24676 - 24480 = 196, so the
                                                        // last data packet carries 196 bytes.
                                                        std::vector<std::size_t> p(102, 240);
                                                        p.push_back(196);
                                                        return p;
                                                      }()}));

TEST(ReplyPacketsTest, AnUploadRequestedWith0xFFContinuesThePreviousReply) {
  HandlerBench h;
  const Bytes block = BlockOfLength(0, 241);
  h.store(stPLCFlash::kUCode, block);
  ASSERT_EQ(h.frame(CMD_UPLOAD_UCODE, 0)->data.size(), 240u);
  // After the first 240 bytes, a kSingle request hands over the one remaining byte. The next one
  // gets the closing kEnq, and the one after that gets nothing.
  EXPECT_EQ(h.single(CMD_UPLOAD_UCODE), (Reply{CMD_UPLOAD_UCODE, kSingle, {block.back()}}));
  EXPECT_EQ(h.single(CMD_UPLOAD_UCODE), (Reply{kEnq, kSingle, {}}));
  EXPECT_EQ(h.single(CMD_UPLOAD_UCODE), std::nullopt);
}

TEST(ReplyPacketsTest, ADamagedOrMissingBlockGoesUpAsTheDefault) {
  HandlerBench h;
  Bytes block = BlockOfLength(3, 60);
  // The flipped bit breaks the block's check, so the upload sends the default POU table in place
  // of the stored one.
  block[30] ^= 1;
  h.store(stPLCFlash::kPouTable, block);
  EXPECT_EQ(h.readAll(CMD_UPLOAD_POUTABLE), h.defaultBytes(FLASH_POU_TABLE));
  // The RV30 has no data-block source and no default for it.
  EXPECT_EQ(h.frame(CMD_UPLOAD_DBSRC, 0), Verdict(REPLY_NAK));
}

// Each refused upload leaves no transfer open, so the ACK after it gets no reply. The download
// made while locked is stored and can be read back once unlocked.
TEST(ReplyPacketsTest, UploadsAreRefusedWhileLockedAndDownloadsAreNot) {
  HandlerBench h;
  const Bytes block = BlockOfLength(0, 50);
  EXPECT_EQ(h.single(CMD_LOCK_UPLOAD), Verdict(REPLY_ACK));
  // Covers every command code numbered from CMD_UPLOAD_UCODE through CMD_UPLOAD_DBSRC.
  for (std::uint8_t code = CMD_UPLOAD_UCODE; code <= CMD_UPLOAD_DBSRC; ++code) {
    EXPECT_EQ(h.frame(code, 0), Verdict(REPLY_NAK)) << std::hex << unsigned{code};
    EXPECT_EQ(h.frame(kAck, 1), std::nullopt);
  }
  EXPECT_EQ(h.transfer(CMD_DOWNLOAD_UCODE, block), Verdict(REPLY_ACK));
  EXPECT_EQ(h.single(CMD_UNLOCK_UPLOAD), Verdict(REPLY_ACK));
  EXPECT_EQ(h.readAll(CMD_UPLOAD_UCODE), block);
}

TEST(ReadDTest, ARequestOfNoRegistersEchoesItself) {
  HandlerBench h;
  // Bytes 0-1 give the register count and bytes 4-5 the first register. With a count of 0, the
  // reply is the request alone.
  const Bytes request{0, 0, 0xAB, 0xCD, 0, 5};
  EXPECT_EQ(h.frame(CMD_READ_D, 0, request), (Reply{CMD_READ_D, 1, request}));
  EXPECT_EQ(h.frame(kAck, 1), (Reply{kEnq, 2, {}}));
}

TEST(ReadDTest, RegistersFollowTheRequest) {
  HandlerBench h;
  h.elems().Set_D(7998, 0x1234);
  h.elems().Set_D(7999, 0x5678);
  const Bytes request{0, 2, 0, 0, WordBytes(7998)[0], WordBytes(7998)[1]};
  // The reply is the request followed by each register's value, high byte first.
  EXPECT_EQ(h.readAll(CMD_READ_D, request), Join({request, {0x12, 0x34, 0x56, 0x78}}));
}

struct ReadDRefusal {
  std::string name;
  Bytes request;
};

void PrintTo(const ReadDRefusal& c, std::ostream* out) { *out << c.name; }

class ReadDRefusalTest : public ::testing::TestWithParam<ReadDRefusal> {};

TEST_P(ReadDRefusalTest, IsAnsweredWithARefusal) {
  HandlerBench h;
  EXPECT_EQ(h.frame(CMD_READ_D, 0, GetParam().request), Verdict(REPLY_NAK));
  EXPECT_EQ(h.frame(kAck, 1), std::nullopt);
}

// D7999 plus 2 registers runs past D7999. 0xFFFF + 0xFFFF wraps in 16 bits. 0x3000 registers is
// more than the reply buffer holds. Three bytes is shorter than the six-byte header.
INSTANTIATE_TEST_SUITE_P(
    ReadD, ReadDRefusalTest,
    ::testing::Values(ReadDRefusal{"PastTheLastRegister",
                                   {0, 2, 0, 0, WordBytes(7999)[0], WordBytes(7999)[1]}},
                      ReadDRefusal{"SumsThatWouldWrapIn16Bits", {0xFF, 0xFF, 0, 0, 0xFF, 0xFF}},
                      ReadDRefusal{"MoreThanTheBufferHolds", {0x30, 0, 0, 0, 0, 0}},
                      ReadDRefusal{"ARequestCutShort", {0, 1, 0}}),
    [](const auto& info) { return info.param.name; });

// --- Requests in several frames -------------------------------------------------

TEST(CollectedRequestTest, Frame0xFEIsConfirmedAndTheCountGoesOnWith0xFF) {
  HandlerBench h;
  // One write of D100, then padding that the item count does not claim,
  // sent a byte per frame so that the numbering goes round.
  Bytes list{1, 0x02, 9, 0, 100, 0x12, 0x34};
  // The 0xEE padding runs the list to 300 one-byte frames. The numbering passes 0xFE, and the ACK
  // given there is the only reply before the end.
  list.resize(300, 0xEE);
  std::vector<Reply> midway;
  EXPECT_EQ(h.transfer(CMD_WRITE_ITEMS, list, 1, &midway), Verdict(REPLY_ACK));
  EXPECT_EQ(midway, std::vector<Reply>{Verdict(REPLY_ACK)});
  EXPECT_EQ(h.elems().Get_D(100), 0x1234);
}

TEST(CollectedRequestTest, AFrameThatDoesNotFitIsRefusedAndAppendsNothing) {
  HandlerBench h;
  Bytes list{0, 0, 1, 0x02, 9, 0, 100};
  // The list is one byte longer than the monitor buffer. The frame that would overflow it is
  // refused, and the closing frame is still answered with ACK.
  list.resize(CProgCmd::kMonitorBytes + 1, 0);
  std::vector<Reply> midway;
  EXPECT_EQ(h.transfer(CMD_SET_MONITOR, list, 240, &midway), Verdict(REPLY_ACK));
  EXPECT_EQ(midway, std::vector<Reply>{Verdict(REPLY_NAK)});
}

TEST(CollectedRequestTest, DataAndClosingFramesOutsideATransferAreRefused) {
  HandlerBench h;
  // A frame numbered 0 opens a force-list transfer and gets no reply.
  ASSERT_EQ(h.frame(CMD_ADD_FORCES, 0), std::nullopt);
  ASSERT_EQ(h.single(CMD_READ_RUN)->cmd, CMD_READ_RUN);  // abandons the force list
  EXPECT_EQ(h.frame(CMD_ADD_FORCES, kSingle, {1, 1, 2, 0, 0, 1}), Verdict(REPLY_NAK));
  EXPECT_EQ(h.frame(kEnq, 1), Verdict(REPLY_NAK));
  // No force was added: the bit-force list stays empty.
  EXPECT_EQ(h.bench().engine().forcer().bit_head(), nullptr);
}

// --- Downloads ----------------------------------------------------------------

struct DownloadCase {
  std::string name;
  std::uint8_t code;
  stPLCFlash::Buffer buffer;
  Bytes bytes;
  std::uint8_t answer;
  unsigned refused_frames;
};

void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

Bytes WithByte(Bytes b, std::size_t at, std::uint8_t x) {
  b[at] ^= x;
  return b;
}
Bytes Plus(Bytes b, std::size_t extra) {
  b.resize(b.size() + extra, 0);
  return b;
}
// A block whose end mark is wrong but whose CRC matches what precedes it.
Bytes WithBadEndMark(Bytes b) {
  // The CRC covers only the bytes before the last four (see the start-mark case below), so
  // changing the last byte leaves the CRC right.
  b[b.size() - 1] = 0x54;
  return b;
}

const Bytes kGoodProgram = BlockOfLength(0, 1000, 3);

const DownloadCase kDownloads[] = {
    {"AGoodBlock", CMD_DOWNLOAD_UCODE, stPLCFlash::kUCode, kGoodProgram, REPLY_ACK, 0},
    {"AFullSizedBlock", CMD_DOWNLOAD_UCODE, stPLCFlash::kUCode, BlockOfLength(0, 24676), REPLY_ACK,
     0},
    {"ADamagedCrc", CMD_DOWNLOAD_UCODE, stPLCFlash::kUCode, WithByte(kGoodProgram, 500, 0x10),
     REPLY_NAK, 0},
    {"MoreBytesThanTheLengthField", CMD_DOWNLOAD_UCODE, stPLCFlash::kUCode, Plus(kGoodProgram, 2),
     REPLY_NAK, 0},
    {"FewerBytesThanTheLengthField", CMD_DOWNLOAD_UCODE, stPLCFlash::kUCode,
     Bytes(kGoodProgram.begin(), kGoodProgram.end() - 1), REPLY_NAK, 0},
    {"ABadEndMark", CMD_DOWNLOAD_UCODE, stPLCFlash::kUCode, WithBadEndMark(kGoodProgram), REPLY_NAK,
     0},
    {"ABadStartMarkUnderARightCrc", CMD_DOWNLOAD_UCODE, stPLCFlash::kUCode,
     [] {
       // The CRC is recomputed over all but the last four bytes and stored high byte first, so
       // only the start-mark check can refuse this block.
       Bytes b = kGoodProgram;
       b[0] = 0xAB;
       const std::uint16_t crc = Crc16Xmodem(b.data(), b.size() - 4);
       b[b.size() - 4] = static_cast<std::uint8_t>(crc >> 8);
       b[b.size() - 3] = static_cast<std::uint8_t>(crc);
       return b;
     }(),
     REPLY_NAK, 0},
    {"TooShortForAHeader", CMD_DOWNLOAD_UCODE, stPLCFlash::kUCode, Bytes(10, 0xAA), REPLY_NAK, 0},
    {"LargerThanTheBuffer", CMD_DOWNLOAD_SYS, stPLCFlash::kSystemBlock, BlockOfLength(1, 5400),
     REPLY_NAK, 2},
    {"ABufferTheModelDoesNotHave", CMD_DOWNLOAD_DBSRC, stPLCFlash::kDataBlockSource,
     BlockOfLength(5, 40), REPLY_NAK, 1},
};

class DownloadTest : public ::testing::TestWithParam<DownloadCase> {};

// On ACK the stored bytes equal the block. On NAK the whole buffer, up to its capacity, is
// unchanged.
TEST_P(DownloadTest, StoresOnlyAWholeBlockThatFits) {
  HandlerBench h;
  const DownloadCase& c = GetParam();
  const std::uint32_t capacity = h.bench().flash().capacity[c.buffer];
  const Bytes before = h.stored(c.buffer, capacity);
  std::vector<Reply> midway;
  EXPECT_EQ(h.transfer(c.code, c.bytes, 240, &midway), Verdict(c.answer));
  EXPECT_EQ(midway.size(), c.refused_frames);
  for (const Reply& refusal : midway) EXPECT_EQ(refusal, Verdict(REPLY_NAK));
  if (c.answer == REPLY_ACK) {
    EXPECT_EQ(h.stored(c.buffer, c.bytes.size()), c.bytes);
  } else {
    EXPECT_EQ(h.stored(c.buffer, capacity), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, DownloadTest, ::testing::ValuesIn(kDownloads),
                         [](const auto& info) { return info.param.name; });

TEST(DownloadSequenceTest, ADownloadedSystemBlockIsAppliedAtOnce) {
  HandlerBench h;
  // Record 3 with 300 and record 4 with 25 show up in SD34 and SD33 as soon as the download
  // closes.
  const Bytes block = SystemBlock({}, {{3, 300}, {4, 25}});
  EXPECT_EQ(h.transfer(CMD_DOWNLOAD_SYS, block), Verdict(REPLY_ACK));
  EXPECT_EQ(h.elems().Get_SD(34), 300);
  EXPECT_EQ(h.elems().Get_SD(33), 25);
}

TEST(DownloadSequenceTest, AnAbandonedDownloadStoresNothing) {
  HandlerBench h;
  const Bytes before = h.stored(stPLCFlash::kUCode, 1000);
  // Opens a program download and sends one 240-byte data frame, then abandons it with an unrelated
  // command.
  ASSERT_EQ(h.frame(CMD_DOWNLOAD_UCODE, 0), std::nullopt);
  ASSERT_EQ(h.frame(CMD_DOWNLOAD_UCODE, 1, Bytes(kGoodProgram.begin(), kGoodProgram.begin() + 240)),
            std::nullopt);
  ASSERT_EQ(h.single(CMD_READ_RUN)->cmd, CMD_READ_RUN);
  EXPECT_EQ(h.frame(CMD_DOWNLOAD_UCODE, kSingle, {}), Verdict(REPLY_NAK));
  EXPECT_EQ(h.frame(kEnq, 1), Verdict(REPLY_NAK));
  EXPECT_EQ(h.stored(stPLCFlash::kUCode, 1000), before);
}

// --- The monitor -----------------------------------------------------------------

Bytes MonitorList(std::uint16_t pou, std::uint8_t count, const std::vector<Bytes>& items) {
  // A monitor list is the POU number (two bytes, high first), the item count, then the items.
  Bytes list = Join({WordBytes(pou), {count}});
  for (const Bytes& item : items) list.insert(list.end(), item.begin(), item.end());
  return list;
}

// Each item is its form byte, area and two-byte address. Form 0x01 items are read back as one
// byte, and form 0x02 items as two bytes, high first.
const Bytes kY1{0x01, 2, 0, 1};
const Bytes kD100{0x02, 9, 0, 100};
const Bytes kV3{0x02, 10, 0, 3};

TEST(MonitorTest, BeforeAnyListTheMonitorReportsNoItems) {
  HandlerBench h;
  h.handler().arm_monitor();
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), Bytes{0});
}

TEST(MonitorTest, CapturesOncePerScanAndSendsTheCapture) {
  HandlerBench h;
  CProgCmd& cmd = h.handler();
  // The third item names area 99 and is left out of the capture, so the reply counts 2 items.
  ASSERT_EQ(h.transfer(CMD_SET_MONITOR, MonitorList(0, 3, {kY1, kD100, {0x02, 99, 0, 0}})),
            Verdict(REPLY_ACK));
  h.elems().Set_Y(1, 1);
  h.elems().Set_D(100, 0x0102);
  cmd.arm_monitor();
  const Bytes first = Join({{2}, kY1, {1}, kD100, {0x01, 0x02}});
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), first);
  // Not armed again: the same capture, whatever changed since.
  h.elems().Set_D(100, 7);
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), first);
  cmd.arm_monitor();
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), Join({{2}, kY1, {1}, kD100, {0x00, 0x07}}));
}

TEST(MonitorTest, NoItemsWhileAListIsOnItsWay) {
  HandlerBench h;
  ASSERT_EQ(h.transfer(CMD_SET_MONITOR, MonitorList(0, 1, {kY1})), Verdict(REPLY_ACK));
  // A POU-table download left open counts as a list on its way, so the monitor reports 0 items.
  ASSERT_EQ(h.frame(CMD_DOWNLOAD_POUTABLE, 0), std::nullopt);
  h.handler().arm_monitor();
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), Bytes{0});
}

TEST(MonitorTest, ListsOfUnknownFormsAndListsCutShort) {
  HandlerBench h;
  h.handler().arm_monitor();
  // An item of unknown form 0x41 is accepted with the list, but reading the monitor is then
  // refused. A count of 5 with one item is refused when the list is set.
  EXPECT_EQ(h.transfer(CMD_SET_MONITOR, MonitorList(0, 2, {kY1, {0x41, 2, 0, 1}})),
            Verdict(REPLY_ACK));
  EXPECT_EQ(h.frame(CMD_READ_MONITOR, 0), Verdict(REPLY_NAK));
  EXPECT_EQ(h.transfer(CMD_SET_MONITOR, MonitorList(0, 5, {kY1})), Verdict(REPLY_NAK));
  EXPECT_EQ(h.frame(CMD_READ_MONITOR, 0), Verdict(REPLY_NAK));
  EXPECT_EQ(h.transfer(CMD_SET_MONITOR, MonitorList(0, 1, {kY1})), Verdict(REPLY_ACK));
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), Join({{1}, kY1, {0}}));
}

TEST(MonitorTest, ASubroutinesLocalWordsAreCapturedAtItsReturn) {
  HandlerBench h;
  CProgCmd& cmd = h.handler();
  CExecEnv& env = h.env();
  constexpr std::uint16_t kSubroutine = 0x101;
  ASSERT_EQ(h.transfer(CMD_SET_MONITOR, MonitorList(kSubroutine, 2, {kD100, kV3})),
            Verdict(REPLY_ACK));
  h.elems().Set_V(1, 3, 9);
  // Between scans the subroutine's local word is out of reach.
  cmd.arm_monitor();
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), Join({{1}, kD100, {0, 0}}));
  // At its return, one level up, it is read there.
  cmd.arm_monitor();
  // Sets level 1 with the subroutine's id to stand for being inside the subroutine when it
  // returns.
  env.level = 1;
  env.pou_id[1] = kSubroutine;
  // A return from another POU captures nothing and returns 0.
  EXPECT_EQ(cmd.monitor_on_pou_exit(0x102), 0);
  EXPECT_EQ(cmd.monitor_on_pou_exit(kSubroutine), REPLY_ACK);
  env.level = 0;
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), Join({{2}, kD100, {0, 0}, kV3, {0, 9}}));
  EXPECT_TRUE(env.monitor_local_ok);
}

TEST(MonitorTest, AReplyInSeveralPacketsIsNotTornByACaptureInBetween) {
  HandlerBench h;
  CProgCmd& cmd = h.handler();
  CExecEnv& env = h.env();
  constexpr std::uint16_t kSubroutine = 0x101;
  // 1 + 60 * 6 = 361 bytes: a 240-byte packet, then 121.
  constexpr unsigned kItems = 60;  // 1 + 60 * 6 bytes: two packets
  std::vector<Bytes> items;
  for (unsigned n = 0; n < kItems; ++n) items.push_back({0x02, 9, 0, static_cast<std::uint8_t>(n)});
  ASSERT_EQ(h.transfer(CMD_SET_MONITOR, MonitorList(kSubroutine, kItems, items)),
            Verdict(REPLY_ACK));
  for (unsigned n = 0; n < kItems; ++n) h.elems().Set_D(n, 1);
  cmd.arm_monitor();
  const std::optional<Reply> first = h.frame(CMD_READ_MONITOR, 0);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->data.size(), 240u);

  // The monitored subroutine returns in the next scan and captures anew.
  for (unsigned n = 0; n < kItems; ++n) h.elems().Set_D(n, 2);
  cmd.arm_monitor();
  env.level = 1;
  env.pou_id[1] = kSubroutine;
  ASSERT_EQ(cmd.monitor_on_pou_exit(kSubroutine), REPLY_ACK);
  env.level = 0;

  const std::optional<Reply> second = h.frame(kAck, 1);
  ASSERT_TRUE(second);
  const Bytes whole = Join({first->data, second->data});
  ASSERT_EQ(whole.size(), 1 + kItems * 6);
  for (unsigned n = 0; n < kItems; ++n) {
    // Offset 1 + 6n + 5 is the low byte of item n's value. Every one still reads 1 from the first
    // capture.
    EXPECT_EQ(whole[1 + 6 * n + 5], 1) << "D" << n;
  }
}

// --- Forces and writes ---------------------------------------------------------

TEST(ForceCommandsTest, ForcesAreListedRemovedAndCleared) {
  HandlerBench h;
  // Two items: bit item Y... area 2 address 0 forced to 1, and word D100 forced to 0x1234. The
  // list then reports 3 forces with their values.
  EXPECT_EQ(h.single(CMD_ADD_FORCES_SINGLE, {2, 1, 2, 0, 0, 1, 2, 9, 0, 100, 0x12, 0x34}),
            Verdict(REPLY_ACK));
  EXPECT_EQ(h.transfer(CMD_ADD_FORCES, {1, 4, 9, 0, 200, 1, 2, 3, 4}), Verdict(REPLY_ACK));
  EXPECT_EQ(h.readAll(CMD_LIST_FORCES),
            (Bytes{3, 1, 2, 0, 0, 1, 2, 9, 0, 100, 0x12, 0x34, 4, 9, 0, 200, 1, 2, 3, 4}));
  EXPECT_EQ(h.single(CMD_REMOVE_FORCES_SINGLE, {1, 2, 9, 0, 100}), Verdict(REPLY_ACK));
  EXPECT_EQ(h.transfer(CMD_REMOVE_FORCES, {1, 1, 2, 0, 0}), Verdict(REPLY_ACK));
  EXPECT_EQ(h.readAll(CMD_LIST_FORCES), (Bytes{1, 4, 9, 0, 200, 1, 2, 3, 4}));
  EXPECT_EQ(h.single(CMD_CLEAR_FORCES), Verdict(REPLY_ACK));
  EXPECT_EQ(h.readAll(CMD_LIST_FORCES), Bytes{0});
}

TEST(ForceCommandsTest, WritesInOneFrameOrSeveral) {
  HandlerBench h;
  EXPECT_EQ(h.single(CMD_WRITE_ITEMS_SINGLE, {1, 2, 9, 0, 100, 0, 5}), Verdict(REPLY_ACK));
  EXPECT_EQ(h.elems().Get_D(100), 5);
  EXPECT_EQ(h.transfer(CMD_WRITE_ITEMS, {1, 1, 3, 0, 7, 1}), Verdict(REPLY_ACK));
  EXPECT_EQ(h.elems().Get_M(7), 1);
  // The count says 2, but only one item follows, so the write is refused and D101 is left
  // untouched.
  EXPECT_EQ(h.single(CMD_WRITE_ITEMS_SINGLE, {2, 2, 9, 0, 101, 0, 5}), Verdict(REPLY_NAK));
  EXPECT_EQ(h.elems().Get_D(101), 0);
  EXPECT_EQ(h.single(CMD_WRITE_ITEMS_SINGLE), Verdict(REPLY_NAK));
}

}  // namespace
}  // namespace engine_test::command_handler_test
