// The command handler frame by frame, as the frame layer hands it the
// programming tool's requests: the multi-frame patterns, downloads and
// uploads, the monitor, the force commands and the controller's services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image_builder.h"
#include "tarvex/default_blocks.h"
#include "tarvex/elem_forcer.h"
#include "tarvex/exec_env.h"
#include "tarvex/flash_block.h"
#include "tarvex/online_commands.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/sys_param.h"

namespace engine_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Link codes sent as frame commands: ENQ closes a multi-frame request and ends a reply in packets,
// ACK asks for the next packet, and sequence 0xFF marks a single-frame exchange, which is also how
// every verdict comes back.
constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kSingle = 0xFF;

// The parts of an answer frame that the tests compare; head and tail are checked inside frame()
// and not kept. The defaulted equality lets one EXPECT_EQ compare command, sequence and data
// together.
struct Reply {
  std::uint8_t cmd = 0;
  std::uint8_t seq = 0;
  Bytes data;

  bool operator==(const Reply&) const = default;
};

// Lets gtest print a failing Reply; only the data size is printed, not the bytes.
void PrintTo(const Reply& r, std::ostream* out) {
  *out << "{cmd 0x" << std::hex << unsigned{r.cmd} << ", seq 0x" << unsigned{r.seq} << std::dec
       << ", " << r.data.size() << " bytes}";
}

// A bare answer with the code in the command field, sequence 0xFF and no data: Verdict(REPLY_NAK)
// is {REPLY_NAK, 0xFF, {}}.
Reply Verdict(std::uint8_t code) { return {code, kSingle, {}}; }

// The low 16 bits of v, high byte first: Be16(7998) gives {0x1F, 0x3E}.
Bytes Be16(unsigned v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }

// Concatenates the parts in order, so expected payloads can be written as request, then values.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A block of exactly `length` bytes (at least 28) of a kind, with its
// payload counting up from `seed`.
Bytes BlockOfLength(std::uint16_t index, std::size_t length, std::uint8_t seed = 0) {
  BlockBuilder b(index, 1);
  // BlockBuilder adds 24 header bytes plus CRC and end mark, 28 in all, so length 100 gives 72
  // payload bytes; below 28 nothing is added and the block is 28 bytes long. Payload bytes wrap
  // modulo 256.
  for (std::size_t i = 0; i + 28 < length; ++i) b.Byte(static_cast<std::uint8_t>(seed + i));
  return b.Build();
}

// The handler of an engine that is initialised but not started, fed one
// frame at a time on the test's thread.
class HandlerBench {
 public:
  // Model 110 with the bench's default ranges and flash sizes; the second constructor passes
  // ranges and buffer sizes through, as the model-201 tests need.
  explicit HandlerBench(int model = 110) : bench_(model) {}
  HandlerBench(int model, CSoftElemRangeMap ranges,
               const std::array<std::uint32_t, stPLCFlash::kBufferCount>& sizes)
      : bench_(model, std::move(ranges), sizes) {}

  // Builds one frame with head 0x01 and tail 0x04, the checksum field left zero, and hands it
  // straight to handle_frame. A null answer becomes nullopt; otherwise the command, sequence and
  // len data bytes are copied out, and a wrong head or tail fails the test.
  std::optional<Reply> frame(std::uint8_t cmd, std::uint8_t seq, const Bytes& data = {}) {
    S_FRAME_SHEET f{};
    f.head = 0x01;
    f.len = static_cast<std::uint8_t>(data.size());
    f.cmd = cmd;
    f.seq = seq;
    std::copy(data.begin(), data.end(), f.data);
    f.tail = 0x04;
    const S_FRAME_SHEET* reply = handler().handle_frame(&f);
    if (reply == nullptr) return std::nullopt;
    EXPECT_EQ(reply->head, 0x01);
    EXPECT_EQ(reply->tail, 0x04);
    return Reply{reply->cmd, reply->seq, Bytes(reply->data, reply->data + reply->len)};
  }

  // A single-frame request with sequence 0xFF.
  std::optional<Reply> single(std::uint8_t cmd, const Bytes& data = {}) {
    return frame(cmd, kSingle, data);
  }

  // A reply in packets, all of it: the opening request and an
  // acknowledgement of every packet until the closing frame.
  std::optional<Bytes> readAll(std::uint8_t cmd, const Bytes& data = {}) {
    // Opens with sequence 0; every answer carrying the same command is a packet whose data is
    // appended and then acknowledged with that packet's own sequence. The loop stops at the first
    // answer with another command, and anything but ENQ there, such as a NAK verdict or silence,
    // yields nullopt.
    std::optional<Reply> reply = frame(cmd, 0, data);
    Bytes all;
    while (reply && reply->cmd == cmd) {
      all.insert(all.end(), reply->data.begin(), reply->data.end());
      reply = frame(kAck, reply->seq);
    }
    if (!reply || reply->cmd != kEnq) return std::nullopt;
    return all;
  }

  // A request in data frames of `chunk` bytes, closed by ENQ: the answer
  // to the closing frame (nullopt for none), and every answer the data
  // frames drew.
  std::optional<Reply> transfer(std::uint8_t cmd, const Bytes& payload, std::size_t chunk = 240,
                                std::vector<Reply>* midway = nullptr) {
    // The opening frame, sequence 0 and no data, must draw no answer at all.
    EXPECT_EQ(frame(cmd, 0), std::nullopt);
    std::uint8_t seq = 0;
    for (std::size_t offset = 0; offset < payload.size(); offset += chunk) {
      // Data frames are numbered from 1 up to 0xFF and then from 1 again, never 0: 300 one-byte
      // frames run 1 to 255 and then 1 to 45, and the closing ENQ gets 46.
      seq = seq == 0xFF ? 1 : static_cast<std::uint8_t>(seq + 1);
      // The last chunk is clamped to the payload, so 1000 bytes at 240 go as 240, 240, 240, 240
      // and 40.
      const auto end =
          payload.begin() + static_cast<std::ptrdiff_t>(std::min(payload.size(), offset + chunk));
      const std::optional<Reply> answer =
          frame(cmd, seq, Bytes(payload.begin() + static_cast<std::ptrdiff_t>(offset), end));
      // Only answers are recorded; silent data frames leave midway untouched, so its size counts
      // the frames that drew an answer.
      if (answer && midway != nullptr) midway->push_back(*answer);
    }
    seq = seq == 0xFF ? 1 : static_cast<std::uint8_t>(seq + 1);
    return frame(kEnq, seq);
  }

  CProgCmd& handler() { return bench_.engine().prog_cmd(); }
  BenchEngine& bench() { return bench_; }
  CPLCElems& elems() { return bench_.elems(); }
  CExecEnv& env() { return bench_.env(); }

  Bytes stored(stPLCFlash::Buffer buffer, std::size_t length) {
    // Raw bytes straight from the flash buffer, whatever they hold, with no check of marks or CRC.
    const std::uint8_t* b = bench_.flash().buffer[buffer];
    return Bytes(b, b + length);
  }
  Bytes storedBlock(stPLCFlash::Buffer buffer) {
    // The stored block's own length field sits at bytes 22 and 23, after start mark, index,
    // version and 16 identification bytes.
    return stored(buffer, Be16Value(bench_.flash().buffer[buffer] + 22));
  }
  void store(stPLCFlash::Buffer buffer, const Bytes& block) {
    Store(bench_.flash(), buffer, block);
  }
  const std::uint8_t* defaultBlock(std::uint16_t type) {
    // The default set is chosen by the model number the engine keeps in SD0.
    return CDefaultBlocks::of_model(bench_.elems().Get_SD(0)).block(type);
  }
  Bytes defaultBytes(std::uint16_t type) {
    const std::uint8_t* b = defaultBlock(type);
    return Bytes(b, b + Be16Value(b + 22));
  }

  // Reads a big-endian 16-bit value; the byte is promoted to int before the shift, so the high
  // byte is kept.
  static std::size_t Be16Value(const std::uint8_t* p) {
    return static_cast<std::size_t>(p[0] << 8 | p[1]);
  }

 private:
  BenchEngine bench_;
};

// --- Replies in packets -----------------------------------------------------

TEST(ReplyPacketsTest, AHundredByteUploadTakesThreeFrames) {
  // A 100-byte block fits one 240-byte packet: packet 1 carries it whole, its acknowledgement
  // draws ENQ numbered 2, and acknowledging the ENQ draws nothing because the reply is over.
  HandlerBench h;
  const Bytes block = BlockOfLength(1, 100);
  h.store(stPLCFlash::kSystemBlock, block);
  EXPECT_EQ(h.frame(CMD_UPLOAD_SYS, 0), (Reply{CMD_UPLOAD_SYS, 1, block}));
  EXPECT_EQ(h.frame(kAck, 1), (Reply{kEnq, 2, {}}));
  EXPECT_EQ(h.frame(kAck, 2), std::nullopt);
}

// A stored block length and the data sizes its packets must have, in order.
struct PacketCase {
  std::size_t length;
  std::vector<std::size_t> packets;
};

void PrintTo(const PacketCase& c, std::ostream* out) { *out << c.length << " bytes"; }

class ReplySizeTest : public ::testing::TestWithParam<PacketCase> {};

// Packets are numbered from 1 and each is acknowledged with its number; after the last, ENQ
// arrives with the next number and the joined data must equal the stored block.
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

// The largest case is the full-sized block used by the downloads: 102 packets of 240 make 24480
// bytes, and 196 more make 24676.
INSTANTIATE_TEST_SUITE_P(Sizes, ReplySizeTest,
                         ::testing::Values(PacketCase{240, {240}}, PacketCase{241, {240, 1}},
                                           PacketCase{480, {240, 240}},
                                           PacketCase{24676, [] {
                                                        std::vector<std::size_t> p(102, 240);
                                                        p.push_back(196);
                                                        return p;
                                                      }()}));

// After the first 240-byte packet, single requests with 0xFF take the reply on: the last byte
// comes with sequence 0xFF, then ENQ, and then nothing, since no reply remains.
TEST(ReplyPacketsTest, AnUploadRequestedWith0xFFContinuesThePreviousReply) {
  HandlerBench h;
  const Bytes block = BlockOfLength(0, 241);
  h.store(stPLCFlash::kUCode, block);
  ASSERT_EQ(h.frame(CMD_UPLOAD_UCODE, 0)->data.size(), 240u);
  EXPECT_EQ(h.single(CMD_UPLOAD_UCODE), (Reply{CMD_UPLOAD_UCODE, kSingle, {block.back()}}));
  EXPECT_EQ(h.single(CMD_UPLOAD_UCODE), (Reply{kEnq, kSingle, {}}));
  EXPECT_EQ(h.single(CMD_UPLOAD_UCODE), std::nullopt);
}

TEST(ReplyPacketsTest, ADamagedOrMissingBlockGoesUpAsTheDefault) {
  HandlerBench h;
  Bytes block = BlockOfLength(3, 60);
  // Byte 30 lies in the payload, which starts at 24, so flipping it breaks the CRC and the upload
  // sends the model's default POU table instead.
  block[30] ^= 1;
  h.store(stPLCFlash::kPouTable, block);
  EXPECT_EQ(h.readAll(CMD_UPLOAD_POUTABLE), h.defaultBytes(FLASH_POU_TABLE));
  // The RV30 has no data-block source and no default for it.
  EXPECT_EQ(h.frame(CMD_UPLOAD_DBSRC, 0), Verdict(REPLY_NAK));
}

TEST(ReplyPacketsTest, UploadsAreRefusedWhileLockedAndDownloadsAreNot) {
  HandlerBench h;
  const Bytes block = BlockOfLength(0, 50);
  EXPECT_EQ(h.single(CMD_LOCK_UPLOAD), Verdict(REPLY_ACK));
  // Every upload code from CMD_UPLOAD_UCODE to CMD_UPLOAD_DBSRC is refused at its opening frame,
  // and an acknowledgement afterwards draws nothing because no reply was started.
  for (std::uint8_t code = CMD_UPLOAD_UCODE; code <= CMD_UPLOAD_DBSRC; ++code) {
    EXPECT_EQ(h.frame(code, 0), Verdict(REPLY_NAK)) << std::hex << unsigned{code};
    EXPECT_EQ(h.frame(kAck, 1), std::nullopt);
  }
  // The lock covers uploads only: a download is still accepted, and after unlocking the upload
  // returns exactly what was downloaded.
  EXPECT_EQ(h.transfer(CMD_DOWNLOAD_UCODE, block), Verdict(REPLY_ACK));
  EXPECT_EQ(h.single(CMD_UNLOCK_UPLOAD), Verdict(REPLY_ACK));
  EXPECT_EQ(h.readAll(CMD_UPLOAD_UCODE), block);
}

TEST(ReadDTest, ARequestOfNoRegistersEchoesItself) {
  HandlerBench h;
  // Bytes 0 and 1 are the register count and 4 and 5 the first register, as the next test shows;
  // with count 0 the reply is these six bytes alone, the middle ones echoed as sent.
  const Bytes request{0, 0, 0xAB, 0xCD, 0, 5};
  EXPECT_EQ(h.frame(CMD_READ_D, 0, request), (Reply{CMD_READ_D, 1, request}));
  EXPECT_EQ(h.frame(kAck, 1), (Reply{kEnq, 2, {}}));
}

TEST(ReadDTest, RegistersFollowTheRequest) {
  HandlerBench h;
  h.elems().Set_D(7998, 0x1234);
  h.elems().Set_D(7999, 0x5678);
  // D7998 and D7999 follow the request as big-endian words, 0x1234 then 0x5678.
  const Bytes request{0, 2, 0, 0, Be16(7998)[0], Be16(7998)[1]};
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

// Start 7999 with count 2 would need D8000; count and start of 0xFFFF each would wrap when added
// in 16 bits; 0x3000 is 12288 registers; three bytes are fewer than the six a request needs. Each
// is refused at its opening frame.
INSTANTIATE_TEST_SUITE_P(
    ReadD, ReadDRefusalTest,
    ::testing::Values(ReadDRefusal{"PastTheLastRegister",
                                   {0, 2, 0, 0, Be16(7999)[0], Be16(7999)[1]}},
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
  // The count byte claims one item, D100 set to 0x1234, so the 293 padding bytes after it are
  // never read as items.
  list.resize(300, 0xEE);
  std::vector<Reply> midway;
  EXPECT_EQ(h.transfer(CMD_WRITE_ITEMS, list, 1, &midway), Verdict(REPLY_ACK));
  // Of the 300 data frames exactly one draws an answer, an ACK, and the rest are silent; the
  // closing frame then gets its own ACK.
  EXPECT_EQ(midway, std::vector<Reply>{Verdict(REPLY_ACK)});
  EXPECT_EQ(h.elems().Get_D(100), 0x1234);
}

TEST(CollectedRequestTest, AFrameThatDoesNotFitIsRefusedAndAppendsNothing) {
  HandlerBench h;
  Bytes list{0, 0, 1, 0x02, 9, 0, 100};
  // Pou 0, count 1 and one D100 item, padded with zeros to one byte over the monitor's room, sent
  // in 240-byte frames.
  list.resize(CProgCmd::kMonitorBytes + 1, 0);
  std::vector<Reply> midway;
  EXPECT_EQ(h.transfer(CMD_SET_MONITOR, list, 240, &midway), Verdict(REPLY_ACK));
  // Only the frame that would overflow is refused; the closing frame is still acknowledged because
  // the bytes already collected hold the whole one-item list.
  EXPECT_EQ(midway, std::vector<Reply>{Verdict(REPLY_NAK)});
}

TEST(CollectedRequestTest, DataAndClosingFramesOutsideATransferAreRefused) {
  HandlerBench h;
  ASSERT_EQ(h.frame(CMD_ADD_FORCES, 0), std::nullopt);
  // A single-frame command in the middle ends the force list that was being collected.
  ASSERT_EQ(h.single(CMD_READ_RUN)->cmd, CMD_READ_RUN);  // abandons the force list
  EXPECT_EQ(h.frame(CMD_ADD_FORCES, kSingle, {1, 1, 2, 0, 0, 1}), Verdict(REPLY_NAK));
  EXPECT_EQ(h.frame(kEnq, 1), Verdict(REPLY_NAK));
  // No bit force was added by the refused frames.
  EXPECT_EQ(h.bench().engine().forcer().bit_head(), nullptr);
}

// --- Downloads ----------------------------------------------------------------

struct DownloadCase {
  std::string name;
  std::uint8_t code;
  stPLCFlash::Buffer buffer;
  Bytes bytes;
  std::uint8_t answer;
  // How many data frames are refused along the way; every one of them must be a NAK.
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
  // The end mark 0x5555 becomes 0x5554; the CRC covers only what precedes the CRC field, so it
  // still matches.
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
       Bytes b = kGoodProgram;
       b[0] = 0xAB;
       // The CRC is recomputed over everything before the CRC field, so only the start mark is
       // wrong.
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

TEST_P(DownloadTest, StoresOnlyAWholeBlockThatFits) {
  HandlerBench h;
  const DownloadCase& c = GetParam();
  // The whole buffer is saved first, so a refusal can be checked to have written nothing at all,
  // not even a first part.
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
  // Record 3 ends up in SD34 and record 4 in SD33 with no other step after the closing ACK.
  const Bytes block = SystemBlock({}, {{3, 300}, {4, 25}});
  EXPECT_EQ(h.transfer(CMD_DOWNLOAD_SYS, block), Verdict(REPLY_ACK));
  EXPECT_EQ(h.elems().Get_SD(34), 300);
  EXPECT_EQ(h.elems().Get_SD(33), 25);
}

TEST(DownloadSequenceTest, AnAbandonedDownloadStoresNothing) {
  HandlerBench h;
  const Bytes before = h.stored(stPLCFlash::kUCode, 1000);
  // An opening frame and one 240-byte data frame, then an unrelated single command that abandons
  // the download.
  ASSERT_EQ(h.frame(CMD_DOWNLOAD_UCODE, 0), std::nullopt);
  ASSERT_EQ(h.frame(CMD_DOWNLOAD_UCODE, 1, Bytes(kGoodProgram.begin(), kGoodProgram.begin() + 240)),
            std::nullopt);
  ASSERT_EQ(h.single(CMD_READ_RUN)->cmd, CMD_READ_RUN);
  // With the download gone, a further data frame and a closing frame are both refused and the
  // first 1000 stored bytes stay as they were.
  EXPECT_EQ(h.frame(CMD_DOWNLOAD_UCODE, kSingle, {}), Verdict(REPLY_NAK));
  EXPECT_EQ(h.frame(kEnq, 1), Verdict(REPLY_NAK));
  EXPECT_EQ(h.stored(stPLCFlash::kUCode, 1000), before);
}

// --- The monitor -----------------------------------------------------------------

Bytes MonitorList(std::uint16_t pou, std::uint8_t count, const std::vector<Bytes>& items) {
  // Pou id big-endian, then the count byte as given, then the items; the count is not derived from
  // the items, so a list can claim more than it holds.
  Bytes list = Join({Be16(pou), {count}});
  for (const Bytes& item : items) list.insert(list.end(), item.begin(), item.end());
  return list;
}

// In the captures below, an item whose first byte is 0x01 is followed by one value byte and one
// starting with 0x02 by two.
const Bytes kY1{0x01, 2, 0, 1};
const Bytes kD100{0x02, 9, 0, 100};
const Bytes kV3{0x02, 10, 0, 3};

TEST(MonitorTest, BeforeAnyListTheMonitorReportsNoItems) {
  HandlerBench h;
  h.handler().arm_monitor();
  // With no list set, an armed capture is a single count byte of zero.
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), Bytes{0});
}

TEST(MonitorTest, CapturesOncePerScanAndSendsTheCapture) {
  HandlerBench h;
  CProgCmd& cmd = h.handler();
  ASSERT_EQ(h.transfer(CMD_SET_MONITOR, MonitorList(0, 3, {kY1, kD100, {0x02, 99, 0, 0}})),
            Verdict(REPLY_ACK));
  h.elems().Set_Y(1, 1);
  h.elems().Set_D(100, 0x0102);
  cmd.arm_monitor();
  const Bytes first = Join({{2}, kY1, {1}, kD100, {0x01, 0x02}});
  // The third item, of kind 99, is left out of the capture and the count reads 2; D100 follows its
  // item as 0x01, 0x02.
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
  // An opened POU-table download is enough to empty the capture although a list is set.
  ASSERT_EQ(h.frame(CMD_DOWNLOAD_POUTABLE, 0), std::nullopt);
  h.handler().arm_monitor();
  EXPECT_EQ(h.readAll(CMD_READ_MONITOR), Bytes{0});
}

TEST(MonitorTest, ListsOfUnknownFormsAndListsCutShort) {
  HandlerBench h;
  h.handler().arm_monitor();
  // A list with an unknown form 0x41 is acknowledged, but reading the monitor is then refused.
  EXPECT_EQ(h.transfer(CMD_SET_MONITOR, MonitorList(0, 2, {kY1, {0x41, 2, 0, 1}})),
            Verdict(REPLY_ACK));
  EXPECT_EQ(h.frame(CMD_READ_MONITOR, 0), Verdict(REPLY_NAK));
  // A count of 5 with one item is refused at the closing frame, and reading stays refused until
  // the good list that follows.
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
  // Level and POU id are set by hand as they would stand inside the subroutine; the exit of
  // another POU, 0x102, returns 0 and captures nothing, while the listed subroutine's exit returns
  // REPLY_ACK and captures both items, V3 reading 9.
  env.level = 1;
  env.pou_id[1] = kSubroutine;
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
  // 361 bytes: a first packet of 240 and a second of 121.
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

  // The capture taken between the packets must not reach the second packet: every D value there
  // still reads 1, not 2.
  const std::optional<Reply> second = h.frame(kAck, 1);
  ASSERT_TRUE(second);
  const Bytes whole = Join({first->data, second->data});
  ASSERT_EQ(whole.size(), 1 + kItems * 6);
  for (unsigned n = 0; n < kItems; ++n) {
    // Each item is four bytes and its value two, so the low byte of item n sits at 1 + 6n + 5.
    EXPECT_EQ(whole[1 + 6 * n + 5], 1) << "D" << n;
  }
}

// --- Forces and writes ---------------------------------------------------------

TEST(ForceCommandsTest, ForcesAreListedRemovedAndCleared) {
  HandlerBench h;
  // Two items in one frame: a one-byte value 1 and D100 with 0x1234; the second add, in several
  // frames, brings a form-4 item with four value bytes.
  EXPECT_EQ(h.single(CMD_ADD_FORCES_SINGLE, {2, 1, 2, 0, 0, 1, 2, 9, 0, 100, 0x12, 0x34}),
            Verdict(REPLY_ACK));
  EXPECT_EQ(h.transfer(CMD_ADD_FORCES, {1, 4, 9, 0, 200, 1, 2, 3, 4}), Verdict(REPLY_ACK));
  // The list reply gives the count, then each item with its value, in the order they were added
  // here.
  EXPECT_EQ(h.readAll(CMD_LIST_FORCES),
            (Bytes{3, 1, 2, 0, 0, 1, 2, 9, 0, 100, 0x12, 0x34, 4, 9, 0, 200, 1, 2, 3, 4}));
  // Removal items carry no value, only form and address.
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
  // A count of 2 with only one item is refused and nothing is written, so D101 stays 0; an empty
  // request is refused too.
  EXPECT_EQ(h.single(CMD_WRITE_ITEMS_SINGLE, {2, 2, 9, 0, 101, 0, 5}), Verdict(REPLY_NAK));
  EXPECT_EQ(h.elems().Get_D(101), 0);
  EXPECT_EQ(h.single(CMD_WRITE_ITEMS_SINGLE), Verdict(REPLY_NAK));
}

// --- Services ------------------------------------------------------------------

struct SimpleCase {
  std::uint8_t code;
  std::uint8_t answer;
};

void PrintTo(const SimpleCase& c, std::ostream* out) {
  *out << "0x" << std::hex << unsigned{c.code};
}

class SimpleCommandTest : public ::testing::TestWithParam<SimpleCase> {};

TEST_P(SimpleCommandTest, AnswersAsTheCommandTableSays) {
  HandlerBench h;
  // Each code is sent with three arbitrary bytes: unassigned codes and the memory read and write
  // are refused, and the three no-op codes are acknowledged.
  EXPECT_EQ(h.single(GetParam().code, {1, 2, 3}), Verdict(GetParam().answer));
}

INSTANTIATE_TEST_SUITE_P(Codes, SimpleCommandTest,
                         ::testing::Values(SimpleCase{0x40, REPLY_NAK}, SimpleCase{0x45, REPLY_NAK},
                                           SimpleCase{0x47, REPLY_NAK}, SimpleCase{0x4F, REPLY_NAK},
                                           SimpleCase{0x69, REPLY_NAK}, SimpleCase{0x73, REPLY_NAK},
                                           SimpleCase{0x7B, REPLY_NAK}, SimpleCase{0x7F, REPLY_NAK},
                                           SimpleCase{CMD_NOOP_6E, REPLY_ACK},
                                           SimpleCase{CMD_NOOP_82, REPLY_ACK},
                                           SimpleCase{CMD_NOOP_83, REPLY_ACK},
                                           SimpleCase{CMD_READ_MEMORY, REPLY_NAK},
                                           SimpleCase{CMD_WRITE_MEMORY, REPLY_NAK}));

TEST(ServiceCommandsTest, LinkCodesThatOpenAnExchangeAnswerNothing) {
  HandlerBench h;
  // ACK with sequence 0, ENQ with 0xFF, 0x18 and 0x30 each draw no answer.
  EXPECT_EQ(h.frame(kAck, 0), std::nullopt);
  EXPECT_EQ(h.frame(kEnq, kSingle), std::nullopt);
  EXPECT_EQ(h.frame(0x18, 0), std::nullopt);
  EXPECT_EQ(h.frame(0x30, kSingle), std::nullopt);
}

TEST(ServiceCommandsTest, ASingleCommandContinuedRunsAgain) {
  HandlerBench h;
  h.elems().Set_SM(0, 1);
  // SM0 is sent as one byte; acknowledging the packet runs the command again and gives another
  // copy numbered 2, not ENQ.
  EXPECT_EQ(h.frame(CMD_READ_RUN, 0), (Reply{CMD_READ_RUN, 1, {1}}));
  EXPECT_EQ(h.frame(kAck, 1), (Reply{CMD_READ_RUN, 2, {1}}));
}

TEST(ServiceCommandsTest, RunAndStopSetTheRemoteRequest) {
  HandlerBench h;
  EXPECT_EQ(h.single(CMD_RUN), Verdict(REPLY_ACK));
  EXPECT_TRUE(h.env().remote_run_req);
  EXPECT_EQ(h.single(CMD_STOP), Verdict(REPLY_ACK));
  EXPECT_FALSE(h.env().remote_run_req);
  EXPECT_EQ(h.single(CMD_PROJECT_CHANGED), Verdict(REPLY_ACK));
}

TEST(ServiceCommandsTest, ClearErrorsAndElements) {
  HandlerBench h;
  // All four error bytes are set so that the clear can be seen to zero every one of them.
  h.env().err_flags = {0x20, 0x01, 0x01, 0x08};
  h.elems().Set_SM(3, 1);
  h.elems().Set_SD(3, 40);
  h.elems().Set_SD(20, 60);
  h.elems().Set_SD(24, 61);
  EXPECT_EQ(h.single(CMD_CLEAR_ERRORS), Verdict(REPLY_ACK));
  EXPECT_EQ(h.env().err_flags, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(h.elems().Get_SM(3), 0);
  EXPECT_EQ(h.elems().Get_SD(3), 0);
  EXPECT_EQ(h.elems().Get_SD(20), 0);
  EXPECT_EQ(h.elems().Get_SD(24), 0);

  h.elems().Set_X(1, 1);
  h.elems().Set_M(5, 1);
  h.elems().Set_D(9, 9);
  // The clear of elements reaches inputs, relays and data registers alike.
  EXPECT_EQ(h.single(CMD_CLEAR_ELEMENTS), Verdict(REPLY_ACK));
  EXPECT_EQ(h.elems().Get_X(1), 0);
  EXPECT_EQ(h.elems().Get_M(5), 0);
  EXPECT_EQ(h.elems().Get_D(9), 0);
}

TEST(ServiceCommandsTest, ARestoreWritesTheDefaultBlockWithoutApplyingIt) {
  HandlerBench h;
  h.store(stPLCFlash::kSystemBlock, SystemBlock({}, {{3, 300}}));
  h.elems().Set_SD(34, 300);
  // The default system block is written, but SD34 keeps 300 because the block is not applied.
  EXPECT_EQ(h.single(CMD_RESTORE_SYS), Verdict(REPLY_ACK));
  EXPECT_EQ(h.storedBlock(stPLCFlash::kSystemBlock), h.defaultBytes(FLASH_SYSTEM));
  EXPECT_EQ(h.elems().Get_SD(34), 300);
  EXPECT_EQ(h.single(CMD_RESTORE_UCODE), Verdict(REPLY_ACK));
  EXPECT_EQ(h.storedBlock(stPLCFlash::kUCode), h.defaultBytes(FLASH_UCODE));
  EXPECT_EQ(h.single(CMD_RESTORE_DB), Verdict(REPLY_ACK));
  EXPECT_EQ(h.storedBlock(stPLCFlash::kDataBlock), h.defaultBytes(FLASH_DATA_BLOCK));
}

struct ResetCase {
  int model;
  bool writes_data_source;
};

void PrintTo(const ResetCase& c, std::ostream* out) { *out << "model " << c.model; }

class FactoryResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(FactoryResetTest, WritesTheModelsDefaultBlocksAndForgetsPasswordsAndForces) {
  // Model 201 gets the RV50 ranges and flash sizes; only that model has a data-block source, so
  // only it gets one stored and, per writes_data_source, a default written back.
  const bool rv50 = GetParam().model == 201;
  HandlerBench h(GetParam().model, rv50 ? Rv50Ranges() : Rv30Ranges(),
                 rv50 ? kRv50FlashSizes : kRv30FlashSizes);
  // Password 1 is changed to x: old length 8, the eight zero bytes of the default, then the new
  // text.
  ASSERT_EQ(h.single(CMD_CHANGE_PW1, {8, 0, 0, 0, 0, 0, 0, 0, 0, 'x'}), Verdict(REPLY_ACK));
  ASSERT_EQ(h.single(CMD_ADD_FORCES_SINGLE, {1, 1, 2, 0, 0, 1}), Verdict(REPLY_ACK));
  const std::vector<std::pair<stPLCFlash::Buffer, std::uint16_t>> blocks{
      {stPLCFlash::kUCode, FLASH_UCODE},
      {stPLCFlash::kSystemBlock, FLASH_SYSTEM},
      {stPLCFlash::kDataBlock, FLASH_DATA_BLOCK},
      {stPLCFlash::kPouTable, FLASH_POU_TABLE},
      {stPLCFlash::kGlobalVars, FLASH_GLOBAL_VARS}};
  for (const auto& [buffer, type] : blocks) h.store(buffer, BlockOfLength(0, 40, 9));
  if (rv50) h.store(stPLCFlash::kDataBlockSource, BlockOfLength(5, 40, 9));
  h.elems().Set_M(3, 1);

  EXPECT_EQ(h.single(CMD_FACTORY_RESET), Verdict(REPLY_ACK));
  for (const auto& [buffer, type] : blocks) {
    EXPECT_EQ(h.storedBlock(buffer), h.defaultBytes(type)) << "flash type " << type;
  }
  if (GetParam().writes_data_source) {
    EXPECT_EQ(h.storedBlock(stPLCFlash::kDataBlockSource), h.defaultBytes(FLASH_DATA_SOURCE));
  }
  EXPECT_EQ(h.elems().Get_M(3), 0);
  EXPECT_EQ(h.bench().engine().forcer().bit_head(), nullptr);
  // After the reset password 1 is the eight zero bytes again.
  EXPECT_EQ(h.single(CMD_CHECK_PW1, Bytes(8, 0)), Verdict(REPLY_ACK));
}

INSTANTIATE_TEST_SUITE_P(Models, FactoryResetTest,
                         ::testing::Values(ResetCase{110, false}, ResetCase{201, true}));

TEST(ServiceCommandsTest, OptionBit4RefusesRestoresAndTheFactoryReset) {
  HandlerBench h;
  // With this option both the restore and the factory reset are refused, and neither the stored
  // system block nor password 1 changes.
  h.env().options = CExecEnv::kOptionLockDefaults;
  const Bytes custom = SystemBlock({}, {{3, 300}});
  h.store(stPLCFlash::kSystemBlock, custom);
  ASSERT_EQ(h.single(CMD_CHANGE_PW1, {8, 0, 0, 0, 0, 0, 0, 0, 0, 'x'}), Verdict(REPLY_ACK));
  EXPECT_EQ(h.single(CMD_RESTORE_SYS), Verdict(REPLY_NAK));
  EXPECT_EQ(h.single(CMD_FACTORY_RESET), Verdict(REPLY_NAK));
  EXPECT_EQ(h.storedBlock(stPLCFlash::kSystemBlock), custom);
  EXPECT_EQ(h.single(CMD_CHECK_PW1, {'x'}), Verdict(REPLY_ACK));
}

struct PasswordStep {
  std::uint8_t code;
  Bytes data;
  std::uint8_t answer;
};

TEST(PasswordTest, ChecksAndChangesAsTheRecordsSay) {
  HandlerBench h;
  const Bytes zeros(8, 0);
  // A change is the old length byte, the old password and then the new one; a check must match
  // exactly, so seven or nine zeros fail where eight pass.
  const std::vector<PasswordStep> steps{
      {CMD_CHECK_PW1, zeros, REPLY_ACK},
      {CMD_CHECK_PW1, Bytes(7, 0), REPLY_NAK},
      {CMD_CHECK_PW1, Bytes(9, 0), REPLY_NAK},
      {CMD_CHANGE_PW2, Join({{8}, zeros, {'a', 'b', 'c'}}), REPLY_ACK},
      {CMD_CHECK_PW2, {'a', 'b', 'c'}, REPLY_ACK},
      {CMD_CHECK_PW2, zeros, REPLY_NAK},
      {CMD_CHECK_PW2, {'a', 'b', 'd'}, REPLY_NAK},
      {CMD_CHECK_PW3, zeros, REPLY_ACK},
      // A new part longer than eight characters leaves the old password.
      {CMD_CHANGE_PW2, Join({{3, 'a', 'b', 'c'}, Bytes(9, 'z')}), REPLY_NAK},
      {CMD_CHECK_PW2, {'a', 'b', 'c'}, REPLY_ACK},
      // A wrong old password, an old length beyond the frame, no data.
      {CMD_CHANGE_PW2, {3, 'a', 'b', 'x', 'q'}, REPLY_NAK},
      {CMD_CHANGE_PW2, {9, 'a', 'b', 'c'}, REPLY_NAK},
      {CMD_CHANGE_PW2, {}, REPLY_NAK},
      // An empty new password.
      {CMD_CHANGE_PW3, Join({{8}, zeros}), REPLY_ACK},
      {CMD_CHECK_PW3, {}, REPLY_ACK},
      {CMD_CHANGE_PW1, Join({{8}, zeros, {'1', '2'}}), REPLY_ACK},
      {CMD_CHECK_PW1, {'1', '2'}, REPLY_ACK},
  };
  for (const PasswordStep& step : steps) {
    EXPECT_EQ(h.single(step.code, step.data), Verdict(step.answer))
        << "code 0x" << std::hex << unsigned{step.code} << ", " << std::dec << step.data.size()
        << " bytes";
  }
}

TEST(ServiceCommandsTest, TheClockIsReadFromItsRegistersAndSetThroughTheOffset) {
  HandlerBench h;
  // SD100 to SD106 are read out as seven big-endian words, in order.
  for (unsigned i = 0; i < 7; ++i) h.elems().Set_SD(100 + i, static_cast<std::uint16_t>(2020 + i));
  Bytes expected;
  for (unsigned i = 0; i < 7; ++i) expected = Join({expected, Be16(2020 + i)});
  EXPECT_EQ(h.single(CMD_READ_CLOCK), (Reply{CMD_READ_CLOCK, kSingle, expected}));

  const Bytes leap_day = Join({Be16(2024), Be16(2), Be16(29), Be16(12), Be16(0), Be16(0)});
  // Six words set the clock; 29 February is accepted in 2024, while in 2023 it is refused and sets
  // SM193 and bit 0 of the third error byte. Eleven bytes are refused as too short.
  EXPECT_EQ(h.single(CMD_SET_CLOCK, leap_day), Verdict(REPLY_ACK));
  EXPECT_EQ(h.elems().Get_SM(193), 0);
  const Bytes not_a_leap_day = Join({Be16(2023), Be16(2), Be16(29), Be16(12), Be16(0), Be16(0)});
  EXPECT_EQ(h.single(CMD_SET_CLOCK, not_a_leap_day), Verdict(REPLY_NAK));
  EXPECT_EQ(h.elems().Get_SM(193), 1);
  EXPECT_EQ(h.env().err_flags[2] & 1, 1);
  EXPECT_EQ(h.single(CMD_SET_CLOCK, Bytes(leap_day.begin(), leap_day.end() - 1)),
            Verdict(REPLY_NAK));
}

TEST(ServiceCommandsTest, PlcInformation) {
  HandlerBench h;
  CPLCElems& e = h.elems();
  const std::vector<std::pair<unsigned, std::uint16_t>> sd{
      {3, 23},  {4, 44}, {10, 0x1810}, {11, 0x0800}, {12, 12},
      {20, 61}, {30, 5}, {31, 4},      {32, 9},      {120, 0xFF}};
  for (const auto& [n, v] : sd) e.Set_SD(n, v);
  e.Set_SM(0, 1);
  e.Set_SM(4, 1);
  e.Set_SM(3, 1);
  const std::optional<Reply> info = h.single(CMD_PLC_INFO);
  ASSERT_TRUE(info);
  // 56 bytes: 28 of the words checked next, 16 zeros, two words at 44, and eight bytes of record
  // 14 entries.
  ASSERT_EQ(info->data.size(), 56u);
  const Bytes expected_head =
      Join({Be16(110), Be16(102), Be16(12), Be16(23), Be16(61), Be16(44), Be16(5), Be16(4), Be16(9),
            Be16(1), Be16(1), Be16(2), Be16(0x1810), Be16(0x0800)});
  EXPECT_EQ(Bytes(info->data.begin(), info->data.begin() + 28), expected_head);
  EXPECT_EQ(Bytes(info->data.begin() + 28, info->data.begin() + 44), Bytes(16, 0));
  EXPECT_EQ(Bytes(info->data.begin() + 44, info->data.begin() + 48),
            Join({Be16(12), Be16(0x01FF)}));
  // No record 14 taken: every entry reads 0.
  EXPECT_EQ(Bytes(info->data.begin() + 48, info->data.end()), Bytes(8, 0));
}

TEST(ServiceCommandsTest, PlcInformationShowsTheRecord14EntriesThatSaySomethingFirst) {
  HandlerBench h;
  // Record 14 with four sub-records (x, y, no data words): entries 1 and 3
  // at (1, 1) and (2, 3), entries 2 and 4 at (0, 0), which gives 0x2000,
  // whose low 13 bits say nothing; entries 5 to 8 are 0.
  h.store(stPLCFlash::kSystemBlock, SystemBlock({}, {{14, 4, 1, 1, 0, 0, 0, 0, 2, 3, 0, 0, 0, 0}}));
  // Only applying the stored system block makes its record 14 entries visible to the information
  // reply.
  h.bench().engine().sys_param().apply_system_block();
  ASSERT_EQ(h.bench().engine().sys_param().record14_entry(1), 0x2000);
  const std::optional<Reply> info = h.single(CMD_PLC_INFO);
  ASSERT_TRUE(info);
  EXPECT_EQ(Bytes(info->data.begin() + 48, info->data.end()),
            Join({Be16(0x2201), Be16(0x2602), Be16(0), Be16(0)}));
}

TEST(ServiceCommandsTest, BlockIdentificationIsTheIdentAndTheStoredCrc) {
  HandlerBench h;
  const Bytes block = BlockOfLength(0, 100);
  h.store(stPLCFlash::kUCode, block);
  // Bytes 6 to 21 are the 16 identification bytes and the two before the end mark the stored CRC.
  const Bytes expected =
      Join({Bytes(block.begin() + 6, block.begin() + 22), Bytes(block.end() - 4, block.end() - 2)});
  EXPECT_EQ(h.single(CMD_UCODE_ID), (Reply{CMD_UCODE_ID, kSingle, expected}));
  // Read as it is stored, without a check.
  Bytes damaged = block;
  damaged[50] ^= 1;
  h.store(stPLCFlash::kUCode, damaged);
  EXPECT_EQ(h.single(CMD_UCODE_ID), (Reply{CMD_UCODE_ID, kSingle, expected}));
  Bytes too_long = block;
  // A length field of 0x70 in its high byte states over 28 KiB, more than the buffer holds, so the
  // identification is refused.
  too_long[22] = 0x70;  // 28 KiB: beyond the buffer
  h.store(stPLCFlash::kUCode, too_long);
  EXPECT_EQ(h.single(CMD_UCODE_ID), Verdict(REPLY_NAK));
  h.store(stPLCFlash::kDataBlock, h.defaultBytes(FLASH_DATA_BLOCK));
  // The default data block gives its identification too, 16 bytes plus 2 of CRC.
  EXPECT_EQ(h.single(CMD_DB_ID)->data.size(), 18u);
  EXPECT_EQ(h.single(CMD_SYS_ID), Verdict(REPLY_NAK));  // the zero-filled buffer states length 0
}

// The connection of an engine that records what goes out.
class RecordingClient : public CommClient {
 public:
  // Nothing is ever received; SendData keeps only the latest frame sent.
  bool IsRev() override { return false; }
  void RevData(unsigned char* /*dst*/) override {}
  void SendData(unsigned char* data, int length) override { sent.assign(data, data + length); }
  Bytes sent;
};

TEST(ServiceCommandsTest, TheEchoSendsTheRequestBackAsItCameAndNothingElse) {
  HandlerBench h;
  RecordingClient client;
  // The engine's connection goes through the recording client so the echo's bytes can be seen.
  h.bench().engine().comm().Init(&client, &CProgCmd::on_frame);
  S_FRAME_SHEET f{};
  f.head = 0x01;
  f.len = 3;
  f.cmd = CMD_ECHO;
  f.seq = kSingle;
  f.data[0] = 'a';
  f.data[1] = 'b';
  f.data[2] = 'c';
  f.crc = 0xBEEF;  // as received, right or wrong
  f.tail = 0x04;
  // The handler answers nothing itself; the echo goes out through the connection instead.
  EXPECT_EQ(h.handler().handle_frame(&f), nullptr);
  // Head, length, command, sequence, the three data bytes, the received checksum 0xBEEF unchanged
  // and high byte first, then the tail.
  EXPECT_EQ(client.sent, (Bytes{0x01, 3, CMD_ECHO, kSingle, 'a', 'b', 'c', 0xBE, 0xEF, 0x04}));
}

}  // namespace
}  // namespace engine_test
