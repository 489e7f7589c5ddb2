#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "transport_fixture.h"

namespace {

TEST_F(TransportTest, SendDataFromAnotherThreadReachesThePeer) {
  auto peer = connectAccepted();
  std::vector<std::uint8_t> reply{0x01, 0x00, 0x33, 0xFF, 0x4E, 0x36, 0x04};
  std::thread worker([&] { client_.SendData(reply.data(), static_cast<int>(reply.size())); });
  worker.join();
  EXPECT_EQ(peer->receive(reply.size(), kPatience), reply);
}

// What is sent while no peer is connected is dropped, not kept for the
// peer that comes next: that one gets only what is sent to it.
TEST_F(TransportTest, SendDataWithoutAPeerReachesNoLaterPeer) {
  std::vector<std::uint8_t> reply{0x01, 0x00, 0x33, 0xFF, 0x4E, 0x36, 0x04};
  client_.SendData(reply.data(), static_cast<int>(reply.size()));
  client_.SendData(nullptr, 7);
  EXPECT_FALSE(client_.isOpen());

  auto peer = connectAccepted();
  std::vector<std::uint8_t> ack{0x01, 0x00, 0x06, 0x00, 0xAA, 0xA6, 0x04};
  client_.SendData(ack.data(), static_cast<int>(ack.size()));
  EXPECT_EQ(peer->receive(ack.size(), kPatience), ack);
}

// The worker keeps sending while the peer goes away and a new one comes:
// the send never lands on a descriptor closed underneath it, and the new
// peer gets what is sent after it was accepted.
TEST_F(TransportTest, PeerCanLeaveWhileTheWorkerSends) {
  auto first = connectAccepted();
  std::atomic<bool> stop{false};
  std::vector<std::uint8_t> ack{0x01, 0x00, 0x06, 0x00, 0xAA, 0xA6, 0x04};
  std::thread worker([&] {
    while (!stop.load()) {
      client_.SendData(ack.data(), static_cast<int>(ack.size()));
      std::this_thread::yield();
    }
  });

  first->close();
  EXPECT_TRUE(serveUntil([&] { return !client_.isOpen(); }));
  auto second = connectAccepted();
  EXPECT_EQ(second->receive(ack.size(), kPatience), ack);

  stop.store(true);
  worker.join();
}

}  // namespace
