/*
 * Tests how the listener and its connection deal with peers coming and going, using TransportTest
 * over loopback. Only one peer is served at a time. Once that peer closes, the next one is
 * accepted, and chunks not yet collected from the first peer are kept.
 */
#include <gtest/gtest.h>

#include "transport_fixture.h"

namespace {

// Frame bytes whose chunks are checked; the transport passes them on without looking at their CRC.
const std::vector<std::uint8_t> kAck{0x01, 0x00, 0x06, 0x00, 0xAA, 0xA6, 0x04};
const std::vector<std::uint8_t> kCan{0x01, 0x00, 0x18, 0xFF, 0x94, 0x2A, 0x04};

TEST_F(TransportTest, TurnsAwayASecondPeerWithoutDisturbingTheFirst) {
  auto first = connectAccepted();
  auto second = connectPeer();
  // The second peer is closed from the server side, while the first stays connected and its frames
  // still arrive.
  EXPECT_TRUE(serveUntil([&] { return second->closedByOtherSide(); }));

  EXPECT_FALSE(first->closedByOtherSide());
  first->send(prefixed(kAck));
  EXPECT_EQ(collectChunks(1), std::vector<Chunk>{chunkOf(kAck)});
}

TEST_F(TransportTest, AcceptsTheNextPeerAfterCloseAndKeepsUncollectedChunks) {
  auto first = connectAccepted();
  first->send(prefixed(kAck));
  ASSERT_TRUE(serveUntil([&] { return client_.IsRev(); }));
  first->close();
  // Chunks left uncollected from the first peer must survive its close.
  ASSERT_TRUE(serveUntil([&] { return !client_.isOpen(); }));

  auto second = connectAccepted();
  second->send(prefixed(kCan));
  EXPECT_EQ(collectChunks(2), (std::vector<Chunk>{chunkOf(kAck), chunkOf(kCan)}));
}

TEST_F(TransportTest, KeepsListeningWhileAPeerComesAndGoesRepeatedly) {
  for (int round = 0; round < 3; ++round) {
    auto peer = connectAccepted();
    peer->close();
    // The listener has to take a new peer on every round.
    ASSERT_TRUE(serveUntil([&] { return !client_.isOpen(); })) << "round " << round;
  }
}

}  // namespace
