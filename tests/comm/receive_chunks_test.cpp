/*
 * Tests how CSocketClt turns the bytes of a single send into the 256-byte chunks that RevData
 * hands over. In these cases each chunk loses the first six bytes of what was read, is padded with
 * zeros, and holds one frame. Two whole frames sent together are split into one chunk each. A
 * frame followed by only part of another stays one chunk. The connection holds two chunk buffers:
 * while both are full it stops reading, and chunks come out in arrival order.
 */
#include <gtest/gtest.h>

#include <string>

#include "transport_fixture.h"

namespace receive_chunks_test {
namespace {

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::uint8_t> counting(std::size_t count, std::size_t first = 0) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(first + i);
  }
  return bytes;
}

struct ChunkCase {
  std::string name;
  std::vector<std::uint8_t> sent;  // in one send
  std::vector<Chunk> chunks;       // in the order RevData hands them over
};

const std::vector<std::uint8_t> kAck{0x01, 0x00, 0x06, 0x00, 0xAA, 0xA6, 0x04};
// A request frame with 20 data bytes.
const std::vector<std::uint8_t> kRequest = frameWithData(0x40, 20);

std::vector<ChunkCase> chunkCases() {
  // The first ten bytes of kRequest: not a whole frame.
  const auto partial = std::vector<std::uint8_t>(kRequest.begin(), kRequest.begin() + 10);
  // Worked numbers. A frame with 243 data bytes is 4 + 243 + 3 = 250 bytes, and 256 with the
  // prefix, so it fills exactly one read. Sending 300 counting bytes gives a 256-byte read that
  // keeps bytes 6 to 255, then a read of the remaining 44 bytes that keeps 38 of them, starting at
  // 262, which wraps to 6 as a byte. Sending bytes 1 to 10 keeps 7 to 10.
  return {
      {"PrefixDropped", prefixed(kAck), {chunkOf(kAck)}},
      {"LargestFrameFillsTheChunk",
       prefixed(frameWithData(0x41, 243)),
       {chunkOf(frameWithData(0x41, 243))}},
      {"SixBytesGiveAnAllZeroChunk", counting(6, 1), {Chunk{}}},
      {"FewerThanSixBytesGiveAnAllZeroChunk", {0x01}, {Chunk{}}},
      {"BytesThatAreNoFrameKeptAsTheyCame", counting(10, 1), {chunkOf(counting(4, 7))}},
      {"MoreThan256BytesCutIntoChunksEachLosingSixBytes",
       counting(300),
       {chunkOf(counting(250, 6)), chunkOf(counting(38, 262))}},
      {"TwoFramesTogetherSplitIntoOneChunkEach",
       concat(prefixed(kAck), prefixed(kRequest)),
       {chunkOf(kAck), chunkOf(kRequest)}},
      {"AFrameFollowedByAPartOfOneStaysOneChunk",
       concat(prefixed(kAck), prefixed(partial)),
       {chunkOf(concat(kAck, prefixed(partial)))}},
  };
}

class ChunkRules : public TransportTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkRules, ChunksAsSent) {
  auto peer = connectAccepted();
  peer->send(GetParam().sent);
  EXPECT_EQ(collectChunks(GetParam().chunks.size()), GetParam().chunks);
}

INSTANTIATE_TEST_SUITE_P(Receive, ChunkRules, ::testing::ValuesIn(chunkCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(TransportTest, BothBuffersFullStopsReadingUntilRevDataFreesOne) {
  const auto first = frameWithData(0x40, 1);
  const auto second = frameWithData(0x40, 2);
  const auto third = frameWithData(0x40, 3);
  auto peer = connectAccepted();
  peer->send(concat(concat(prefixed(first), prefixed(second)), prefixed(third)));

  // Both buffers are full after two reads.
  ASSERT_TRUE(serveUntil([&] { return client_.receives == 2; }));
  // The third frame waits in the socket, and the loop is not told about it
  // again and again meanwhile.
  EXPECT_FALSE(
      loop_.processUntil([&] { return client_.receives > 2; }, std::chrono::milliseconds(100)));

  Chunk chunk{};
  client_.RevData(chunk.data());
  EXPECT_EQ(chunk, chunkOf(first));
  // Freeing one buffer lets the waiting frame be read.
  ASSERT_TRUE(serveUntil([&] { return client_.receives == 3; }));
  // The freed first buffer took the third frame, but the older second one
  // is handed over first: the frames keep their order.
  client_.RevData(chunk.data());
  EXPECT_EQ(chunk, chunkOf(second));
  client_.RevData(chunk.data());
  EXPECT_EQ(chunk, chunkOf(third));
  EXPECT_FALSE(client_.IsRev());
}

// With no chunk waiting, RevData leaves the destination unchanged, just as ScriptedClient does.
TEST_F(TransportTest, RevDataWithoutAChunkLeavesTheDestinationAlone) {
  Chunk chunk;
  chunk.fill(0x5A);
  client_.RevData(chunk.data());
  Chunk untouched;
  untouched.fill(0x5A);
  EXPECT_EQ(chunk, untouched);
  EXPECT_FALSE(client_.IsRev());
}

}  // namespace
}  // namespace receive_chunks_test
