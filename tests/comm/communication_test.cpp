/*
 * Tests the frame layer CCommunication on its own, with no socket: wire() builds well-formed
 * frames using an independent bit-by-bit CRC, ScriptedClient hands them to the layer one 256-byte
 * chunk at a time, and every send the layer makes is recorded for comparison. Link ties a fresh
 * layer to that client and to recordingHandler. The handler is a plain function, so what it
 * receives and what it returns live in the global handler_log. Link's constructor resets that log,
 * so each case builds its Link before feeding anything. The frame the handler returns is sent
 * after the layer's own ACK.
 */
#include "comm/communication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The lowest request code in the cases below: 0x40 and 0x88 are accepted as requests, while 0x3F
// and 0x89 count as unknown codes.
constexpr unsigned char kRequest = 0x40;
// Command code of a reply frame; it is used here only to check the bytes package() produces.
constexpr unsigned char kReplyAccepted = 0x33;

// CRC-16/XMODEM bit by bit, as a reference independent of the layer's table.
unsigned short referenceCrc(const Bytes& bytes) {
  // Held in an unsigned int so that the left shift can carry past bit 15; the result is masked
  // back to 16 bits at the end.
  unsigned int crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= static_cast<unsigned int>(byte) << 8;
    for (int bit = 0; bit < 8; ++bit) {
      // When the top bit is set, the shift is followed by an XOR with the polynomial 0x1021;
      // otherwise it is a plain shift.
      crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
    }
  }
  return static_cast<unsigned short>(crc & 0xFFFF);
}

// The wire bytes of a well-formed frame.
Bytes wire(unsigned char cmd, unsigned char seq, const Bytes& data = {}) {
  // The frame layout is: head 0x01, data length, command, sequence, the data bytes, CRC high byte,
  // CRC low byte, tail 0x04.
  Bytes out{0x01, static_cast<unsigned char>(data.size()), cmd, seq};
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the length byte through the last data byte, and not the head. For example,
  // wire(kAck, 0) has its CRC taken over {0x00, 0x06, 0x00}, which gives 0xAAA6, so the frame is
  // 01 00 06 00 AA A6 04.
  const unsigned short crc = referenceCrc(Bytes(out.begin() + 1, out.end()));
  out.push_back(static_cast<unsigned char>(crc >> 8));
  out.push_back(static_cast<unsigned char>(crc & 0xFF));
  out.push_back(0x04);
  return out;
}

Bytes withBadCrc(Bytes frame) {
  // Flips one bit of the CRC low byte, which sits just before the tail. The head, length, data and
  // tail all stay well formed, so only the check fails.
  frame[frame.size() - 2] ^= 0x01;
  return frame;
}

// A chunk whose length byte puts the CRC and tail beyond its 256 bytes; the
// bytes it does hold look like a tail everywhere.
Bytes overLongChunk(unsigned char len) {
  Bytes chunk(CCommunication::kChunkBytes, 0x04);
  chunk[0] = 0x01;
  // With len 250 the frame would need 4 + 250 + 3 = 257 bytes, one more than the chunk holds. The
  // longest frame that fits has 249 data bytes.
  chunk[1] = len;
  chunk[2] = kRequest;
  chunk[3] = 0;
  return chunk;
}

// The connection as the layer sees it: chunks queued by the test, sends
// recorded.
class ScriptedClient : public CommClient {
 public:
  // Copies at most kChunkBytes and leaves the rest zero. An empty Bytes therefore becomes an
  // all-zero chunk, the way a short read would arrive.
  void queue(const Bytes& bytes) {
    std::array<unsigned char, CCommunication::kChunkBytes> chunk{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), chunk.size()), chunk.begin());
    chunks_.push_back(chunk);
  }
  std::size_t waiting() const { return chunks_.size(); }

  bool IsRev() override { return !chunks_.empty(); }
  // Hands over the oldest chunk whole. When nothing is queued, dst is left as it was.
  void RevData(unsigned char* dst) override {
    if (!chunks_.empty()) {
      std::memcpy(dst, chunks_.front().data(), chunks_.front().size());
      chunks_.pop_front();
    }
  }
  // Each call is one entry, so tests compare both the number of sends and the bytes in each.
  void SendData(unsigned char* data, int length) override {
    sent.emplace_back(data, data + length);
  }

  // Link::feed clears this before each chunk, so it holds only the answer to that chunk.
  std::vector<Bytes> sent;

 private:
  std::deque<std::array<unsigned char, CCommunication::kChunkBytes>> chunks_;
};

// The handler is a plain function, so what it sees and answers lives here.
struct HandlerLog {
  // Copies of every frame the layer passed to the handler, in order.
  std::vector<S_FRAME_SHEET> frames;
  // Returned to the layer as the handler's answer; nullptr means the handler has no reply.
  S_FRAME_SHEET* reply = nullptr;
};
HandlerLog handler_log;

S_FRAME_SHEET* recordingHandler(S_FRAME_SHEET* frame) {
  handler_log.frames.push_back(*frame);
  return handler_log.reply;
}

// A frame layer wired to a scripted connection and the recording handler.
struct Link {
  // The log is reset first, which also drops a reply left by an earlier case. Init is expected to
  // succeed because both the client and the handler are given.
  Link() {
    handler_log = {};
    EXPECT_TRUE(comm.Init(&client, &recordingHandler));
  }

  // Hands one chunk to the layer and returns what it sent in answer.
  std::vector<Bytes> feed(const Bytes& chunk) {
    client.sent.clear();
    client.queue(chunk);
    // One pass with PRO_PROGRAM, the only protocol under which the layer takes a chunk in these
    // tests.
    comm.comm_exe(PRO_PROGRAM);
    return client.sent;
  }

  // Declared before comm, so the client is built before the layer and destroyed after it.
  ScriptedClient client;
  CCommunication comm;
};

using Answer = std::vector<Bytes>;
// The answer when the layer sends nothing at all.
const Answer kSilence{};

TEST(CrcCcitt, KnownValues) {
  struct Case {
    Bytes data;
    unsigned short crc;
  };
  // The first case is the usual check string. The empty input gives the initial value 0. The last
  // two cases are the CRC bytes of the ACK 0 and CAN 0xFF frames checked in Package below.
  const Case cases[] = {
      {Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x31C3},
      {Bytes{}, 0},
      {Bytes{0x00, 0x06, 0x00}, 0xAAA6},
      {Bytes{0x00, 0x18, 0xFF}, 0x942A},
  };
  // No Init is needed for crc_ccitt.
  CCommunication comm;
  for (const Case& c : cases) {
    Bytes data = c.data;
    EXPECT_EQ(comm.crc_ccitt(data.data(), static_cast<unsigned int>(data.size())), c.crc);
  }
}

TEST(Package, FramesGoOutByteForByte) {
  struct Case {
    const char* name;
    unsigned char len, cmd, seq;
    Bytes src;
    unsigned short offset;
    Bytes expected;
  };
  // For "data from an offset", package takes len bytes starting at src + offset: from {9, 9, 0x12,
  // 0x34, 9} with offset 2 and len 2, the data is 0x12 0x34.
  const Case cases[] = {
      {"ACK 0", 0, CCommunication::kAck, 0, {}, 0, {0x01, 0x00, 0x06, 0x00, 0xAA, 0xA6, 0x04}},
      {"CAN", 0, CCommunication::kCan, 0xFF, {}, 0, {0x01, 0x00, 0x18, 0xFF, 0x94, 0x2A, 0x04}},
      {"accepted", 0, kReplyAccepted, 0xFF, {}, 0, {0x01, 0x00, 0x33, 0xFF, 0x4E, 0x36, 0x04}},
      {"data from an offset", 2, 0x41, 1, {9, 9, 0x12, 0x34, 9}, 2, wire(0x41, 1, {0x12, 0x34})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SendData writes through the client, so the layer must be initialised.
    Link link;
    S_FRAME_SHEET frame{};
    Bytes src = c.src;
    link.comm.package(c.len, c.cmd, c.seq, src.data(), &frame, c.offset);
    link.comm.SendData(&frame);
    EXPECT_EQ(link.client.sent, Answer{c.expected});
  }
}

TEST(FrameLayer, AnswersAFirstFrame) {
  struct Case {
    const char* name;
    Bytes chunk;
    Answer answer;
    bool handled;
  };
  // Summary of the rules these cases check. An accepted frame draws an ACK carrying its own
  // number. A number that skips ahead draws a NAK for the number expected next. A CRC error draws
  // a NAK with the frame's own number. ACK 0xFF and a NAK with nothing yet sent draw no answer.
  // Other ACKs and CAN go silently to the handler. A bad head or tail, an empty chunk, an
  // over-long length and an unknown code are dropped without calling the handler.
  const Case cases[] = {
      {"ENQ", wire(CCommunication::kEnq, 0), {wire(CCommunication::kAck, 0)}, true},
      {"request with data", wire(0x41, 0, {1, 2, 3}), {wire(CCommunication::kAck, 0)}, true},
      {"last request code, single frame",
       wire(0x88, 0xFF),
       {wire(CCommunication::kAck, 0xFF)},
       true},
      {"sequence 1 follows the initial 0",
       wire(kRequest, 1),
       {wire(CCommunication::kAck, 1)},
       true},
      {"sequence 2 skips one", wire(kRequest, 2), {wire(CCommunication::kNak, 1)}, false},
      {"CRC error", withBadCrc(wire(kRequest, 5)), {wire(CCommunication::kNak, 5)}, false},
      {"ACK 0xFF ends the exchange", wire(CCommunication::kAck, 0xFF), kSilence, false},
      {"ACK continues a reply", wire(CCommunication::kAck, 1), kSilence, true},
      {"CAN from the peer", wire(CCommunication::kCan, 0xFF), kSilence, true},
      {"NAK before anything was sent", wire(CCommunication::kNak, 0), kSilence, false},
      {"unknown code below the requests", wire(0x3F, 0), kSilence, false},
      {"unknown code above the requests", wire(0x89, 0), kSilence, false},
      {"bad head",
       [] {
         Bytes b = wire(kRequest, 0);
         b[0] = 0x02;
         return b;
       }(),
       kSilence, false},
      {"bad tail",
       [] {
         Bytes b = wire(kRequest, 0);
         // Index 6 is the tail of a frame with no data: 4 header bytes plus 2 CRC bytes come
         // before it.
         b[6] = 0x03;
         return b;
       }(),
       kSilence, false},
      {"empty chunk of a short read", Bytes{}, kSilence, false},
      {"longest frame that fits the chunk",
       wire(kRequest, 0, Bytes(249, 0xA5)),
       {wire(CCommunication::kAck, 0)},
       true},
      {"length byte 250 reaches past the chunk", overLongChunk(250), kSilence, false},
      {"length byte 255 reaches past the chunk", overLongChunk(255), kSilence, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    EXPECT_EQ(link.feed(c.chunk), c.answer);
    // ASSERT rather than EXPECT, so that frames[0] is not read when the count is wrong.
    ASSERT_EQ(handler_log.frames.size(), c.handled ? 1u : 0u);
    if (c.handled) {
      const S_FRAME_SHEET& seen = handler_log.frames[0];
      EXPECT_EQ(seen.cmd, c.chunk[2]);
      EXPECT_EQ(seen.seq, c.chunk[3]);
      // The handler sees the data exactly as it came on the wire: the bytes between the 4-byte
      // header and the CRC and tail.
      EXPECT_EQ(Bytes(seen.data, seen.data + seen.len),
                Bytes(c.chunk.begin() + 4, c.chunk.end() - 3));
    }
  }
}

// After 0, 1 and 2 are accepted, number 5 draws NAK 3, the number expected next, and it never
// reaches the handler.
TEST(FrameLayer, SequenceErrorAsksForTheNextNumber) {
  Link link;
  for (unsigned char seq : {0, 1, 2}) {
    EXPECT_EQ(link.feed(wire(kRequest, seq)), Answer{wire(CCommunication::kAck, seq)});
  }
  EXPECT_EQ(link.feed(wire(kRequest, 5)), Answer{wire(CCommunication::kNak, 3)});
  EXPECT_EQ(handler_log.frames.size(), 3u);
}

TEST(FrameLayer, RepeatsAreSilentUntilTheRetriesRunOut) {
  Link link;
  link.feed(wire(kRequest, 0));
  link.feed(wire(kRequest, 1));
  // Six repeats of the last accepted number draw no answer and are not handed on. The seventh and
  // every later repeat draw CAN 0xFF.
  for (int repeat = 0; repeat < 6; ++repeat) {
    EXPECT_EQ(link.feed(wire(kRequest, 1)), kSilence) << "repeat " << repeat;
  }
  const Answer cancel{wire(CCommunication::kCan, 0xFF)};
  EXPECT_EQ(link.feed(wire(kRequest, 1)), cancel);
  EXPECT_EQ(link.feed(wire(kRequest, 1)), cancel);
  EXPECT_EQ(handler_log.frames.size(), 2u);

  // The next number is still welcome and restores the retries.
  EXPECT_EQ(link.feed(wire(kRequest, 2)), Answer{wire(CCommunication::kAck, 2)});
  // A CRC error is answered with a NAK again, not a CAN, which shows that the new number reset the
  // retry count.
  EXPECT_EQ(link.feed(withBadCrc(wire(kRequest, 3))), Answer{wire(CCommunication::kNak, 3)});
}

TEST(FrameLayer, CrcErrorsDrawNaksWithTheirOwnNumbersThenCan) {
  Link link;
  // Six CRC errors each draw a NAK with their own number; the seventh, with number 4, draws CAN
  // 0xFF.
  for (unsigned char seq : {3, 7, 0x10, 0x20, 0x30, 0xFF}) {
    EXPECT_EQ(link.feed(withBadCrc(wire(kRequest, seq))), Answer{wire(CCommunication::kNak, seq)});
  }
  EXPECT_EQ(link.feed(withBadCrc(wire(kRequest, 4))), Answer{wire(CCommunication::kCan, 0xFF)});
  EXPECT_TRUE(handler_log.frames.empty());

  // After the CAN, a valid frame 0 is still accepted.
  EXPECT_EQ(link.feed(wire(kRequest, 0)), Answer{wire(CCommunication::kAck, 0)});
}

TEST(FrameLayer, UnknownCodeCountsAsAcceptedForTheRetries) {
  Link link;
  // Six CRC errors leave the count one short of a CAN.
  for (int error = 0; error < 6; ++error) {
    link.feed(withBadCrc(wire(kRequest, 1)));
  }
  // The unknown code 0x20 gets no answer but resets the count, so the next CRC error draws a NAK
  // instead of a CAN.
  EXPECT_EQ(link.feed(wire(0x20, 0)), kSilence);
  EXPECT_EQ(link.feed(withBadCrc(wire(kRequest, 1))), Answer{wire(CCommunication::kNak, 1)});
  EXPECT_TRUE(handler_log.frames.empty());
}

TEST(FrameLayer, PeerNakResendsTheLastFrameExactly) {
  S_FRAME_SHEET reply{};
  // A separate layer with no Init, used only to build the reply frame.
  CCommunication builder;
  unsigned char payload[] = {0xDE, 0xAD};
  builder.package(2, 0x41, 1, payload, &reply, 0);

  struct Case {
    const char* name;
    S_FRAME_SHEET* reply;
    Bytes last_sent;
  };
  const Case cases[] = {
      {"the handler's reply", &reply, wire(0x41, 1, {0xDE, 0xAD})},
      {"the ACK when there was no reply", nullptr, wire(CCommunication::kAck, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    handler_log.reply = c.reply;
    // The ACK goes out first, then the handler's reply. With no reply, the ACK is the last frame
    // sent.
    Answer first{wire(CCommunication::kAck, 0)};
    if (c.reply != nullptr) {
      first.push_back(c.last_sent);
    }
    EXPECT_EQ(link.feed(wire(kRequest, 0)), first);
    // A NAK from the peer resends the last frame sent, whatever number the NAK carries. The second
    // NAK shows the frame is kept.
    EXPECT_EQ(link.feed(wire(CCommunication::kNak, 1)), Answer{c.last_sent});
    EXPECT_EQ(link.feed(wire(CCommunication::kNak, 2)), Answer{c.last_sent});
  }
}

TEST(FrameLayer, UnsendableFrameSendsNothingAndForgetsTheLastFrame) {
  S_FRAME_SHEET too_long{};
  CCommunication builder;
  // Large enough that package can read 250 or 255 bytes from it without leaving the array.
  unsigned char payload[CCommunication::kChunkBytes] = {};
  S_FRAME_SHEET* const cases[] = {nullptr, &too_long};
  for (unsigned char len : {250, 255}) {
    // A length of 250 or more makes a frame that cannot fit in the 256-byte chunk.
    builder.package(len, 0x41, 1, payload, &too_long, 0);
    for (S_FRAME_SHEET* frame : cases) {
      SCOPED_TRACE(frame == nullptr ? "null frame" : "length " + std::to_string(len));
      Link link;
      // The ACK sent in answer to this frame becomes the last frame, which the rejected send must
      // then forget.
      link.feed(wire(kRequest, 0));
      link.client.sent.clear();
      link.comm.SendData(frame);
      EXPECT_EQ(link.client.sent, kSilence);
      // With the last frame forgotten, the peer's NAK finds nothing to resend.
      EXPECT_EQ(link.feed(wire(CCommunication::kNak, 1)), kSilence);
    }
  }
}

TEST(FrameLayer, TakesNoChunkBeforeInitOrForAnotherProtocol) {
  struct Case {
    const char* name;
    bool initialised;
    PRO_TYPE type;
  };
  const Case cases[] = {
      {"before Init", false, PRO_PROGRAM},
      {"protocol 0", true, static_cast<PRO_TYPE>(0)},
      {"protocol 2", true, static_cast<PRO_TYPE>(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler_log = {};
    ScriptedClient client;
    CCommunication comm;
    if (c.initialised) {
      ASSERT_TRUE(comm.Init(&client, &recordingHandler));
    }
    client.queue(wire(kRequest, 0));
    comm.comm_exe(c.type);
    // The chunk is still queued, which proves it was never read.
    EXPECT_EQ(client.waiting(), 1u);
    EXPECT_EQ(client.sent, kSilence);
    EXPECT_TRUE(handler_log.frames.empty());
  }
}

TEST(FrameLayer, InitRefusesAMissingPartAndStaysIdle) {
  ScriptedClient client;
  CCommunication comm;
  // Init refuses when either the client or the handler is missing; afterwards comm_exe reads
  // nothing.
  EXPECT_FALSE(comm.Init(nullptr, &recordingHandler));
  EXPECT_FALSE(comm.Init(&client, nullptr));
  client.queue(wire(kRequest, 0));
  comm.comm_exe(PRO_PROGRAM);
  EXPECT_EQ(client.waiting(), 1u);
}

}  // namespace
