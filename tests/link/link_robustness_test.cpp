// The programming tool's link against a running engine, over real loopback
// TCP: what arrives broken, split, bunched or from a peer that goes away
// draws the answers the link promises, and the next well-formed request is
// always answered.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "link_frames.h"
#include "link_host.h"
#include "test_peer.h"

namespace link_test::link_robustness_test {
namespace {

constexpr std::chrono::milliseconds kPatience{5000};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

Bytes ack(std::uint8_t seq) { return wire(kAck, seq); }

Bytes counting(std::size_t count) {
  Bytes data(count);
  for (std::size_t i = 0; i < count; ++i) {
    data[i] = static_cast<std::uint8_t>(i);
  }
  return data;
}

// Fixed pseudo-random bytes.
Bytes noise(std::size_t count) {
  Bytes bytes(count);
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

Bytes firstBytes(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes bytesFrom(const Bytes& bytes, std::size_t start) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
}

// The programming tool on one connection to the host. It counts what it
// sends, so that a test can make sure that the host read one send on its
// own before the next one follows.
class Tool {
 public:
  explicit Tool(LinkHost& host) : host_(host), peer_(host.port()) {}

  bool connected() const { return peer_.connected(); }

  void send(const Bytes& bytes) {
    peer_.send(bytes);
    sent_ += bytes.size();
  }

  // Sends and waits until the host has read everything sent so far.
  bool sendAndWaitRead(const Bytes& bytes) {
    send(bytes);
    const std::uint16_t port = peer_.localPort();
    return host_.waitOnHost(
        [&] {
          const std::optional<std::uint64_t> read = bytesReadFrom(port);
          return read && *read >= sent_;
        },
        kPatience);
  }

  Bytes receive(std::size_t count = kLinkCodeBytes) { return peer_.receive(count, kPatience); }

  // Sends a single-frame request and returns the first answer, the link's
  // acknowledgement; the controller's reply that follows it is read too.
  Bytes request(std::uint8_t seq) {
    send(prefixed(wire(kSingleRequest, seq)));
    Bytes answer = receive();
    receive();
    return answer;
  }

  bool closedByHost() { return peer_.closedByOtherSide(); }

  // Waits until `count` bytes from the host lie unread on this end.
  bool waitUnread(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (peer_.unreadBytes() < count) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Leaves once the host has taken the connection, and waits until the host
  // has let it go, so that the next peer is not turned away.
  bool closeAndWaitReleased() {
    const std::uint16_t port = peer_.localPort();
    std::optional<HostConnection> held;
    if (!host_.waitOnHost([&] { return (held = hostConnectionTo(port)).has_value(); }, kPatience)) {
      return false;
    }
    peer_.close();
    return host_.waitOnHost([&] { return !stillHeld(*held); }, kPatience);
  }

 private:
  LinkHost& host_;
  TestPeer peer_;
  std::uint64_t sent_ = 0;
};

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(host_.port(), 0) << "the host does not listen"; }

  LinkHost host_;
};

// --- What the link ignores ------------------------------------------------

// Bytes the link drops without an answer. Each send reaches the host in a
// read of its own, as one chunk (two when longer than a chunk); a frame
// split across sends is not put together again.
struct IgnoredInput {
  std::string name;
  std::vector<Bytes> sends;
};

void PrintTo(const IgnoredInput& input, std::ostream* out) { *out << input.name; }

const Bytes kFrame = prefixed(wire(kMultiRequest, 0, counting(10)));
const Bytes kLongFrame = prefixed(wire(kMultiRequest, 0, counting(240)));

const IgnoredInput kIgnoredInputs[] = {
    {"NoiseAfterThePrefix", {noise(40)}},
    {"MoreThanAChunkOfNoise", {noise(300)}},
    {"FewerBytesThanThePrefix", {{0x01, 0x00, 0x06}}},
    {"AFrameWithoutItsPrefix", {wire(kSingleRequest, 0)}},
    {"ALengthBeyondTheChunk",
     {prefixed(concat({{0x01, 0xFF, kSingleRequest, 0x00}, Bytes(246, 0x04)}))}},
    {"TruncatedAfterTheLength", {prefixed({0x01, 0x0A})}},
    {"TruncatedInTheCrc", {firstBytes(kFrame, kFrame.size() - 2)}},
    {"TruncatedBeforeTheTail", {firstBytes(kFrame, kFrame.size() - 1)}},
    {"SplitAfterTheHead", {firstBytes(kFrame, 7), bytesFrom(kFrame, 7)}},
    {"SplitBeforeTheTail",
     {firstBytes(kFrame, kFrame.size() - 1), bytesFrom(kFrame, kFrame.size() - 1)}},
    {"SplitInTheData", {firstBytes(kLongFrame, 128), bytesFrom(kLongFrame, 128)}},
};

class IgnoredInputTest : public LinkTest, public ::testing::WithParamInterface<IgnoredInput> {};

TEST_P(IgnoredInputTest, DrawsNoAnswerAndTheNextRequestIsAnswered) {
  Tool tool(host_);
  ASSERT_TRUE(tool.connected());
  for (const Bytes& bytes : GetParam().sends) {
    ASSERT_TRUE(tool.sendAndWaitRead(bytes));
  }
  // Had the input drawn an answer (an ACK with sequence 0, say), it would
  // come first.
  EXPECT_EQ(tool.request(kRestartSeq), ack(kRestartSeq));
}

INSTANTIATE_TEST_SUITE_P(Link, IgnoredInputTest, ::testing::ValuesIn(kIgnoredInputs),
                         [](const auto& info) { return info.param.name; });

// --- Frames that arrive together ------------------------------------------

// Complete frames sent in one go and the answers, in order.
struct Bunch {
  std::string name;
  std::vector<Bytes> frames;
  std::vector<Bytes> answers;
};

void PrintTo(const Bunch& bunch, std::ostream* out) { *out << bunch.name; }

const Bunch kBunches[] = {
    {"ADamagedFrame", {withBadCrc(wire(kSingleRequest, 5))}, {wire(kNak, 5)}},
    {"TwoRequests",
     {wire(kMultiRequest, 0, counting(20)), wire(kMultiRequest, 1, counting(20))},
     {ack(0), ack(1)}},
    // Three chunks wait at once: the older one still goes first.
    {"ThreeRequests",
     {wire(kMultiRequest, 0, counting(20)), wire(kMultiRequest, 1, counting(20)),
      wire(kMultiRequest, 2, counting(20))},
     {ack(0), ack(1), ack(2)}},
    {"ARequestAndADamagedFrame",
     {wire(kMultiRequest, 0, counting(20)), withBadCrc(wire(kMultiRequest, 1, counting(20)))},
     {ack(0), wire(kNak, 1)}},
    {"ARequestAndAFrameOutOfSequence",
     {wire(kMultiRequest, 0), wire(kMultiRequest, 2)},
     {ack(0), wire(kNak, 1)}},
};

class BunchTest : public LinkTest, public ::testing::WithParamInterface<Bunch> {};

TEST_P(BunchTest, EachFrameIsAnsweredInOrder) {
  Tool tool(host_);
  ASSERT_TRUE(tool.connected());
  Bytes sent;
  Bytes expected;
  for (const Bytes& frame : GetParam().frames) {
    sent = concat({sent, prefixed(frame)});
  }
  for (const Bytes& answer : GetParam().answers) {
    expected = concat({expected, answer});
  }
  tool.send(sent);
  EXPECT_EQ(tool.receive(expected.size()), expected);
  EXPECT_EQ(tool.request(kRestartSeq), ack(kRestartSeq));
}

INSTANTIATE_TEST_SUITE_P(Link, BunchTest, ::testing::ValuesIn(kBunches),
                         [](const auto& info) { return info.param.name; });

// --- Peers that come and go -----------------------------------------------

TEST_F(LinkTest, APeerThatLeavesMidTransferDoesNotHinderTheNext) {
  {
    Tool leaving(host_);
    ASSERT_TRUE(leaving.connected());
    for (std::uint8_t seq = 0; seq < 2; ++seq) {
      leaving.send(prefixed(wire(kMultiRequest, seq, counting(100))));
      ASSERT_EQ(leaving.receive(), ack(seq));
    }
    const Bytes third = prefixed(wire(kMultiRequest, 2, counting(100)));
    ASSERT_TRUE(leaving.sendAndWaitRead(firstBytes(third, 50)));
    ASSERT_TRUE(leaving.closeAndWaitReleased());
  }
  Tool next(host_);
  EXPECT_EQ(next.request(kRestartSeq), ack(kRestartSeq));
}

// The answers to the leaving peer's two frames have arrived there, unread,
// when it leaves: the next peer gets its own answer and nothing of theirs.
TEST_F(LinkTest, APeerThatLeavesWithoutReadingItsAnswersDoesNotHinderTheNext) {
  {
    Tool leaving(host_);
    ASSERT_TRUE(leaving.connected());
    leaving.send(concat({prefixed(wire(kMultiRequest, 0)), prefixed(wire(kMultiRequest, 1))}));
    ASSERT_TRUE(leaving.waitUnread(ack(0).size() + ack(1).size()));
    ASSERT_TRUE(leaving.closeAndWaitReleased());
  }
  Tool next(host_);
  ASSERT_TRUE(next.connected());
  next.send(prefixed(wire(kSingleRequest, kRestartSeq)));
  EXPECT_EQ(next.receive(), ack(kRestartSeq));
}

TEST_F(LinkTest, ASecondPeerIsTurnedAwayWhileTheFirstWorks) {
  Tool first(host_);
  ASSERT_EQ(first.request(kRestartSeq), ack(kRestartSeq));

  Tool second(host_);
  ASSERT_TRUE(second.connected());
  EXPECT_TRUE(second.receive(1).empty());
  EXPECT_TRUE(second.closedByHost());

  EXPECT_FALSE(first.closedByHost());
  EXPECT_EQ(first.request(kRestartSeq), ack(kRestartSeq));
}

TEST_F(LinkTest, EachPeerIsAnsweredAfterThePreviousOneLeft) {
  for (int round = 0; round < 3; ++round) {
    Tool tool(host_);
    EXPECT_EQ(tool.request(kRestartSeq), ack(kRestartSeq)) << "round " << round;
    ASSERT_TRUE(tool.closeAndWaitReleased()) << "round " << round;
  }
}

}  // namespace
}  // namespace link_test::link_robustness_test
